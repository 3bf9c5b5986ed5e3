#pragma once
// Phong shading of a lit surface given as a height field: ambient light in the surface's
// colour, diffuse light tinted by the light's colour (a weak darkening on the far side) and a
// specular highlight in the light's colour; the light's strength is its intensity over
// (distance term + distance). Used by the sphere generator and for embossed label text.
#include <QColor>
#include <QImage>
#include <QRgb>

struct TPhongLight {
    double X = 0, Y = 0, Z = 100;  // light position: picture pixels and height above the plane
    int Intensity = 500;
    int Distance = 150;  // term added to the light's distance
    double Ambient = 0.4;
    int Specular = 10;   // specular index (shininess exponent)
    QColor LightColor = Qt::white;
};

// The shaded colour (opaque) of the surface point at pixel (x, y) whose centre lies at height
// h with surface normal (nx, ny, nz) (need not be of unit length).
QRgb PhongShadePixel(const TPhongLight& light, int x, int y, double h, double nx, double ny, double nz, QColor surface);

// Shades a relief: height is a one-channel map (Format_Grayscale8 or Alpha8 read as 0..255,
// scaled to maxHeight pixels); each pixel gets the shaded colour of `surface`. The result is
// an RGB32 picture of the map's size.
QImage PhongShadeHeightMap(const QImage& height, double maxHeight, const TPhongLight& light, QColor surface);
