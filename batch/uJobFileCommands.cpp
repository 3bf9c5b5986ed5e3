/*
 * Carries out a job window's New, Open, Save and bookmark commands by calling the window's hooks
 * and recording paths in numbered lists of the main settings file. Opening and saving meet in Load
 * and SaveTo, which set the name, call the Read or Write hook, clear the modified flag and end in
 * filed(), where menus and caption follow. The file name and modified flag are references to
 * variables lent by the caller, so those must outlive this object. SetMenus has to run before the
 * menus can fill; until then RefreshMenus returns at once.
 */
#include "uJobFileCommands.h"

#include "uBatchCommon.h"

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uRecentLists.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "shell/uServices.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

TJobFileCommands::TJobFileCommands(IVistrelServices& services, QWidget* window, TJobFileKind kind, TJobFileHooks hooks,
                                   QString& fileName, bool& modified)
    : m_services(services), m_window(window), m_kind(std::move(kind)), m_hooks(std::move(hooks)), m_fileName(fileName),
      m_modified(modified)
{
}

void TJobFileCommands::SetMenus(QMenu* recent, QMenu* bookmarks, QAction* addBookmark)
{
    m_recent = recent;
    m_bookmarks = bookmarks;
    m_addBookmark = addBookmark;
}

void TJobFileCommands::setFileName(const QString& path)
{
    m_fileName = path;
    // The main window finds the open window of a job file by this property.
    m_window->setProperty("jobFile", path);
}

QString TJobFileCommands::chooseSaveName(const QString& title, const QString& start)
{
    // The picker adds the extension itself, so its overwrite question names the file that is written.
    const QString file = BatchAskSaveName(m_services, m_window, title, m_kind.Filter, m_kind.Extension,
                                          start.isEmpty() ? BatchStartFolder(m_services) : start);
    // An empty name means nothing was chosen, so the remembered folder stays as it was.
    if (file.isEmpty())
        return file;
    BatchRememberFolder(m_services, file);
    return file;
}

void TJobFileCommands::addRecent(const QString& path)
{
    if (m_kind.RecentPruned)
        AddToMRUListPruned(m_services.MainIniFile(), m_kind.RecentSection, path, m_kind.RecentLimit);
    else
        AddToMRUList(m_services.MainIniFile(), m_kind.RecentSection, path, m_kind.RecentLimit);
}

// After a job file was read or written: menus and caption follow.
void TJobFileCommands::filed()
{
    // The menus are rebuilt from the settings file, so this has to follow addRecent or the new
    // entry would not show.
    RefreshMenus();
    if (m_kind.RebuildsMainMenus)
        BatchRebuildMainMenus(m_services);
    if (m_hooks.Changed)
        m_hooks.Changed();
}

void TJobFileCommands::New()
{
    if (m_modified && m_services.Ask(QStringLiteral("File is modified, save first?")).IsYes())
        Save();
    if (m_kind.NewNamesFirst) {
        // Leaving here without a name comes before Clear, so the window still holds its job and
        // its name.
        const QString file = chooseSaveName(m_kind.NewTitle, QString());
        if (file.isEmpty())
            return;
        // Clear comes before SaveTo so that the file written holds the fresh job and not the
        // previous one.
        m_hooks.Clear();
        SaveTo(file);
        // A new job shows as modified until it is saved again.
        m_modified = true;
    } else {
        // The window becomes an untitled, unmodified job before the picker opens, and it stays
        // that way if no name is chosen.
        m_hooks.Clear();
        setFileName(QString());
        m_modified = false;
        const QString file = chooseSaveName(m_kind.NewTitle, QString());
        if (!file.isEmpty())
            SaveTo(file);
    }
    // Needed even after SaveTo has reported a change: one branch sets the modified flag after
    // saving, and the other may not have saved at all.
    if (m_hooks.Changed)
        m_hooks.Changed();
}

void TJobFileCommands::Open()
{
    const QString file = m_services.ChooseOpenFile(m_kind.OpenTitle, m_kind.Filter, BatchStartFolder(m_services));
    if (file.isEmpty())
        return;
    BatchRememberFolder(m_services, file);
    Load(file);
}

