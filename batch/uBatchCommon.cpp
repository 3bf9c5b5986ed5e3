/*
 * Gives the batch windows their shared dialogs and small commands, each working through the
 * IVistrelServices passed in. The pickers start in LastDocumentDir, which BatchStartFolder reads
 * and BatchRememberFolder updates; the pickers here don't update it, so a caller that wants the
 * folder kept must call BatchRememberFolder itself. A cancelled dialog comes back as an empty list
 * or name, which callers test before going on.
 */
#include "uBatchCommon.h"

#include "foundation/uAsk.h"
#include "foundation/uAtomicWrite.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileListModel.h"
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
#include <QListWidget>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

const QString BatchScanExtensions = ImageExtensionList;

QString BatchStartFolder(IVistrelServices& services) { return services.ProgramOptions().Dirs.LastDocumentDir; }

void BatchRememberFolder(IVistrelServices& services, const QString& file)
{
    // An empty name, as a cancelled picker returns, leaves the remembered folder alone. Otherwise
    // the file's folder is stored: "/a/b/c.png" gives "/a/b" before the trailing separator is
    // added.
    if (!file.isEmpty())
        services.ProgramOptions().Dirs.LastDocumentDir = EnsureTrailingBackslash(QFileInfo(file).absolutePath());
}

void BatchRebuildMainMenus(IVistrelServices& services)
{
    services.RebuildMenus();
}

QStringList BatchAskFolderFiles(IVistrelServices& services, QWidget* /*parent*/, const QString& caption, const QString& recurseQuestion)
{
    const QString dir = services.ChooseFolder(caption, BatchStartFolder(services));
    if (dir.isEmpty())
        return {};
    const bool recurse = AskQuestion(recurseQuestion).IsYes();
    QStringList found;
    FindFiles(dir, found, BatchScanExtensions, recurse);
    return found;
}

QStringList BatchAskListFiles(IVistrelServices& services, QWidget* /*parent*/, const QString& caption, const QString& filter)
{
    const QString file = services.ChooseOpenFile(caption, filter, BatchStartFolder(services));
    // A name typed for a file that isn't there gives the same empty list as a cancelled dialog, so
    // callers can't tell the two apart.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return {};
    QStringList list;
    LoadListFile(file, list);
    return list;
}

QString BatchAskSaveName(IVistrelServices& services, QWidget* /*parent*/, const QString& caption, const QString& filter, const QString& ext,
                         const QString& start)
{
    // The picker adds ext itself, so its overwrite question names the file that is written.
    QString file = services.ChooseSaveFile(caption, filter, start.isEmpty() ? BatchStartFolder(services) : start, true, ext);
    // Covers a name that still has no suffix after the picker: "run" becomes "run.log" when ext is
    // ".log", while "run.txt" keeps its own suffix.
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
    // A failed save returns before the clear question, so the log's lines stay in the window and
    // can be saved again elsewhere.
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
    // With help empty, page would be a relative path looked up in the process's working folder, so
    // that case goes to the warning as well.
    if (!help.isEmpty() && QFileInfo::exists(path))
        services.OpenPath(path);
    else
        ShowWarning(title, missingText);
}

QList<TFileListColumn> BatchFileColumns()
{
    return {{FileField::Folder, QStringLiteral("Path"), {}},
            {FileField::Filename, QStringLiteral("Filename"), {}},
            {FileField::Size, QStringLiteral("Size"), {}},
            {FileField::MD5, QStringLiteral("MD5"), {}}};
}
