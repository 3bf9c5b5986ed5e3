/*
 * Builds comic archives on disk from entries held in memory, so a test can state exactly what an
 * archive contains, links and climbing names included. Pages yields numbered pictures drawn by
 * PngBytes, and MakeArchive writes such a list, or a hand-made one, in list order. WaitUntil
 * stands apart: it keeps the event loop turning while a test waits for a result.
 */
#pragma once
// Comic archives made by the tests with libarchive, small page pictures, and waiting for the
// comic document's workers.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <archive.h>
#include <archive_entry.h>
#include <functional>

#include "comics/uComicDocument.h"

// Data is written for File entries and Target for the two link kinds; a Dir uses neither.
struct TTestEntry {
    QString Name;
    QByteArray Data;
    enum Kind { File, Symlink, Hardlink, Dir } Type = File;
    QString Target;  // links
};

inline QByteArray PngBytes(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// format: ARCHIVE_FORMAT_ZIP or ARCHIVE_FORMAT_7ZIP.
inline bool MakeArchive(const QString& path, int format, const QList<TTestEntry>& entries)
{
    archive* a = archive_write_new();
    archive_write_set_format(a, format);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    for (const TTestEntry& t : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, t.Name.toUtf8().constData());
        archive_entry_set_perm(e, 0644);
        switch (t.Type) {
        case TTestEntry::File:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_size(e, t.Data.size());
            break;
        case TTestEntry::Symlink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, t.Target.toUtf8().constData());
            break;
        case TTestEntry::Hardlink:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, t.Target.toUtf8().constData());
            archive_entry_set_size(e, 0);
            break;
        case TTestEntry::Dir:
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
            break;
        }
        archive_write_header(a, e);
        if (t.Type == TTestEntry::File && !t.Data.isEmpty())
            archive_write_data(a, t.Data.constData(), size_t(t.Data.size()));
        archive_entry_free(e);
    }
    // Closing writes the index at the archive's end, so its result decides what the caller is
    // told.
    const bool ok = archive_write_close(a) == ARCHIVE_OK;
    archive_write_free(a);
    return ok;
}

// A comic of n pages "p01.png"... of distinct colours and sizes.
inline QList<TTestEntry> Pages(int n, int w = 40, int h = 60)
{
    // For n = 2, p01.png is 40 wide with red 0 and p02.png is 41 wide with red 20. The two-digit
    // names keep text order equal to page order up to 99 pages.
    QList<TTestEntry> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("p%1.png").arg(i + 1, 2, 10, QLatin1Char('0')),
                    PngBytes(w + i, h, qRgb(20 * i % 256, 100, 200))});
    return out;
}

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds at once. The
    // short sleep in each round keeps the loop from spinning.
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
