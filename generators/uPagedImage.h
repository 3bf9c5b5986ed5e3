#pragma once
// Paged images: an ordered list of image files written as one multi-page TIFF (each page at
// its own size) or as a looping animated GIF (every frame stretched to the first picture's
// size, colours reduced per frame with a perceptual quantiser and dithering).
#include <QString>
#include <QStringList>

#include "foundation/uAtomicWrite.h"
#include "uGeneratorRun.h"

enum class TPagedImageType { Tiff = 0, Gif = 1 };

// The output name with the type's extension (".tif" or ".gif") in place of its own; an
// empty (trimmed) name stays empty.
QString PagedImageOutputName(const QString& name, int type);

struct TPagedImageResult {
    enum class Status { Ok, Refused, Stopped, WriteError };
    Status status = Status::Ok;
    QString Message;
    WriteStatus Write = WriteStatus::Ok;  // how the file write ended (DiskFull named as such)
    int Pages = 0;                        // pages or frames written
    QStringList Unreadable;               // listed files that are no readable image (left out)
};

// Both write the file through the atomic writer: an existing file is replaced (to the trash)
// only once the new one is complete; a failure or Stop leaves it as it was. An empty list, or
// a list without one readable image, is refused. Pictures decode in parallel.
TPagedImageResult WriteMultiPageTiff(const QString& fileName, const QStringList& files,
                                     TGeneratorProgress* progress = nullptr);
// delayMs: the time each frame shows; the animation loops forever.
TPagedImageResult WriteAnimatedGif(const QString& fileName, const QStringList& files, int delayMs = 1000,
                                   TGeneratorProgress* progress = nullptr);
