/*
 * Keeps a batch run from writing over its sources or its earlier outputs, and encodes finished
 * images into staging folders. Names are compared as cleaned absolute paths: a run starts the
 * claimed set with its sources, asks it before placing an output, takes a free name on a clash and
 * then claims what it wrote. Staging does not consult that set; it reports a path or a failure.
 */
#include "uBatchNames.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "foundation/uFileOperations.h"
#include "foundation/uImageIO.h"
#include "foundation/uOrderedRun.h"
#include "foundation/uTextUtils.h"

QString BatchDirWithSlash(const QString& dir) { return dir.isEmpty() ? QString() : EnsureTrailingBackslash(dir); }

QString BatchNowText()
{
    const QLocale loc;
    const QDateTime now = QDateTime::currentDateTime();
    return loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(now.time(), QLocale::LongFormat);
}

QString BatchPathKey(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

TBatchClaimedNames::TBatchClaimedNames(const QStringList& sources) : m_sources(sources)
{
    for (const QString& s : sources)
        m_keys.insert(BatchPathKey(s));
}

bool TBatchClaimedNames::IsClaimed(const QString& target) const
{
    // The key lookup works for a target not on disk; the file comparison below needs one that
    // exists.
    if (m_keys.contains(BatchPathKey(target)))
        return true;
    // Links and doubled folders can hide a source behind another spelling.
    if (QFileInfo::exists(target))
        for (const QString& s : m_sources)
            if (IsSameFile(target, s))
                return true;
    return false;
}

QString TBatchClaimedNames::FreeName(const QString& target) const
{
    const QFileInfo fi(target);
    // The keys are cleaned absolute paths, so the folder must be cleaned the same way to match
    // them.
    const QString folder = BatchPathKey(fi.absolutePath());
    QStringList taken;
    for (const QString& c : m_keys)
        if (QFileInfo(c).absolutePath() == folder)
            taken << QFileInfo(c).fileName();
    return FreeFileName(BatchDirWithSlash(fi.absolutePath()), fi.fileName(), taken);
}

void TBatchClaimedNames::Claim(const QString& written) { m_keys.insert(BatchPathKey(written)); }

TStagedImage StageImage(TStagingFolders& staging, const QString& folder, const QString& name, const QImage& image)
{
    TStagedImage out;
    const QString stage = staging.For(folder, &out.Error);
    if (stage.isEmpty()) {
        out.NoFolder = true;
        out.Status = WriteStatus::Failed;
        return out;
    }
    out.Requested = stage + QLatin1Char('/') + name;
    // A name such as "3-1/a.png" needs its sub-folder "3-1" before the save.
    if (name.contains(QLatin1Char('/')))
        QDir().mkpath(QFileInfo(out.Requested).absolutePath());
    ImageSaveOptions options;
    options.trashReplaced = false;  // a fresh name in a private folder: nothing to replace
    const ImageSaveResult saved = SaveImageFile(out.Requested, image, options);
    if (!saved.ok()) {
        out.Error = saved.message;
        // A failed save must not report Ok, so that status becomes Failed.
        out.Status = saved.writeStatus == WriteStatus::Ok ? WriteStatus::Failed : saved.writeStatus;
        return out;
    }
    out.Path = saved.writtenName.isEmpty() ? out.Requested : saved.writtenName;
    return out;
}
