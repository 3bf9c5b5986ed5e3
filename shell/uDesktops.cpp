/*
 * Saves the open tabs of the main window as a desktop file and opens them again. The free
 * functions turn tabs into text lines and back, and TDesktops connects them to the window's pages,
 * actions and timer. Commands that choose or reopen a desktop first record it in the window's
 * settings, and auto-save later writes to that same file. Opening closes the current tabs first
 * and stops if that fails.
 */
#include "uDesktops.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "uMain.h"
#include "uTabCommands.h"

namespace {
const int kAutoSaveMs = 300000;

// Blank text gives the fallback and unreadable text gives nullopt, so a caller can tell the two
// apart: "" gives blank, " 7 " gives 7, "x" or a number too large for int gives nullopt.
std::optional<int> number(const QString& text, int blank)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return blank;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString nameOf(const QString& file) { return QFileInfo(file).fileName(); }

// Folders count too, since a tab may show one. An empty path gives false.
bool existsOnDisk(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isFile() || fi.isDir();
}
}

// Position is clamped but View is not, because -1 is its default: kind 1, path /a, view -1 and
// position -5 give "1|/a|-1|0|||".
QString DesktopTabLine(const DesktopTab& tab)
{
    return QString::number(tab.Kind) + QLatin1Char('|') + tab.Path + QLatin1Char('|') + QString::number(tab.View)
        + QLatin1Char('|') + QString::number(std::max(0, tab.Position)) + QStringLiteral("|||");
}

// For "1|/a|b.txt|2|40|||" the trailing blanks go and five fields remain: kind 1, view 2, position
// 40, and the two in between are joined again to "/a|b.txt".
std::optional<DesktopTab> ParseDesktopTabLine(const QString& line)
{
    DesktopTab tab;
    if (!line.contains(QLatin1Char('|'))) {
        if (line.trimmed().isEmpty())
            return std::nullopt;
        // Without a separator the whole line is the path, and LoadDesktop opens it without a kind,
        // view or position.
        tab.PlainPath = true;
        tab.Path = line;
        return tab;
    }
    // The loop below stops at four fields, so a blank view and position survive it: "1|/a|||||"
    // still yields view -1 and position 0.
    QStringList f = line.split(QLatin1Char('|'));
    // The run of empty fields that ends every line.
    while (f.size() > 4 && f.last().isEmpty())
        f.removeLast();
    if (f.size() < 4)
        return std::nullopt;
    bool ok = false;
    tab.Kind = f.first().trimmed().toInt(&ok);
    const auto view = number(f.at(f.size() - 2), -1);
    const auto pos = number(f.last(), 0);
    if (!ok || !view || !pos)
        return std::nullopt;
    tab.View = *view;
    tab.Position = std::max(0, *pos);
    tab.Path = QStringList(f.mid(1, f.size() - 3)).join(QLatin1Char('|')).trimmed();
    return tab;
}

// error may be null and is written only when the file could not be updated.
bool WriteDesktopFile(const QString& file, const SavedDesktop& desktop, QString* error)
{
    TBigIniFile ini(file);
    QStringList lines;
    for (const DesktopTab& t : desktop.Tabs)
        lines << DesktopTabLine(t);
    ini.WriteNumberedList(QStringLiteral("Tabs"), lines);
    if (!desktop.CurrentTab.isEmpty())
        ini.WriteString(QStringLiteral("Header"), QStringLiteral("CurrentTab"), desktop.CurrentTab);
    if (ini.UpdateFile())
        return true;
    if (error)
        *error = ini.LastError();
    return false;
}

// Lines that cannot be parsed are skipped, so one bad line does not lose the other tabs.
SavedDesktop ReadDesktopFile(const QString& file)
{
    SavedDesktop d;
    TBigIniFile ini(file);
    QStringList lines;
    ini.ReadNumberedList(QStringLiteral("Tabs"), lines);
    for (const QString& l : lines)
        if (const auto tab = ParseDesktopTabLine(l))
            d.Tabs << *tab;
    d.CurrentTab = ini.ReadString(QStringLiteral("Header"), QStringLiteral("CurrentTab"), QString());
    return d;
}

