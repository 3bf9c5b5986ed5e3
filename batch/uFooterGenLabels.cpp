/*
 * Converts a label between three forms: the record, the list row of texts, and the bar-joined line
 * stored in a project. A stored line becomes a row through LabelLineToRow, which fills in
 * defaults; the row becomes a record through ListItemToLabel, which rejects numbers and colours it
 * cannot convert. The way back is LabelToListItem and then RowToLabelLine. Column order ties these
 * functions together: sub-item i of a row is field i + 1 of a line, because the caption comes
 * first.
 */
#include "uFooterGenLabels.h"

#include "foundation/uTextUtils.h"

namespace {
// The index is the placement code, so the order must match LabelPosition. Row captions and stored
// lines hold these texts; if one were changed, lines already stored with it would read as Top
// Center.
const char* const kPositions[] = {"Top Left", "Top Center", "Top Right", "Bottom Left", "Bottom Center", "Bottom Right"};
const char* const kItems[] = {"Top - Left",    "Top - Center",    "Top - Right",
                              "Bottom - Left", "Bottom - Center", "Bottom - Right"};

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
bool isTrueTrimmed(const QString& s) { return s.trimmed().toUpper() == QLatin1String("TRUE"); }

// An integer as stored: decimal, or hexadecimal after "$"; surrounding blanks allowed.
std::optional<int> toInt(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    // The hexadecimal part is parsed as unsigned so that all 32 bits fit: "$FFFFFFFF" gives -1 and
    // "$10" gives 16. A lone "$" leaves no digits and fails.
    if (t.startsWith(QLatin1Char('$')))
        v = int(t.mid(1).toUInt(&ok, 16));
    else
        v = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}
}

recLabel MakeImageLabel(int position, const QString& file, int opacity, int offsetX, int offsetY)
{
    recLabel l;
    l.Kind = int(LabelKind::Image);
    l.Position = position;
    l.Text = file;
    l.FontFace = QStringLiteral("Times New Roman");
    l.FontSize = 12;
    l.FontColor = l.ShadowColor = l.OutlineColor = ColorText::clBlack;
    l.Opacity = opacity;
    l.OffsetX = offsetX;
    l.OffsetY = offsetY;
    return l;
}

QString LabelPositionText(int position)
{
    return position >= 0 && position <= 5 ? QString::fromLatin1(kPositions[position]) : QString::fromLatin1(kPositions[1]);
}

int LabelPositionFromText(const QString& text)
{
    const QString u = text.toUpper();
    for (int i = 0; i < 6; ++i)
        if (u == QString::fromLatin1(kPositions[i]).toUpper())
            return i;
    return lpTopCenter;
}

QStringList LabelPositionItems()
{
    QStringList items;
    for (const char* i : kItems)
        items << QString::fromLatin1(i);
    return items;
}

void LabelToListItem(TLabelRow& row, const recLabel& label)
{
    row.Caption = LabelPositionText(label.Position);
    // The array index is the sub-item number that ListItemToLabel reads by, so the order must not
    // change. A kind other than Image is written as "Text".
    const QString values[17] = {
        label.Text,
        label.FontFace,
        QString::number(label.FontSize),
        ColorText::ColorToString(label.FontColor),
        boolText(label.Shadowed),
        boolText(label.Embossed),
        boolText(label.Outlined),
        label.ImageFile,
        label.Kind == int(LabelKind::Image) ? QStringLiteral("Image") : QStringLiteral("Text"),
        ColorText::ColorToString(label.ShadowColor),
        ColorText::ColorToString(label.OutlineColor),
        boolText(label.Bold),
        boolText(label.Italic),
        boolText(label.Underlined),
        QString::number(label.Opacity),
        QString::number(label.OffsetX),
        QString::number(label.OffsetY),
    };
    while (row.SubItems.size() < 15)
        row.SubItems << QString();
    // Existing sub-items are overwritten in place and missing ones appended; anything beyond the
    // seventeenth stays as it was.
    for (int i = 0; i < 17; ++i) {
        if (i < row.SubItems.size())
            row.SubItems[i] = values[i];
        else
            row.SubItems << values[i];
    }
    row.Icon = label.Kind == int(LabelKind::Image) ? 1 : 0;
}

TLabelRow LabelToRow(const recLabel& label)
{
    TLabelRow row;
    row.SubItems = QStringList(17, QString());
    LabelToListItem(row, label);
    return row;
}

std::optional<recLabel> ListItemToLabel(const TLabelRow& constRow, int kindPreset)
{
    TLabelRow row = constRow;
    // The local copy is not const, so this picks the other overload, and the padding lands on the
    // copy.
    return ListItemToLabel(row, kindPreset);
}

