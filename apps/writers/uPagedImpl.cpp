// Multi-page TIFF pages (libtiff) and animated GIF frames (giflib, colours reduced by
// libimagequant).
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include <gif_lib.h>
#include <libimagequant.h>
#include <tiffio.h>

#include "uWriterImpl.h"

namespace {
// libtiff reports through a process-wide handler; the text of the last error of this thread
// is kept for the caller's message.
thread_local QString tiffError;
void tiffErrorHandler(const char* module, const char* fmt, va_list ap)
{
    char buf[512];
    vsnprintf(buf, sizeof buf, fmt, ap);
    tiffError = (module ? QString::fromLocal8Bit(module) + QStringLiteral(": ") : QString()) + QString::fromLocal8Bit(buf);
}
void tiffWarningHandler(const char*, const char*, va_list) {}

// The TIFF goes straight into the caller's descriptor; libtiff needs to seek and read back,
// which a plain descriptor allows.
struct TiffSink {
    int fd = -1;
    int error = 0;  // errno of the first failed write
    TIFF* tif = nullptr;
};
tsize_t tiffRead(thandle_t h, tdata_t buf, tsize_t n)
{
    return ::read(static_cast<TiffSink*>(h)->fd, buf, size_t(n));
}
tsize_t tiffWrite(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* s = static_cast<TiffSink*>(h);
    const char* p = static_cast<const char*>(buf);
    tsize_t left = n;
    while (left > 0) {
        const ssize_t w = ::write(s->fd, p, size_t(left));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (!s->error)
                s->error = w < 0 ? errno : ENOSPC;
            return -1;
        }
        p += w;
        left -= w;
    }
    return n;
}
toff_t tiffSeek(thandle_t h, toff_t off, int whence)
{
    return toff_t(::lseek(static_cast<TiffSink*>(h)->fd, off_t(off), whence));
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h)
{
    const int fd = static_cast<TiffSink*>(h)->fd;
    const off_t here = ::lseek(fd, 0, SEEK_CUR), end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return toff_t(end);
}
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}
}  // namespace

void* TiffOpenImpl(int fd, const QByteArray& name, QString& error)
{
    TIFFSetErrorHandler(tiffErrorHandler);
    TIFFSetWarningHandler(tiffWarningHandler);
    tiffError.clear();
    auto sink = std::make_unique<TiffSink>();
    sink->fd = fd;
    sink->tif = TIFFClientOpen(name.constData(), "w", sink.get(), tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                               tiffMap, tiffUnmap);
    if (!sink->tif) {
        error = tiffError;
        return nullptr;
    }
    return sink.release();
}

bool TiffWritePageImpl(void* tiff, const QImage& in, int page, int pages, QString& error)
{
    TIFF* tif = static_cast<TiffSink*>(tiff)->tif;
    const bool alpha = in.hasAlphaChannel();
    QImage img = in.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (alpha) {
        // Fully transparent pixels become transparent black.
        for (int y = 0; y < img.height(); ++y) {
            uchar* p = img.scanLine(y);
            for (int x = 0; x < img.width(); ++x, p += 4)
                if (p[3] == 0)
                    p[0] = p[1] = p[2] = 0;
        }
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, alpha ? 4 : 3);
    if (alpha) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(pages));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    bool ok = true;
    for (int y = 0; ok && y < img.height(); ++y)
        ok = TIFFWriteScanline(tif, img.scanLine(y), uint32_t(y), 0) >= 0;
    ok = ok && TIFFWriteDirectory(tif) != 0;
    if (!ok)
        error = tiffError;
    return ok;
}

bool TiffCloseImpl(void* tiff, int& writeErrno, QString& error)
{
    std::unique_ptr<TiffSink> sink(static_cast<TiffSink*>(tiff));
    const bool ok = TIFFFlush(sink->tif) != 0;
    TIFFClose(sink->tif);
    writeErrno = sink->error;
    if (!ok)
        error = tiffError;
    return ok;
}

