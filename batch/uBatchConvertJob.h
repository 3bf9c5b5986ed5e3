#pragma once
// The batch conversion job without its window: the options, the job file (.vtbcj), the
// remembered defaults and the run itself. The run takes its inputs by value and reports
// through callbacks, so the window can start it on a worker thread.
#include <QString>
#include <QStringList>

#include "foundation/uOrderedRun.h"

#include <atomic>
#include <functional>

class TBigIniFile;

struct TBatchConvertOptions {
    bool Overwrite = true;        // an existing target is replaced, the old file going to the trash
    bool DeleteOriginal = false;  // the source goes to the trash after a successful conversion
    bool UseSource = false;       // write each target beside its source
    QString OutputDir;            // with a trailing "/" (empty stays empty)
    int OutputFormat = 0;         // index into BatchConvertFormats(); other values mean PNG
    bool CloseDialog = false;
    int CloseAction = 0;          // 0 none, 1 open the output folder here, 2 in the file manager
};
bool operator==(const TBatchConvertOptions& a, const TBatchConvertOptions& b);

// Item texts of the output formats, in code order.
QStringList BatchConvertFormats();
// Item texts of the close actions, in code order.
QStringList BatchConvertCloseActions();
// The extension the format code asks for (".png" for codes outside the list).
QString BatchConvertExtension(int formatCode);

// Job file: section "Files" (numbered list of full paths) and section "Options".
// Reading a missing or unreadable file gives an empty list and the defaults.
void ReadBatchConvertJob(const TBigIniFile& ini, QStringList& files, TBatchConvertOptions& options);
// Writes into the store; keys the job does not use stay as they are.
void WriteBatchConvertJob(TBigIniFile& ini, const QStringList& files, const TBatchConvertOptions& options);
// Loads / saves a job file. Loading drops blank entries and resolves relative ones against
// the job file's folder. Save returns false with the reason in *error.
void LoadBatchConvertJob(const QString& path, QStringList& files, TBatchConvertOptions& options);
bool SaveBatchConvertJob(const QString& path, const QStringList& files, const TBatchConvertOptions& options,
                         QString* error = nullptr);

// The options of the last closed window, section "BatchConvert" of the main INI file.
void ReadBatchConvertDefaults(const TBigIniFile& ini, TBatchConvertOptions& options);
void WriteBatchConvertDefaults(TBigIniFile& ini, const TBatchConvertOptions& options);

struct TBatchConvertInput {
    QStringList Files;
    TBatchConvertOptions Options;
};

struct TBatchConvertResult {
    int Converted = 0;
    int Skipped = 0;  // existing targets kept, targets that were the source itself
    int Failed = 0;   // unreadable sources, failed writes
    bool Stopped = false;
};

struct TBatchConvertCallbacks {
    std::function<void(const QString& line)> Log;
    std::function<void(int index)> Progress;  // before each file
};

// Runs the conversion over every file, writing the framed log lines through Log. Files are
// read and encoded on runOptions.Threads workers (all cores by default) and committed in list
// order, so the log and the files written are those of a one-thread run. Stop is tested
// before each file is committed; files being prepared are finished and dropped (a stopped run
// leaves no partial or staging file). Never writes over a listed source file
// or over a file written earlier in the same run: such targets get a free name instead.
// With Overwrite on, an existing target (a link there included, which is replaced and never
// written through) goes to the trash only once the new file is completely written; a target
// the trash refuses stays and its row is skipped. A source goes to the trash only after its
// output was written.
TBatchConvertResult RunBatchConvert(TBatchConvertInput input, const std::atomic_bool& stop,
                                    const TBatchConvertCallbacks& callbacks, const TOrderedRunOptions& runOptions = {});