void TJobFileCommands::Save()
{
    if (m_fileName.isEmpty())
        SaveAs();
    else
        SaveTo(m_fileName);
}

void TJobFileCommands::SaveAs()
{
    const QString file = chooseSaveName(m_kind.SaveAsTitle, m_fileName);
    if (!file.isEmpty())
        SaveTo(file);
}

void TJobFileCommands::AddBookmark()
{
    if (m_fileName.isEmpty())
        return;
    AddToMRUList(m_services.MainIniFile(), QStringLiteral("Bookmarks"), m_fileName, 5000);
    RefreshMenus();
    BatchRebuildMainMenus(m_services);
}

void TJobFileCommands::Load(const QString& path)
{
    // The name is set before Read runs, so a hook that looks at the window's file name sees the
    // new one.
    setFileName(path);
    AddToMRUList(m_services.MainIniFile(), m_kind.HistorySection, path, m_kind.HistoryLimit);
    m_hooks.Read(path);
    addRecent(path);
    // Cleared after Read, so any modified mark set while the window was being filled is dropped.
    m_modified = false;
    filed();
}

bool TJobFileCommands::SaveTo(const QString& path)
{
    setFileName(path);
    AddToMRUList(m_services.MainIniFile(), m_kind.HistorySection, path, m_kind.HistoryLimit);
    QString error;
    // A failed write leaves the modified flag and the Recent list alone. Changed still runs
    // because the file name was already set above.
    if (!m_hooks.Write(path, &error)) {
        m_services.WarnTitled(m_kind.MessageTitle, QStringLiteral("Could not save [") + path + QStringLiteral("] - ") + error);
        if (m_hooks.Changed)
            m_hooks.Changed();
        return false;
    }
    addRecent(path);
    m_modified = false;
    filed();
    return true;
}

void TJobFileCommands::RefreshMenus()
{
    if (!m_recent || !m_bookmarks)
        return;
    TSettingsFile iniStore(m_services.MainIniFile());
    const TBigIniFile& ini = iniStore.Ini();
    // The returned slot holds its own copy of the path, since the list read below is gone by the
    // time an item is clicked. Whether the file exists is tested at the click, not when the menu
    // is filled.
    auto loader = [this](const QString& f, bool needsFile) {
        return [this, f, needsFile] {
            if (!needsFile || QFileInfo::exists(f))
                Load(f);
        };
    };

    m_recent->clear();
    QStringList recent;
    ini.ReadNumberedList(m_kind.RecentSection, recent);
    for (const QString& r : std::as_const(recent)) {
        QAction* a = m_recent->addAction(ShortenPath(r, 50));
        a->setData(r);
        QObject::connect(a, &QAction::triggered, m_window, loader(r, m_kind.RecentNeedsFile));
    }
    // The run state is sampled only here, so the menu follows the start or end of a run only after
    // another refresh. An unset Running hook counts as not running.
    m_recent->setEnabled(!recent.isEmpty() && !(m_hooks.Running && m_hooks.Running()));

    // The separator follows "Add Current File" whenever any bookmark is kept, of this kind or not.
    m_bookmarks->clear();
    // The clear above removed this action too, so it goes back in first. QMenu deletes actions it
    // owns when cleared, so this one must belong to another object.
    m_bookmarks->addAction(m_addBookmark);
    QStringList marks;
    ini.ReadNumberedList(QStringLiteral("BookMarks"), marks);
    if (!marks.isEmpty())
        m_bookmarks->addSeparator();
    for (const QString& m : std::as_const(marks)) {
        if (LowerFileExt(m) != m_kind.BookmarkExtension)
            continue;
        QAction* a = m_bookmarks->addAction(ExtractScheme(m).isEmpty() ? ShortenPath(m, 50) : m);
        a->setData(m);
        QObject::connect(a, &QAction::triggered, m_window, loader(m, true));
    }
}

void TJobFileCommands::RememberClosed()
{
    if (!m_fileName.isEmpty())
        AddToMRUList(m_services.MainIniFile(), QStringLiteral("RecentlyClosed"), m_fileName, 25);
}
