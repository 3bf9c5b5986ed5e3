#pragma once
// Closing tabs one or many, saving every changed document, and the recently closed list.
// Every page that closes runs its own close step (questions, state, temporary files), in the
// bulk closes too; answering Cancel to a question stops the whole command.
#include <QMessageBox>
#include <QObject>
#include <QSet>
#include <functional>

class TfrmMain;
class TframePage;

class TTabCommands : public QObject {
    Q_OBJECT
public:
    explicit TTabCommands(TfrmMain& w);

    // Each returns false when the user stopped it (Cancel, or a save that did not happen), and
    // when a page's save goes on: that page closes itself once it has saved.
    bool actTabsCloseExecute();
    bool actTabsCloseAllExecute();
    bool actTabsCloseButBrowserExecute();
    bool actTabsCloseOtherTabsExecute();
    bool actTabsCloseLeftExecute();
    bool actTabsCloseRightExecute();
    void actTabsSaveAllExecute();
    bool actTabsSaveAllAskExecute();
    void actToolsClearRecentlyClosedExecute();

    // Page kinds that the two save-all commands save.
    static bool InSaveTable(int kind);

    // Yes, No or Cancel; Escape and the close box answer Cancel. Tests replace it.
    std::function<QMessageBox::StandardButton(const QString& question)> AskYesNoCancel;

private:
    enum class CloseMode { Single, All, Bulk };
    // Closed: the page may go now. Kept: the user kept it (or its save failed). Later: its
    // save goes on, and the page's tab closes once it has saved.
    enum class CloseStep { Closed, Kept, Later };
    CloseStep closeStep(TframePage* page, CloseMode mode);
    void freeTab(int index);
    // Closes every tab that keep() rejects, from the last to the first.
    bool closeAllBut(const std::function<bool(TframePage*)>& keep, int limit);
    bool closeFromActive(bool left);
    // The save-all question of the bulk closes. A page that closes() answers and whose save goes
    // on closes itself once saved; the close then passes it by (see m_closeLater).
    bool saveAllAsk(const std::function<bool(TframePage*)>& closes);
    TfrmMain& m_w;
    QSet<TframePage*> m_closeLater;  // pages of the running bulk close that close once saved
};
