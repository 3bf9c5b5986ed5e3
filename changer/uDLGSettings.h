#pragma once
// The changer's settings dialog and the quick-link menus that offer the recent lists and
// categories of Vistrel, of the sibling collection program and of the changer itself.
#include <QDialog>
#include <QList>
#include <QStringList>

#include "uChangerSettings.h"

class IHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace murl {

struct TQuickLink {
    QString Caption;
    QString Path;
};
// A submenu of links, or (Single) one item standing for Items[0], enabled when that file exists.
struct TQuickLinkGroup {
    QString Caption;
    QString Icon;  // theme icon name
    QList<TQuickLink> Items;
    bool Single = false;
    bool SeparatorBefore = false;
};

// The folders the menus read: the shared folder and the sibling program's folder.
struct TQuickLinkFolders {
    QString Shared;  // .../Tamrindo/
    QString Arvo;    // .../Arvo/
    QString FavFile;
};
TQuickLinkFolders QuickLinkFoldersFor(const QString& sharedFolder, const QString& favFile);

// The entries of a numbered list whose extension is ext (lower case, with its dot); a missing
// file gives none. Captions are the shortened paths.
QList<TQuickLink> QuickLinksFromIni(const QString& iniFile, const QString& section, const QString& ext);
// The menu contents of the three buttons, in menu order.
QList<TQuickLinkGroup> CollectionMenuGroups(const TQuickLinkFolders& f);
QList<TQuickLinkGroup> ImageListMenuGroups(const TQuickLinkFolders& f);
QList<TQuickLink> WallpaperListMenuLinks(const TQuickLinkFolders& f);

class TfrmDLGSettings : public QDialog {
    Q_OBJECT
public:
    // host: the program's services (its file pickers).
    TfrmDLGSettings(IHost& host, const QString& sharedFolder, const QString& favFile, QWidget* parent = nullptr);

    // The controls from the settings (interval in whole minutes, type 4 shown as 0), and back.
    void FillFrom(const recChangerSettings& s);
    void StoreTo(recChangerSettings& s) const;

    void btnCollectionsClick();
    void chkRandomSectionChange();

    QTreeWidget* tvSelector;
    QStackedWidget* nbSelector;
    QSpinBox* seInterval;
    QComboBox* cboStyle;
    QCheckBox* chkNote;
    QCheckBox* chkClear;
    QCheckBox* chkMonitor;
    QComboBox* cboMonitor;
    QComboBox* cboContentType;
    QStackedWidget* nbContent;
    QLineEdit* feFilename;
    QLineEdit* feCollection;
    QLineEdit* deDirectory;
    QLineEdit* feMFile;
    QToolButton* btnarvoPelar;
    QToolButton* btnCollMRU;
    QToolButton* btnMFile;
    QToolButton* btnCollections;
    QWidget* pnlSection;
    QComboBox* cboSection;
    QCheckBox* chkRandomSection;
    QStringList lbGUID;  // section keys in the order of cboSection
    QMenu* popArvoPelar;
    QMenu* popCollMRU;
    QMenu* popMFile;

    // Builds the menus as they are shown (public for tests).
    void popArvoPelarPopup();
    void popCollMRUPopup();
    void popMFilePopup();
    // Puts a quick link's path into the edit of the content page shown.
    void mnuCatItemClick(const QString& path);

private:
    void addGroups(QMenu* menu, const QList<TQuickLinkGroup>& groups);
    IHost& m_host;
    TQuickLinkFolders m_folders;
};

}  // namespace murl
