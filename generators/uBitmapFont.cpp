/*
 * Draws the characters of a text into the square cells of a grid and sums the sheet up in a short
 * text. RenderBitmapFont measures the characters first, because the widest one sets the cell size,
 * then paints each as a path in the order shadow, outline, fill, so that later layers cover
 * earlier ones. If it has to give up, the image stays null and the fields set so far are returned.
 */
#include "uBitmapFont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QStringList BitmapFontCells(const QString& text)
{
    QStringList cells;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate without its partner fails this test and takes a cell of its own, so no
        // character is lost.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cells << text.mid(i, 2);
            ++i;
        } else {
            cells << text.mid(i, 1);
        }
    }
    return cells;
}

TBitmapFontSheet RenderBitmapFont(const TBitmapFontOptions& o)
{
    TBitmapFontSheet sheet;
    sheet.Cells = BitmapFontCells(o.Characters);
    const int n = int(sheet.Cells.size());
    if (n == 0 || o.Size < 1 || o.Cols < 1)
        return sheet;
    QFont font(o.Face);
    font.setPixelSize(o.Size);
    font.setBold(o.Bold);
    font.setItalic(o.Italic);
    font.setUnderline(o.Underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    sheet.Family = QFontInfo(font).family();
    const QFontMetrics fm(font);
    int maxW = 0;
    const int h = fm.height();
    for (const QString& c : sheet.Cells)
        maxW = std::max(maxW, fm.horizontalAdvance(c));
    // The side fits both the widest character and the line height: with a width of 20, a height of
    // 27 and a margin of 5 it is 27 + 10 = 37. A negative margin counts as 0.
    sheet.Cell = std::max(maxW, h) + 2 * std::max(0, o.CellMargin);
    sheet.Cols = o.Cols;
    // Rounds up: the 36 default characters in 10 columns give 3 full rows and one of 6, so 4.
    sheet.Rows = n / o.Cols + (n % o.Cols > 0 ? 1 : 0);
    QImage image(sheet.Cols * sheet.Cell, sheet.Rows * sheet.Cell, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return sheet;
    // rgb() drops the alpha value, so the background is opaque unless Transparent is set.
    image.fill(o.Transparent ? QColor(Qt::transparent) : QColor(o.Background.rgb()));

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Integer division: size 24 gives 2 pixels, smaller sizes give 1.
    const int outline = std::max(1, o.Size / 12);
    const QPointF shadowOffset(std::max(1, o.Size / 12), std::max(1, o.Size / 12));
    for (int k = 0; k < n; ++k) {
        const QString& c = sheet.Cells[k];
        const int col = k % o.Cols, row = k / o.Cols;
        const int w = fm.horizontalAdvance(c);
        const int x = col * sheet.Cell + sheet.Cell / 2 - w / 2;
        const int y = row * sheet.Cell + sheet.Cell / 2 - h / 2;
        QPainterPath path;
        // addText expects the baseline, hence the ascent added to the top of the line.
        path.addText(QPointF(x, y + fm.ascent()), font, c);
        if (path.isEmpty())
            continue;  // a blank occupies its cell and draws nothing
        if (o.Shadowed) {
            p.fillPath(path.translated(shadowOffset), QColor(o.ShadowColor.rgb()));
        }
        if (o.Outlined) {
            QPen pen(QColor(o.OutlineColor.rgb()), outline * 2);
            pen.setJoinStyle(Qt::RoundJoin);
            p.strokePath(path, pen);  // the fill below covers the inner half: outside only
        }
        const QColor fc(o.FontColor.rgb());
        if (o.Embossed) {
            // Lit from the top left: lighter there, darker to the bottom right, with a rim.
            const QRectF r = path.boundingRect();
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, fc.lighter(170));
            g.setColorAt(0.5, fc);
            g.setColorAt(1, fc.darker(200));
            p.fillPath(path, g);
            p.strokePath(path.translated(-0.5, -0.5), QPen(fc.lighter(200), 1));
            p.strokePath(path.translated(0.5, 0.5), QPen(fc.darker(250), 1));
        } else {
            p.fillPath(path, fc);
        }
    }
    p.end();
    sheet.Image = image.convertToFormat(QImage::Format_ARGB32);
    return sheet;
}

QString BitmapFontSummary(const TBitmapFontSheet& sheet)
{
    return QStringLiteral("Bitmap Font\nBitmap Dimensions : ( ") + QString::number(sheet.Image.width())
        + QStringLiteral(" / ") + QString::number(sheet.Image.height()) + QStringLiteral(" px)\nCellSize : ")
        + QString::number(sheet.Cell) + QStringLiteral(" px");
}
