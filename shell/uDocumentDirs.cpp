#include "uDocumentDirs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "foundation/uDialogUtil.h"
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

QString AskSaveFileName(const QString& title, const QString& filter, const QString& start, const QString& ext)
{
    QString name = QFileDialog::getSaveFileName(DialogParent(), title, start, FilterToQt(filter));
    if (!name.isEmpty() && !name.endsWith(ext, Qt::CaseInsensitive))
        name += ext;
    return name;
}
