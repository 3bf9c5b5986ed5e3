// OpenRaster: a ZIP holding stack.xml, one PNG per layer and mergedimage.png. The visible
// layers are composited at their offsets with their opacity and compositing operator; a file
// without a usable stack falls back to mergedimage.png. Members are read with a size cap, so a
// ZIP bomb ends in an error instead of exhausting memory.
#include "uImageReaders.h"
#include "uReaderDetail.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QXmlStreamReader>

#include <archive.h>
#include <archive_entry.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace ReaderDetail;

namespace {

constexpr qint64 kMaxTotalMembers = 2 * ImageLimits::kMaxArchiveMember;
constexpr int kMaxDepth = 32;
constexpr int kMaxNodes = 10000;
// Nested translucent stacks each need a canvas of their own: at most this many, in this much memory.
constexpr int kMaxIsolated = 8;
constexpr qint64 kIsolationBudget = qint64(1) << 30;

// Reads the members whose names `want` accepts. Returns an empty string on success, else the
// reason. With `streamable` the local headers are read in order, which works on a truncated
// head of the file; what was read before the damage is kept.
QString readMembers(const QByteArray& data, const std::function<bool(const QString&)>& want,
                    QHash<QString, QByteArray>& out, bool streamable = false,
                    qint64 memberCap = ImageLimits::kMaxArchiveMember)
{
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    if (streamable)
        archive_read_support_format_zip_streamable(a.get());
    else
        archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), data.constData(), size_t(data.size())) != ARCHIVE_OK)
        return QStringLiteral("not a ZIP archive");
    qint64 total = 0;
    archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        const char* p = archive_entry_pathname_utf8(e);
        if (!p)
            p = archive_entry_pathname(e);
        const QString name = p ? QString::fromUtf8(p) : QString();
        if (name.isEmpty() || !want(name) || out.contains(name)) {
            archive_read_data_skip(a.get());
            continue;
        }
        QByteArray bytes;
        char buf[65536];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buf, sizeof buf);
            if (n < 0)
                return QStringLiteral("damaged member %1").arg(name);
            if (n == 0)
                break;
            if (bytes.size() + n > memberCap || total + n > kMaxTotalMembers)
                return QStringLiteral("member %1 is too large").arg(name);
            bytes.append(buf, n);
            total += n;
        }
        out.insert(name, bytes);
    }
    if (r != ARCHIVE_EOF && !streamable)
        return QStringLiteral("damaged ZIP archive");
    return {};
}

// The layer stack is a small XML text: a larger one is refused before it is read whole.
bool isStackXml(const QString& name) { return name == QLatin1String("stack.xml"); }

struct Node {
    bool isStack = false;
    QString src, op;
    int x = 0, y = 0;
    double opacity = 1.0;
    bool visible = true;
    std::vector<Node> children; // top-most first, as stored
};

void readAttributes(const QXmlStreamAttributes& at, Node& n)
{
    n.x = at.value(QLatin1String("x")).toInt();
    n.y = at.value(QLatin1String("y")).toInt();
    bool ok = false;
    const double o = at.value(QLatin1String("opacity")).toDouble(&ok);
    if (ok)
        n.opacity = std::isnan(o) ? 1.0 : std::clamp(o, 0.0, 1.0);
    n.visible = at.value(QLatin1String("visibility")) != QLatin1String("hidden");
    n.src = at.value(QLatin1String("src")).toString();
    n.op = at.value(QLatin1String("composite-op")).toString();
}

// Parses the children of the current <stack> element.
bool parseStack(QXmlStreamReader& xml, Node& stack, int depth, int& nodes)
{
    while (xml.readNextStartElement()) {
        if (++nodes > kMaxNodes)
            return false;
        Node n;
        readAttributes(xml.attributes(), n);
        if (xml.name() == QLatin1String("stack")) {
            if (depth >= kMaxDepth)
                return false;
            n.isStack = true;
            if (!parseStack(xml, n, depth + 1, nodes))
                return false;
        } else {
            if (xml.name() != QLatin1String("layer"))
                n.visible = false; // text or other node kinds: not drawn
            xml.skipCurrentElement();
        }
        stack.children.push_back(std::move(n));
    }
    return !xml.hasError();
}

