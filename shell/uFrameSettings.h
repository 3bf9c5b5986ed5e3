#pragma once
// TframeSettings: the settings tab (page kind 13, "about://settings"). A tree of pages on the
// left, the pages on the right, no OK or Cancel: every change is copied into the options,
// applied to the window and saved at once. The manager pages edit the category names, recent
// categories, bookmarks, tagged files, size presets, folder repository and recent lists; each
// manager command changes its own store as it stands on disk and nothing else, so entries
// added elsewhere while the page is open are never written over.
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "uFramePage.h"
#include "uBookmarks.h"

class QComboBox;
class QLabel;
class QListWidget;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TPathEdit;

// One file or folder dialog the page asks for.
struct TSettingsFileRequest {
    QString Title, Filter, DefaultSuffix, StartFolder, Preset;
    bool Save = false, Multi = false, Folder = false;
};

class TframeSettings : public TframePage {
    Q_OBJECT
public:
    explicit TframeSettings(IVistrelServices& services, QWidget* parent = nullptr);
    ~TframeSettings() override;

    bool OpenDocument(const QString& path) override;
    bool Supports(const QString& command) const override;
    bool Execute(const QString& command) override;

    // Fills every control from the options and the stores; returns to page 0.
    void LoadSettingsToControls();
    // Copies the controls the user changed into the options, applies them and saves.
    void StoreSettings();
    // Reloads, then shows the page of that index (one no tree node carries shows nothing new).
    void ShowPage(int index);
    void SelectPage(int index);
    int CurrentPageIndex() const;
    bool Loading() const { return m_loading; }
    // Index of the open bookmark folder; -1 when none.
    int SelectedFolder() const { return m_selectedFolder; }
    // Index of the recent list shown; -1 when none.
    int ShownRecentList() const { return m_shownRecentList; }

    // Prompts the page shows beyond the services' questions; set, they answer in place of the
    // standard dialogs (tests answer them on the page they drive, so nothing modal blocks them).
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& def)>
        InputOverride;
    std::function<std::optional<TBookmarkEntry>(const QString& caption, const TBookmarkEntry&)> BookmarkEditOverride;
    std::function<QStringList(const QStringList& names)> CategoryPickOverride;
    // Opening a file with the desktop's own program (a backup archive just written).
    std::function<void(const QString& file)> OpenExternalOverride;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        std::function<QVariant()> option;         // the option, in the control's units
        std::function<void(const QVariant&)> store;
        std::function<QVariant()> control;
        std::function<void(const QVariant&)> show;
        QVariant loaded;
    };

    void buildTree();
    void buildPages();
    QVBoxLayout* newPage(int index, const char* name, const QString& heading, bool scroll = true);
    void status(const QString& text, bool busy);
    void tvSelectorClick();
    void applyToWindow();
    void storeManagerFiles();

    // Prompts.
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& def);
    QStringList askFiles(const TSettingsFileRequest& request);
    QString askFile(const TSettingsFileRequest& request) { return askFiles(request).value(0); }
    void openExternal(const QString& file);
    void viewArchive(const QString& archive, const QString& question, const QString& warnTitle);

    // Manager lists.
    QStringList selectedTexts(QTreeWidget* view, int column = 0) const;
    void fillView(QTreeWidget* view, const QStringList& entries, bool kindIcons);
    void loadCategories();
    void loadRecentCategories();
    void loadTaggedFiles();
    void loadBookmarks();
    void openFolder(int index);
    void loadSizePresets();
    void loadDirRepo();
    void showRecentList(int index);
    void loadAssociations();

    // Commands.
    void categoryCommand(const QString& name);
    void recentCategoryCommand(const QString& name);
    void taggedCommand(const QString& name);
    void bookmarkCommand(const QString& name);
    void presetCommand(const QString& name);
    void dirRepoCommand(const QString& name);
    void mruCommand(const QString& name);
    // One tool button per (object name, caption, icon) on the bar; a click runs the handler with
    // the button's object name.
    struct TCommandButton {
        const char* Name;
        const char* Caption;
        const char* Icon;
    };
    void addCommandButtons(QToolBar* bar, std::initializer_list<TCommandButton> buttons,
                           void (TframeSettings::*handler)(const QString&));
    void lbAssocClickCheck(int row);
    void chkSettings_DesktopIconClick();
    void btnClearMRUsClick();
    // Opens the categories' lists; "all" is the manager's Open All, which tells of each list
    // by its file name.
    void openCategories(const QStringList& names, bool recent, bool all = false);

    QString categoryFileEdit() const;
    QString bookmarkFile() const;
    QString taggedFile() const;

    std::vector<Binding> m_bindings;
    // Set while the controls are being filled, and from creation until they first are: a
    // control that fires before then (the tree taking the focus as the tab opens) holds
    // nothing of the options, and storing it would blank them.
    bool m_loading = true;
    IVistrelServices& m_services;  // its questions and messages go here
    int m_selectedFolder = -1;
    int m_shownRecentList = -1;
    bool m_bookmarkCommand = false;  // a manager command is changing the bookmark file
    QString m_selectedPreset;

    QTreeWidget* tvSelector = nullptr;
    QStackedWidget* nbSelector = nullptr;
    QLabel* sbar0 = nullptr;
    QLabel* sbar1 = nullptr;
    TPathEdit* feFiles_CategoryFile = nullptr;
    TPathEdit* feFiles_BookmarkFile = nullptr;
    TPathEdit* feFiles_TaggedFiles = nullptr;
    QTreeWidget* lvCats = nullptr;
    QTreeWidget* lvRecent = nullptr;
    QTreeWidget* lvTaggedFiles = nullptr;
    QTreeWidget* lvBM_Folders = nullptr;
    QTreeWidget* lvBM_Contents = nullptr;
    QListWidget* lbSizePresets = nullptr;
    QListWidget* lbDirRepo = nullptr;
    QListWidget* lbAssoc = nullptr;
    QTreeWidget* lvMRU = nullptr;
    QComboBox* cboMRU_Selector = nullptr;
    QList<TBookmarkFolder> m_folders;
};

// Registers the settings tab with the page-kind registry.
void RegisterSettingsPage();