QString TDesktops::chooseFile(bool save)
{
    const QString dir = EnsureTrailingBackslash(m_w.Options.Dirs.DesktopDir);
    const QString filter = QStringLiteral("Vistrel Desktops (*.vtDesk)");
    if (!save)
        return m_w.ChooseOpenFile(QStringLiteral("Load Vistrel Desktop File..."), filter, dir);
    return m_w.ChooseSaveFile(QStringLiteral("Save Vistrel Desktop File..."), filter, dir, true, QStringLiteral("vtDesk"));
}

// The window is the QObject parent and so owns this object. Actions are looked up once, here, so
// they must exist by now; a name that is not found is passed over.
TDesktops::TDesktops(TfrmMain& w) : QObject(&w), m_w(w)
{
    setObjectName(QStringLiteral("Desktops"));
    tmrDesktopAutoSave = new QTimer(this);
    tmrDesktopAutoSave->setInterval(kAutoSaveMs);
    connect(tmrDesktopAutoSave, &QTimer::timeout, this, &TDesktops::tmrDesktopAutoSaveTimer);
    tmrDesktopAutoSave->start();

    auto on = [this](const char* name, void (TDesktops::*fn)()) {
        if (QAction* a = m_w.Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, fn);
    };
    on("actDesktopOpen", &TDesktops::actDesktopOpenExecute);
    on("actDesktopSave", &TDesktops::actDesktopSaveExecute);
    on("actDesktopOpenLast", &TDesktops::actDesktopOpenLastExecute);
    on("actDesktopSaveLast", &TDesktops::actDesktopSaveLastExecute);
    on("actDesktopClearFilename", &TDesktops::actDesktopClearFilenameExecute);
    m_w.DesktopLoader = [this](const QString& f) { LoadDesktop(f); };
    m_w.DesktopSaver = [this](const QString& f) { SaveDesktop(f); };
}

// Takes the state from the live pages and skips indexes without a page. The status line reports
// success or the write error.
bool TDesktops::SaveDesktop(const QString& file)
{
    m_w.AddToMRU(QStringLiteral("Desktops"), file, 50);
    SavedDesktop d;
    const int n = m_w.TabCount();
    // Steps run from 0 to n - 1, so five tabs need a maximum of 4; with no tabs, max() turns -1
    // into 0.
    m_w.ProgressBegin(std::max(0, n - 1));
    for (int i = 0; i < n; ++i) {
        TframePage* p = m_w.Page(i);
        if (!p)
            continue;
        d.Tabs << DesktopTab{p->PageKind(), p->PagePath(), p->DesktopView(), p->DesktopPosition()};
        m_w.ProgressStep(i);
    }
    if (TframePage* active = m_w.ActivePage())
        d.CurrentTab = active->PagePath();
    QString error;
    const bool ok = WriteDesktopFile(file, d, &error);
    m_w.ProgressEnd();
    m_w.ShowStatus(ok ? nameOf(file) + QStringLiteral(" - Desktop Saved!")
                      : QStringLiteral("Could not save desktop [") + nameOf(file) + QStringLiteral("]: ") + error);
    m_w.RebuildMenus();
    return ok;
}

// Adds to the tabs already open; closing them first is up to the caller. Menu rebuilds are held
// back during the loop and done once at the end.
void TDesktops::LoadDesktop(const QString& file)
{
    m_w.AddToMRU(QStringLiteral("Desktops"), file, 50);
    const SavedDesktop d = ReadDesktopFile(file);
    m_w.SuspendMenuRebuilds();
    for (const DesktopTab& t : d.Tabs) {
        if (!existsOnDisk(t.Path))
            continue;  // gone since, or a page that is no file (help, about, settings)
        if (t.PlainPath)
            m_w.OpenPath(t.Path);
        else
            m_w.OpenFileInNewTab(t.Kind, t.View, t.Position, t.Path);
    }
    // Selected only after the loop, when the tab has been opened and can be found.
    if (!d.CurrentTab.trimmed().isEmpty() && existsOnDisk(d.CurrentTab))
        m_w.FindTabByPath(d.CurrentTab);
    m_w.ResumeMenuRebuilds();
    m_w.RebuildMenus();
    m_w.ShowStatus(nameOf(file) + QStringLiteral(" - Desktop Loaded!"));
}

