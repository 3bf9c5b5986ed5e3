#pragma once
// Text reports about a list of files: a header, one entry per file made from a mask of
// "#...#" tokens, and a footer, written to one text file. The report definition (header,
// mask, footer, trim) is kept in its own INI file (.vtorf) or as a named template (.ofDot).
#include "foundation/uMacros.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

struct TOutputReport {
    QStringList Header;
    QStringList Mask;
    QStringList Footer;
    bool Trim = false;
};

// Reads a definition file. False (with error) when the file exists but cannot be read;
// sections that are missing leave their part empty.
bool LoadOutputReport(const QString& path, TOutputReport& report, QString* error = nullptr);
// Writes a definition file in one piece (an existing file is replaced only when the new one
// is complete). False (with error) when it could not be written.
bool SaveOutputReport(const QString& path, const TOutputReport& report, QString* error = nullptr);

// The mask as it is applied to each file: with Trim the text stripped of leading and trailing
// blanks and line breaks, else the lines each followed by a line break.
QString OutputMaskText(const TOutputReport& report);

struct TOutputToTextCallbacks {
    // Called before each file with its position (from 0) and the file count.
    std::function<void(int index, int count, const QString& path)> Progress;
};

struct TOutputToTextResult {
    bool Written = false;
    bool Stopped = false;
    int Entries = 0;
    QString Error;          // why nothing was written (empty when written or stopped)
    QStringList Problems;   // one line per listed file that could not be read
};

// Builds the report for files and writes it to outFile (CR LF after each entry, UTF-8).
// A file that is missing or cannot be read still gets its entry, with empty or zero values,
// and is named in Problems. An existing outFile is replaced only when mayReplace is set; a
// stopped run writes nothing.
TOutputToTextResult RunOutputToText(const TOutputReport& report, const QStringList& files, const QString& outFile,
    bool mayReplace, const std::atomic_bool& stop, const TOutputToTextCallbacks& cb = {},
    const TMacroEnvironment& env = {});
