/*
 * Turns pictures into lines of characters and back, and draws text as a black picture on a
 * transparent ground. ImageToAscii and AsciiToImage share one convention, a character per pixel
 * with the blank as background. TextLines cuts the content of a text box into lines that the two
 * drawing functions can take.
 */
#include "uASCIIArt.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "foundation/uBitmapOps.h"

QStringList ImageToAscii(const QImage& image)
{
    QStringList lines;
    if (image.isNull())
        return lines;
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        QString line(img.width(), QLatin1Char(' '));
        // The mask leaves alpha out of the colour test: 0x80000000 (half transparent black) gives
        // "#", while 0x00000000 and 0xFF010101 stay blank.
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == 0 && qAlpha(row[x]) != 0)
                line[x] = QLatin1Char('#');
        lines << line;
    }
    return lines;
}

QImage AsciiToImage(const QStringList& lines)
{
    int width = 0;
    for (const QString& l : lines)
        width = std::max(width, int(l.size()));
    if (width < 1 || lines.isEmpty())
        return {};
    QImage img(width, int(lines.size()), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < lines.size(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        const QString& l = lines[y];
        for (int x = 0; x < l.size(); ++x)
            if (l[x] != QLatin1Char(' '))
                row[x] = qRgba(0, 0, 0, 255);
    }
    return img;
}

QStringList TextLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // One final break is dropped, not several: "a\r\nb\r\n" gives "a" and "b", but "a\n\n" gives
    // "a" and an empty line.
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

QImage RenderTextPicture(const TAsciiTextParams& p, const QStringList& lines)
{
    if (p.FontSize < 1 || lines.isEmpty())
        return {};
    QFont font(p.FontFace);
    font.setPixelSize(p.FontSize);
    font.setBold(p.Bold);
    font.setItalic(p.Italic);
    font.setUnderline(p.Underline);
    const QFontMetrics fm(font);
    int width = 0;
    QList<int> widths;
    for (const QString& l : lines) {
        widths << fm.horizontalAdvance(l);
        width = std::max(width, widths.last());
    }
    const int lineHeight = fm.height();
    // Full line heights are counted here although the lines are drawn FontSize apart. With size 10
    // and a line height of 12, three lines make 36 rows and the last one ends at row 32; Crop
    // removes such spare rows.
    const int height = int(lines.size()) * lineHeight;
    if (width < 1 || height < 1)
        return {};
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter painter(&img);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int i = 0; i < lines.size(); ++i) {
            const int x = p.Center ? width / 2 - widths[i] / 2 : 0;
            painter.drawText(QRect(x, i * p.FontSize, widths[i] + 1, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                             lines[i]);
        }
    }
    img = img.convertToFormat(QImage::Format_ARGB32);
    if (p.Crop)
        TrimTransparentEdges(img);
    return img;
}
