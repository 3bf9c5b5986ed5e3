// A 100-frame animated GIF from camera-sized JPEGs (4000 x 3000), made by the paged image
// generator and by ImageMagick's convert on the same files with the same frame size, delay,
// loop and 256 colours a frame. Prints the wall time of each and the mean error of each
// GIF's frames against the source frames (absolute difference per channel, 0..255, after
// both are brought to the frame size by the shared resampler).
//   build/bench/bench_paged_gif [frames]
// The frame size is that of the first listed picture: a 1024 x 768 copy of the first photo
// leads the list, as a user making a web-sized animation would do. ImageMagick reads each
// photo already reduced to the frame size (the "[WxH!]" read modifier), which keeps its
// memory bounded; without convert installed only our figures are printed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent>

#include <cstdio>

#include "BenchImages.h"
#include "foundation/uImageIO.h"
#include "foundation/uResample.h"
#include "generators/uPagedImage.h"

namespace {
const QSize kFrame(1024, 768);

// Mean absolute channel difference of every GIF frame against its source frame.
double meanError(const QString& gif, const QStringList& sources)
{
    QImageReader r(gif);
    QList<QImage> frames;
    for (QImage f = r.read(); !f.isNull(); f = r.read())
        frames << f.convertToFormat(QImage::Format_RGB32);
    if (frames.size() != sources.size())
        return -1;
    QList<int> idx;
    for (int i = 0; i < frames.size(); ++i)
        idx << i;
    const QList<double> errs = QtConcurrent::blockingMapped(idx, [&](int i) {
        ImageLoadOptions o;
        o.fitBox = kFrame;
        o.quality = ImageScaleQuality::Best;
        QImage ref = LoadImageFile(sources[i], o).image;
        if (ref.size() != kFrame)
            ref = ResampleImage(ref, kFrame, rfBestQuality);
        ref = ref.convertToFormat(QImage::Format_RGB32);
        const QImage& f = frames[i];
        double sum = 0;
        for (int y = 0; y < kFrame.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(f.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
            for (int x = 0; x < kFrame.width(); ++x)
                sum += std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x]))
                       + std::abs(qBlue(a[x]) - qBlue(b[x]));
        }
        return sum / (3.0 * kFrame.width() * kFrame.height());
    });
    double total = 0;
    for (double e : errs)
        total += e;
    return total / errs.size();
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(2, atoi(argv[1])) : 100;
    const QStringList& photos = BenchImages::files();
    const QString first = BenchImages::benchDir() + QStringLiteral("/gif-first.jpg");
    if (!QFileInfo::exists(first)) {
        QImage img = LoadImageFile(photos[0]).image;
        ResampleImage(img, kFrame, rfBestQuality).save(first, "jpeg", 90);
    }
    QStringList list{first};
    list += photos.mid(1, frames - 1);

    const QString out = BenchImages::benchDir() + QStringLiteral("/ours.gif");
    QElapsedTimer t;
    t.start();
    const TPagedImageResult r = WriteAnimatedGif(out, list, 1000);
    const qint64 ours = t.elapsed();
    if (r.status != TPagedImageResult::Status::Ok) {
        std::printf("our GIF failed: %s\n", qPrintable(r.Message));
        return 1;
    }
    std::printf("load average: %s", qPrintable(QString::fromLatin1([] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    f.open(QIODevice::ReadOnly);
                    return f.readAll();
                }())));
    std::printf("%d frames of %dx%d from %d camera-sized JPEGs\n", frames, kFrame.width(), kFrame.height(), frames - 1);
    std::printf("%-12s %10s %12s %14s\n", "tool", "ms", "bytes", "mean error");
    std::printf("%-12s %10lld %12lld %14.2f\n", "ours", ours, QFileInfo(out).size(), meanError(out, list));

    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        std::printf("convert not installed\n");
        return 0;
    }
    const QString theirs = BenchImages::benchDir() + QStringLiteral("/convert.gif");
    QStringList args{QStringLiteral("-delay"), QStringLiteral("100"), QStringLiteral("-loop"), QStringLiteral("0")};
    const QString read = QStringLiteral("[%1x%2!]").arg(kFrame.width()).arg(kFrame.height());
    for (const QString& f : list)
        args << f + read;
    args << QStringLiteral("-colors") << QStringLiteral("256") << theirs;
    t.restart();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(convert, args);
    p.waitForFinished(-1);
    const qint64 im = t.elapsed();
    std::printf("%-12s %10lld %12lld %14.2f\n", "convert", im, QFileInfo(theirs).size(), meanError(theirs, list));
    std::printf("convert / ours: %.2f\n", double(im) / double(std::max<qint64>(1, ours)));
    return 0;
}
