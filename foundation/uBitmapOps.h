#pragma once
// Per-pixel operations on 32-bit bitmaps shared by thumbnails, filters, mosaics and
// watermarks. Results are Format_ARGB32 (straight alpha); the source is never changed by
// the operations that return a new image, and a null source gives a null image.
#include <QColor>
#include <QImage>
#include <QRgb>

// Makes every pixel with alpha below 162 fully transparent (colour kept), then crops the
// image to the bounds of the pixels left visible; with none left the size stays.
void TrimTransparentEdges(QImage& bitmap);

// Mean of each colour channel with the colour's channel (halves to even); with useLuma the
// pixel's rounded luma 0.299 R + 0.587 G + 0.114 B stands in for each of its channels.
QImage ColorizeBitmap(const QImage& source, const QColor& color, bool useLuma);

// Every pixel that is not fully transparent gets the given alpha; transparent ones stay 0.
QImage ApplyOpacity(const QImage& source, quint8 alpha);

// Each colour channel c (as 16-bit) becomes (c / 65535) ^ gamma x 65535, rounded; alpha kept.
QImage ApplyGamma(const QImage& source, double gamma);

// Sepia toning in linear light, pixel by pixel.
QRgb SepiaPixel(QRgb pixel);
QImage SepiaBitmap(const QImage& source);
