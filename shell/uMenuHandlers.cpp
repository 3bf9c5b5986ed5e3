/*
 * Carries out menu choices by passing the item's path or index to the main window. The category
 * handlers share one route: they need an active page, resolve the hint to a file, note it as a
 * recent category, do their work and then make it the page's category. Conditions that rule a
 * command out end it silently, while add and remove report their outcome in the status line.
 */
#include "uMenuHandlers.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

#include "foundation/uAtomicWrite.h"
#include "foundation/uListFiles.h"
#include "uBookmarks.h"
#include "uMain.h"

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
    // The resolver's message is dropped here; callers see just an empty string and stop.
    const ListFileResult r = CategoryFileName(hint, categoriesDir);
    return r.Ok() ? r.FileName : QString();
}

void mnuCatAddToItemClick(TfrmMain& w, const QString& hint, const QString& caption)
{
    if (!w.ActivePage())
        return;
    const QString c = CompleteCategoryPath(w.Options.Dirs.CategoriesDir, hint);
    // Adding needs a category file that exists, and this is tested before the recent list is
    // touched.
    if (c.isEmpty() || !QFileInfo::exists(c))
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
    if (c.isEmpty() || !QFileInfo::exists(c))
        return;
    w.AddRecentCategory(c);
    // Entries are matched by the file they name, whether stored relative or absolute; the
    // other lines keep their bytes.
    const ListFileResult r = RemoveFilesFromCategory(c, w.ActivePageSelection());
    // A failed removal leaves here, so the page keeps its former category. The add handler sets
    // the category even after a failure.
    if (!r.Ok()) {
        w.ShowStatus(QStringLiteral("Could not save category [") + caption + QStringLiteral("]: ") + r.Message);
        return;
    }
    w.ShowStatus(QLatin1Char('[') + QString::number(r.Removed) + QStringLiteral("] - Items Removed from Category [")
                 + caption + QStringLiteral("]!"));
    w.SetPageCategory(c);
}

void mnuCatViewItemClick(TfrmMain& w, const QString& hint)
{
    if (!w.ActivePage())
        return;
    const QString c = CompleteCategoryPath(w.Options.Dirs.CategoriesDir, hint);
    // Existence is not required yet: a category without a file still becomes the recent and
    // current one, and just the opening is skipped.
    if (c.isEmpty())
        return;
    w.AddRecentCategory(c);
    w.SetPageCategory(c);
    if (QFileInfo::exists(c))
        w.OpenPath(c);
}

void mnuRecentIVItemClick(TfrmMain& w, const QString& hint)
{
    // Stored before the trigger, because the command takes its target from this setting. A path
    // that no longer exists is stored too, but triggers nothing.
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
        w.SetActiveTab(tabIndex);
}
