#include "uPagedImage.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include <gif_lib.h>
#include <libimagequant.h>
#include <tiffio.h>

#include "foundation/uFileOperations.h"
#include "foundation/uImageIO.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uResample.h"

namespace {
const QString kEmpty = QStringLiteral("Cannot add zero images!");

// libtiff reports through a process-wide handler; the text of the last error of this thread
// is kept for the result message.
thread_local QString tiffError;
void tiffErrorHandler(const char* module, const char* fmt, va_list ap)
{
    char buf[512];
    vsnprintf(buf, sizeof buf, fmt, ap);
    tiffError = (module ? QString::fromLocal8Bit(module) + QStringLiteral(": ") : QString()) + QString::fromLocal8Bit(buf);
}
void tiffWarningHandler(const char*, const char*, va_list) {}

// The TIFF goes straight into the atomic file's descriptor; libtiff needs to seek and read
// back, which a plain descriptor allows. The descriptor stays the atomic file's to close.
struct TiffSink {
    int fd = -1;
    int error = 0;  // errno of the first failed write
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

bool writeTiffPage(TIFF* tif, const QImage& in, int page, int pages)
{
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
    for (int y = 0; y < img.height(); ++y)
        if (TIFFWriteScanline(tif, img.scanLine(y), uint32_t(y), 0) < 0)
            return false;
    return TIFFWriteDirectory(tif) != 0;
}

TPagedImageResult writeFailure(TAtomicFile& out, const QString& fallback)
{
    TPagedImageResult r;
    r.status = TPagedImageResult::Status::WriteError;
    out.Discard();
    r.Write = out.Result().status == WriteStatus::Ok ? WriteStatus::Failed : out.Result().status;
    r.Message = out.Result().message.isEmpty() ? fallback : out.Result().message;
    return r;
}

TPagedImageResult refused(const QString& message)
{
    TPagedImageResult r;
    r.status = TPagedImageResult::Status::Refused;
    r.Message = message;
    return r;
}

// One decoded picture waiting for its turn.
struct Decoded {
    ImageResult image;
};
}  // namespace

QString PagedImageOutputName(const QString& nameIn, int type)
{
    const QString name = nameIn.trimmed();
    if (name.isEmpty())
        return {};
    const QString ext = type == int(TPagedImageType::Gif) ? QStringLiteral(".gif") : QStringLiteral(".tif");
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > slash + 1 ? name.left(dot) : name) + ext;
}

