#pragma once
// Colour values as stored in settings and documents: a 32-bit number with red in the lowest
// byte, then green, then blue ($000000FF is red), written either as a colour name
// ("clWhite") or as "$" and eight upper-case hexadecimal digits.
#include <QColor>
#include <QString>
#include <optional>

using TColor = qint32;

namespace ColorText {
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor SystemColorBase = TColor(0x80000000u);

// Name of the colour when it has one, else "$" + 8 hex digits.
QString ColorToString(TColor c);
// Parses a colour name or a number (decimal, "$hex", "0xhex"); no value when the text is neither.
std::optional<TColor> StringToColor(const QString& text);
// Parses, falling back to the default on malformed text.
TColor StringToColorDef(const QString& text, TColor def);

// Conversion to and from Qt colours; system colours map to the application palette.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
// Builds a colour from its red, green and blue parts.
constexpr TColor RGBToColor(int r, int g, int b) { return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }
}
