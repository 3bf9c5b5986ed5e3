#pragma once
// Small folders of generated images for the browser tests.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include "TestUtil.h"

namespace BrowseFixtures {
// A solid-colour JPEG (or PNG, by the name's extension) of the given size.
inline QString writeImage(const QString& path, QColor colour, int w = 320, int h = 240)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    img.save(path);
    return path;
}

// Distinct colour number i, far from its neighbours so decoding noise never confuses them.
inline QColor colourOf(int i)
{
    return QColor::fromHsv((i * 47) % 360, 255, 230);
}

inline bool near(QRgb a, QColor b, int tol = 40)
{
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol
           && std::abs(qBlue(a) - b.blue()) <= tol;
}
}