bool parseStackXml(const QByteArray& xmlBytes, QSize& size, Node& root)
{
    QXmlStreamReader xml(xmlBytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("image"))
        return false;
    size = QSize(xml.attributes().value(QLatin1String("w")).toInt(), xml.attributes().value(QLatin1String("h")).toInt());
    root.isStack = true;
    int nodes = 0;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("stack"))
            return parseStack(xml, root, 1, nodes);
        xml.skipCurrentElement();
    }
    return false;
}

QPainter::CompositionMode compositionFor(const QString& op)
{
    static const QHash<QString, QPainter::CompositionMode> modes = {
        {QStringLiteral("svg:multiply"), QPainter::CompositionMode_Multiply},
        {QStringLiteral("svg:screen"), QPainter::CompositionMode_Screen},
        {QStringLiteral("svg:overlay"), QPainter::CompositionMode_Overlay},
        {QStringLiteral("svg:darken"), QPainter::CompositionMode_Darken},
        {QStringLiteral("svg:lighten"), QPainter::CompositionMode_Lighten},
        {QStringLiteral("svg:color-dodge"), QPainter::CompositionMode_ColorDodge},
        {QStringLiteral("svg:color-burn"), QPainter::CompositionMode_ColorBurn},
        {QStringLiteral("svg:hard-light"), QPainter::CompositionMode_HardLight},
        {QStringLiteral("svg:soft-light"), QPainter::CompositionMode_SoftLight},
        {QStringLiteral("svg:difference"), QPainter::CompositionMode_Difference},
        {QStringLiteral("svg:exclusion"), QPainter::CompositionMode_Exclusion},
        {QStringLiteral("svg:plus"), QPainter::CompositionMode_Plus},
        {QStringLiteral("svg:dst-in"), QPainter::CompositionMode_DestinationIn},
        {QStringLiteral("svg:dst-out"), QPainter::CompositionMode_DestinationOut},
        {QStringLiteral("svg:src-atop"), QPainter::CompositionMode_SourceAtop},
        {QStringLiteral("svg:dst-atop"), QPainter::CompositionMode_DestinationAtop},
    };
    return modes.value(op, QPainter::CompositionMode_SourceOver);
}

// Decodes a PNG member with the size checked before the pixels are allocated.
QImage decodePng(const QByteArray& bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "png");
    const QSize s = reader.size();
    if (!s.isValid() || !ImageLimits::sizeAllowed(s.width(), s.height()))
        return {};
    return reader.read();
}

// Makes the blank canvas of the given size; false when the memory is not there.
bool allocateCanvas(QImage& canvas, QSize size)
{
    canvas = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return false;
    canvas.fill(0);
    return true;
}

// Draws the visible children of a stack, bottom first, onto a premultiplied canvas of `size`,
// moved by `offset` and faded by `opacity`. The canvas is made on first need: a bottom layer
// that covers it exactly, opaque and plainly drawn, becomes the canvas itself, so a one-layer
// document costs one picture. A translucent or blended nested stack is drawn into a canvas of
// its own first while those extra canvases stay within the memory budget; past it, its layers
// go straight onto the parent with the stack's opacity.
bool drawStack(const Node& stack, QImage& canvas, QSize size, const QHash<QString, QByteArray>& files,
               QPoint offset, double opacity, int isolated)
{
    const qint64 canvasBytes = qint64(size.width()) * size.height() * 4;
    for (auto it = stack.children.rbegin(); it != stack.children.rend(); ++it) {
        const Node& n = *it;
        if (!n.visible || n.opacity <= 0.0)
            continue;
        const QPoint at = offset + QPoint(n.x, n.y);
        const QPainter::CompositionMode mode = compositionFor(n.op);
        QImage layer;
        if (n.isStack) {
            const bool ownCanvas = (n.opacity < 1.0 || mode != QPainter::CompositionMode_SourceOver)
                && isolated < kMaxIsolated && (isolated + 2) * canvasBytes <= kIsolationBudget;
            if (!ownCanvas) {
                if (!drawStack(n, canvas, size, files, at, opacity * n.opacity, isolated))
                    return false;
                continue;
            }
            if (!drawStack(n, layer, size, files, QPoint(), 1.0, isolated + 1))
                return false;
            if (layer.isNull())
                continue;  // nothing visible in it
            if (canvas.isNull() && !allocateCanvas(canvas, size))
                return false;
            QPainter p(&canvas);
            p.setCompositionMode(mode);
            p.setOpacity(opacity * n.opacity);
            p.drawImage(at, layer);
            continue;
        }
        auto f = files.constFind(n.src);
        if (f == files.constEnd())
            return false;
        layer = decodePng(*f);
        if (layer.isNull())
            return false;
        if (canvas.isNull() && at.isNull() && layer.size() == size && opacity * n.opacity >= 1.0
            && (mode == QPainter::CompositionMode_SourceOver || mode == QPainter::CompositionMode_Plus)) {
            layer.convertTo(QImage::Format_ARGB32_Premultiplied);
            canvas = std::move(layer);
            continue;
        }
        if (canvas.isNull() && !allocateCanvas(canvas, size))
            return false;
        QPainter p(&canvas);
        p.setCompositionMode(mode);
        p.setOpacity(opacity * n.opacity);
        p.drawImage(at, layer);
    }
    return true;
}

