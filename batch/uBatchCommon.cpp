#include "uBatchCommon.h"

#include "foundation/uAsk.h"
#include "foundation/uAtomicWrite.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uListFiles.h"
#include "foundation/uWarning.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "foundation/uFileKinds.h"

#include <QDateTime>
#include <QFileDialog>
#include <QListWidget>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

const QString BatchScanExtensions = ImageExtensionList;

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

QString BatchStartFolder(IVistrelServices& services) { return services.ProgramOptions().Dirs.LastDocumentDir; }

void BatchRememberFolder(IVistrelServices& services, const QString& file)
{
    if (!file.isEmpty())
        services.ProgramOptions().Dirs.LastDocumentDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
}

void BatchRebuildMainMenus(IVistrelServices& services)
{
    services.RebuildMenus();
}

void BatchSetMainBusy(IVistrelServices& services, bool busy)
{
    services.SetBusy(busy);
}

QStringList BatchAskFolderFiles(IVistrelServices& services, QWidget* parent, const QString& caption, const QString& recurseQuestion)
{
    const QString dir = QFileDialog::getExistingDirectory(parent, caption, BatchStartFolder(services));
    if (dir.isEmpty())
        return {};
    const bool recurse = AskQuestion(recurseQuestion).IsYes();
    QStringList found;
    FindFiles(dir, found, BatchScanExtensions, recurse);
    return found;
}

QStringList BatchAskListFiles(IVistrelServices& services, QWidget* parent, const QString& caption, const QString& filter)
{
    const QString file = QFileDialog::getOpenFileName(parent, caption, BatchStartFolder(services), FilterToQt(filter));
    if (file.isEmpty() || !QFileInfo::exists(file))
        return {};
    QStringList list;
    LoadListFile(file, list);
    return list;
}

QString BatchAskSaveName(IVistrelServices& services, QWidget* parent, const QString& caption, const QString& filter, const QString& ext,
                         const QString& start)
{
    QString file = QFileDialog::getSaveFileName(parent, caption, start.isEmpty() ? BatchStartFolder(services) : start,
                                                FilterToQt(filter));
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += ext;
    return file;
}

void BatchSaveLog(IVistrelServices& services, QWidget* parent, QListWidget* log, const QString& title)
{
    const QString file = BatchAskSaveName(services, parent, QStringLiteral("Save log to file..."), QStringLiteral("Log Files|*.log"),
                                          QStringLiteral(".log"));
    if (file.isEmpty())
        return;
    QByteArray text;
    for (int i = 0; i < log->count(); ++i)
        text += log->item(i)->text().toUtf8() + '\n';
    if (const WriteResult w = WriteFileAtomic(file, text); !w) {
        ShowWarning(title, QStringLiteral("Could not save [") + file + QStringLiteral("] - ") + w.message);
        return;
    }
    if (AskQuestion(QStringLiteral("Clear Log?")).IsYes())
        log->clear();
}

void BatchOpenHelp(IVistrelServices& services, const QString& page, const QString& title, const QString& missingText)
{
    const QString help = EnsureTrailingBackslash(services.ProgramOptions().Dirs.HelpDir);
    const QString path = help + page;
    if (!help.isEmpty() && QFileInfo::exists(path))
        services.OpenPath(path);
    else
        ShowWarning(title, missingText);
}
