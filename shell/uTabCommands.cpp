#include "uTabCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTabWidget>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "uMain.h"
#include "uPageKinds.h"

namespace {
QString docName(const TframePage* p)
{
    const QString path = p->PagePath();
    if (path.isEmpty() || path == QLatin1String("Untitled"))
        return {};
    return QFileInfo(path).fileName();
}

// Keeps the busy flag set while a command runs.
struct BusyScope {
    TfrmMain& w;
    explicit BusyScope(TfrmMain& win) : w(win) { w.SetBusy(true); }
    ~BusyScope()
    {
        w.RebuildMenus();
        w.SetBusy(false);
    }
};
}

TTabCommands::TTabCommands(TfrmMain& w) : QObject(&w), m_w(w)
{
    setObjectName(QStringLiteral("TabCommands"));
    AskYesNoCancel = [this](const QString& q) {
        return QMessageBox::question(&m_w, QStringLiteral("Vistrel"), q,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    };
    auto on = [this](const char* name, auto fn) {
        if (QAction* a = m_w.Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, fn] {
                if (!m_w.Busy())
                    (this->*fn)();
            });
    };
    on("actTabsCloseAll", &TTabCommands::actTabsCloseAllExecute);
    on("actTabsCloseButBrowser", &TTabCommands::actTabsCloseButBrowserExecute);
    on("actTabsCloseOtherTabs", &TTabCommands::actTabsCloseOtherTabsExecute);
    on("actTabsCloseLeft", &TTabCommands::actTabsCloseLeftExecute);
    on("actTabsCloseRight", &TTabCommands::actTabsCloseRightExecute);
    on("actTabsSaveAll", &TTabCommands::actTabsSaveAllExecute);
    on("actTabsSaveAllAsk", &TTabCommands::actTabsSaveAllAskExecute);
    on("actToolsClearRecentlyClosed", &TTabCommands::actToolsClearRecentlyClosedExecute);
}

bool TTabCommands::InSaveTable(int kind)
{
    using namespace PageKind;
    switch (kind) {
    case ImageViewer: case ComicLibrary: case ListTabular: case Collection: case SlideShowEditor:
    case HTMLGallery: case FooterGen: case ComicBookMaker: case HexEditor: return true;
    default: return false;
    }
}

TTabCommands::CloseStep TTabCommands::closeStep(TframePage* page, CloseMode mode)
{
    if (m_closeLater.contains(page))
        return CloseStep::Later;  // its save from the save-all question goes on
    // In the bulk closes the save-all question came first; only pages it does not cover ask here.
    const bool ask = page->Modified() && !(mode == CloseMode::Bulk && InSaveTable(page->PageKind()));
    if (ask) {
        bool save = true;
        if (!(mode == CloseMode::Single && page->PageKind() == PageKind::HTMLGallery)) {
            const auto answer = AskYesNoCancel(QStringLiteral("File is modified - [") + docName(page)
                                               + QStringLiteral("] save first?"));
            if (answer == QMessageBox::Cancel)
                return CloseStep::Kept;
            save = answer == QMessageBox::Yes;
        }
        if (save) {
            // The window goes on while a long save is written; the tab closes once it has saved.
            const SaveOutcome saved = SaveForClose(page, [this, page] { m_w.ClosePageTab(page); });
            if (saved == SaveOutcome::Started)
                return CloseStep::Later;
            // A save that failed or was cancelled keeps the page and its changes.
            if (saved != SaveOutcome::Saved)
                return CloseStep::Kept;
        }
    }
    page->ClosePage();
    return CloseStep::Closed;
}

void TTabCommands::freeTab(int index)
{
    TframePage* page = m_w.Page(index);
    m_w.RemoveTab(index);
    if (page)
        page->deleteLater();
}

bool TTabCommands::actTabsCloseExecute()
{
    TframePage* page = m_w.ActivePage();
    if (!page)
        return true;
    BusyScope busy(m_w);
    const int index = m_w.ActiveTabIndex();
    if (closeStep(page, CloseMode::Single) != CloseStep::Closed)
        return false;
    m_w.AddToMRU(QStringLiteral("RecentlyClosed"), page->PagePath(), 25);
    freeTab(index);
    // The left neighbour takes over; the first tab when the first was closed.
    const int at = std::max(0, index);
    if (at < m_w.TabCount())
        m_w.SetActiveTab(std::max(0, at - 1));
    if (m_w.TabCount() == 0)
        m_w.SetTabAreaVisible(false);
    else if (m_w.ActiveTabIndex() < 0)
        m_w.SetActiveTab(m_w.TabCount() - 1);
    return true;
}

bool TTabCommands::actTabsCloseAllExecute()
{
    BusyScope busy(m_w);
    for (int i = m_w.TabCount() - 1; i >= 0; --i) {
        TframePage* page = m_w.Page(i);
        const CloseStep step = page ? closeStep(page, CloseMode::All) : CloseStep::Closed;
        if (step == CloseStep::Kept)
            return false;
        if (step == CloseStep::Later)
            continue;  // it closes itself once saved
        if (page)
            m_w.AddToMRU(QStringLiteral("RecentlyClosed"), page->PagePath(), 25);
        freeTab(i);
    }
    if (m_w.TabCount() == 0)
        m_w.SetTabAreaVisible(false);
    return true;
}