void collectSources(const Node& n, QSet<QString>& out)
{
    for (const Node& c : n.children) {
        if (c.isStack)
            collectSources(c, out);
        else if (c.visible && !c.src.isEmpty())
            out.insert(c.src);
    }
}

ImageResult fromMerged(const QByteArray& data, const QString& why)
{
    QHash<QString, QByteArray> files;
    const QString err = readMembers(data, [](const QString& n) { return n == QLatin1String("mergedimage.png"); }, files);
    if (!err.isEmpty())
        return decodeError("ORA", err);
    if (!files.contains(QStringLiteral("mergedimage.png")))
        return decodeError("ORA", why);
    QImage img = decodePng(files.value(QStringLiteral("mergedimage.png")));
    if (img.isNull())
        return decodeError("ORA", QStringLiteral("mergedimage.png cannot be decoded"));
    img.convertTo(QImage::Format_ARGB32);
    return ImageResult::success(std::move(img));
}

}

std::optional<QSize> ProbeORASize(const QByteArray& head)
{
    QHash<QString, QByteArray> files;
    readMembers(head, isStackXml, files, true, ImageLimits::kMaxXmlText);
    QSize size;
    Node root;
    if (!files.contains(QStringLiteral("stack.xml")))
        return std::nullopt;
    parseStackXml(files.value(QStringLiteral("stack.xml")), size, root);
    if (!ImageLimits::sizeAllowed(size.width(), size.height()))
        return std::nullopt;
    return size;
}

ImageResult ReadORA(const QByteArray& data)
{
    QHash<QString, QByteArray> files;
    QString err = readMembers(data, isStackXml, files, false, ImageLimits::kMaxXmlText);
    if (!err.isEmpty())
        return decodeError("ORA", err);
    QSize size;
    Node root;
    if (!files.contains(QStringLiteral("stack.xml")))
        return fromMerged(data, QStringLiteral("no stack.xml and no mergedimage.png"));
    if (!parseStackXml(files.value(QStringLiteral("stack.xml")), size, root))
        return fromMerged(data, QStringLiteral("stack.xml is damaged"));
    if (!ImageLimits::sizeAllowed(size.width(), size.height()))
        return decodeError("ORA", QStringLiteral("bad canvas size (%1 x %2)").arg(size.width()).arg(size.height()));

    QSet<QString> sources;
    collectSources(root, sources);
    files.clear();
    err = readMembers(data, [&](const QString& n) { return sources.contains(n); }, files);
    if (!err.isEmpty())
        return decodeError("ORA", err);

    QImage canvas;
    if (!drawStack(root, canvas, size, files, QPoint(), 1.0, 0))
        return fromMerged(data, QStringLiteral("a layer is missing or cannot be decoded"));
    files.clear();
    if (canvas.isNull() && !allocateCanvas(canvas, size))
        return decodeError("ORA", QStringLiteral("out of memory"));
    canvas.convertTo(QImage::Format_ARGB32);
    return ImageResult::success(std::move(canvas));
}
