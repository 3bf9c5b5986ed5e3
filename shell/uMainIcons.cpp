/*
 * Builds icons whose engine chooses between two sources for each request: pre-rendered pixels when
 * the table has that exact square size, or the theme's own icon, looked up by the first request
 * that needs it. The engine settles at construction which pre-rendered sizes it may use; pixmap,
 * paint and actualSize then try own() first and fall back to theme(). Finished pixmaps are cached
 * in the engine, while the count of look-ups is shared by the whole program.
 */
#include "uMainIcons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <atomic>
#include <memory>

#include "foundation/uFileKinds.h"

namespace {
std::atomic<int> g_lookups{0};

// The pre-rendered sizes of one icon.
using TSizes = QHash<int, const TPrerenderedIcon*>;

const QHash<QString, TSizes>& prerendered()
{
    // Built once, on first use; the entry with a null Name ends the walk. The hash keeps pointers
    // into the generated table, so no pixels are copied here.
    static const QHash<QString, TSizes> table = [] {
        QHash<QString, TSizes> t;
        for (const TPrerenderedIcon* i = kPrerenderedIcons; i->Name; ++i)
            t[QString::fromLatin1(i->Name)].insert(i->Size, i);
        return t;
    }();
    return table;
}

// Whether the pre-rendered icons show what the theme would: the same theme is in effect and
// Qt's own loader draws it, as when they were rendered (a desktop's icon engine may recolour).
bool prerenderedApply()
{
    return *kPrerenderedTheme && IconThemeChosenByProgram()
           && QIcon::themeName() == QLatin1String(kPrerenderedTheme);
}

// What the theme's own icon gives: its normal pixmap made disabled, active or selected by the
// application's style.
QPixmap styled(const QPixmap& normal, QIcon::Mode mode)
{
    // The other modes are derived by the widget style, which needs a QApplication; without one the
    // normal pixmap serves for every mode.
    if (mode == QIcon::Normal || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return normal;
    QStyleOption opt(0);
    opt.palette = QGuiApplication::palette();
    const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, normal, &opt);
    return generated.isNull() ? normal : generated;
}

class TMainIconEngine : public QIconEngine {
public:
    explicit TMainIconEngine(const QString& name) : m_name(name)
    {
        // Decided once per engine, so the theme must be in effect before the icon is made.
        // Otherwise m_sizes stays empty and every request goes to the theme.
        if (prerenderedApply()) {
            const auto it = prerendered().constFind(name);
            if (it != prerendered().constEnd())
                m_sizes = *it;
        }
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (const TPrerenderedIcon* p = own(size))
            return ownPixmap(*p, mode);
        return theme().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (scale == 1.0)
            return pixmap(size, mode, state);
        // The size comes in device pixels while QIcon::pixmap takes logical ones: 32 at scale 2
        // asks for 16 at ratio 2.
        return theme().pixmap(size / scale, scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The stored pixels fit one to one only at ratio 1, so a scaled device is painted from the
        // theme.
        const TPrerenderedIcon* p = painter->device()->devicePixelRatio() == 1.0 ? own(rect.size()) : nullptr;
        if (p)
            painter->drawPixmap(rect, ownPixmap(*p, mode));
        else
            theme().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (const TPrerenderedIcon* p = own(size))
            return QSize(p->ActualWidth, p->ActualHeight);
        return theme().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return theme().availableSizes(mode, state);
    }
    // Any pre-rendered size settles the answer without a theme look-up.
    bool isNull() override { return m_sizes.isEmpty() && theme().isNull(); }
    QString iconName() override { return m_name; }
    QString key() const override { return QStringLiteral("TMainIconEngine"); }
    QIconEngine* clone() const override { return new TMainIconEngine(*this); }

private:
    const TPrerenderedIcon* own(const QSize& size) const
    {
        return size.width() == size.height() ? m_sizes.value(size.width(), nullptr) : nullptr;
    }
    QPixmap ownPixmap(const TPrerenderedIcon& p, QIcon::Mode mode)
    {
        // The mode takes the low eight bits and the size those above: size 16 with QIcon::Disabled
        // (1) gives 16 * 256 + 1 = 4097.
        const quint64 key = (quint64(p.Size) << 8) | quint64(mode);
        if (const auto it = m_pixmaps.constFind(key); it != m_pixmaps.constEnd())
            return *it;
        const QImage image(reinterpret_cast<const uchar*>(p.Pixels), p.Width, p.Height,
                           QImage::Format_ARGB32_Premultiplied);
        const QPixmap pm = styled(QPixmap::fromImage(image), mode);
        m_pixmaps.insert(key, pm);
        return pm;
    }
    QIcon& theme()
    {
        if (!m_theme) {
            // A clone made after this point shares the icon and adds nothing to the count; one
            // made before it does its own look-up.
            ++g_lookups;
            EnsureIconTheme();
            m_theme = std::make_shared<QIcon>(QIcon::fromTheme(m_name));
        }
        return *m_theme;
    }

    QString m_name;
    TSizes m_sizes;
    QHash<quint64, QPixmap> m_pixmaps;
    std::shared_ptr<QIcon> m_theme;  // shared with clones once looked up
};
}

QIcon MainIcon(const QString& themeName) { return QIcon(new TMainIconEngine(themeName)); }

int MainIconThemeLookups() { return g_lookups.load(); }
