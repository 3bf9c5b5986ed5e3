#pragma once
// The batch resize job without its window: the settings, the size and replacement rows, the
// job file (.vtbrj), the target size of one resize and the run itself. The run takes its
// inputs by value and reports through callbacks, so the window can start it on a worker thread.
#include <QSize>
#include <QString>
#include <QStringList>

#include "foundation/uOrderedRun.h"

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class TBigIniFile;

extern const QString BatchResizeDefaultMask;

struct TBatchResizeOptions {
    bool Proportional = false;  // fit the source into the preset box keeping its aspect ratio
    bool FastResize = false;    // simple stretching instead of filtered resampling
    bool SameAsSource = false;  // write beside each source
    bool Overwrite = true;      // an existing output goes to the trash first
    QString OutputDir;          // as typed; empty means each source's folder
    int ResampleFilter = 10;    // filter code, see ResampleFilterCaptions()
    QString Mask = BatchResizeDefaultMask;
};
bool operator==(const TBatchResizeOptions& a, const TBatchResizeOptions& b);

struct TBatchResizeSize {
    QString Preset;     // size preset title
    QString SubFolder;  // appended to the output folder, may be empty
};
bool operator==(const TBatchResizeSize& a, const TBatchResizeSize& b);

struct TBatchResizeReplace {
    QString From;
    QString To;
};
bool operator==(const TBatchResizeReplace& a, const TBatchResizeReplace& b);

struct TBatchResizeJob {
    QStringList Files;
    std::vector<TBatchResizeSize> Sizes;
    std::vector<TBatchResizeReplace> Replacements;
    TBatchResizeOptions Options;
};

// Job file: sections "Files", "Sizes" and "ReplacementTable" (numbered lists; a row is its two
// texts joined by "|" and followed by "||||") and "Options". A missing file reads as an empty
// job with the defaults; rows with fewer than two pieces are dropped.
void ReadBatchResizeJob(const TBigIniFile& ini, TBatchResizeJob& job);
void WriteBatchResizeJob(TBigIniFile& ini, const TBatchResizeJob& job);
void LoadBatchResizeJob(const QString& path, TBatchResizeJob& job);
bool SaveBatchResizeJob(const QString& path, const TBatchResizeJob& job, QString* error = nullptr);

// The size one resize produces: the preset box, turned for a portrait source (a square one is
// never turned), and with proportional on the source fitted into it.
QSize BatchResizeTarget(QSize source, QSize preset, bool proportional);

// The source's file name after the replacement rows, top to bottom, ignoring case.
QString BatchResizeReplaceName(const QString& name, const std::vector<TBatchResizeReplace>& rows);

// The preset titles listed in the main INI file (section "SizePresets").
QStringList BatchResizePresetTitles(const QString& iniFile);
// The stored sub-folder of a preset; the title and "/" when it has none.
QString BatchResizePresetDir(const QString& iniFile, const QString& title);

struct TBatchResizeInput {
    TBatchResizeJob Job;
    QString PresetFile;  // the INI file holding the size presets
};

struct TBatchResizeResult {
    int Created = 0;
    int Skipped = 0;  // existing outputs kept by the options
    int Failed = 0;   // unreadable sources, broken presets, failed writes
    bool Stopped = false;
};

struct TBatchResizeCallbacks {
    std::function<void(const QString& line)> Log;
    // Before each file (file index) and before each resize (size index, operations started).
    std::function<void(int file)> FileProgress;
    std::function<void(int size, int operations)> SizeProgress;
};

// Resizes every file to every size row. Files are read, resized and encoded on
// runOptions.Threads workers (all cores by default) and committed in list order, so the log
// and the files written are those of a one-thread run. Stop is tested before each file and
// each resize is committed; files being prepared are finished and dropped. Each result is
// written to a private staging folder inside the output folder (the writer's own name, so a
// source without a writer becomes ".png") and then moved into place complete. Never writes over a listed source or over a file written
// earlier in the run (such an output gets a free name, logged); with Overwrite on an existing
// output is replaced only once it is in the trash.
TBatchResizeResult RunBatchResize(TBatchResizeInput input, const std::atomic_bool& stop,
                                  const TBatchResizeCallbacks& callbacks, const TOrderedRunOptions& runOptions = {});
