#pragma once
// The HTML gallery export: turns a gallery project into a static web gallery in its output
// folder: the pages of the chosen layout (Simple Tabular, Shadowed List, List View Tabular or
// Framed), a copy of every listed image below it and, when asked, a "tn_" thumbnail of each.
//
// It is a job: the inputs are copied in, a stop flag is tested between images, progress and
// log lines are reported through callbacks, and a result record says how it ended. Images
// are handled on all cores (uOrderedRun.h) while log lines and page markup follow list order.
// Every text from the project goes into the pages HTML-escaped and every link is
// percent-encoded (the style sheet and introduction stay as written, with "</style"
// neutralised in the style sheet); folders and the index page name may not leave the output
// folder; same-named images from different folders get unique names; every file takes its
// name only when complete.
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

#include "foundation/uAtomicWrite.h"
#include "uGalleryProject.h"

struct TGalleryExportInput {
    TGallerySettings Settings;
    QVector<TGalleryRow> Rows;  // file and caption are used
    int Threads = 0;            // workers; 0 = one per core
};

struct TGalleryExportResult {
    enum class Status {
        Finished,  // every image handled
        Stopped,   // the stop flag ended the loop; the pages were still written
        Refused,   // the settings were refused before anything was written (Message says why)
        Failed,    // a page could not be written (Message says why)
    } status = Status::Finished;
    WriteStatus Write = WriteStatus::Ok;  // for Failed: how the page write ended
    QString Message;
    QStringList Log;            // every log line in order ("" for an empty line)
    QStringList Written;        // page files written, in order
    QString IndexFile;          // the index page's full path
    qint64 ElapsedMs = 0;
    int Handled = 0;            // images handled before the loop ended
    bool ok() const { return status == Status::Finished || status == Status::Stopped; }
};

struct TGalleryExportCallbacks {
    // One log line as it is logged (in list order, on the job's thread); "" for an empty line.
    std::function<void(const QString&)> Log;
    // After each image: done of total.
    std::function<void(int done, int total)> Progress;
};

TGalleryExportResult RunGalleryExport(const TGalleryExportInput& input, const std::atomic<bool>& stop,
                                      const TGalleryExportCallbacks& callbacks = {});

// The thumbnail size for an image of that size: with prop, fitted into the box keeping the
// aspect ratio and never enlarged; without, exactly the box.
QSize GalleryThumbSize(QSize image, QSize box, bool prop);

namespace GalleryHtml {
// Text for element content and attribute values: & < > " ' escaped.
QString Text(const QString& text);
// A relative link from folder and file name as the settings give them: "\" read as "/",
// each segment percent-encoded, then escaped for an attribute.
QString Link(const QString& folder, const QString& fileName);
// A user's web address for an href: characters outside URL syntax percent-encoded, then
// escaped for an attribute.
QString Url(const QString& url);
// A style sheet line with every "</style" (any case) neutralised.
QString StyleLine(const QString& line);
// True when a relative folder or file setting stays inside the output folder (no absolute
// path, drive, or ".." segment).
bool StaysInside(const QString& relative);
}
