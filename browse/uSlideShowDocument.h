#pragma once
// A slide-show document (.vtSlideShow): the images to show, in order, and the settings of the
// window that plays them. Plain data with load and save through the INI store; no widgets.
#include <QString>
#include <QStringList>

#include "foundation/uColorText.h"

struct recSlideShowOptions {
    bool Fullscreen = true;
    int FormWidth = 1024;
    int FormHeight = 768;
    TColor BgColor = ColorText::clBlack;
    TColor FGColor = ColorText::clWhite;
    QString FontFace = QStringLiteral("Calibri");
    int FontSize = 12;
    bool Automatic = true;
    int Interval = 1000;  // ms per slide
    bool CenterInWindow = true;
    bool ResizeToFit = true;
    bool AllowMouse = true;
    bool AllowKeys = true;
    bool EscapeCloses = true;
    bool Random = false;
    bool ShowCaptions = true;
    bool operator==(const recSlideShowOptions&) const = default;
};

// Target of a stand-alone show; kept in the file, not used.
struct recSlideShowExe {
    QString Filename;
    bool CreateSCR = false;
    bool operator==(const recSlideShowExe&) const = default;
};

struct recSlideShowAbout {
    QString Title;   // empty: the show's file name is used when the file is read
    QString Author;
    QString EMail;
    QString Website = QStringLiteral("http://");
    QString Copyright = QStringLiteral("Copyright \u00A9 20XX, <Your Name>");
    QStringList Blurb;
    bool operator==(const recSlideShowAbout&) const = default;
};

enum class SlideShowStatus { Ok, Missing, ReadFailed, WriteFailed };

struct SlideShowResult {
    SlideShowStatus Status = SlideShowStatus::Ok;
    QString Message;
    bool Ok() const { return Status == SlideShowStatus::Ok; }
};

class TSlideShowDocument {
public:
    recSlideShowOptions Options;
    recSlideShowExe Exe;
    recSlideShowAbout About;
    // Absolute paths in show order.
    QStringList Files;

    // Replaces the document by the file's contents. Keys that are absent take their defaults
    // (the title the file's name without folder and extension, the author the login name);
    // relative entries are taken relative to the show's folder, blank ones are skipped.
    // A missing file gives Missing with all defaults and no entries.
    SlideShowResult Load(const QString& fileName);
    // Writes every key (unknown sections and keys of an existing file are kept) and the
    // entries, each path once at its first place, in one atomic save.
    SlideShowResult Save(const QString& fileName) const;

    // The entries with later repeats of an exact path text removed.
    static QStringList UniquePaths(const QStringList& paths);
    // The stored entry as an absolute path: relative entries against the show's folder.
    static QString ResolveEntry(const QString& showFolder, const QString& entry);
};
