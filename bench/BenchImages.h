// Camera-sized JPEGs shared by the thumbnail and batch benchmarks. The images are generated
// once into $VISTREL_BENCH_DIR (default /tmp/vistrel-bench-thumbs) and reused by later runs,
// so that the compare scripts can time other tools on the very same files.
#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <QtConcurrent>

namespace BenchImages {

inline constexpr int kCount = 200;
inline const QSize kSize(4000, 3000);

inline QString benchDir()
{
    const QByteArray env = qgetenv("VISTREL_BENCH_DIR");
    return env.isEmpty() ? QStringLiteral("/tmp/vistrel-bench-thumbs") : QString::fromLocal8Bit(env);
}

// A photo-like picture: smooth gradients, shapes and fine grain, so the files have a
// realistic size (a few MB) and entropy.
inline QImage makePhoto(int seed)
{
    QImage img(kSize, QImage::Format_RGB32);
    QRandomGenerator rng(quint32(seed) * 7919u + 1u);
    QPainter p(&img);
    QLinearGradient g(0, 0, kSize.width(), kSize.height());
    g.setColorAt(0, QColor::fromHsv(int(rng.bounded(360)), 120, 220));
    g.setColorAt(1, QColor::fromHsv(int(rng.bounded(360)), 200, 60));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv(int(rng.bounded(360)), int(rng.bounded(256)), int(rng.bounded(256)), 160));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(rng.bounded(kSize.width()), rng.bounded(kSize.height())), rng.bounded(600.0) + 20,
                      rng.bounded(600.0) + 20);
    }
    p.end();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return img;
}

// The kCount photo files, written on first use (in parallel) where they are missing.
inline const QStringList& files()
{
    static const QStringList list = [] {
        QDir().mkpath(benchDir());
        QStringList names;
        for (int i = 0; i < kCount; ++i)
            names << benchDir() + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        QtConcurrent::blockingMap(names, [](const QString& name) {
            if (QFileInfo(name).size() > 0)
                return;
            const int seed = QFileInfo(name).baseName().mid(5).toInt();
            QImageWriter w(name + QStringLiteral(".part"), "jpeg");
            w.setQuality(90);
            if (w.write(makePhoto(seed)))
                QFile::rename(name + QStringLiteral(".part"), name);
        });
        return names;
    }();
    return list;
}

}  // namespace BenchImages
