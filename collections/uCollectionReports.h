#pragma once
// What a collection gives to share and to check: the CSV export of every image, the HTML
// contents and integrity reports, the CSV section and integrity reports, and the shareable ZIP
// archive. Everything here is pure work on files (no widgets); the long ones take a stop flag
// and a progress callback and may run on a worker thread.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "foundation/uAtomicWrite.h"

// One field of a CSV line as RFC 4180 writes it: in double quotes when it holds a comma, a
// quote or a line break (inner quotes doubled), else as it stands; force quotes it always.
QString CsvField(const QString& text, bool force = false);
// Splits one CSV line written that way back into fields.
QStringList ParseCsvLine(const QString& line);
// Writes lines, each ended by CR LF, UTF-8, through the atomic writer.
WriteResult WriteReportLines(const QString& file, const QStringList& lines);
// A text put into HTML as text.
QString HtmlText(const QString& text);

using ReportProgress = std::function<void(int done, int total)>;

// The collection's CSV export: a header, then per image of every section (in section order)
// "<section>\<file name>", width, height, size and MD5; details not stored (0 or blank MD5)
// are measured from the file when it exists.
QStringList CollectionCsvLines(const QString& collectionFile, const std::atomic_bool* stop = nullptr,
                               const ReportProgress& progress = {});

// The stored details of one image and whether the file matches them.
struct TImageCheck {
    QString Path, Width, Height, Size, MD5;  // stored texts ("0" / empty when missing)
    bool Exists = false;
    bool Passes = false;
};
TImageCheck CheckImage(const QString& collectionFile, const QString& sectionKey, const QString& path, bool measure);

QStringList ContentsReportHtml(const QString& collectionFile, const std::atomic_bool* stop = nullptr,
                               const ReportProgress& progress = {});
QStringList IntegrityReportHtml(const QString& title, const QString& sectionName, const QList<TImageCheck>& failing);
// "path",size,width,height,md5 per image (the path quoted as RFC 4180 asks).
QStringList SectionCsvLines(const QList<TImageCheck>& rows);

struct TShareableZipResult {
    WriteResult Status;
    int Images = 0;      // image files packed
    bool Stopped = false;
};
// Packs a copy of the collection and every image it lists that exists. Each section's images
// go into one folder named after the section (a single safe name component); images are stored
// flat in it, same-named images from different folders get free numbered names, and the copy
// of the collection names each packed image by its path inside the archive. The archive is
// built in a private temporary folder and replaces `archive` only when complete.
TShareableZipResult BuildShareableZip(const QString& collectionFile, const QString& archive,
                                      const std::atomic_bool* stop = nullptr, const ReportProgress& progress = {});
// A section name as one safe folder name: invalid characters and separators become "_", and
// ".", ".." or an empty name become "_".
QString SafeFolderName(const QString& name);
