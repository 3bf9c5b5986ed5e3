/*
 * Turns colour numbers into text and back, and into Qt colours. One table of names serves both
 * text directions: printing looks the value up and falls back to hex digits, parsing looks the
 * name up and falls back to reading a number, so printed text parses back to the same value. The
 * Qt conversion splits the number into bytes, but picks out system and special values first.
 */
#include "uColorText.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace ColorText {
namespace {
// One row of the name table. Values from 0x80000000 up do not fit a signed 32-bit number, so their
// rows carry a TColor cast; the braces would reject the narrowing without it.
struct NamedColor {
    const char* name;
    TColor value;
};

// Standard and system colour names with their stored values.
constexpr std::array<NamedColor, 53> kNames{{
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
    {"clScrollBar", TColor(0x80000000u)}, {"clBackground", TColor(0x80000001u)},
    {"clActiveCaption", TColor(0x80000002u)}, {"clInactiveCaption", TColor(0x80000003u)},
    {"clMenu", TColor(0x80000004u)}, {"clWindow", TColor(0x80000005u)},
    {"clWindowFrame", TColor(0x80000006u)}, {"clMenuText", TColor(0x80000007u)},
    {"clWindowText", TColor(0x80000008u)}, {"clCaptionText", TColor(0x80000009u)},
    {"clActiveBorder", TColor(0x8000000Au)}, {"clInactiveBorder", TColor(0x8000000Bu)},
    {"clAppWorkspace", TColor(0x8000000Cu)}, {"clHighlight", TColor(0x8000000Du)},
    {"clHighlightText", TColor(0x8000000Eu)}, {"clBtnFace", TColor(0x8000000Fu)},
    {"clBtnShadow", TColor(0x80000010u)}, {"clGrayText", TColor(0x80000011u)},
    {"clBtnText", TColor(0x80000012u)}, {"clInactiveCaptionText", TColor(0x80000013u)},
    {"clBtnHighlight", TColor(0x80000014u)}, {"cl3DDkShadow", TColor(0x80000015u)},
    {"cl3DLight", TColor(0x80000016u)}, {"clInfoText", TColor(0x80000017u)},
    {"clInfoBk", TColor(0x80000018u)}, {"clHotLight", TColor(0x8000001Au)},
    {"clGradientActiveCaption", TColor(0x8000001Bu)}, {"clGradientInactiveCaption", TColor(0x8000001Cu)},
    {"clMenuHighlight", TColor(0x8000001Du)}, {"clMenuBar", TColor(0x8000001Eu)},
    {"clForm", TColor(0x8000001Fu)},
}};
}

QString ColorToString(TColor c)
{
    for (const auto& n : kNames)
        if (n.value == c)
            return QString::fromLatin1(n.name);
    // The cast to quint32 keeps a minus sign out when the top bit is set: 0x80000019 has no name
    // and becomes "$80000019". Padding turns 0xABCDEF into "$00ABCDEF".
    return QStringLiteral("$") + QStringLiteral("%1").arg(quint32(c), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<TColor> StringToColor(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const auto& n : kNames)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.value;
    // A number: optional sign, then decimal digits, or "$" / "0x" and 1 to 8 hex digits.
    QStringView body(t);
    bool neg = false;
    // The trimmed text has at least one character here, so body[0] exists. The sign stands before
    // the prefix: "-$10" gives -16, while "$-10" fails in the digit loop.
    if (body[0] == u'-' || body[0] == u'+') {
        neg = body[0] == u'-';
        body = body.mid(1);
    }
    int base = 10;
    if (body.startsWith(u'$')) {
        body = body.mid(1);
        base = 16;
    } else if (body.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        body = body.mid(2);
        base = 16;
    }
    // Catches a lone sign or prefix, such as "-" or "$".
    if (body.isEmpty() || (base == 16 && body.size() > 8))
        return std::nullopt;
    qint64 v = 0;
    for (QChar ch : body) {
        const char16_t c = ch.unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        v = v * base + digit;
        // Checking after each digit keeps v within 32 bits before the next multiplication, so a
        // decimal text of any length cannot overflow the 64-bit sum.
        if (v > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (neg)
        v = -v;
    // The accepted range joins signed and unsigned 32-bit numbers: "-1" and "4294967295" both give
    // -1, and "-2147483649" gives no value.
    if (v < -2147483648LL)
        return std::nullopt;
    return TColor(quint32(v));
}

TColor StringToColorDef(const QString& text, TColor def)
{
    return StringToColor(text).value_or(def);
}

QColor ToQColor(TColor c)
{
    const quint32 u = quint32(c);
    // A top byte of exactly 0x80 marks a system colour, and the lowest byte picks the palette
    // role: 0x80000005 gives Base. An index without its own case, such as 0x0F, takes the Window
    // colour.
    if ((u & 0xFF000000u) == 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (u & 0xFF) {
        case 0x05: case 0x18: return pal.color(QPalette::Base);
        case 0x08: case 0x07: case 0x17: return pal.color(QPalette::Text);
        case 0x0D: case 0x1D: return pal.color(QPalette::Highlight);
        case 0x0E: return pal.color(QPalette::HighlightedText);
        case 0x11: return pal.color(QPalette::PlaceholderText);
        case 0x12: return pal.color(QPalette::ButtonText);
        default: return pal.color(QPalette::Window);
        }
    }
    // Both special values must be caught before the byte split: the low three bytes of clNone
    // would come out as opaque white, those of clDefault as black.
    if (c == clNone)
        return QColor(Qt::transparent);
    if (c == clDefault)
        return QGuiApplication::palette().color(QPalette::Window);
    // Red is the lowest byte, so 0xF0CAA6 gives red 0xA6, green 0xCA and blue 0xF0; the top byte
    // is dropped.
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

// Alpha and the system marking do not survive: clNone turned into a Qt colour and back becomes 0,
// which is clBlack.
TColor FromQColor(const QColor& c)
{
    return RGBToColor(c.red(), c.green(), c.blue());
}
}
