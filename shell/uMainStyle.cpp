/*
 * Supplies the extension-button icons of toolbars by reading their PNG resources directly, and
 * leaves every other standard icon to the base style. standardIcon asks iconFiles for the names;
 * an empty list means the icon is not handled here.
 */
#include "uMainStyle.h"

#include <QApplication>
#include <QWidget>
#include <QIcon>
#include <QImageReader>

namespace {
// The resource files Qt's common style builds these icons from.
QList<const char*> iconFiles(QStyle::StandardPixmap icon, bool rightToLeft)
{
    switch (icon) {
    case QStyle::SP_ToolBarHorizontalExtensionButton:
        if (rightToLeft)
            return {"toolbar-ext-h-rtl-8.png", "toolbar-ext-h-rtl-16.png",
                    "toolbar-ext-h-rtl-32.png"};
        return {"toolbar-ext-h-8.png", "toolbar-ext-h-16.png",
                "toolbar-ext-h-32.png"};
    case QStyle::SP_ToolBarVerticalExtensionButton:
        return {"toolbar-ext-v-5.png", "toolbar-ext-v-10.png",
                "toolbar-ext-v-20.png"};
    default:
        return {};
    }
}
}

QImage ReadPngWithoutPlugins(const QString& fileName)
{
    QImageReader reader(fileName, "png");
    // With a format given and guessing off, the reader uses its built-in PNG handler at once.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

TMainStyle::TMainStyle() = default;

QIcon TMainStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // The widget's own layout direction goes before the application's, as one window may differ
    // from the rest. Only the horizontal button has separate right-to-left files.
    const bool rtl = (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    const QList<const char*> files = iconFiles(icon, rtl);
    if (files.isEmpty())
        return QProxyStyle::standardIcon(icon, option, widget);
    QIcon result;
    for (const char* name : files) {
        const QImage image = ReadPngWithoutPlugins(QStringLiteral(":/qt-project.org/styles/commonstyle/images/")
                                                   + QString::fromLatin1(name));
        // One unreadable file discards the sizes already added, so the icon comes wholly from one
        // source.
        if (image.isNull())
            // Resources of another Qt build: its own way.
            return QProxyStyle::standardIcon(icon, option, widget);
        // Each file adds one size, from which QIcon later picks the best fit.
        result.addPixmap(QPixmap::fromImage(image));
    }
    return result;
}
