#pragma once
// One-bit pictures and text, one pixel per character.
#include <QImage>
#include <QString>
#include <QStringList>

// One line per pixel row, as wide as the picture: "#" for a pixel that is pure black
// (red, green and blue 0) and not fully transparent, a blank for every other pixel.
QStringList ImageToAscii(const QImage& image);

// A transparent picture as wide as the longest line and as high as the number of lines;
// every character other than the blank becomes an opaque black pixel.
QImage AsciiToImage(const QStringList& lines);

// The lines of a multi-line text box: a final line break opens no further line.
QStringList TextLines(const QString& text);

struct TAsciiTextParams {
    QString FontFace = QStringLiteral("Calibri");
    int FontSize = 10;  // font height in pixels; also the distance between lines
    bool Italic = false, Bold = false, Underline = false;
    bool Center = false;
    bool Crop = true;   // trim the transparent edges
};

// The lines drawn in opaque black on a transparent picture: as wide as the widest line, as
// high as the number of lines times the tallest line; line i starts at i * FontSize, at the
// left or centred. Null when there is nothing to draw (no text, a size below 1).
QImage RenderTextPicture(const TAsciiTextParams& params, const QStringList& lines);
