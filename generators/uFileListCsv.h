#pragma once
// The file list of a selection: one comma-separated line per file with the chosen columns
// (name, size, type, dates and digests), fields quoted where their text needs it.
#include <QString>
#include <QStringList>

#include "foundation/uAtomicWrite.h"
#include "uGeneratorRun.h"

class TBigIniFile;

struct TFileListOptions {
    bool Header = true;
    bool IncludeFilename = true;
    bool IncludeFilenamePath = false;
    bool SwitchPath = false;  // every "\" of the name column written as "/"
    bool IncludeSize = true;
    bool SizeBytes = false;
    bool IncludeFileType = true;
    bool IncludeCreated = true;
    bool IncludeModified = true;
    bool IncludeMD5 = true;
    bool IncludeSHA1 = false;
    bool IncludeCRC32 = false;
    bool CopyToClipboard = false;
    QString InitialDir;

    // Section "MakeFileListDialog"; defaultDir: the start folder when none is stored.
    void Read(const TBigIniFile& ini, const QString& defaultDir);
    void Write(TBigIniFile& ini) const;
    // Whether any of the eleven items that make output is ticked (the header counts).
    bool AnyOutput() const;
};

// A field as written: in double quotes (inner quotes doubled) when it holds a comma, a double
// quote, a line break or starts or ends with a blank; else as it is.
QString CsvField(const QString& text);
// The header line (names of the ticked columns, each quoted).
QString FileListHeader(const TFileListOptions& o);
// The line of one file. A file that cannot be read gives empty digest fields.
QString FileListLine(const QString& path, const TFileListOptions& o);
// The date-time text of the columns: the locale's short date and long time, the time left
// out at exactly midnight.
QString FileListDateText(const QDateTime& when);

struct TFileListResult {
    enum class Status { Ok, Stopped, WriteError };
    Status status = Status::Ok;
    QString Message;
    WriteStatus Write = WriteStatus::Ok;
    QString Text;  // the whole file (lines ended by CR LF)
    int Files = 0;
};

// Builds the lines (digests read in parallel, lines in selection order) and writes the file
// atomically; an existing file is replaced only by the complete new one.
TFileListResult WriteFileList(const QString& fileName, const QStringList& files, const TFileListOptions& o,
                              TGeneratorProgress* progress = nullptr);
