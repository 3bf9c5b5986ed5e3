#pragma once
// The bookmark dialog: the bookmark folder, a title and the contents (a path or an address) of
// one bookmark. Folders are added and deleted here at once through the bookmark store (which
// announces the change, so menus and settings pages follow); the bookmark itself is stored by
// the caller after OK.
#include <QColor>
#include <QDialog>
#include <functional>

class IVistrelServices;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;

// Black for addresses, green for an existing file or folder, red otherwise.
QColor BookmarkContentColor(const QString& content);

class TfrmDLGBookmarkAdd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGBookmarkAdd(IVistrelServices& services, QWidget* parent = nullptr);

    QTreeWidget* lvFolders = nullptr;
    QLineEdit* txtTitle = nullptr;
    QLineEdit* txtContent = nullptr;
    QToolButton* btnFolder_Add = nullptr;
    QToolButton* btnFolders_Delete = nullptr;
    QToolButton* btnBrowseForFile = nullptr;
    QToolButton* btnRecentDropper = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* tmrUpdate = nullptr;

    // The key of the selected folder, empty when none.
    QString SelectedKey() const;
    QString SelectedTitle() const;
    // Selects the folder of that title (letter case ignored); false when there is none.
    bool SelectFolderByTitle(const QString& title);
    // The folder list can no longer be changed (editing keeps a bookmark in its folder).
    void LockFolders();

    void btnFolder_AddClick();
    void btnFolders_DeleteClick();
    void tmrUpdateTimer();
    void UpdateContentColor();

    // One line of text for the folder name; tests replace it.
    std::function<QString(const QString& caption, const QString& prompt, const QString& def)> AskText;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadFolders();
    void showRecent();
    IVistrelServices& m_services;
};

// The add-bookmark dialog: a blank title becomes the last folder name of the contents. On OK
// with a folder selected returns true with the folder key, title and contents; otherwise
// false with all three empty.
bool ShowBookmarkAdd(IVistrelServices& services, QString& folderKey, const QString& caption, QString& title,
                     QString& contents);
// The same for editing: the folder of that title is selected and cannot be changed.
bool ShowBookmarkEdit(IVistrelServices& services, QString& folderKey, const QString& caption, QString& title,
                      QString& contents, const QString& folderTitle);