TPagedImageResult WriteMultiPageTiff(const QString& fileName, const QStringList& files, TGeneratorProgress* progress)
{
    if (files.isEmpty())
        return refused(kEmpty);
    if (fileName.trimmed().isEmpty())
        return refused(QStringLiteral("Choose an output file."));
    TIFFSetErrorHandler(tiffErrorHandler);
    TIFFSetWarningHandler(tiffWarningHandler);
    if (progress)
        progress->Total = int(files.size());

    // libtiff reads back what it wrote (to link the pages), so the pages go into a temporary
    // file of its own in the target's folder, which takes the target's name once complete.
    const QFileInfo target(fileName);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    const auto failed = [&](WriteStatus status, const QString& message) {
        TPagedImageResult f;
        f.status = TPagedImageResult::Status::WriteError;
        f.Write = status;
        f.Message = message;
        return f;
    };
    if (!temp.open()) {
        const WriteResult why = WriteErrorFor(fileName, errno ? errno : EACCES);
        return failed(why.status, why.message);
    }
    TiffSink sink;
    sink.fd = int(temp.handle());
    tiffError.clear();
    TIFF* tif = TIFFClientOpen(fileName.toLocal8Bit().constData(), "w", &sink, tiffRead, tiffWrite, tiffSeek, tiffClose,
                               tiffSize, tiffMap, tiffUnmap);
    if (!tif)
        return failed(WriteStatus::Failed, QStringLiteral("TIFF writer: ") + tiffError);

    TPagedImageResult r;
    bool pageFailed = false;
    const std::function<Decoded(int)> prepare = [&](int i) {
        Decoded d;
        if (!(progress && progress->Stop))
            d.image = LoadImageFile(files[i]);
        return d;
    };
    const std::function<bool(int, Decoded&)> commit = [&](int i, Decoded& d) {
        if (progress && progress->Stop)
            return false;
        if (!d.image.ok()) {
            r.Unreadable << files[i];
        } else if (!writeTiffPage(tif, d.image.image, r.Pages, int(files.size()))) {
            pageFailed = true;
            return false;
        } else {
            ++r.Pages;
        }
        if (progress)
            ++progress->Done;
        return true;
    };
    TOrderedRunOptions options;
    options.MaxInFlight = qMax(2, OrderedRunThreads(options));
    const bool stopped = RunInOrder<Decoded>(int(files.size()), options, prepare, commit);
    const bool closedOk = TIFFFlush(tif) != 0;
    TIFFClose(tif);
    if (sink.error || ::fsync(sink.fd) != 0) {
        const WriteResult why = WriteErrorFor(fileName, sink.error ? sink.error : errno);
        return failed(why.status, why.message);
    }
    if (pageFailed || !closedOk)
        return failed(WriteStatus::Failed, QStringLiteral("TIFF writer: ") + tiffError);
    if (stopped) {
        TPagedImageResult s;
        s.status = TPagedImageResult::Status::Stopped;
        s.Message = QStringLiteral("Stopped.");
        return s;
    }
    if (r.Pages == 0) {
        TPagedImageResult s = refused(QStringLiteral("None of the listed files is a readable image."));
        s.Unreadable = r.Unreadable;
        return s;
    }
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    temp.close();
    const WriteResult placed = MoveIntoPlace(temp.fileName(), fileName);
    if (!placed) {
        r.status = TPagedImageResult::Status::WriteError;
        r.Write = placed.status;
        r.Message = placed.message;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Animated GIF

namespace {
// One frame reduced to at most 256 colours.
struct GifFrame {
    bool ok = false;
    QString error;
    std::vector<GifByteType> indexes;  // width x height palette indexes
    std::vector<GifColorType> palette;
    int transparent = -1;              // palette index of the transparent colour, -1 for none
};

GifFrame quantise(const QImage& picture, QSize canvas)
{
    GifFrame f;
    QImage img = picture.size() == canvas ? picture : ResampleImage(picture, canvas, rfBestQuality);
    img = img.convertToFormat(QImage::Format_RGBA8888);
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
                f.palette.push_back({pal->entries[i].r, pal->entries[i].g, pal->entries[i].b});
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

int gifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<TAtomicFile*>(gif->UserData);
    return int(out->write(reinterpret_cast<const char*>(data), n));
}

struct GifCloser {
    void operator()(GifFileType* g) const
    {
        int err = 0;
        EGifCloseFile(g, &err);
    }
};
}  // namespace

TPagedImageResult WriteAnimatedGif(const QString& fileName, const QStringList& files, int delayMs,
                                   TGeneratorProgress* progress)
{
    if (files.isEmpty())
        return refused(kEmpty);
    if (fileName.trimmed().isEmpty())
        return refused(QStringLiteral("Choose an output file."));
    if (progress)
        progress->Total = int(files.size());

    // The canvas is the size of the first picture that can be read.
    QSize canvas;
    int first = 0;
    TPagedImageResult r;
    for (; first < files.size() && !canvas.isValid(); ++first) {
        if (const auto size = GetImageDimensions(files[first]); size && !size->isEmpty())
            canvas = *size;
        else
            r.Unreadable << files[first];
    }
    if (!canvas.isValid()) {
        TPagedImageResult s = refused(QStringLiteral("None of the listed files is a readable image."));
        s.Unreadable = r.Unreadable;
        return s;
    }
    --first;
    if (canvas.width() > 65535 || canvas.height() > 65535)
        return refused(QStringLiteral("A GIF picture can be at most 65,535 pixels wide and high."));

    TAtomicFile out(fileName, OldFilePolicy::Trash);
    if (!out.Open())
        return writeFailure(out, QStringLiteral("The file could not be created."));
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, gifWrite, &err));
    const auto gifFailure = [&](const char* what) {
        const int code = gif ? gif->Error : err;
        gif.reset();
        return writeFailure(out, QStringLiteral("GIF writer: ") + QLatin1String(what) + QStringLiteral(" - ")
                                     + QString::fromLatin1(GifErrorString(code)));
    };
    if (!gif)
        return gifFailure("open");
    EGifSetGifVersion(gif.get(), true);
    if (EGifPutScreenDesc(gif.get(), canvas.width(), canvas.height(), 8, 0, nullptr) == GIF_ERROR)
        return gifFailure("screen");
    // The looping block: play forever.
    const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
        || EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0") == GIF_ERROR
        || EGifPutExtensionBlock(gif.get(), 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif.get()) == GIF_ERROR)
        return gifFailure("loop");

    bool failed = false;
    const QStringList rest = files.mid(first);
    const std::function<GifFrame(int)> prepare = [&](int i) {
        GifFrame f;
        if (progress && progress->Stop)
            return f;
        const ImageResult img = LoadImageFile(rest[i]);
        if (!img.ok()) {
            f.error = img.message;
            return f;
        }
        return quantise(img.image, canvas);
    };
    const std::function<bool(int, GifFrame&)> commit = [&](int i, GifFrame& f) {
        if (progress && progress->Stop)
            return false;
        if (progress)
            ++progress->Done;
        if (!f.ok) {
            r.Unreadable << rest[i];
            return true;
        }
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
        f.palette.resize(size_t(colours), GifColorType{0, 0, 0});
        ColorMapObject* map = GifMakeMapObject(colours, f.palette.data());
        bool ok = map && EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_ERROR
                  && EGifPutImageDesc(gif.get(), 0, 0, canvas.width(), canvas.height(), false, map) != GIF_ERROR;
        for (int y = 0; ok && y < canvas.height(); ++y)
            ok = EGifPutLine(gif.get(), f.indexes.data() + size_t(y) * size_t(canvas.width()), canvas.width()) != GIF_ERROR;
        if (map)
            GifFreeMapObject(map);
        if (!ok) {
            failed = true;
            return false;
        }
        ++r.Pages;
        return true;
    };
    TOrderedRunOptions options;
    options.MaxInFlight = qMax(2, OrderedRunThreads(options) + 2);
    const bool stopped = RunInOrder<GifFrame>(int(rest.size()), options, prepare, commit);
    if (failed)
        return gifFailure("frame");
    if (stopped) {
        gif.reset();
        out.Discard();
        TPagedImageResult s;
        s.status = TPagedImageResult::Status::Stopped;
        s.Message = QStringLiteral("Stopped.");
        return s;
    }
    if (r.Pages == 0) {
        gif.reset();
        out.Discard();
        TPagedImageResult s = refused(QStringLiteral("None of the listed files is a readable image."));
        s.Unreadable = r.Unreadable;
        return s;
    }
    int closeErr = 0;
    const int closed = EGifCloseFile(gif.release(), &closeErr);
    if (closed == GIF_ERROR)
        return writeFailure(out, QStringLiteral("GIF writer: ") + QString::fromLatin1(GifErrorString(closeErr)));
    const WriteResult committed = out.Commit();
    if (!committed) {
        r.status = TPagedImageResult::Status::WriteError;
        r.Write = committed.status;
        r.Message = committed.message;
    }
    return r;
}
