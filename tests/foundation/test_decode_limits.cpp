// What the image loader refuses and why: each failure carries its reason, SVG documents draw
// nothing from outside themselves, and hostile files (huge canvases behind tiny files,
// archive members that inflate without end) fail or load within a bounded memory and time,
// checked in a child process with an address-space limit.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include "ImageFixtures.h"
#include "NoFileOverride.h"
#include "TestUtil.h"
#include "foundation/uImageIO.h"

#include <archive.h>
#include <archive_entry.h>
#include <webp/encode.h>
#include <zlib.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

using namespace TestUtil;

namespace {

// Appends the highest byte first, as PNG wants its numbers: 16384 becomes 00 00 40 00.
void putBE32(QByteArray& b, quint32 v)
{
    for (int i = 3; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xff));
}

void pngChunk(QByteArray& png, const char* type, const QByteArray& body)
{
    putBE32(png, quint32(body.size()));
    QByteArray t(type, 4);
    t += body;
    // The checksum covers the type and the body but not the length, so both are joined in t before
    // either is written.
    png += t;
    putBE32(png, quint32(crc32(0, reinterpret_cast<const Bytef*>(t.constData()), uInt(t.size()))));
}

// zlib-compresses `rows` rows of `rowBytes` zero bytes, each led by filter byte 0, in pieces.
QByteArray zeroRowsZlib(qint64 rows, qint64 rowBytes, bool raw = false, const QByteArray& prefix = {})
{
    z_stream z{};
    // With raw set, the negative window bits leave out the zlib header and trailer. The PNG caller
    // needs them, while lzpRecord asks for the bare deflate stream.
    deflateInit2(&z, 1, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    std::vector<char> buf(1 << 20);
    auto pump = [&](const QByteArray& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        // A completely filled output buffer means deflate may hold more, so the loop goes on until
        // some room is left. With Z_FINISH the same test drains the end of the stream.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf.data());
            z.avail_out = uInt(buf.size());
            deflate(&z, flush);
            out.append(buf.data(), qsizetype(buf.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    if (!prefix.isEmpty())
        pump(prefix, Z_NO_FLUSH);
    // One row is kept and fed again for each line, so the picture never exists unpacked in memory.
    // For a PNG 16384 pixels wide the row is 16384 * 3 + 1 = 49153 bytes, about 805 MB over 16384
    // rows.
    const QByteArray line(int(rowBytes + (raw ? 0 : 1)), '\0');
    for (qint64 y = 0; y < rows; ++y)
        pump(line, Z_NO_FLUSH);
    pump(QByteArray(), Z_FINISH);
    deflateEnd(&z);
    return out;
}

// An RGB PNG of w x h black pixels; with `pixels` false only the header (no image data).
QByteArray blackPng(int w, int h, bool pixels)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    putBE32(ihdr, quint32(w));
    putBE32(ihdr, quint32(h));
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    pngChunk(png, "IHDR", ihdr);
    if (pixels)
        pngChunk(png, "IDAT", zeroRowsZlib(h, qint64(w) * 3));
    pngChunk(png, "IEND", {});
    return png;
}

using ImageFixtures::pngOf;

// A ZIP holding the named members; a member's text may be repeated to inflate large.
struct Member {
    QString name;
    QByteArray head;
    QByteArray repeated;
    // How often `repeated` is written between head and tail; 0 leaves the middle out. A 1 MiB
    // block written 300 times makes a member of 300 MiB while only 1 MiB is held here.
    qint64 times = 0;
    QByteArray tail;
};
QByteArray zipOf(const QList<Member>& members)
{
    // The buffer does not grow, so the packed archive has to fit into these 64 MiB.
    std::vector<char> out(64 << 20);
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_options(a, "zip:compression-level=1");
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size goes into the entry before its data, so it must equal the sum of the head, all
        // repeats and the tail written below.
        archive_entry_set_size(e, m.head.size() + m.repeated.size() * m.times + m.tail.size());
        archive_write_header(a, e);
        archive_write_data(a, m.head.constData(), size_t(m.head.size()));
        for (qint64 i = 0; i < m.times; ++i)
            archive_write_data(a, m.repeated.constData(), size_t(m.repeated.size()));
        archive_write_data(a, m.tail.constData(), size_t(m.tail.size()));
        archive_entry_free(e);
    }
    // Closing writes the ZIP's central directory, so `used` is final only after this call.
    archive_write_close(a);
    archive_write_free(a);
    return QByteArray(out.data(), qsizetype(used));
}

QByteArray riffChunk(const char* tag, const QByteArray& body)
{
    QByteArray c(tag, 4);
    ImageFixtures::putLE32(c, quint32(body.size()));
    c += body;
    // RIFF chunks start at even offsets. The pad byte is not counted in the size field: a body of
    // 5 bytes stores 5 and takes 4 + 4 + 5 + 1 = 14 bytes.
    if (body.size() & 1)
        c.append('\0');
    return c;
}

void putLE24(QByteArray& b, quint32 v)
{
    // Lowest byte first, the top byte of v dropped: 16382 (0x3FFE) becomes FE 3F 00.
    for (int i = 0; i < 3; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// An animated WebP whose canvas is w x h and whose one frame is a single pixel.
QByteArray animatedWebP(int w, int h)
{
    const uint32_t px = 0xff0000ff;
    uint8_t* enc = nullptr;
    const size_t n = WebPEncodeLosslessBGRA(reinterpret_cast<const uint8_t*>(&px), 1, 1, 4, &enc);
    const QByteArray still(reinterpret_cast<const char*>(enc), qsizetype(n));
    WebPFree(enc);
    // The first 12 bytes are "RIFF", the file size and "WEBP". What follows already has its own
    // chunk header and padding, so it can go into the frame unchanged.
    const QByteArray vp8l = still.mid(12);  // the VP8L chunk of the one-frame file
    QByteArray vp8x;
    vp8x.append(char(0x02 | 0x10));  // animation, alpha
    vp8x.append(3, '\0');
    // WebP stores canvas sides less one, so 16383 is written as 16382. At four bytes a pixel that
    // canvas takes about 1 GiB, although the only frame is one pixel.
    putLE24(vp8x, quint32(w - 1));
    putLE24(vp8x, quint32(h - 1));
    QByteArray anim(6, '\0');
    QByteArray anmf;
    // The fields are x, y, width less one, height less one and the duration in milliseconds; the
    // two zero sizes therefore mean a frame of 1 x 1.
    putLE24(anmf, 0);
    putLE24(anmf, 0);
    putLE24(anmf, 0);
    putLE24(anmf, 0);
    putLE24(anmf, 100);
    anmf.append('\0');
    anmf += vp8l;
    const QByteArray body = QByteArray("WEBP") + riffChunk("VP8X", vp8x) + riffChunk("ANIM", anim) + riffChunk("ANMF", anmf);
    QByteArray file("RIFF");
    // The RIFF size counts from "WEBP" onwards and leaves out the eight bytes before it.
    ImageFixtures::putLE32(file, quint32(body.size()));
    return file + body;
}

// A baseline JPEG whose frame header claims w x h; its scan data covers only a corner.
QByteArray bigJpegHeader(int w, int h)
{
    QByteArray small;
    QBuffer buf(&small);
    buf.open(QIODevice::WriteOnly);
    QImage(16, 16, QImage::Format_RGB32).save(&buf, "jpg");
    // After the two marker bytes come a two-byte length and one byte of precision, which puts the
    // height at +5 and the width at +7, both high byte first. Only these four bytes change, so the
    // scan still holds the data of a 16 x 16 picture.
    const int sof = small.indexOf("\xff\xc0");
    small[sof + 5] = char(h >> 8);
    small[sof + 6] = char(h & 0xff);
    small[sof + 7] = char(w >> 8);
    small[sof + 8] = char(w & 0xff);
    return small;
}

// A LazPaint flat record of w x h transparent pixels.
QByteArray lzpRecord(int w, int h)
{
    QByteArray f;
    ImageFixtures::putLE32(f, quint32(w));
    ImageFixtures::putLE32(f, quint32(h));
    ImageFixtures::putLE32(f, 0);  // caption
    for (quint32 v : {0u, 0u, quint32(w), quint32(h), 0u, 1u})
        ImageFixtures::putLE32(f, v);
    const qint64 need = qint64(w) * h * 4;
    // The unpacked byte count is compressed in front of the pixels, as the prefix of the same
    // stream. For 16384 x 16384 it is 1073741824, which still fits into 32 bits.
    QByteArray count;
    ImageFixtures::putLE32(count, quint32(need));
    // Raw mode also drops the filter byte of each row, so the stream inflates to the four count
    // bytes and then exactly w * h * 4 zeros.
    const QByteArray packed = zeroRowsZlib(h, qint64(w) * 4, true, count);
    ImageFixtures::putLE32(f, quint32(packed.size()));
    return f + packed;
}

// A GIF whose screen and one image are w x h, with no pixel data at all.
QByteArray emptyGif(int w, int h)
{
    QByteArray g("GIF89a");
    ImageFixtures::putLE16(g, w);
    ImageFixtures::putLE16(g, h);
    g.append("\x00\x00\x00", 3);
    g.append(',');
    ImageFixtures::putLE16(g, 0);
    ImageFixtures::putLE16(g, 0);
    ImageFixtures::putLE16(g, w);
    ImageFixtures::putLE16(g, h);
    g.append('\0');
    // The zero-length block ends the image data before any pixel code, and the semicolon closes
    // the file.
    g.append("\x02\x00;", 3);
    return g;
}

struct ChildLoad {
    bool finished = false;  // the child ran to its end (no crash, no kill, no time-out)
    // Holds an ImageStatus as a number and means something only when finished is true: a child
    // that dies before reporting leaves 0 here, not -1.
    int status = -1;
    QSize size;
    qint64 growthBytes = 0; // peak resident memory above the child's start
    double seconds = 0;
};

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    f.open(QIODevice::ReadOnly);
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field of statm is the resident size in pages, hence the factor; an unreadable
    // file gives 0.
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Loads the file in a forked child whose address space may grow by at most `limit` bytes.
ChildLoad loadInChild(const QString& path, qint64 limit, const ImageLoadOptions& options = {})
{
    // Done before the fork, so that what the codecs set up here is already part of the child's
    // starting size and is not counted as growth.
    InitImageCodecs();
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        // The first field is the whole address space in pages. The child inherits the parent's
        // mappings, so the limit is laid on top of them: a child that starts at 1 GiB with a limit
        // of 3 GiB may reach 4 GiB.
        const qint64 vsz = statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
        const rlimit rl{rlim_t(vsz + limit), rlim_t(vsz + limit)};
        setrlimit(RLIMIT_AS, &rl);
        // The default action of SIGALRM ends the process, so a load that hangs shows up in the
        // parent as finished == false.
        alarm(30);
        const qint64 base = residentBytes();
        const auto t0 = std::chrono::steady_clock::now();
        const ImageResult r = LoadImageFile(path, options);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        // Failures travel as their status plus 100, and the parent takes the 100 off again. The
        // peak comes from ru_maxrss, which Linux gives in KiB; being a high-water mark, it also
        // catches memory that was freed before the load returned.
        const qint64 out[5] = {qint64(r.ok() ? int(ImageStatus::Ok) : int(r.status) + 100), r.image.width(), r.image.height(),
                               qint64(ru.ru_maxrss) * 1024 - base, qint64(secs * 1000)};
        (void)!write(fds[1], out, sizeof out);
        // Leaves without running exit handlers or flushing output buffers copied from the parent,
        // which would otherwise print the same text twice.
        _exit(0);
    }
    // The parent must drop its own copy of the write end, or the read below would never see end of
    // file after a child died without writing.
    close(fds[1]);
    ChildLoad res;
    qint64 in[5] = {};
    size_t got = 0;
    // A read may return fewer bytes than asked for, so the pieces are gathered until all 40 bytes
    // are in or the pipe ends.
    while (got < sizeof in) {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(in) + got, sizeof in - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fds[0]);
    int ws = 0;
    waitpid(pid, &ws, 0);
    // A full report is not enough: the child must also have exited by itself with code 0, which
    // rules out a signal such as the alarm.
    res.finished = got == sizeof in && WIFEXITED(ws) && WEXITSTATUS(ws) == 0;
    res.status = in[0] >= 100 ? int(in[0]) - 100 : int(in[0]);
    res.size = QSize(int(in[1]), int(in[2]));
    res.growthBytes = in[3];
    res.seconds = double(in[4]) / 1000.0;
    return res;
}

} // namespace

TEST(LoadFailures, EachFailureCarriesItsReason)
{
    const QString dir = freshDir(QStringLiteral("why"));
    const QString empty = writeFile(dir + "/empty.jpg", {});
    const QString text = writeFile(dir + "/notes.png", "just some words, not a picture at all\n");
    // Declares 400 million pixels without carrying any, so the expected reason has to come from
    // the header alone.
    const QString huge = writeFile(dir + "/huge.png", ImageFixtures::pngHeaderOnly(20000, 20000));
    const QString locked = writeFile(dir + "/locked.png", pngOf(ImageFixtures::quadrants()));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QDir().mkpath(dir + "/closed");
    const QString behind = writeFile(dir + "/closed/inner.png", pngOf(ImageFixtures::quadrants()));
    // The folder is closed only after its file was written. The inner file keeps its normal
    // permissions, so this case fails on the path and not on the file itself.
    QFile::setPermissions(dir + "/closed", QFileDevice::Permissions());

    const struct {
        QString path;
        ImageStatus status;
        const char* reason;
    } cases[] = {
        {empty, ImageStatus::DecodeError, "The file is empty"},
        {text, ImageStatus::Unsupported, "Not a picture"},
        {huge, ImageStatus::DecodeError, "Larger than the decoder's limit: 20000 x 20000 pixels"},
        {locked, ImageStatus::Unreadable, "Permission denied"},
        {behind, ImageStatus::Unreadable, "Permission denied"},
    };
    // Taken after the files are set up. Without it a run as root would read the locked file and
    // the one in the closed folder, and both cases would load.
    NoFileOverride asUser;
    ASSERT_TRUE(asUser.active());
    for (const auto& c : cases) {
        const ImageResult r = LoadImageFile(c.path);
        EXPECT_FALSE(r.ok()) << c.path.toStdString();
        EXPECT_EQ(r.status, c.status) << c.path.toStdString();
        EXPECT_TRUE(r.message.startsWith(QLatin1String(c.reason))) << r.message.toStdString();
        // Starts as a valid picture, so a null bitmap afterwards proves that the failed call
        // cleared it.
        QImage bitmap = ImageFixtures::quadrants();
        EXPECT_NE(LoadImageFile(c.path, bitmap), ImageStatus::Ok);
        EXPECT_TRUE(bitmap.isNull()) << "a failure never leaves the previous picture";
    }
}

TEST(SvgReferences, OnlyWhatTheDocumentCarriesIsDrawn)
{
    const QString dir = freshDir(QStringLiteral("svgref"));
    QDir().mkpath(dir + "/outside");
    QDir().mkpath(dir + "/doc");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    const QString secret = dir + "/outside/secret.png";
    red.save(secret);
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(qRgb(0, 0, 255));
    const QByteArray inlineBlue = "data:image/png;base64," + pngOf(blue).toBase64();
    // Five squares of 16 pixels side by side. The first four reach for the red file by a relative
    // path, an absolute path, a file URL and a path with a leading space; the fifth carries its
    // blue picture inline.
    const QByteArray svg =
        "<?xml version=\"1.0\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"80\" height=\"16\">"
        "<image x=\"0\" y=\"0\" width=\"16\" height=\"16\" xlink:href=\"../outside/secret.png\"/>"
        "<image x=\"16\" y=\"0\" width=\"16\" height=\"16\" xlink:href=\"" + secret.toUtf8() + "\"/>"
        "<image x=\"32\" y=\"0\" width=\"16\" height=\"16\" href=\"file://" + secret.toUtf8() + "\"/>"
        "<image x=\"48\" y=\"0\" width=\"16\" height=\"16\" xlink:href=\" " + secret.toUtf8() + "\"/>"
        "<image x=\"64\" y=\"0\" width=\"16\" height=\"16\" xlink:href=\"" + inlineBlue + "\"/>"
        "</svg>";
    const QString asSvg = writeFile(dir + "/doc/pic.svg", svg);
    // The same bytes under a PNG name, so the rule is also checked where the extension does not
    // say SVG.
    const QString misnamed = writeFile(dir + "/doc/pic.png", svg);
    // From this folder ../outside/secret.png names the real file, so an empty first square cannot
    // be put down to a path that leads nowhere.
    ASSERT_TRUE(QDir::setCurrent(dir + "/doc"));  // relative references have no base to reach through

    for (const QString& path : {asSvg, misnamed}) {
        const ImageResult r = LoadImageFile(path);
        ASSERT_TRUE(r.ok()) << path.toStdString() << " " << r.message.toStdString();
        ASSERT_EQ(r.image.size(), QSize(80, 16));
        // Columns 0 to 63 are the four outside squares and must stay all but transparent. The
        // pixel at 72, 8 checked afterwards is the middle of the inline one.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_LT(qAlpha(r.image.pixel(x, y)), 8) << "outside file drawn at " << x << "," << y;
        EXPECT_EQ(r.image.pixel(72, 8), qRgb(0, 0, 255)) << "inline data still draws";
    }
    ImageLoadOptions thumb;
    // The width decides here: 40 / 80 gives a scale of 0.5, so 80 x 16 becomes 40 x 8 and the
    // aspect ratio holds.
    thumb.fitBox = QSize(40, 40);
    const ImageResult small = LoadImageFile(asSvg, thumb);
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small.image.size(), QSize(40, 8)) << "rendered at the box size";
    EXPECT_EQ(GetImageDimensions(asSvg), QSize(80, 16));
}

// Each hostile file either fails cleanly or loads, with its peak memory within twice its
// decoded picture and never beyond 1.5 GB. (A child that hangs is stopped after 30 s; the
// times printed are for reading, not checked.)
TEST(DecodeBombs, TinyFilesStayWithinTwiceTheirPicture)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator changes what a load costs; measured in the normal build";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator changes what a load costs; measured in the normal build";
#endif
#endif
    const QString dir = freshDir(QStringLiteral("bombs"));
    QImage small(64, 64, QImage::Format_ARGB32);
    small.fill(qRgb(10, 20, 30));
    // A square of this side takes 16384 * 16384 * 4 bytes, exactly 1 GiB, once decoded.
    const int side = 16384;
    const struct {
        QString name;
        QByteArray bytes;
        QSize picture;  // the size the header declares
    } cases[] = {
        {"anim.webp", animatedWebP(16383, 16383), QSize(16383, 16383)},
        {"xml.ora", zipOf({{"stack.xml", "<image w=\"64\" h=\"64\"><!--", QByteArray(1 << 20, ' '), 300, "--></image>"},
                           {"data/a.png", pngOf(small)}}), QSize(64, 64)},
        {"huge.ora", zipOf({{"stack.xml", "<image w=\"16384\" h=\"16384\"><stack><layer src=\"data/a.png\"/></stack></image>"},
                            {"data/a.png", blackPng(side, side, true)}}), QSize(side, side)},
        {"huge.jpg", bigJpegHeader(side, side), QSize(side, side)},
        {"huge.svg", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16384\" height=\"16384\">"
                                "<rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>"), QSize(side, side)},
        {"huge.lzp", lzpRecord(side, side), QSize(side, side)},
        {"tall.gif", emptyGif(8568, 26467), QSize(8568, 26467)},
    };
    constexpr qint64 kCeiling = qint64(1536) << 20;
    for (const auto& c : cases) {
        // Keeps the cases honest: each file must stay below 10 MiB, however large the picture or
        // text behind it.
        ASSERT_LT(c.bytes.size(), 10 << 20) << c.name.toStdString();
        const QString path = writeFile(dir + "/" + c.name, c.bytes);
        const qint64 picture = qint64(c.picture.width()) * c.picture.height() * 4;
        // The 64 MiB are slack for small pictures. For xml.ora, 64 x 64 pixels add only 32 KiB, so
        // its 300 MiB of XML cannot be held whole. A 16384 square would get 2 GiB plus the slack
        // and is cut to the ceiling.
        const qint64 allowed = std::min(kCeiling, 2 * picture + (qint64(64) << 20));
        // The child may grow by 3 GiB, well above the largest allowance, so a load that takes
        // somewhat too much is measured and reported instead of being stopped by the limit.
        const ChildLoad r = loadInChild(path, qint64(3) << 30);
        std::printf("%-10s %6lld bytes -> status %d %dx%d, peak +%lld MB, %.2f s\n", qPrintable(c.name),
                    qint64(c.bytes.size()), r.status, r.size.width(), r.size.height(), r.growthBytes >> 20, r.seconds);
        EXPECT_TRUE(r.finished) << c.name.toStdString() << ": crashed or was stopped";
        EXPECT_LE(r.growthBytes, allowed) << c.name.toStdString();
        // Refusing the file is a valid outcome; only a load that reports success must have the
        // size the header declares.
        if (r.status == int(ImageStatus::Ok))
            EXPECT_EQ(r.size, c.picture) << c.name.toStdString();
    }
}
