/*
 * Joins a list of image files into one multi-page TIFF or one animated GIF, using the encoders of
 * the writer module. Both writers hand RunInOrder a prepare step that decodes a file and a commit
 * step that appends it in list order, skipping and recording unreadable files. The output is built
 * under cover of a temporary or atomic file and takes the target's name as the last step, after
 * the encoder has been closed. A shared progress object carries the counts out and the stop
 * request in.
 */
#include "uPagedImage.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "foundation/uFileOperations.h"
#include "foundation/uImageIO.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uResample.h"
#include "foundation/uWriterModule.h"

namespace {
const QString kEmpty = QStringLiteral("Cannot add zero images!");

// The result is read after Discard, and a status that is still Ok becomes Failed, because the
// encoder can fail without any file error. The fallback text serves when the file has no message
// of its own.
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
    // The dot must lie beyond the first character of the file name: "/a/b.png" becomes "/a/b.gif",
    // but "/a.b/c" and "/a/.c" have no extension to replace and get the new one appended.
    return (dot > slash + 1 ? name.left(dot) : name) + ext;
}

TPagedImageResult WriteMultiPageTiff(const QString& fileName, const QStringList& files, TGeneratorProgress* progress)
{
    if (files.isEmpty())
        return refused(kEmpty);
    if (fileName.trimmed().isEmpty())
        return refused(QStringLiteral("Choose an output file."));
    if (progress)
        progress->Total = int(files.size());

    // libtiff reads back what it wrote (to link the pages), so the pages go into a temporary
    // file of its own in the target's folder, which takes the target's name once complete.
    const QFileInfo target(fileName);
    // QTemporaryFile deletes its file when it goes out of scope, so each early return below also
    // cleans up the partial TIFF.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    const auto failed = [&](WriteStatus status, const QString& message) {
        TPagedImageResult f;
        f.status = TPagedImageResult::Status::WriteError;
        f.Write = status;
        f.Message = message;
        return f;
    };
    const TWriterModuleApi* writer = WriterModule();
    if (!writer)
        return failed(WriteStatus::Failed, WriterModuleMissingText());
    if (!temp.open()) {
        // A failed open may leave errno at 0; EACCES then stands in so that an error is still
        // reported.
        const WriteResult why = WriteErrorFor(fileName, errno ? errno : EACCES);
        return failed(why.status, why.message);
    }
    // The descriptor belongs to temp and is used again by fsync after TiffClose, so temp must stay
    // open until then.
    const int fd = int(temp.handle());
    QString tiffError;
    void* tif = writer->TiffOpen(fd, fileName.toLocal8Bit(), tiffError);
    if (!tif)
        return failed(WriteStatus::Failed, QStringLiteral("TIFF writer: ") + tiffError);

    TPagedImageResult r;
    bool pageFailed = false;
    const std::function<Decoded(int)> prepare = [&](int i) {
        Decoded d;
        // After a stop the remaining files are not decoded. Their empty results are not taken for
        // unreadable files, because commit tests Stop before it looks at the image.
        if (!(progress && progress->Stop))
            d.image = LoadImageFile(files[i]);
        return d;
    };
    const std::function<bool(int, Decoded&)> commit = [&](int i, Decoded& d) {
        if (progress && progress->Stop)
            return false;
        // Pages are numbered by the count written so far, not by list position: if the second of
        // three files is unreadable, the third becomes page 1, counted from 0.
        if (!d.image.ok()) {
            r.Unreadable << files[i];
        } else if (!writer->TiffWritePage(tif, d.image.image, r.Pages, int(files.size()), tiffError)) {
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
    int writeErrno = 0;
    // Closing comes before any outcome is examined, so the TIFF handle is released whether the run
    // succeeded, failed or was stopped.
    const bool closedOk = writer->TiffClose(tif, writeErrno, tiffError);
    // The data is forced to disk before the file takes its final name. If closing already reported
    // an error, fsync is not called and that error is the one passed on.
    if (writeErrno || ::fsync(fd) != 0) {
        const WriteResult why = WriteErrorFor(fileName, writeErrno ? writeErrno : errno);
        return failed(why.status, why.message);
    }
    // Commit also returns false when a page fails, so this test must precede the one for stopped,
    // or a failure could be reported as a stop.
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
    // QTemporaryFile creates files that only the owner can access; the finished image gets the
    // usual read rights for group and others.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    temp.close();
    const WriteResult placed = MoveIntoPlace(temp.fileName(), fileName);
    // Only the status fields change on failure; the page count and the unreadable list stay in the
    // result.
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
// A picture at the canvas's size, reduced to at most 256 colours.
TGifFrame quantise(const TWriterModuleApi& writer, const QImage& picture, QSize canvas)
{
    // A picture that already has the canvas size skips resampling and keeps its pixels as they
    // are.
    return writer.QuantiseGifFrame(picture.size() == canvas ? picture : ResampleImage(picture, canvas, rfBestQuality));
}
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
        // Only the dimensions are read here. A file that passes but later fails to decode still
        // sets the canvas size, and commit then lists it as unreadable.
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
    // The loop steps once more after its hit: if file 0 is unreadable and file 1 sets the canvas,
    // first ends at 2 and is put back to 1.
    --first;
    // GIF stores width and height in 16 bits each.
    if (canvas.width() > 65535 || canvas.height() > 65535)
        return refused(QStringLiteral("A GIF picture can be at most 65,535 pixels wide and high."));

    const TWriterModuleApi* writer = WriterModule();
    if (!writer) {
        TPagedImageResult f;
        f.status = TPagedImageResult::Status::WriteError;
        f.Write = WriteStatus::Failed;
        f.Message = WriterModuleMissingText();
        return f;
    }
    TAtomicFile out(fileName, OldFilePolicy::Trash);
    if (!out.Open())
        return writeFailure(out, QStringLiteral("The file could not be created."));
    QString gifError;
    // The encoder writes through a reference to out, so out has to outlive the handle.
    void* gif = writer->GifOpen([&out](const char* data, qint64 n) { return out.write(data, n); }, canvas, gifError);
    // Abandons the file: what was written is discarded and the old file stays.
    const auto gifFailure = [&] {
        // The handle is null when GifOpen itself failed. Otherwise it is closed before
        // writeFailure discards out, which its callback writes to, and into a separate string so
        // that gifError keeps the original cause.
        if (gif) {
            QString ignored;
            writer->GifClose(gif, true, ignored);
            gif = nullptr;
        }
        return writeFailure(out, QStringLiteral("GIF writer: ") + gifError);
    };
    if (!gif)
        return gifFailure();

    bool failed = false;
    // Files before first are already listed as unreadable, so the indexes in both steps below
    // count from this shortened list.
    const QStringList rest = files.mid(first);
    const std::function<TGifFrame(int)> prepare = [&](int i) {
        TGifFrame f;
        if (progress && progress->Stop)
            return f;
        const ImageResult img = LoadImageFile(rest[i]);
        if (!img.ok()) {
            f.error = img.message;
            return f;
        }
        // Scaling and colour reduction belong to the prepare step, leaving commit only to append
        // the finished frame.
        return quantise(*writer, img.image, canvas);
    };
    const std::function<bool(int, TGifFrame&)> commit = [&](int i, TGifFrame& f) {
        if (progress && progress->Stop)
            return false;
        if (progress)
            ++progress->Done;
        // A failed load and a failed colour reduction both arrive here as a frame that is not ok;
        // the file is skipped and the run goes on.
        if (!f.ok) {
            r.Unreadable << rest[i];
            return true;
        }
        if (!writer->GifPutFrame(gif, f, delayMs, gifError)) {
            failed = true;
            return false;
        }
        ++r.Pages;
        return true;
    };
    TOrderedRunOptions options;
    options.MaxInFlight = qMax(2, OrderedRunThreads(options) + 2);
    const bool stopped = RunInOrder<TGifFrame>(int(rest.size()), options, prepare, commit);
    // As with the TIFF, a false from commit can mean a failed frame or a stop, so the failure is
    // tested first.
    if (failed)
        return gifFailure();
    if (stopped) {
        QString ignored;
        writer->GifClose(gif, true, ignored);
        out.Discard();
        TPagedImageResult s;
        s.status = TPagedImageResult::Status::Stopped;
        s.Message = QStringLiteral("Stopped.");
        return s;
    }
    // Reachable even though a canvas size was found, when dimensions could be read but no file
    // could be decoded.
    if (r.Pages == 0) {
        QString ignored;
        writer->GifClose(gif, true, ignored);
        out.Discard();
        TPagedImageResult s = refused(QStringLiteral("None of the listed files is a readable image."));
        s.Unreadable = r.Unreadable;
        return s;
    }
    // The handle is cleared as it is passed on, so it cannot be closed twice. This must come
    // before Commit, so that whatever the encoder still writes while closing reaches the file.
    if (!writer->GifClose(std::exchange(gif, nullptr), false, gifError))
        return writeFailure(out, QStringLiteral("GIF writer: ") + gifError);
    const WriteResult committed = out.Commit();
    if (!committed) {
        r.status = TPagedImageResult::Status::WriteError;
        r.Write = committed.status;
        r.Message = committed.message;
    }
    return r;
}