std::optional<recLabel> ListItemToLabel(TLabelRow& row, int kindPreset)
{
    // Makes s[0] to s[14] valid to index. A row too short to hold a font size is still rejected,
    // since the empty text added here is no number.
    while (row.SubItems.size() < 15)
        row.SubItems << QString();
    const QStringList& s = row.SubItems;
    recLabel l;
    l.Kind = kindPreset;
    l.Position = LabelPositionFromText(row.Caption);
    l.Text = s[0];
    l.FontFace = s[1];
    const auto size = toInt(s[2]);
    const auto fontColor = ColorText::StringToColor(s[3]);
    if (!size || !fontColor)
        return std::nullopt;
    l.FontSize = *size;
    l.FontColor = *fontColor;
    l.Shadowed = isTrueTrimmed(s[4]);
    l.Embossed = isTrueTrimmed(s[5]);
    l.Outlined = isTrueTrimmed(s[6]);
    l.ImageFile = s[7];
    const QString kind = s[8].toUpper();
    if (kind == QLatin1String("TEXT"))
        l.Kind = int(LabelKind::Text);
    else if (kind == QLatin1String("IMAGE"))
        l.Kind = int(LabelKind::Image);
    const auto shadow = ColorText::StringToColor(s[9]);
    const auto outline = ColorText::StringToColor(s[10]);
    if (!shadow || !outline)
        return std::nullopt;
    l.ShadowColor = *shadow;
    l.OutlineColor = *outline;
    // These three are compared without trimming, unlike the flags above; rows from LabelLineToRow
    // already hold plain "True" or "False".
    l.Bold = s[11].toUpper() == QLatin1String("TRUE");
    l.Italic = s[12].toUpper() == QLatin1String("TRUE");
    l.Underlined = s[13].toUpper() == QLatin1String("TRUE");
    if (s[14].trimmed().isEmpty()) {
        l.Opacity = 255;
    } else {
        const auto o = toInt(s[14]);
        if (!o)
            return std::nullopt;
        l.Opacity = *o;
    }
    if (row.SubItems.size() < 17) {
        while (row.SubItems.size() < 17)
            row.SubItems << QStringLiteral("0");
        l.OffsetX = l.OffsetY = 0;
    } else {
        for (int k : {15, 16}) {
            int v = 0;
            if (!row.SubItems[k].trimmed().isEmpty()) {
                const auto o = toInt(row.SubItems[k]);
                if (!o)
                    return std::nullopt;
                v = *o;
            }
            (k == 15 ? l.OffsetX : l.OffsetY) = v;
        }
    }
    return l;
}

QString RowToLabelLine(const TLabelRow& row)
{
    QString line = row.Caption + QLatin1Char('|');
    // value(i) gives an empty text for a missing sub-item, so a short row still yields 17 fields
    // in their places.
    for (int i = 0; i < 17; ++i)
        line += row.SubItems.value(i) + QLatin1Char('|');
    return line + QStringLiteral("|||||");
}

std::optional<TLabelRow> LabelLineToRow(const QString& line)
{
    QStringList f;
    SplitByChar(f, line, QLatin1Char('|'));
    // Fields 0 to 14 must exist; a line of exactly 15 gets opacity 255 and offsets 0 below.
    if (f.size() < 15)
        return std::nullopt;
    const auto boolField = [&f](int i) { return boolText(isTrueTrimmed(f.value(i))); };
    TLabelRow row;
    row.Caption = f[0];
    QStringList& s = row.SubItems;
    s << f[1] << f[2] << f[3] << f[4];
    s << boolField(5) << boolField(6) << boolField(7);
    s << f[8] << f[9];
    s << (f[10].trimmed().isEmpty() ? QStringLiteral("clBlack") : f[10]);
    s << (f[11].trimmed().isEmpty() ? QStringLiteral("clWhite") : f[11]);
    s << boolField(12) << boolField(13) << boolField(14);
    s << (f.size() < 16 ? QStringLiteral("255") : f[15]);
    // Offsets count only as a pair: a line of 17 fields gives 0 for both.
    s << (f.size() < 18 ? QStringLiteral("0") : f[16]);
    s << (f.size() < 18 ? QStringLiteral("0") : f[17]);
    row.Icon = f[9].toUpper() == QLatin1String("TEXT") ? 0 : 1;
    return row;
}

bool LabelTextStorable(const QString& text) { return !text.contains(QLatin1Char('|')); }
