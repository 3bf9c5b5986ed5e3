#pragma once
// Comic source projects (".vtComic"): the book's properties and its page files in reading
// order, and the build of a CBZ or CB7 archive from them. No widgets here.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include "foundation/uAtomicWrite.h"

struct TComicBookProject {
    int Type = 0;  // 0 CBZ, 1 CB7, 2 cPUB (not written)
    QString Filename;  // the output archive, as entered
    QString Title, Author, Publisher, Copyright, Summary;
    int Volume = 0, ReadingOrder = 0;
    QString Series, Universe, MainCharacter, Rating, Tags;
    QStringList Description;
    QStringList Files;  // page files in page order (full paths)
};

QStringList ComicBookTypeNames();
// The extension the type gives the output (".cbz", ".cb7", ".cPUB").
QString ComicBookExtension(int type);
// The output name with the type's extension, an empty (trimmed) name staying empty.
QString ComicBookOutputName(const QString& name, int type);

struct TComicProjectLoad {
    bool ok = false;
    QString Message;
    TComicBookProject Project;
    QStringList Skipped;  // listed page files that do not exist (left out)
};
// Reads a project. Paths written with "\" are read with "/"; a relative path is taken from
// the project's folder. Missing pages and pages listed twice are left out.
TComicProjectLoad LoadComicProject(const QString& fileName);
// Writes the project over the file (keys this writer does not know survive) atomically.
WriteResult SaveComicProject(const QString& fileName, const TComicBookProject& p);
// The "properties.ini" stored in the archive: the properties and the description.
QByteArray ComicPropertiesIni(const TComicBookProject& p);

// The name of the page at a position (from 0) in a book of count pages: the position padded
// with zeros to max(3, digits of count), then the source's extension as it is written.
QString ComicPageName(int index, int count, const QString& source);

struct TComicBuildProgress {
    std::atomic<int> Done{0};
    std::atomic<int> Total{0};
    std::atomic<bool> Stop{false};
};

struct TComicBuildResult {
    enum class Status { Ok, Failed, Stopped, NotWritten };
    Status status = Status::Ok;
    QString Message;           // the closing warning when the archive was not written
    WriteStatus Write = WriteStatus::Ok;
    int Pages = 0;             // pages stored
    int FailedPages = 0;       // pages that could not be read
};

// Builds the archive: "properties.ini" first, then the pages under their page names, each
// stored as it is (no recompression). The archive is written beside the output and takes
// its name (the old file going to the trash) only when every page went in; a failure, a
// page that cannot be read or Stop leaves no partial file and the old archive as it was.
// log receives each line as it happens (from the calling thread).
TComicBuildResult BuildComicArchive(const TComicBookProject& p, TComicBuildProgress* progress,
                                    const std::function<void(const QString&)>& log);
