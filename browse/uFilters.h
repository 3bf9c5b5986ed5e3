#pragma once
// Image filters of the viewer, as pure functions: each takes a bitmap and its parameters and
// returns a new Format_ARGB32 image (straight alpha); the source is never changed and a null
// source gives a null image. Safe from any thread, so batch tools and generators can call them.
#include <QColor>
#include <QImage>
#include <QSize>

namespace Filters {

QImage FlipHorizontal(const QImage& src);
QImage FlipVertical(const QImage& src);
QImage RotateLeft90(const QImage& src);   // counter-clockwise
QImage RotateRight90(const QImage& src);  // clockwise

// Rounded luma 0.299 R + 0.587 G + 0.114 B in every colour channel; alpha kept.
QImage Greyscale(const QImage& src);
// Stretches the values in use to 0..255: each channel over its own range, or all three
// channels over their common range. Fully transparent pixels do not count.
QImage Normalize(const QImage& src, bool eachChannel);
// Blocks of size x size pixels; with resample each block takes the block's mean (alpha
// weighted), otherwise the colour of the block's centre pixel. size < 1 gives a copy.
QImage Pixelate(const QImage& src, int size, bool resample);
// Dark lines where the brightness changes, on white; with gammaCorrection the edges are found
// in linear light.
QImage Contour(const QImage& src, bool gammaCorrection);
// Spherical bulge of the ellipse inscribed in the image; pixels outside it become transparent.
QImage Sphere(const QImage& src);
// Relief lit from the angle (degrees, 0 = from the left, counter-clockwise). strength 0..255.
// transparent: flat areas become transparent; preserveHue: the relief changes the lightness of
// the source colours instead of giving grey.
QImage Emboss(const QImage& src, double angleDegrees, int strength, bool transparent, bool preserveHue);
// Mean of the pixels along a line of the given length in pixels and angle (degrees);
// oriented: the line trails behind each pixel only, otherwise it is centred on it.
// A distance below 1 gives a copy.
QImage MotionBlur(const QImage& src, double distance, double angleDegrees, bool oriented);
// Unsharp mask over the 3 x 3 neighbourhood; amount 0 gives a copy.
QImage Sharpen(const QImage& src, double amount);
// Gamma correction of every colour channel; a gamma of 0 (unset) gives a copy.
QImage Gamma(const QImage& src, double gamma);
// Every pixel equal in all four channels to the opaque from colour becomes the opaque to
// colour; other pixels, including semi-transparent ones of the same colour, stay.
QImage ReplaceColor(const QImage& src, const QColor& from, const QColor& to);
// Toward the colour by the plain channel average.
QImage Colorize(const QImage& src, const QColor& color);
QImage Sepia(const QImage& src);

// What the resize dialog asks for.
struct ResizeRequest {
    int type = 0;              // 0 by size, 1 by percent
    int width = 0, height = 0; // by size
    bool proportional = false; // by size: fit the image into width x height
    int percent = 100;         // by percent
};
// The target size: by size the given sides or, proportional, the image fitted into them;
// by percent each side x percent div 100 (truncated). Any other type is taken as by size.
QSize ResizeTargetSize(QSize image, const ResizeRequest& request);
// Resamples with the stored filter code (0 box .. 9 Lanczos 4, other values best quality).
// A target side below 1 gives a null image.
QImage Resize(const QImage& src, QSize target, int filterCode);

}  // namespace Filters
