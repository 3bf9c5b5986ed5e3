#pragma once
// Bitmap font sheets: the characters of a text drawn into a grid of equal square cells, one
// character (one Unicode code point) centred in each cell, with optional emboss, outline and
// shadow. Font faces are resolved by fontconfig, so common Windows names find their
// metric-compatible Liberation or DejaVu faces.
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

struct TBitmapFontOptions {
    QString Characters = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString Face = QStringLiteral("Times New Roman");
    int Size = 24;  // pixels
    QColor FontColor = Qt::white;
    bool Bold = false, Italic = false, Underline = false;
    QColor Background = Qt::black;
    bool Transparent = false;
    bool Embossed = false, Outlined = false, Shadowed = false;
    QColor ShadowColor = Qt::black;
    QColor OutlineColor = Qt::white;
    int CellMargin = 5;
    int Cols = 10;
};

struct TBitmapFontSheet {
    QImage Image;
    int Cell = 0;
    int Cols = 0;
    int Rows = 0;
    QStringList Cells;   // the text of each cell, in order
    QString Family;      // the face fontconfig chose
};

// The cells of a text: one per code point (a pair of surrogates stays together).
QStringList BitmapFontCells(const QString& text);
// Draws the sheet; a null image when there is nothing to draw (no characters, size or columns).
TBitmapFontSheet RenderBitmapFont(const TBitmapFontOptions& options);
// The text put on the clipboard and shown after a sheet is made.
QString BitmapFontSummary(const TBitmapFontSheet& sheet);
