// JPEG through libjpeg(-turbo), decoding into the final image rows: no intermediate buffer
// and no conversion pass after the decoder.
#include "uImageReaders.h"
#include "uReaderDetail.h"

#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (a truncated file, corrupt data the decoder steps over) keep the decode going,
// as other viewers do; they are not printed.
void silentMessage(j_common_ptr) {}

// The smallest DCT scale denominator (1, 2, 4, 8) whose output still covers the target.
unsigned scaleDenominator(QSize stored, QSize target)
{
    if (target.isEmpty())
        return 1;
    for (unsigned d : {8u, 4u, 2u}) {
        const qint64 w = (stored.width() + d - 1) / d, h = (stored.height() + d - 1) / d;
        if (w >= target.width() && h >= target.height())
            return d;
    }
    return 1;
}

// Everything that touches libjpeg between setjmp and the end lives in this function, whose
// locals are plain data, so a longjmp from the library skips no destructor.
ImageResult decode(jpeg_decompress_struct& ci, ErrorManager& err, const uchar* data, qint64 size,
                   const std::function<QSize(QSize, int)>& minimumSize, int* orientation, QImage& image)
{
    if (setjmp(err.jump)) {
        return ImageResult::failure(ImageStatus::DecodeError, QString::fromLatin1(err.message));
    }
    jpeg_create_decompress(&ci);
    jpeg_mem_src(&ci, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&ci, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&ci, TRUE);
    if (!ImageLimits::sizeAllowed(int(ci.image_width), int(ci.image_height)))
        return ImageResult::failure(
            ImageStatus::DecodeError,
            QStringLiteral("Larger than the decoder's limit: %1 x %2 pixels (at most %3)")
                .arg(ci.image_width).arg(ci.image_height).arg(ImageLimits::kMaxPixels));
    if (ci.jpeg_color_space != JCS_YCbCr && ci.jpeg_color_space != JCS_RGB && ci.jpeg_color_space != JCS_GRAYSCALE)
        return ImageResult::failure(ImageStatus::Unsupported, QStringLiteral("JPEG colour space"));
    *orientation = 1;
    for (jpeg_saved_marker_ptr m = ci.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            *orientation = ExifOrientationOfBlock(m->data + 6, m->data_length - 6);
            break;
        }
    ci.scale_num = 1;
    const QSize stored(int(ci.image_width), int(ci.image_height));
    ci.scale_denom = scaleDenominator(stored, minimumSize ? minimumSize(stored, *orientation) : QSize());
    ci.out_color_space = JCS_EXT_BGRX;  // the byte order of Format_RGB32; libjpeg sets X to 0xff
    jpeg_start_decompress(&ci);
    image = QImage(int(ci.output_width), int(ci.output_height), QImage::Format_RGB32);
    if (image.isNull())
        return ImageResult::failure(ImageStatus::DecodeError, QStringLiteral("Out of memory"));
    JSAMPROW rows[16];
    while (ci.output_scanline < ci.output_height) {
        JDIMENSION n = 0;
        for (; n < 16 && ci.output_scanline + n < ci.output_height; ++n)
            rows[n] = image.scanLine(int(ci.output_scanline + n));
        if (jpeg_read_scanlines(&ci, rows, n) == 0)
            break;
    }
    jpeg_finish_decompress(&ci);
    return ImageResult::success(QImage());
}

}  // namespace

ImageResult ReadJPEG(const uchar* data, qint64 size, const std::function<QSize(QSize, int)>& minimumSize,
                     int* orientation)
{
    int turned = 1;
    jpeg_decompress_struct ci{};
    ErrorManager err{};
    ci.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = silentMessage;
    QImage image;
    ImageResult r = decode(ci, err, data, size, minimumSize, &turned, image);
    jpeg_destroy_decompress(&ci);
    if (orientation)
        *orientation = turned;
    if (r.status != ImageStatus::Ok)
        return r;
    return ImageResult::success(std::move(image));
}

int ExifOrientationOfBlock(const uchar* data, qint64 size)
{
    // TIFF header, then IFD0: the orientation is tag 0x0112, one SHORT stored in the entry.
    ReaderDetail::ByteCursor c(data, size);
    const quint16 order = c.u16le();
    const bool le = order == 0x4949;
    if (!c.ok() || (!le && order != 0x4D4D))
        return 1;
    auto u16 = [&] { return le ? c.u16le() : c.u16be(); };
    auto u32 = [&] { return le ? c.u32le() : c.u32be(); };
    if (u16() != 42)
        return 1;
    const quint32 ifd = u32();
    if (!c.ok() || !c.seek(ifd))
        return 1;
    const int entries = u16();
    for (int i = 0; i < entries && c.ok(); ++i) {
        const quint16 tag = u16(), type = u16();
        const quint32 count = u32();
        const quint16 value = u16();
        c.skip(2);
        if (tag == 0x0112 && type == 3 && count >= 1)
            return c.ok() && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}
