/*
 * Rebuilds a source picture from the cells of a strip picture, mixing each cell half and half with
 * the source pixel it stands for. RunMosaic loads the two files and passes the images to
 * RenderMosaic, which checks the settings, takes the canvas size from MosaicResultSize, chooses a
 * cell for each sampled pixel in one serial pass, and then paints the rows in parallel. The
 * statistics text uses that same size function, so it announces the size a run will produce.
 */
#include "uMosaic.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtConcurrent>

#include <cmath>

#include "foundation/uBigIni.h"
#include "foundation/uImageIO.h"
#include "foundation/uImageProperties.h"
#include "foundation/uTextUtils.h"

namespace {
const QString kSection = QStringLiteral("Dialogs");
QString key(const char* field) { return QStringLiteral("Mosiac_") + QLatin1String(field); }

// Mean of two channel values, halves to the even neighbour (as ColorizeBitmap rounds).
inline int meanEven(int a, int b)
{
    // An odd sum has a half to round: 3 + 4 = 7 halves to 3, which is odd, so the result is 4; 4 +
    // 5 = 9 halves to 4, which is even and stays 4.
    const int s = a + b;
    return (s & 1) ? ((s >> 1) + ((s >> 1) & 1)) : (s >> 1);
}
}

void TMosaicSettings::Read(const TBigIniFile& ini)
{
    Source = ini.ReadString(kSection, key("Source"), QString());
    Strip = ini.ReadString(kSection, key("Strip"), QString());
    // The fallbacks here equal the member defaults of TMosaicSettings, so an ini without these
    // keys gives the same values as a fresh object; change both together.
    StripWidth = ini.ReadInteger(kSection, key("StripWidth"), 32);
    StripHeight = ini.ReadInteger(kSection, key("StripHeight"), 32);
    PixelSkip = ini.ReadInteger(kSection, key("PixelSkip"), 10);
    Increment = ini.ReadBool(kSection, key("Increment"), false);
}

void TMosaicSettings::Write(TBigIniFile& ini) const
{
    ini.WriteString(kSection, key("Source"), Source);
    ini.WriteString(kSection, key("Strip"), Strip);
    ini.WriteInteger(kSection, key("StripWidth"), StripWidth);
    ini.WriteInteger(kSection, key("StripHeight"), StripHeight);
    ini.WriteInteger(kSection, key("PixelSkip"), PixelSkip);
    ini.WriteBool(kSection, key("Increment"), Increment);
}

QSize MosaicResultSize(QSize source, int stripWidth, int stripHeight, int pixelSkip, qint64* width, qint64* height)
{
    const qint64 ps = qMax(1, pixelSkip);
    // Multiplying before dividing keeps the part cell at the edge: 105 pixels with cells of 32 and
    // a skip of 10 give 336, where dividing first would give 320.
    const qint64 w = qint64(qMax(0, source.width())) * qMax(0, stripWidth) / ps;
    const qint64 h = qint64(qMax(0, source.height())) * qMax(0, stripHeight) / ps;
    if (width)
        *width = w;
    if (height)
        *height = h;
    // The returned size is capped at INT_MAX, so callers that must judge a huge result need the
    // uncapped values from the two pointers.
    return QSize(int(qMin<qint64>(w, INT_MAX)), int(qMin<qint64>(h, INT_MAX)));
}

int MosaicCellCount(QSize strip, int stripWidth, int stripHeight)
{
    // Only whole cells count: a strip 100 wide with cells of 32 has 3 columns, and its last 4
    // pixels are not used.
    const qint64 rows = stripHeight > 0 ? strip.height() / stripHeight : 0;
    const qint64 cols = stripWidth > 0 ? strip.width() / stripWidth : 0;
    return int(qMin<qint64>(rows * cols, INT_MAX));
}

