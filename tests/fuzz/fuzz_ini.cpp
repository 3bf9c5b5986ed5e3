// Feeds arbitrary bytes to the INI loader and checks that what a save would write reads back
// to the same store: loading is total, and the written form is stable and lossless.
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "uBigIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TBigIniFile ini;
    ini.AppendFromBytes(bytes);
    const QByteArray first = ini.ToBytes();

    QStringList names;
    ini.ReadSections(names);
    for (const QString& name : names.mid(0, 8)) {
        QStringList keys, list;
        ini.ReadSection(name, keys);
        for (const QString& key : keys.mid(0, 8)) {
            ini.ReadString(name, key, QString());
            ini.ReadInteger(name, key, 0);
            ini.ReadColor(name, key, 0);
        }
        ini.ReadNumberedList(name, list);
    }

    TBigIniFile again;
    again.AppendFromBytes(first);
    if (again.ToBytes() != first)
        std::abort();  // the written form must read back unchanged

    if (!names.isEmpty()) {
        // Edits decode the touched sections; the rest must still write the same bytes.
        ini.WriteString(names.front(), QStringLiteral("fuzz"), QStringLiteral("x"));
        ini.WriteNumberedList(names.back(), {QStringLiteral("a"), QStringLiteral("b")});
        ini.DeleteKey(names.front(), QStringLiteral("fuzz"));
        TBigIniFile edited;
        edited.AppendFromBytes(ini.ToBytes());
        if (edited.ToBytes() != ini.ToBytes())
            std::abort();
    }
    return 0;
}
