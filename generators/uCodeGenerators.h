#pragma once
// Bar code and QR code pictures: 8-bit grey, black modules on white.
#include <QImage>
#include <QString>

// Industrial 2 of 5 (digits only): narrow elements 2 pixels, wide elements 6 pixels,
// 256 pixels high, exactly as wide as the symbol (start, digits, stop) with no margin.
// A null image and the reason in *error when the text cannot be encoded.
QImage MakeIndustrial2of5(const QString& text, QString* error = nullptr);

// QR code of the text's UTF-8 bytes: level H, one segment (numeric, else alphanumeric, else
// bytes), the smallest version that holds it, mask 0, 4 x 4 pixel modules and an 8 pixel
// white border. A null image and the reason in *error when the text does not fit.
QImage MakeQRCode(const QString& text, QString* error = nullptr);