QStringList MosaicStatsLines(QSize source, QSize strip, const TMosaicSettings& s)
{
    qint64 w = 0, h = 0;
    MosaicResultSize(source, s.StripWidth, s.StripHeight, s.PixelSkip, &w, &h);
    const int cells = MosaicCellCount(strip, s.StripWidth, s.StripHeight);
    return {QStringLiteral("Resulting Image Size : (") + IntToStrThousands(w) + QStringLiteral("px / ")
                + IntToStrThousands(h) + QStringLiteral("px) - [")
                + MegapixelText(int(qMin<qint64>(w, INT_MAX)), int(qMin<qint64>(h, INT_MAX))) + QStringLiteral("]"),
            QStringLiteral("Strip Image Cell Count : (") + IntToStrThousands(cells) + QStringLiteral(")")};
}

TMosaicResult RenderMosaic(const QImage& sourceIn, const QImage& stripIn, const TMosaicSettings& s, quint32 seed,
                           TGeneratorProgress* progress)
{
    TMosaicResult r;
    auto refuse = [&r](const QString& message) {
        r.status = TMosaicResult::Status::Refused;
        r.Message = message;
        return r;
    };
    // Both cell sides are checked before anything else because they are divisors a few lines
    // below.
    if (s.StripWidth < 1)
        return refuse(QStringLiteral("Cannot have zero width on strip image!"));
    if (s.StripHeight < 1)
        return refuse(QStringLiteral("Cannot have zero height on strip image!"));
    if (stripIn.isNull() || stripIn.width() == 0 || stripIn.height() == 0)
        return refuse(QStringLiteral("There's something wrong with the strip image, Zero Width/Height!"));
    const int sw = s.StripWidth, sh = s.StripHeight;
    const int cols = stripIn.width() / sw, rows = stripIn.height() / sh;
    // At least one cell is guaranteed from here on, which the random bound and the modulo of the
    // cell choice rely on.
    if (cols * qint64(rows) == 0)
        return refuse(QStringLiteral("There's something wrong with the strip image, zero images in strip!"));
    const int ps = qMax(1, s.PixelSkip);
    qint64 rw = 0, rh = 0;
    MosaicResultSize(sourceIn.isNull() ? QSize(0, 0) : sourceIn.size(), sw, sh, ps, &rw, &rh);
    // The sides are tested first, so the product is only formed from values up to 65,535 and
    // cannot overflow; the later casts to int are exact for the same reason.
    if (rw > 65535 || rh > 65535 || rw * rh > kGeneratorMaxPixels)
        return refuse(QStringLiteral("Error Creating Output Image!\nUnable to Continue!\n\n")
                      + QStringLiteral("An image of %1 x %2 pixels is too large: at most %3 pixels are allowed. "
                                       "A larger pixel skip or smaller cells make it smaller.")
                            .arg(IntToStrThousands(rw), IntToStrThousands(rh), IntToStrThousands(kGeneratorMaxPixels)));
    QImage canvas;
    // A side of 0, as from a missing source, is no error: the canvas stays null, the workers draw
    // nothing and the run ends as Ok with 0 tiles.
    if (rw > 0 && rh > 0) {
        canvas = QImage(int(rw), int(rh), QImage::Format_ARGB32);
        if (canvas.isNull())
            return refuse(QStringLiteral("Error Creating Output Image!\nUnable to Continue!"));
        canvas.fill(Qt::transparent);
    } else {
        canvas = QImage();
    }

    // The strip without alpha: transparent parts become white.
    QImage strip(stripIn.size(), QImage::Format_RGB32);
    strip.fill(Qt::white);
    {
        QPainter p(&strip);
        p.drawImage(0, 0, stripIn);
    }
    const int cellCount = cols * rows;
    // This format holds 32-bit pixels not multiplied by alpha, so the scan lines can be read as
    // QRgb and a half-transparent pixel keeps its full colour.
    const QImage source = sourceIn.isNull() ? QImage() : sourceIn.convertToFormat(QImage::Format_ARGB32);
    const int srcW = source.width(), srcH = source.height();

    // Which cell each sampled pixel takes is decided first, in reading order, so the picture
    // depends only on the seed; the tiles are then drawn row by row in parallel.
    const int sampleRows = srcH / ps + 1, sampleCols = srcW / ps + 1;
    QRandomGenerator rng(seed);
    // The first cell comes from the seed even when Increment is set; only the following ones are
    // then taken in turn.
    int current = int(rng.bounded(quint32(cellCount)));
    std::vector<int> cellOf(size_t(sampleRows) * size_t(sampleCols), -1);
    for (int ry = 0; ry < sampleRows; ++ry) {
        const int y = ry * ps;
        for (int cx = 0; cx < sampleCols; ++cx) {
            const int x = cx * ps;
            // The grid may have a spare row and column: 100 pixels with a skip of 10 give 11
            // columns, and x = 100 falls outside. The bounds are tested first so that no pixel is
            // read beyond the source or from a null image.
            if (x >= srcW || y >= srcH || qAlpha(reinterpret_cast<const QRgb*>(source.constScanLine(y))[x]) == 0)
                continue;
            cellOf[size_t(ry) * sampleCols + cx] = current;
            // Transparent pixels never get here, so they neither use up a cell of the sequence nor
            // draw a random number.
            current = s.Increment ? (current + 1) % cellCount : int(rng.bounded(quint32(cellCount)));
        }
    }
    if (progress)
        progress->Total = sampleRows;

    QList<int> rowList;
    for (int ry = 0; ry < sampleRows; ++ry)
        rowList << ry;
    std::atomic<int> tiles{0};
    const int cw = canvas.width(), ch = canvas.height();
    // The rows are written through one pointer taken here: the workers never touch the image
    // object itself (a non-const access may detach it).
    uchar* const bits = canvas.isNull() ? nullptr : canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();
    // The call blocks until the workers finish, so the captured locals stay alive. Row ry writes
    // only canvas lines from ry * sh to ry * sh + sh - 1, so no two workers share a line.
    QtConcurrent::blockingMap(GeneratorDecodePool(), rowList, [&](int ry) {
        if ((progress && progress->Stop) || !bits)
            return;
        const int y = ry * ps;
        for (int cx = 0; cx < sampleCols; ++cx) {
            const int cell = cellOf[size_t(ry) * sampleCols + cx];
            if (cell < 0)
                continue;
            const QRgb px = reinterpret_cast<const QRgb*>(source.constScanLine(y))[cx * ps];
            const int pr = qRed(px), pg = qGreen(px), pb = qBlue(px);
            // Cells are numbered along the strip's rows: with 4 columns of 32 x 32 cells, cell 5
            // starts at (32, 32).
            const int sx = (cell % cols) * sw, sy = (cell / cols) * sh;
            const int left = cx * sw, top = ry * sh;
            for (int j = 0; j < sh && top + j < ch; ++j) {
                const QRgb* in = reinterpret_cast<const QRgb*>(strip.constScanLine(sy + j)) + sx;
                QRgb* out = reinterpret_cast<QRgb*>(bits + (top + j) * stride) + left;
                // The last column may be cut: with a canvas 336 wide, the tile at 320 gets 16 of
                // its 32 pixels. This can come down to 0, and then nothing is copied.
                const int n = qMin(sw, cw - left);
                for (int i = 0; i < n; ++i)
                    out[i] = qRgba(meanEven(qRed(in[i]), pr), meanEven(qGreen(in[i]), pg), meanEven(qBlue(in[i]), pb), 255);
            }
            ++tiles;
        }
        if (progress)
            ++progress->Done;
    });
    // A stop set after the last row still counts, and the drawn canvas is dropped rather than
    // returned.
    if (progress && progress->Stop) {
        r.status = TMosaicResult::Status::Stopped;
        r.Message = QStringLiteral("Stopped.");
        return r;
    }
    r.Canvas = canvas;
    r.Tiles = tiles;
    return r;
}

TMosaicResult RunMosaic(const TMosaicSettings& s, quint32 seed, TGeneratorProgress* progress)
{
    // A source that cannot be read counts as 0 x 0 (nothing is drawn); the strip must load.
    const ImageResult source = LoadImageFile(s.Source);
    const ImageResult strip = LoadImageFile(s.Strip);
    // Load messages are not passed on: an unreadable strip becomes a null image, which
    // RenderMosaic refuses with its own text.
    return RenderMosaic(source.ok() ? source.image : QImage(), strip.ok() ? strip.image : QImage(), s, seed, progress);
}
