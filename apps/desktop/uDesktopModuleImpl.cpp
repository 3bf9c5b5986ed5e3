// The desktop module: GSettings through GIO for the wallpaper layer. Loaded on the first use of
// the desktop's settings, so GIO, GObject and the libraries behind them stay out of the start.
// GIO first: its headers use the word "signals", which Qt defines as a macro.
#include <gio/gio.h>

#include <map>

#include "foundation/uWallpaper.h"

namespace {
// GSettings read and written in-process.
class TGioDesktopSettings : public IDesktopSettings {
public:
    bool HasSchema(const QString& schema) override { return lookup(schema) != nullptr; }

    bool HasKey(const QString& schema, const QString& key) override
    {
        GSettingsSchema* s = lookup(schema);
        return s && g_settings_schema_has_key(s, key.toUtf8().constData());
    }

    QString GetString(const QString& schema, const QString& key) override
    {
        GSettings* gs = settingsFor(schema);
        if (!gs || !HasKey(schema, key))
            return {};
        GVariant* v = g_settings_get_value(gs, key.toUtf8().constData());
        QString out;
        if (v && g_variant_is_of_type(v, G_VARIANT_TYPE_STRING))
            out = QString::fromUtf8(g_variant_get_string(v, nullptr));
        if (v)
            g_variant_unref(v);
        return out;
    }

    bool SetString(const QString& schema, const QString& key, const QString& value) override
    {
        GSettings* gs = settingsFor(schema);
        GSettingsSchema* s = lookup(schema);
        const QByteArray k = key.toUtf8();
        if (!gs || !s || !g_settings_schema_has_key(s, k.constData()))
            return false;
        GSettingsSchemaKey* sk = g_settings_schema_get_key(s, k.constData());
        GVariant* v = g_variant_ref_sink(g_variant_new_string(value.toUtf8().constData()));
        // Checked here so that a refused value is an answer, not a GLib warning.
        const bool fits = g_variant_type_equal(g_settings_schema_key_get_value_type(sk), G_VARIANT_TYPE_STRING)
            && g_settings_schema_key_range_check(sk, v);
        bool ok = false;
        if (fits)
            ok = g_settings_set_value(gs, k.constData(), v);
        g_variant_unref(v);
        g_settings_schema_key_unref(sk);
        return ok;
    }

    void Sync() override { g_settings_sync(); }

private:
    // A schema must be looked up before a settings object is made: creating one for a
    // schema that is not installed aborts the process.
    GSettingsSchema* lookup(const QString& schema)
    {
        auto it = m_schemas.find(schema);
        if (it != m_schemas.end())
            return it->second;
        GSettingsSchema* s = nullptr;
        if (GSettingsSchemaSource* src = g_settings_schema_source_get_default())
            s = g_settings_schema_source_lookup(src, schema.toUtf8().constData(), TRUE);
        m_schemas[schema] = s;  // kept for the life of the process, like the settings objects
        return s;
    }

    GSettings* settingsFor(const QString& schema)
    {
        auto it = m_settings.find(schema);
        if (it != m_settings.end())
            return it->second;
        GSettingsSchema* s = lookup(schema);
        GSettings* gs = s ? g_settings_new_full(s, nullptr, nullptr) : nullptr;
        if (gs)
            m_settings[schema] = gs;
        return gs;
    }

    std::map<QString, GSettingsSchema*> m_schemas;
    std::map<QString, GSettings*> m_settings;
};

IDesktopSettings* gioSettings()
{
    static TGioDesktopSettings* s = new TGioDesktopSettings;  // outlives every static user
    return s;
}

const TDesktopModuleApi kApi{sizeof(TDesktopModuleApi), &gioSettings};
}  // namespace

extern "C" Q_DECL_EXPORT const TDesktopModuleApi* VistrelDesktopModule() { return &kApi; }
