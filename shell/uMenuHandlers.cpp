#include "uMenuHandlers.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

#include "foundation/uAtomicWrite.h"
#include "foundation/uListFiles.h"
#include "uBookmarks.h"
#include "uMain.h"

namespace {
QString readText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}

void mnuRecentItemClick(TfrmMain& w, const QString& hint)
{
    if (!w.Busy())
        w.OpenPath(hint);
}

void mnuBookMarkItemClick(TfrmMain& w, const QString& hint)
{
    if (auto* b = w.findChild<TBookmarkCommands*>())
        b->mnuBookMarkItemClick(hint);
}

QString CompleteCategoryPath(const QString& categoriesDir, const QString& hint)
{
    QString c = hint;
    if (!c.contains(QLatin1Char('/')))
        c = QDir(categoriesDir).filePath(c);
    if (QFileInfo(c).suffix().isEmpty())
        c += QStringLiteral(".ivList");
    return c;
}

void mnuCatAddToItemClick(TfrmMain& w, const QString& hint, const QString& caption)
{
    if (!w.ActivePage())
        return;
    const QString c = CompleteCategoryPath(w.Options.Dirs.CategoriesDir, hint);
    if (!QFileInfo::exists(c))
        return;
    w.AddRecentCategory(c);
    const ListFileResult r = AddFilesToCategory(c, w.ActivePageSelection());
    if (!r.Ok() && !r.Message.isEmpty())
        w.ShowStatus(r.Message);
    else
        w.ShowStatus(QLatin1Char('[') + QString::number(r.Added) + QStringLiteral("] - Files Added to [") + caption
                     + QLatin1Char(']'));
    w.SetPageCategory(c);
}

void mnuCatDeleteFromItemClick(TfrmMain& w, const QString& hint, const QString& caption)
{
    if (!w.ActivePage())
        return;
    const QString c = CompleteCategoryPath(w.Options.Dirs.CategoriesDir, hint);
    if (!QFileInfo::exists(c))
        return;
    w.AddRecentCategory(c);
    // Lines are matched by the file they name, whether stored relative or absolute.
    const QString folder = QFileInfo(c).absolutePath();
    const QString text = readText(c);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    int removed = 0;
    for (const QString& sel : w.ActivePageSelection()) {
        const QString want = QDir::cleanPath(QFileInfo(sel).absoluteFilePath());
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty() && QDir::cleanPath(ListLineToPath(folder, lines[i])) == want) {
                lines.removeAt(i);
                ++removed;
                break;
            }
    }
    if (removed > 0) {
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        const WriteResult written =
            WriteFileAtomic(c, (lines.join(QStringLiteral("\r\n")) + (lines.isEmpty() ? "" : "\r\n")).toUtf8());
        if (!written) {
            w.ShowStatus(QStringLiteral("Could not save category [") + caption + QStringLiteral("]: ") + written.message);
            return;
        }
    }
    w.ShowStatus(QLatin1Char('[') + QString::number(removed) + QStringLiteral("] - Items Removed from Category [")
                 + caption + QStringLiteral("]!"));
    w.SetPageCategory(c);
}

void mnuCatViewItemClick(TfrmMain& w, const QString& hint)
{
    if (!w.ActivePage())
        return;
    const QString c = CompleteCategoryPath(w.Options.Dirs.CategoriesDir, hint);
    w.AddRecentCategory(c);
    w.SetPageCategory(c);
    if (QFileInfo::exists(c))
        w.OpenPath(c);
}

void mnuRecentIVItemClick(TfrmMain& w, const QString& hint)
{
    w.Settings.LastIVList = hint;
    // The send-to-last command appends the active page's selection to that list.
    w.tmrUpdateTimer();
    if (QFileInfo::exists(hint))
        if (QAction* a = w.Action(QStringLiteral("actSendToLast")))
            a->trigger();
}

void mnuTabListItemClick(TfrmMain& w, int tabIndex)
{
    if (tabIndex >= 0 && tabIndex < w.TabCount())
        w.pcMDI->setCurrentIndex(tabIndex);
}