// Does nothing while the window is busy, has no tabs, has auto-save switched off, or has no named
// and active desktop.
void TDesktops::tmrDesktopAutoSaveTimer()
{
    const QString file = m_w.Settings.DesktopFile;
    if (m_w.Busy() || m_w.TabCount() == 0 || !m_w.Options.PelarOptions.DesktopAutoSave || file.trimmed().isEmpty()
        || !m_w.Settings.DesktopActive)
        return;
    m_w.ShowStatus(QStringLiteral("Auto Saving Desktop [") + nameOf(file) + QStringLiteral("]..."));
    m_w.AddToMRU(QStringLiteral("Desktops"), file, 100);
    // Replaces the message of SaveDesktop only on success, so a write error stays visible.
    if (SaveDesktop(file))
        m_w.ShowStatus(nameOf(file) + QStringLiteral(" - Desktop Auto Saved!"));
}

// The tab commands are found among the window's children at the time of the call. Without them the
// answer is true only if no tab is open.
bool TDesktops::closeAllTabs()
{
    m_w.ShowStatus(QStringLiteral("Closing Current Tabs..."));
    auto* tabs = m_w.findChild<TTabCommands*>();
    return tabs ? tabs->actTabsCloseAllExecute() : m_w.TabCount() == 0;
}

// The file is chosen before anything closes, so a cancelled picker leaves the tabs alone. The
// settings change only once the tabs are closed, and a stopped switch keeps the previous desktop.
void TDesktops::actDesktopOpenExecute()
{
    const QString file = chooseFile(false);
    if (file.isEmpty())
        return;
    // A document the user chose to keep open stops the switch.
    if (!closeAllTabs())
        return;
    m_w.ShowStatus(QStringLiteral("Opening desktop [") + nameOf(file) + QStringLiteral("]..."));
    m_w.Settings.DesktopFile = file;
    m_w.Settings.DesktopActive = true;
    m_w.AddToMRU(QStringLiteral("Desktops"), file, 5000);
    LoadDesktop(file);
    m_w.tmrUpdateTimer();
}

// Makes the chosen file the current desktop, which the auto-save and the Last commands then use.
void TDesktops::actDesktopSaveExecute()
{
    const QString file = chooseFile(true);
    if (file.isEmpty())
        return;
    m_w.ShowStatus(QStringLiteral("Saving Desktop..."));
    m_w.Settings.DesktopFile = file;
    m_w.Settings.DesktopActive = true;
    m_w.AddToMRU(QStringLiteral("Desktops"), file, 5000);
    SaveDesktop(file);
    m_w.tmrUpdateTimer();
}

// Falls back to the picker when no desktop is remembered or its file is gone.
void TDesktops::actDesktopOpenLastExecute()
{
    const QString file = m_w.Settings.DesktopFile;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        actDesktopOpenExecute();
        return;
    }
    if (!closeAllTabs())
        return;
    m_w.Settings.DesktopActive = true;
    m_w.ShowStatus(QStringLiteral("Opening Desktop [") + nameOf(file) + QStringLiteral("]..."));
    m_w.AddToMRU(QStringLiteral("Desktops"), file, 5000);
    LoadDesktop(file);
    m_w.tmrUpdateTimer();
}

// Writes to the remembered file without asking, or goes through the picker when there is none.
void TDesktops::actDesktopSaveLastExecute()
{
    const QString file = m_w.Settings.DesktopFile;
    if (file.isEmpty()) {
        actDesktopSaveExecute();
        return;
    }
    m_w.ShowStatus(QStringLiteral("Saving Desktop..."));
    m_w.AddToMRU(QStringLiteral("Desktops"), file, 5000);
    SaveDesktop(file);
}

// With the name cleared, auto-save stops and the Last commands ask for a file again. The desktop
// file itself and the open tabs are not touched.
void TDesktops::actDesktopClearFilenameExecute()
{
    if (m_w.Ask(QStringLiteral("Are you sure?")).IsNo())
        return;
    m_w.Settings.DesktopFile.clear();
    m_w.tmrUpdateTimer();
}
