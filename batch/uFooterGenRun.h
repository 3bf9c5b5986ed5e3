#pragma once
// The stamping run of the header/footer stamper, and its preview, without a window: inputs by
// value, a stop flag, callbacks for the log, the progress and the picture last stamped.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "foundation/uOrderedRun.h"
#include "uFooterGenLabels.h"

struct TFooterGenRunInput {
    QStringList Files;
    QList<TLabelRow> Labels;  // in drawing order
    int OutputFormat = 1;     // 0 JPEG, 1 PNG, 2 BMP
    QString OutputDir;        // as the project holds it
    QString ProjectFolder;    // folder of the project file; empty while untitled
};

struct TFooterGenRunResult {
    int Written = 0;
    int Failed = 0;  // missing or unreadable sources, refused or failed writes
    bool Stopped = false;
};

struct TFooterGenCallbacks {
    std::function<void(const QString& message)> Log;
    std::function<void(int file)> Progress;
    // A reduced copy of each stamped picture, as it is written.
    std::function<void(const QImage& picture)> Preview;
};

// The folder the run writes to: an absolute folder as it stands; a relative one (also written
// with "\") inside the project's folder, and only there. Empty, with the reason, when refused.
QString FooterGenOutputFolder(const QString& outputDir, const QString& projectFolder, QString* why = nullptr);

// Stamps every label onto every file and writes the results into the output folder (made
// when missing) under the source's name with the format's extension. Files are loaded and
// labelled on runOptions.Threads workers and written in list order, so the log reads as a
// serial run's. A result is encoded completely beside its target before it takes the target's
// name; an existing output goes to the trash only then. Never writes over a listed source or
// an output of the same run (the result gets a free name, logged), nor outside the output
// folder. A missing or unreadable source or a failed write is logged and counted as failed, and
// the run goes on. Stop is tested before each file; files not yet written are dropped.
TFooterGenRunResult RunFooterGen(TFooterGenRunInput input, const std::atomic_bool& stop, const TFooterGenCallbacks& callbacks,
                                 const TOrderedRunOptions& runOptions = {});

// Stamps the labels onto one file in memory, logging as the preview does; each(picture) is
// called after every label. The picture stamped (null when the file is missing or unreadable).
QImage FooterGenPreviewFile(const QString& file, const QList<TLabelRow>& labels,
                            const std::function<void(const QString&)>& log, const std::function<void(const QImage&)>& each);
