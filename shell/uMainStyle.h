#pragma once
// The application style of Vistrel: the desktop's style, except that the standard icons the
// main window's bars ask for at start are read with an explicit PNG format. Qt reads them from
// its resources through the image reader, which, when it has to guess, loads every installed
// image-format plugin to ask whether it reads PNG; that was a tenth of the start-up.
#include <QProxyStyle>

class TMainStyle : public QProxyStyle {
    Q_OBJECT
public:
    TMainStyle();
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Reads a PNG file (or resource) without asking the image-format plugins; null when it fails.
QImage ReadPngWithoutPlugins(const QString& fileName);
