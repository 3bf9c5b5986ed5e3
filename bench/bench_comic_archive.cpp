// CBZ and CB7 books of 300 camera-sized JPEG pages made by the comic book maker's build, next
// to bsdtar writing the same files into the same formats with the pages stored as they are
// (zip:compression=store, 7zip:compression=store). Prints the wall time of each and the
// ratio. The pages are hard links to the 200 benchmark photos (the first 100 twice), so
// both tools read the same bytes; one warm-up read puts them in the page cache first.
// Our build syncs the finished archive to the disk before it takes its name (a crash never
// leaves a half book); bsdtar does not, so its time is also shown with one fsync of its
// output added, the same guarantee.
//   build/bench/bench_comic_archive
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

#include "BenchImages.h"
#include "comics/uComicBookMakerDoc.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList& photos = BenchImages::files();
    const QString dir = BenchImages::benchDir() + QStringLiteral("/comic");
    const QString pages = dir + QStringLiteral("/pages");
    QDir().mkpath(pages);
    TComicBookProject p;
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        const QString link = pages + QLatin1Char('/') + name;
        if (!QFileInfo::exists(link) && ::link(QFile::encodeName(photos[i % photos.size()]).constData(),
                                                QFile::encodeName(link).constData())
                                             != 0)
            QFile::copy(photos[i % photos.size()], link);
        p.Files << link;
        names << name;
    }
    qint64 bytes = 0;
    for (const QString& f : std::as_const(p.Files)) {
        QFile in(f);
        in.open(QIODevice::ReadOnly);
        bytes += in.readAll().size();
    }
    std::printf("300 pages, %.1f MB\n", bytes / 1048576.0);
    std::printf("%-6s %10s %10s %8s %16s %8s\n", "format", "ours ms", "bsdtar ms", "ratio", "bsdtar+fsync ms", "ratio");
    const QString bsdtar = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    for (int type : {0, 1}) {
        p.Type = type;
        p.Filename = dir + (type == 0 ? QStringLiteral("/ours.cbz") : QStringLiteral("/ours.cb7"));
        QElapsedTimer t;
        t.start();
        const TComicBuildResult r = BuildComicArchive(p, nullptr, {});
        const qint64 ours = t.elapsed();
        if (r.status != TComicBuildResult::Status::Ok) {
            std::printf("our build failed: %s\n", qPrintable(r.Message));
            return 1;
        }
        qint64 theirs = -1, synced = -1;
        if (!bsdtar.isEmpty()) {
            const QString out = dir + (type == 0 ? QStringLiteral("/bsdtar.cbz") : QStringLiteral("/bsdtar.cb7"));
            QFile::remove(out);
            QStringList args{QStringLiteral("-cf"), out, QStringLiteral("--format"),
                             type == 0 ? QStringLiteral("zip") : QStringLiteral("7zip"), QStringLiteral("--options"),
                             type == 0 ? QStringLiteral("zip:compression=store") : QStringLiteral("7zip:compression=store"),
                             QStringLiteral("-C"), pages};
            args += names;
            t.restart();
            QProcess::execute(bsdtar, args);
            theirs = t.elapsed();
            QFile f(out);
            if (f.open(QIODevice::ReadWrite))
                ::fsync(f.handle());
            synced = t.elapsed();
        }
        std::printf("%-6s %10lld %10lld %8.2f %16lld %8.2f\n", type == 0 ? "CBZ" : "CB7", ours, theirs,
                    theirs > 0 ? double(ours) / double(theirs) : 0.0, synced,
                    synced > 0 ? double(ours) / double(synced) : 0.0);
    }
    return 0;
}
