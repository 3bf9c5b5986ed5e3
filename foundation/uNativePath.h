#pragma once
// File names as the system holds them. A Linux file name is a string of bytes that need not be
// valid UTF-8. In memory it is a QString in which every byte outside a valid UTF-8 sequence is
// the code unit U+DC80..U+DCFF (DecodeUtf8Lossless), so each name the system lists can be
// carried, sorted, stored and handed back to the system unchanged. Qt's own file classes
// re-encode such a name lossily and so cannot reach the file: code that touches the disk by a
// name that came from a listing uses the routines here (or a descriptor opened by them).
#include <QByteArray>
#include <QDateTime>
#include <QString>

class QFile;

// The exact bytes of a path for the system calls, and back.
QByteArray NativePath(const QString& path);
QString PathFromNative(const QByteArray& bytes);

struct TPathInfo {
    bool exists = false;    // something of that name (with followLinks off, a dangling link too)
    bool isFile = false;    // a regular file
    bool isDir = false;
    bool isLink = false;    // the name itself is a symbolic link
    qint64 size = 0;
    unsigned mode = 0;      // permission bits
    quint64 device = 0, inode = 0;
    QDateTime modified;     // local time
    QDateTime created;      // where the file system keeps it, else the modification time
};
// One stat of the path (lstat when followLinks is off; isLink is set either way).
TPathInfo PathInfo(const QString& path, bool followLinks = true);
inline bool PathExists(const QString& path) { return PathInfo(path).exists; }
inline bool PathIsFile(const QString& path) { return PathInfo(path).isFile; }
inline bool PathIsFolder(const QString& path) { return PathInfo(path).isDir; }

// Opens a regular file by its exact name for reading; the QFile owns the descriptor from then
// on (its fileName() stays empty). A pipe or device is refused without blocking. False, with
// the reason in *error, when the file cannot be opened.
bool OpenFileForReading(QFile& file, const QString& path, QString* error = nullptr);

// A file name or path as one line of text for captions, status and information bars: bytes
// that are not UTF-8 show as "\xNN", a line break as "⏎", other control characters as their
// visible symbols ("␉", "␍", "␀", ...). Ordinary names come back unchanged.
QString DisplayFileName(const QString& nameOrPath);
