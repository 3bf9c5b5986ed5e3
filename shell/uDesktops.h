#pragma once
// Saved desktops (.vtDesk): the open tabs written to an INI file and reopened later, the
// desktop commands of the main window and the five-minute auto-save.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;
class TfrmMain;

struct DesktopTab {
    int Kind = 0;
    QString Path;
    int View = -1;
    int Position = 0;
    bool PlainPath = false;  // a line holding only a path: it opens through the dispatcher
};

// "kind|path|view|position|||"; a negative position is written as 0.
QString DesktopTabLine(const DesktopTab& tab);
// Reads the kind from the left and view and position from the right, so a "|" inside the
// path survives. nullopt for a line that cannot be read (fewer than four fields, a kind,
// view or position that is not a number). Blank view reads -1, blank position 0; a
// negative position reads 0.
std::optional<DesktopTab> ParseDesktopTabLine(const QString& line);

struct SavedDesktop {
    QList<DesktopTab> Tabs;
    QString CurrentTab;
};
// Writes [Tabs] and, when currentTab is set, [Header] CurrentTab; other keys of the file stay.
bool WriteDesktopFile(const QString& file, const SavedDesktop& desktop, QString* error = nullptr);
SavedDesktop ReadDesktopFile(const QString& file);

class TDesktops : public QObject {
    Q_OBJECT
public:
    explicit TDesktops(TfrmMain& w);

    bool SaveDesktop(const QString& file);
    void LoadDesktop(const QString& file);
    void tmrDesktopAutoSaveTimer();

    void actDesktopOpenExecute();
    void actDesktopSaveExecute();
    void actDesktopOpenLastExecute();
    void actDesktopSaveLastExecute();
    void actDesktopClearFilenameExecute();

    QTimer* tmrDesktopAutoSave = nullptr;

private:
    // The window's picker for a desktop file (save = true to save); empty when cancelled.
    QString chooseFile(bool save);
    bool closeAllTabs();
    TfrmMain& m_w;
};