bool TTabCommands::closeAllBut(const std::function<bool(TframePage*)>& keep, int limit)
{
    const auto done = qScopeGuard([this] { m_closeLater.clear(); });
    if (!saveAllAsk([&keep](TframePage* p) { return !keep(p); }))
        return false;
    for (int i = m_w.TabCount() - 1; i >= 0; --i) {
        TframePage* page = m_w.Page(i);
        if (!page)
            continue;
        const bool kept = keep(page);
        const CloseStep step = kept ? CloseStep::Kept : closeStep(page, CloseMode::Bulk);
        if (!kept && step == CloseStep::Kept)
            return false;
        if (step == CloseStep::Later)
            continue;  // it closes itself once saved
        m_w.AddToMRU(QStringLiteral("RecentlyClosed"), page->PagePath(), limit);
        if (!kept) {
            freeTab(i);
        }
    }
    return true;
}

bool TTabCommands::actTabsCloseButBrowserExecute()
{
    BusyScope busy(m_w);
    TframePage* active = m_w.ActivePage();
    const bool done = closeAllBut([](TframePage* p) { return p->PageKind() == PageKind::ImageBrowser; }, 25);
    const int at = active ? m_w.TabIndexOf(active) : -1;
    if (at >= 0)
        m_w.SetActiveTab(at);
    else if (m_w.TabCount() > 0)
        m_w.SetActiveTab(0);
    else
        m_w.SetTabAreaVisible(false);
    return done;
}

bool TTabCommands::actTabsCloseOtherTabsExecute()
{
    TframePage* active = m_w.ActivePage();
    if (!active)
        return true;
    BusyScope busy(m_w);
    return closeAllBut([active](TframePage* p) { return p == active; }, 25);
}

bool TTabCommands::closeFromActive(bool left)
{
    BusyScope busy(m_w);
    const auto cleared = qScopeGuard([this] { m_closeLater.clear(); });
    TframePage* active = m_w.ActivePage();
    const int activeAt = active ? m_w.TabIndexOf(active) : -1;
    const auto closes = [this, active, activeAt, left](TframePage* p) {
        const int at = m_w.TabIndexOf(p);
        return active && p != active && (left ? at < activeAt : at > activeAt);
    };
    if (!saveAllAsk(closes))
        return false;
    if (!active)
        return true;
    bool done = true;
    int pos = m_w.TabIndexOf(active);
    bool activeAdded = false;
    while (pos >= 0 && pos < m_w.TabCount()) {
        TframePage* page = m_w.Page(pos);
        if (page == active) {
            // Closing leftwards passes the kept tab again and again, so it ends on top.
            if (left || !activeAdded)
                m_w.AddToMRU(QStringLiteral("RecentlyClosed"), page->PagePath(), 500);
            activeAdded = true;
            pos += left ? -1 : 1;
            continue;
        }
        const CloseStep step = closeStep(page, CloseMode::Bulk);
        if (step == CloseStep::Kept) {
            done = false;
            break;
        }
        if (step == CloseStep::Later) {  // it stays until saved: go past it
            pos += left ? -1 : 1;
            continue;
        }
        m_w.AddToMRU(QStringLiteral("RecentlyClosed"), page->PagePath(), 500);
        freeTab(pos);  // the tabs to its right move one place left: look at the same place again
    }
    m_w.SetActivePage(active);
    return done;
}

bool TTabCommands::actTabsCloseLeftExecute() { return closeFromActive(true); }
bool TTabCommands::actTabsCloseRightExecute() { return closeFromActive(false); }

void TTabCommands::actTabsSaveAllExecute()
{
    // Nothing here needs the outcome, so a page that saves on a worker is not waited for: it
    // reports a failure itself and keeps its edits.
    for (int i = 0; i < m_w.TabCount(); ++i)
        if (TframePage* p = m_w.Page(i); p && InSaveTable(p->PageKind()) && p->Modified())
            p->StartSaveForClose();
}

bool TTabCommands::actTabsSaveAllAskExecute() { return saveAllAsk({}); }

bool TTabCommands::saveAllAsk(const std::function<bool(TframePage*)>& closes)
{
    for (int i = 0; i < m_w.TabCount(); ++i) {
        TframePage* p = m_w.Page(i);
        if (!p || !InSaveTable(p->PageKind()) || !p->Modified())
            continue;
        const auto answer = AskYesNoCancel(docName(p) + QStringLiteral("\nIs Modified, Save?"));
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer != QMessageBox::Yes)
            continue;
        // A save that goes on is not waited for: a page that is to close closes itself once
        // saved (and stays with its edits when the save fails); any other page reports a failed
        // save itself.
        const bool closing = closes && closes(p);
        const SaveOutcome saved =
            closing ? SaveForClose(p, [this, p] { m_w.ClosePageTab(p); }) : p->StartSaveForClose();
        if (saved == SaveOutcome::Started) {
            if (closing)
                m_closeLater.insert(p);
            continue;
        }
        if (saved != SaveOutcome::Saved)
            return false;
    }
    return true;
}

void TTabCommands::actToolsClearRecentlyClosedExecute()
{
    if (m_w.Ask(QStringLiteral(
            "This will clear the recently closed history, there is no undo for this action.\n Are you sure?")).IsYes()) {
        TSettingsFile iniStore(m_w.Options.ConfigFile);
        TBigIniFile& ini = iniStore.Ini();
        ini.WriteNumberedList(QStringLiteral("RecentlyClosed"), {});
        if (!iniStore.Save())
            m_w.ShowStatus(QStringLiteral("Could not save settings: ") + ini.LastError());
    }
    m_w.RebuildMenus();
}
