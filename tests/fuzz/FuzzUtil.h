#pragma once
// Shared pieces of the file-reader fuzz targets: a private home and scratch folder made once
// per process, and writing the input bytes to a file there.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace FuzzUtil {

// A scratch folder that is also HOME and the XDG folders, so readers that look up the
// user's folders or settings never touch the real ones.
inline const QString& Scratch()
{
    static const QString path = [] {
        static QTemporaryDir dir;
        const QByteArray root = dir.path().toLocal8Bit();
        setenv("HOME", root.constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
        setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return dir.path();
    }();
    return path;
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Writes the bytes to <scratch>/<name> (replacing what was there) and returns its path.
inline QString WriteInput(const QString& name, const QByteArray& bytes)
{
    const QString path = Scratch() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// Stops the run with a message: a broken invariant of the reader under test.
[[noreturn]] inline void Fail(const char* what)
{
    fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

} // namespace FuzzUtil
