#pragma once
// Helpers for tests of file names Qt cannot encode (not UTF-8, or holding line breaks): the
// files are made, read and removed with raw system calls only, so Qt plays no part in them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RawNames {

// A PNG of one colour, as bytes.
inline QByteArray pngOf(QRgb colour, int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// Creates a file by its raw bytes with open(2).
inline void rawWrite(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

inline bool rawExists(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// Removes a folder and all in it, whatever the names.
inline void rawRemoveTree(const QByteArray& dir)
{
    ::nftw(dir.constData(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p), 0; }, 16,
           FTW_DEPTH | FTW_PHYS);
}

}  // namespace RawNames
