// Windows animated cursor (RIFF "ACON"): the first frame of the animation, decoded as an
// icon. Frames are ICO or CUR images; a CUR frame is read as an icon by patching its type.
#include "uImageReaders.h"
#include "uReaderDetail.h"

#include <QBuffer>
#include <QImageReader>

using namespace ReaderDetail;

namespace {

struct AniInfo {
    qint64 firstFrame = -1, firstFrameLen = 0; // the frame shown first
    int frames = 0, steps = 0;
    quint32 flags = 1;
    bool haveHeader = false;
};

// Walks the chunks of the RIFF body; stops at the first malformed chunk. A partial file
// (a head) yields what could be read.
void scan(const QByteArray& data, AniInfo& info)
{
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "ACON")
        return;
    ByteCursor c(data, 12);
    std::vector<std::pair<qint64, qint64>> icons;
    qint64 seqFirst = -1;
    while (c.left() >= 8) {
        const QByteArray id(reinterpret_cast<const char*>(c.take(4)), 4);
        const qint64 len = c.u32le();
        const qint64 start = c.pos();
        if (id == "LIST") {
            // Descend into the frame list; other lists (INFO) are skipped.
            if (c.left() >= 4 && QByteArray(reinterpret_cast<const char*>(c.data() + start), 4) == "fram") {
                c.skip(4);
                continue;
            }
        } else if (id == "anih" && len >= 36 && c.left() >= 36) {
            ByteCursor a(c.data() + start, 36);
            a.skip(4);
            info.frames = int(std::min<quint32>(a.u32le(), 1u << 20));
            info.steps = int(std::min<quint32>(a.u32le(), 1u << 20));
            a.skip(4 * 5);
            info.flags = a.u32le();
            info.haveHeader = true;
        } else if (id == "icon") {
            icons.emplace_back(start, std::min(len, c.size() - start));
        } else if (id == "seq " && len >= 4 && c.left() >= 4) {
            seqFirst = ByteCursor(c.data() + start, 4).u32le();
        }
        if (!c.seek(start + len + (len & 1)))
            break;
    }
    if (icons.empty())
        return;
    const size_t pick = seqFirst >= 0 && size_t(seqFirst) < icons.size() ? size_t(seqFirst) : 0;
    info.firstFrame = icons[pick].first;
    info.firstFrameLen = icons[pick].second;
    if (info.frames == 0)
        info.frames = int(icons.size());
}

}

std::optional<QSize> ProbeANISize(const QByteArray& head)
{
    AniInfo info;
    scan(head, info);
    if (info.firstFrame < 0 || info.firstFrameLen < 6 + 16)
        return std::nullopt;
    // The frame's icon directory: the largest entry is the one shown.
    ByteCursor c(head, info.firstFrame + 4);
    const int count = c.u16le();
    int bestW = 0, bestH = 0;
    for (int i = 0; i < count && c.ok() && c.pos() + 16 <= info.firstFrame + info.firstFrameLen; ++i) {
        const int w = c.u8(), hgt = c.u8();
        c.skip(14);
        const int rw = w ? w : 256, rh = hgt ? hgt : 256;
        if (c.ok() && rw * rh > bestW * bestH) {
            bestW = rw;
            bestH = rh;
        }
    }
    if (bestW == 0)
        return std::nullopt;
    return QSize(bestW, bestH);
}

ImageResult ReadANI(const QByteArray& data)
{
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "ACON")
        return decodeError("ANI", QStringLiteral("not a RIFF ACON file"));
    AniInfo info;
    scan(data, info);
    if (info.haveHeader && !(info.flags & 1))
        return unsupported("ANI", QStringLiteral("frames stored as raw bitmaps are not supported"));
    if (info.firstFrame < 0 || info.firstFrameLen < 6)
        return decodeError("ANI", QStringLiteral("no frames"));

    QByteArray frame = data.mid(info.firstFrame, info.firstFrameLen);
    if (frame.at(0) != 0 || frame.at(1) != 0 || (frame.at(2) != 1 && frame.at(2) != 2) || frame.at(3) != 0)
        return decodeError("ANI", QStringLiteral("frame is not an icon or cursor"));
    frame[2] = 1; // read cursors as icons: only the hot spot differs
    // Every icon-directory entry must point inside the frame, and the sizes it claims must be
    // within the limits, before the icon reader sees it.
    ByteCursor d(frame, 4);
    const int count = d.u16le();
    if (count == 0)
        return decodeError("ANI", QStringLiteral("empty icon frame"));
    for (int i = 0; i < count; ++i) {
        d.skip(8);
        const qint64 size = d.u32le(), offset = d.u32le();
        if (!d.ok() || offset < 6 || size == 0 || offset + size > frame.size())
            return decodeError("ANI", QStringLiteral("damaged icon directory"));
    }

    QBuffer buf(&frame);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "ICO");
    QImage best;
    const int images = std::min(reader.imageCount(), count);
    for (int i = 0; i < std::max(images, 1); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QSize s = reader.size();
        if (s.isValid() && !ImageLimits::sizeAllowed(s.width(), s.height()))
            continue;
        QImage img = reader.read();
        if (img.isNull())
            continue;
        if (best.isNull() || qint64(img.width()) * img.height() > qint64(best.width()) * best.height()
            || (img.size() == best.size() && img.depth() > best.depth()))
            best = img;
    }
    if (best.isNull())
        return decodeError("ANI", QStringLiteral("the first frame could not be decoded"));
    return ImageResult::success(best.convertToFormat(QImage::Format_ARGB32),
                                std::max(1, info.steps ? info.steps : info.frames));
}
