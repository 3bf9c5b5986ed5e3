#include "uBatchCommon.h"

#include "foundation/uFileOperations.h"
#include "foundation/uTextUtils.h"
#include "shell/uMain.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

const QString BatchScanExtensions =
    QStringLiteral(" .jpg .jpeg .jpe .png .webp .avif .gif .lzp .ico .pcx .psd .xbm .tga .ani .cur .pdn .ora .bmp .tiff .tga .pcx ");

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
    const QString folder = BatchPathKey(fi.absolutePath());
    QStringList taken;
    for (const QString& c : m_keys)
        if (QFileInfo(c).absolutePath() == folder)
            taken << QFileInfo(c).fileName();
    return FreeFileName(BatchDirWithSlash(fi.absolutePath()), fi.fileName(), taken);
}

void TBatchClaimedNames::Claim(const QString& written) { m_keys.insert(BatchPathKey(written)); }

QString BatchStartFolder() { return frmMain ? frmMain->Options.Dirs.LastDocumentDir : QString(); }

void BatchRememberFolder(const QString& file)
{
    if (frmMain && !file.isEmpty())
        frmMain->Options.Dirs.LastDocumentDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
}

void BatchRebuildMainMenus()
{
    if (frmMain)
        frmMain->RebuildMenus();
}

void BatchSetMainBusy(bool busy)
{
    if (frmMain)
        frmMain->SetBusy(busy);
}