TGifFrame QuantiseGifFrameImpl(const QImage& picture)
{
    TGifFrame f;
    QImage img = picture.convertToFormat(QImage::Format_RGBA8888);
    if (img.isNull()) {
        f.error = QStringLiteral("out of memory");
        return f;
    }
    const int w = img.width(), h = img.height();
    // libimagequant wants the rows without padding; RGBA8888 rows are exactly 4 x width.
    std::vector<void*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = img.scanLine(y);
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_set_speed(attr, 6);
    liq_image* li = liq_image_create_rgba_rows(attr, rows.data(), w, h, 0);
    // The palette of a large frame is chosen from an evenly spread sample of about a million
    // of its pixels (the colours as they are, no blending); every pixel is then mapped to it.
    QImage sample;
    std::vector<void*> sampleRows;
    liq_image* si = nullptr;
    constexpr qint64 kSamplePixels = 1 << 20;
    if (qint64(w) * h > kSamplePixels) {
        const double scale = std::sqrt(double(kSamplePixels) / (double(w) * h));
        sample = img.scaled(qMax(1, int(w * scale)), qMax(1, int(h * scale)), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        sampleRows.resize(size_t(sample.height()));
        for (int y = 0; y < sample.height(); ++y)
            sampleRows[size_t(y)] = sample.scanLine(y);
        si = liq_image_create_rgba_rows(attr, sampleRows.data(), sample.width(), sample.height(), 0);
    }
    liq_result* res = nullptr;
    if (!li || liq_image_quantize(si ? si : li, attr, &res) != LIQ_OK) {
        f.error = QStringLiteral("the colours could not be reduced");
    } else {
        liq_set_dithering_level(res, 1.0f);
        f.indexes.resize(size_t(w) * size_t(h));
        if (liq_write_remapped_image(res, li, f.indexes.data(), f.indexes.size()) != LIQ_OK) {
            f.error = QStringLiteral("the colours could not be reduced");
        } else {
            const liq_palette* pal = liq_get_palette(res);
            for (unsigned i = 0; i < pal->count; ++i) {
                f.palette.push_back(qRgb(pal->entries[i].r, pal->entries[i].g, pal->entries[i].b));
                if (pal->entries[i].a < 128 && f.transparent < 0)
                    f.transparent = int(i);
            }
            // Other half-transparent entries show as their colour; only one index is clear.
            f.ok = true;
        }
    }
    if (si)
        liq_image_destroy(si);
    if (res)
        liq_result_destroy(res);
    if (li)
        liq_image_destroy(li);
    liq_attr_destroy(attr);
    return f;
}

namespace {
struct GifSink {
    std::function<qint64(const char*, qint64)> write;
    GifFileType* gif = nullptr;
    QSize canvas;
};

int gifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    auto* sink = static_cast<GifSink*>(gif->UserData);
    return int(sink->write(reinterpret_cast<const char*>(data), n));
}

QString gifError(const char* what, int code)
{
    return QLatin1String(what) + QStringLiteral(" - ") + QString::fromLatin1(GifErrorString(code));
}
}  // namespace

void* GifOpenImpl(std::function<qint64(const char*, qint64)> write, QSize canvas, QString& error)
{
    auto sink = std::make_unique<GifSink>();
    sink->write = std::move(write);
    sink->canvas = canvas;
    int err = 0;
    sink->gif = EGifOpen(sink.get(), gifWrite, &err);
    if (!sink->gif) {
        error = gifError("open", err);
        return nullptr;
    }
    GifFileType* gif = sink->gif;
    const auto failed = [&](const char* what) {
        error = gifError(what, gif->Error);
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
        return nullptr;
    };
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, canvas.width(), canvas.height(), 8, 0, nullptr) == GIF_ERROR)
        return failed("screen");
    // The looping block: play forever.
    const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
        || EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR || EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR
        || EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return failed("loop");
    return sink.release();
}

bool GifPutFrameImpl(void* handle, TGifFrame& f, int delayMs, QString& error)
{
    auto* sink = static_cast<GifSink*>(handle);
    GifFileType* gif = sink->gif;
    const QSize canvas = sink->canvas;
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = f.transparent >= 0 ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = qMax(0, delayMs) / 10;
    gcb.TransparentColor = f.transparent >= 0 ? f.transparent : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    int colours = 2;
    while (colours < int(f.palette.size()))
        colours *= 2;
    std::vector<GifColorType> palette(size_t(colours), GifColorType{0, 0, 0});
    for (size_t i = 0; i < f.palette.size(); ++i)
        palette[i] = {GifByteType(qRed(f.palette[i])), GifByteType(qGreen(f.palette[i])), GifByteType(qBlue(f.palette[i]))};
    ColorMapObject* map = GifMakeMapObject(colours, palette.data());
    bool ok = map && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_ERROR
              && EGifPutImageDesc(gif, 0, 0, canvas.width(), canvas.height(), false, map) != GIF_ERROR;
    for (int y = 0; ok && y < canvas.height(); ++y)
        ok = EGifPutLine(gif, f.indexes.data() + size_t(y) * size_t(canvas.width()), canvas.width()) != GIF_ERROR;
    if (map)
        GifFreeMapObject(map);
    if (!ok)
        error = gifError("frame", gif->Error);
    return ok;
}

bool GifCloseImpl(void* handle, bool abandon, QString& error)
{
    std::unique_ptr<GifSink> sink(static_cast<GifSink*>(handle));
    int err = 0;
    const bool ok = EGifCloseFile(sink->gif, &err) != GIF_ERROR;
    if (!ok && !abandon)
        error = QString::fromLatin1(GifErrorString(err));
    return ok || abandon;
}
