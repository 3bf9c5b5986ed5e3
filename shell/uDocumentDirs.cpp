#include "uDocumentDirs.h"

#include <QFileInfo>

#include "foundation/uHost.h"
#include "foundation/uFileUtils.h"
#include "uMain.h"

QString LastDocumentDir()
{
    return frmMain ? AddTrailingBackslash(frmMain->Options.Dirs.LastDocumentDir) : QString();
}

void StoreLastDocumentDir(const QString& file)
{
    if (frmMain)
        frmMain->Options.Dirs.LastDocumentDir = AddTrailingBackslash(QFileInfo(file).absolutePath());
}

QString AskSaveFileName(IHost& host, const QString& title, const QString& filter, const QString& start,
                        const QString& ext)
{
    // A name typed without any suffix gets ext from the picker, so the picker's overwrite
    // question names the file that is written.
    QString name = host.ChooseSaveFile(title, filter, start, true, ext);
    if (!name.isEmpty() && !name.endsWith(ext, Qt::CaseInsensitive))
        name += ext;
    return name;
}
