#pragma once
// Header/footer labels: the label record, the text row the stamper keeps each label as, the
// bar-joined line a project file stores it as, and the conversions between them.
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/uColorText.h"

enum class LabelKind : int { Text = 0, Image = 1 };

// Placement codes; any other code is drawn at the top left and written as "Top Center".
enum LabelPosition : int {
    lpTopLeft = 0,
    lpTopCenter = 1,
    lpTopRight = 2,
    lpBottomLeft = 3,
    lpBottomCenter = 4,
    lpBottomRight = 5,
};

struct recLabel {
    int Kind = 0;  // LabelKind; other values draw nothing
    int Position = lpTopLeft;
    QString Text;  // text label: the text; image label: the image file
    QString FontFace;
    TColor FontColor = ColorText::clBlack;
    int FontSize = 24;
    bool Embossed = false;
    bool Shadowed = false;
    bool Outlined = false;
    QString ImageFile;  // carried through unchanged; nothing draws from it
    TColor ShadowColor = ColorText::clBlack;
    TColor OutlineColor = ColorText::clWhite;
    bool Bold = false;
    bool Italic = false;
    bool Underlined = false;
    int Opacity = 255;
    int OffsetX = 0;
    int OffsetY = 0;
    bool operator==(const recLabel&) const = default;
};

// An image label as the image-label editor makes it: only position, file, opacity and offsets
// carry settings, the rest holds fixed values.
recLabel MakeImageLabel(int position, const QString& file, int opacity, int offsetX, int offsetY);

// "Top Left" ... "Bottom Right"; codes outside 0..5 give "Top Center".
QString LabelPositionText(int position);
// The code of a position text compared without regard to case (not trimmed); others give 1.
int LabelPositionFromText(const QString& text);
// The six editor items "Top - Left" ... "Bottom - Right"; the index is the code.
QStringList LabelPositionItems();

// One row of the labels list: the caption (position text) and the sub-items 0..16 (at least
// 15 in rows read from files). Icon 0 for text labels, 1 for image labels.
struct TLabelRow {
    QString Caption;
    QStringList SubItems;
    int Icon = 0;
    bool operator==(const TLabelRow&) const = default;
    // The "Text" column (the image path of image labels).
    QString TextColumn() const { return SubItems.value(0); }
};

// Writes the record into the row (17 sub-items; icon 0, or 1 for an image label).
void LabelToListItem(TLabelRow& row, const recLabel& label);
TLabelRow LabelToRow(const recLabel& label);
// Reads a row into a record; no value when a number or colour field cannot be converted.
// kindPreset is kept when sub-item 8 names no kind. A row of fewer than 17 sub-items gets two
// "0" sub-items appended (offsets 0, 0).
std::optional<recLabel> ListItemToLabel(TLabelRow& row, int kindPreset = 0);
std::optional<recLabel> ListItemToLabel(const TLabelRow& row, int kindPreset = 0);

// The project file's form: caption, "|", each sub-item followed by "|", then "|||||".
QString RowToLabelLine(const TLabelRow& row);
// Reads a stored line by the project file's reading rules; no value for a line of fewer than
// 15 fields.
std::optional<TLabelRow> LabelLineToRow(const QString& line);

// A text that a label may not hold: the bar separates the fields of a stored label, so a text
// with "|" could not be read back as written.
bool LabelTextStorable(const QString& text);
