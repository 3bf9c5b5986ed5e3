/*
 * Builds a side panel with three pages, a drive box with a folder tree, a folder list and a filter
 * tree, and reports a picked folder through folderChosen. Picks in the drive box and drives menu
 * go through browseToDrive and SetRoot to tvBrowserClick, which emits the signal for the tree's
 * current row. SyncFolderControls works the other way: it moves the tree and the drive box to a
 * given folder without emitting folderChosen, so a receiver can call it without a loop. Drive
 * entries are texts of the form "root - kind", which DriveOfEntry turns back into a path. The free
 * functions at the top need no panel.
 */
#include "uFolderPanel.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QAbstractFileIconProvider>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"

namespace {

// Returns a reference to the one stored function, so SetFileManagerOpener can assign through it
// and OpenInFileManager sees the change at once.
std::function<bool(const QString&)>& opener()
{
    static std::function<bool(const QString&)> f = [](const QString& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return f;
}

// Trees of the panel: dark rows, white text, the highlight colour for the selection.
const char* kTreeStyle = "QTreeView { background: #1E1E1E; color: white; font-family: Calibri; font-size: 10pt; }"
                         "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }";

// Folder icons for the dark tree: the small theme icons are dark outlines that vanish on the
// tree's background, so every size is drawn from the large, coloured one.
class TreeIcons : public QAbstractFileIconProvider {
public:
    // A QIcon made from a single pixmap is scaled down for smaller sizes, so the 64 pixel picture
    // serves them all. A theme without a folder icon gives an empty pixmap and rows without a
    // picture.
    TreeIcons() : m_folder(QIcon::fromTheme(QStringLiteral("folder")).pixmap(64, 64)) {}
    QIcon icon(IconType) const override { return m_folder; }
    // The model asks by file info. The info can be ignored because the model's filter lets only
    // folders through.
    QIcon icon(const QFileInfo&) const override { return m_folder; }

private:
    QIcon m_folder;
};

} // namespace

QString DriveOfEntry(const QString& entry)
{
    // The last separator counts, since a mount point may contain " - " itself: "/mnt/a - b -
    // Network Drive" gives "/mnt/a - b" and then its closing slash. Text without a separator is
    // taken whole.
    const int dash = entry.lastIndexOf(QStringLiteral(" - "));
    const QString root = (dash >= 0 ? entry.left(dash) : entry).trimmed();
    return root.isEmpty() ? QString() : AddTrailingBackslash(root);
}

QStringList SpecialFolderCaptions()
{
    // The order is fixed: the position of a caption is the row that SpecialFolderPath takes and
    // the index into the icon names in the panel's constructor.
    return {QStringLiteral("My Documents"), QStringLiteral("My Pictures"), QStringLiteral("Screen Shots"),
            QStringLiteral("Desktop")};
}

QString SpecialFolderPath(int row)
{
    // Rows 1 and 2 both start from the pictures folder; row 2 then goes one level down.
    static const char* const shellNames[] = {"Personal", "My Pictures", "My Pictures", "Desktop"};
    if (row < 0 || row > 3)
        return {};
    QString f = GetShellFolder(QString::fromLatin1(shellNames[row]));
    if (f.isEmpty() || f == QLatin1String("/"))  // the system has no such folder
        return {};
    f = AddTrailingBackslash(f);
    if (row == 2) {
        f += QStringLiteral("Screenshots/");
        // Asking for row 2 therefore writes to the disk. A failure is not reported here;
        // lvSpecialClick finds it when it tests the folder.
        QDir().mkpath(f);
    }
    return f;
}

bool OpenInFileManager(const QString& folder) { return opener()(folder); }

void SetFileManagerOpener(std::function<bool(const QString&)> f)
{
    // An empty function restores the desktop's own opener, so the stored function can be called
    // without a test.
    opener() = f ? std::move(f) : [](const QString& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
}

// Removes one stored entry for each selected one and writes the list back, even when nothing
// matched. The result is that of saving the file. Entries are compared as text apart from case, so
// a path with a closing slash does not match the same path without it.
bool RemoveFromFolderList(const QString& iniFile, const QStringList& selection)
{
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList list;
    ini.ReadNumberedList(QStringLiteral("Folders"), list);
    for (int s = selection.size() - 1; s >= 0; --s) {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].compare(selection[s], Qt::CaseInsensitive) == 0) {
                // Stopping at the first match keeps further duplicates: with "/a/" stored twice
                // and selected once, one stays. It also ends the loop before the shifted indexes
                // matter.
                list.removeAt(i);
                break;
            }
    }
    ini.WriteNumberedList(QStringLiteral("Folders"), list);
    return iniStore.Save();
}

// The lookup may give null for an action; the button then stays without one, or the tool bar
// without its entry. The panel's signals are connected after the widgets they use exist.
TFolderPanel::TFolderPanel(const TActionLookup& a, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    nbNewBrowser = new QStackedWidget(this);
    tcBrowser = new QTabBar(this);
    tcBrowser->setShape(QTabBar::RoundedSouth);
    tcBrowser->setExpanding(false);
    // The tabs must stand in the order in which the pages are added to the stack, because the tab
    // index is passed on as the page index.
    for (const char* t : {"Browser", "Recent", "Filter"})
        tcBrowser->addTab(QString::fromLatin1(t));
    outer->addWidget(nbNewBrowser, 1);
    outer->addWidget(tcBrowser);

    // Browser page.
    pgBrowser = new QWidget;
    auto* bl = new QVBoxLayout(pgBrowser);
    bl->setContentsMargins(2, 2, 2, 2);
    bl->setSpacing(2);
    pnlFolders = new QWidget(pgBrowser);
    auto* fl = new QHBoxLayout(pnlFolders);
    fl->setContentsMargins(0, 0, 0, 0);
    btnFolderGoParent = new QToolButton(pnlFolders);
    if (QAction* up = a(QStringLiteral("actFolderGoParent")))
        btnFolderGoParent->setDefaultAction(up);
    btnFolderGoParent->setToolButtonStyle(Qt::ToolButtonIconOnly);
    cboDrives = new QComboBox(pnlFolders);
    cboDrives->setEditable(false);
    cboDrives->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboDrives->setMinimumContentsLength(8);
    btnHistoryDropper = new QToolButton(pnlFolders);
    btnHistoryDropper->setIcon(QIcon::fromTheme(QStringLiteral("document-open-recent")));
    btnHistoryDropper->setToolTip(QStringLiteral("History"));
    fl->addWidget(btnFolderGoParent);
    fl->addWidget(cboDrives, 1);
    fl->addWidget(btnHistoryDropper);
    bl->addWidget(pnlFolders);

    lvSpecial = new QListWidget(pgBrowser);
    // One name per caption, in the same order; a new caption needs a new name here, or the loop
    // reads past the array.
    const char* const icons[] = {"folder-documents", "folder-pictures", "folder-pictures", "user-desktop"};
    const QStringList captions = SpecialFolderCaptions();
    for (int i = 0; i < captions.size(); ++i)
        lvSpecial->addItem(new QListWidgetItem(QIcon::fromTheme(QString::fromLatin1(icons[i])), captions[i]));
    // Room for four rows, the frame and 4 spare pixels: with rows of 18 and a frame of 1 this is
    // 72 + 2 + 4 = 78. The items must be added first, as the hint of a missing row is -1.
    lvSpecial->setMaximumHeight(lvSpecial->sizeHintForRow(0) * 4 + 2 * lvSpecial->frameWidth() + 4);
    bl->addWidget(lvSpecial);

    FolderModel = new QFileSystemModel(this);
    FolderModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    FolderModel->setReadOnly(true);
    // The model does not take ownership of the provider, so the panel holds it. It is set before
    // the root path, which starts the listing, so the first rows already get its icon.
    m_icons = std::make_unique<TreeIcons>();
    FolderModel->setIconProvider(m_icons.get());
    FolderModel->setRootPath(QStringLiteral("/"));
    tvBrowser = new QTreeView(pgBrowser);
    tvBrowser->setModel(FolderModel);
    for (int c = 1; c < FolderModel->columnCount(); ++c)
        tvBrowser->hideColumn(c);
    tvBrowser->setHeaderHidden(true);
    tvBrowser->setSortingEnabled(true);
    tvBrowser->sortByColumn(0, Qt::AscendingOrder);
    tvBrowser->setAutoExpandDelay(500);
    tvBrowser->setStyleSheet(QString::fromLatin1(kTreeStyle));
    tvBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
    tvBrowser->setRootIndex(QModelIndex());
    bl->addWidget(tvBrowser, 1);

    auto* hdr = new QWidget(pgBrowser);
    auto* hl = new QHBoxLayout(hdr);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(1);
    for (int i = 0; i < 2; ++i) {
        hdrBrowser[i] = new QToolButton(hdr);
        hdrBrowser[i]->setAutoRaise(true);
        hdrBrowser[i]->setToolButtonStyle(Qt::ToolButtonTextOnly);
        hdrBrowser[i]->setSizePolicy(i ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The index doubles as the stretch factor: the root button keeps its width and the folder
        // button takes the rest.
        hl->addWidget(hdrBrowser[i], i);
    }
    bl->addWidget(hdr);
    nbNewBrowser->addWidget(pgBrowser);

    // Recent page.
    pgBookmarks = new QWidget;
    auto* rl = new QVBoxLayout(pgBookmarks);
    rl->setContentsMargins(2, 2, 2, 2);
    lvBookmarks = new QListWidget(pgBookmarks);
    rl->addWidget(lvBookmarks);
    nbNewBrowser->addWidget(pgBookmarks);

    // Filter page.
    pgFilter = new QWidget;
    auto* tl = new QVBoxLayout(pgFilter);
    tl->setContentsMargins(2, 2, 2, 2);
    tbFilter = new QToolBar(pgFilter);
    tbFilter->setIconSize(QSize(16, 16));
    if (QAction* clear = a(QStringLiteral("actFilterClear")))
        tbFilter->addAction(clear);
    tvFilter = new QTreeWidget(pgFilter);
    tvFilter->setHeaderHidden(true);
    tvFilter->setStyleSheet(QString::fromLatin1(kTreeStyle));
    const struct {
        const char* text;
        int state;
    } tops[] = {{"Color Tag", 1000}, {"Rating", 2000}, {"Tag Cloud", 3000}};
    for (const auto& t : tops) {
        auto* node = new QTreeWidgetItem(tvFilter, QStringList{QString::fromLatin1(t.text)});
        node->setData(0, Qt::UserRole, t.state);
    }
    tl->addWidget(tbFilter);
    tl->addWidget(tvFilter, 1);
    nbNewBrowser->addWidget(pgFilter);

    popDrives = new QMenu(this);
    popHistory = new QMenu(this);

    connect(tcBrowser, &QTabBar::currentChanged, nbNewBrowser, &QStackedWidget::setCurrentIndex);
    // Comes for each folder the model finishes listing; only the one SyncFolderControls waits for
    // counts. The name is cleared at once, so a later reload does not pull the view away from
    // where the user has scrolled.
    connect(FolderModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& dir) {
        if (m_scrollAfterLoad.isEmpty() || QDir::cleanPath(dir) != m_scrollAfterLoad)
            return;
        m_scrollAfterLoad.clear();
        // The current row is read when the timer fires, so a selection made in the meantime is the
        // one centred. The timer is dropped if the panel goes first.
        QTimer::singleShot(50, this, [this] {
            if (tvBrowser->currentIndex().isValid())
                tvBrowser->scrollTo(tvBrowser->currentIndex(), QAbstractItemView::PositionAtCenter);
        });
    });
    // This signal comes from a user's choice only, not from setCurrentIndex.
    connect(cboDrives, &QComboBox::activated, this, &TFolderPanel::cboDrivesClick);
    connect(btnHistoryDropper, &QToolButton::clicked, this, [this] {
        popHistoryPopup();
        popHistory->popup(QCursor::pos());
    });
    connect(lvSpecial, &QListWidget::itemDoubleClicked, this, &TFolderPanel::lvSpecialClick);
    connect(tvBrowser, &QTreeView::clicked, this, &TFolderPanel::tvBrowserClick);
    connect(tvBrowser, &QTreeView::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = tvBrowser->indexAt(p);
        // This raises treeSelectionChanged but not folderChosen, so opening the menu does not
        // browse to the folder.
        if (i.isValid())
            tvBrowser->setCurrentIndex(i);  // right click selects
        if (popBrowserContext)
            popBrowserContext->popup(tvBrowser->viewport()->mapToGlobal(p));
    });
    // The selection model exists only once the view has its model. Moves made by code, as in
    // SetRoot or GoParent, are reported here too.
    connect(tvBrowser->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { emit treeSelectionChanged(); });
    connect(lvBookmarks, &QListWidget::itemDoubleClicked, this, &TFolderPanel::lvBookmarksClick);
    connect(tvFilter, &QTreeWidget::itemDoubleClicked, this, [this] { emit filterActivated(); });
    pnlFolders->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlFolders, &QWidget::customContextMenuRequested, this, [this] {
        // The menu is refilled before it is shown, so it lists the drives of that moment.
        popDrivesPopup();
        popDrives->popup(QCursor::pos());
    });
    connect(hdrBrowser[0], &QToolButton::clicked, this, [this] {
        popDrivesPopup();
        popDrives->popup(QCursor::pos());
    });
    connect(hdrBrowser[1], &QToolButton::clicked, this, [this] {
        if (popBrowserContext)
            popBrowserContext->popup(QCursor::pos());
    });
    FillDrives();
    updateHeader();
}

// Members are destroyed before the base class deletes the child objects, so without the explicit
// delete m_icons would go first. A deleted child leaves its parent's list and is not deleted
// twice.
TFolderPanel::~TFolderPanel()
{
    // The model's gatherer uses the icon provider until the model is gone.
    delete FolderModel;
}

void TFolderPanel::ShowPage(int page)
{
    tcBrowser->setCurrentIndex(page);
    // Needed when the tab is already current, as the tab bar then sends no signal.
    nbNewBrowser->setCurrentIndex(page);
}

// Shows the drive in the tree and makes it current. An empty, missing or unreadable folder is
// refused before the tree is touched. folderChosen is left to the caller.
bool TFolderPanel::SetRoot(const QString& drive)
{
    const QString root = QDir::cleanPath(drive);
    if (root.isEmpty() || !QFileInfo(root).isDir() || !QFileInfo(root).isReadable())
        return false;
    FolderModel->setRootPath(root);
    const QModelIndex i = FolderModel->index(root);
    if (!i.isValid())
        return false;
    // The view is rooted one level up so that the drive has a row of its own: "/media/usb/" shows
    // the content of "/media" with "usb" current. For "/" the parent is the invalid index, which
    // shows "/" itself as the top row.
    tvBrowser->setRootIndex(i.parent());
    tvBrowser->setCurrentIndex(i);
    updateHeader();
    return true;
}

// Gives the folder whose content is the top level of the tree, which after SetRoot is the parent
// of the drive. An invalid root index means the top of the file system.
QString TFolderPanel::Root() const
{
    const QModelIndex r = tvBrowser->rootIndex();
    return r.isValid() ? AddTrailingBackslash(FolderModel->filePath(r)) : QStringLiteral("/");
}

QString TFolderPanel::TreePath() const
{
    const QModelIndex i = tvBrowser->currentIndex();
    return i.isValid() ? AddTrailingBackslash(FolderModel->filePath(i)) : QString();
}

// Moves the tree and the drive box to the folder; an empty path or one that is no folder changes
// nothing. With "/home" as a mount, "/home/me/pics" roots the tree at "/", so that "home" has a
// row, and makes "pics" current.
void TFolderPanel::SyncFolderControls(const QString& path)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isDir())
        return;
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The closing slash gives the mount the same form as DriveOfEntry, with which it is compared
    // below.
    const QString mount = AddTrailingBackslash(QStorageInfo(folder).rootPath());
    FolderModel->setRootPath(mount);
    const QModelIndex m = FolderModel->index(QDir::cleanPath(mount));
    if (m.isValid())
        tvBrowser->setRootIndex(m.parent());
    const QModelIndex i = FolderModel->index(folder);
    if (i.isValid()) {
        tvBrowser->setCurrentIndex(i);
        tvBrowser->expand(i);
        tvBrowser->scrollTo(i);
        // The model lists and sorts folders in the background: show the folder again once its
        // parent has been listed.
        m_scrollAfterLoad = QFileInfo(folder).absolutePath();
    }
    UpdatingPosition = true;
    if (cboDrives->count() == 0)
        FillDrives();
    // If no entry has this mount, the box keeps the entry it had.
    for (int k = 0; k < cboDrives->count(); ++k)
        if (DriveOfEntry(cboDrives->itemText(k)) == mount) {
            cboDrives->setCurrentIndex(k);
            break;
        }
    UpdatingPosition = false;
    updateHeader();
}

// Moves only the current row and emits no folderChosen; the caller can read the new folder from
// TreePath. False means no current row, or one already at the top of the model.
bool TFolderPanel::GoParent()
{
    const QModelIndex i = tvBrowser->currentIndex();
    if (!i.isValid() || !i.parent().isValid())
        return false;
    tvBrowser->setCurrentIndex(i.parent());
    updateHeader();
    return true;
}

void TFolderPanel::FillDrives()
{
    UpdatingPosition = true;
    QStringList entries;
    ListDrivesWithTypes(entries);
    cboDrives->clear();
    for (const QString& e : entries) {
        // The 3 skips the separator: in "/media/cd - CD-ROM Drive" it is found at 9 and the kind
        // starts at 12. An unknown kind gets the hard disk icon.
        const QString kind = e.mid(e.lastIndexOf(QStringLiteral(" - ")) + 3);
        const char* icon = kind == QLatin1String("Network Drive") ? "network-server"
            : kind == QLatin1String("CD-ROM Drive")                ? "media-optical"
            : kind == QLatin1String("Floppy Drive")                ? "drive-removable-media"
            : kind == QLatin1String("RAM Disk")                    ? "media-flash"
                                                                   : "drive-harddisk";
        cboDrives->addItem(QIcon::fromTheme(QString::fromLatin1(icon)), e);
    }
    // Adding the first item makes it current by itself; this undoes that, so no drive is shown as
    // chosen until SyncFolderControls finds one.
    cboDrives->setCurrentIndex(-1);
    UpdatingPosition = false;
}

// Replaces the rows with a sorted copy; duplicates stay. The row text must remain the plain path,
// since lvBookmarksClick reads the folder back from it.
void TFolderPanel::LoadFolderList(const QStringList& folders)
{
    QStringList sorted = folders;
    sorted.sort(Qt::CaseInsensitive);
    lvBookmarks->clear();
    for (const QString& f : sorted)
        lvBookmarks->addItem(new QListWidgetItem(QIcon::fromTheme(QStringLiteral("folder")), AddTrailingBackslash(f)));
}

void TFolderPanel::cboDrivesClick(int index)
{
    if (UpdatingPosition || index < 0)
        return;
    browseToDrive(DriveOfEntry(cboDrives->itemText(index)));
}

void TFolderPanel::browseToDrive(const QString& drive)
{
    if (!SetRoot(drive)) {
        if (Warn)
            Warn(QStringLiteral("Vistrel"), QStringLiteral("Unable to browse to that drive!"));
        return;
    }
    // SetRoot has made the drive the current row, so this opens it and emits folderChosen just as
    // a click would.
    tvBrowserClick();
}

void TFolderPanel::lvSpecialClick()
{
    const int row = lvSpecial->currentRow();
    if (row < 0)
        return;
    const QString folder = SpecialFolderPath(row);
    // An empty path means the system has no such folder; a path that is no folder gets its own
    // message. Without a Warn function both pass silently.
    if (folder.isEmpty()) {
        if (Warn)
            Warn(QStringLiteral("Vistrel"), QStringLiteral("Null Value for Directory!"));
    } else if (!QFileInfo(folder).isDir()) {
        if (Warn)
            Warn(QStringLiteral("Vistrel"), QLatin1Char('[') + folder + QStringLiteral("] - Doesn't Exist!"));
    } else {
        emit folderChosen(folder);
        SyncFolderControls(folder);
    }
}

// Works from the current row rather than from the clicked index, so browseToDrive can call it
// without a click.
void TFolderPanel::tvBrowserClick()
{
    const QModelIndex i = tvBrowser->currentIndex();
    if (i.isValid()) {
        tvBrowser->expand(i);
        updateHeader();
        emit folderChosen(AddTrailingBackslash(FolderModel->filePath(i)));
    }
}

void TFolderPanel::lvBookmarksClick()
{
    QListWidgetItem* item = lvBookmarks->currentItem();
    if (!item)
        return;
    // The row's folder goes to the tree even when it has gone; the frame copes with that.
    const QString folder = item->text();
    // A folder that is gone leaves the tree where it was, yet it is still emitted below, so
    // receivers must expect a missing folder. The path was copied from the row first, so the list
    // may be refilled meanwhile.
    if (QFileInfo(folder).isDir())
        SyncFolderControls(folder);
    ShowPage(0);
    emit folderChosen(folder);
}

void TFolderPanel::popDrivesPopup()
{
    QStringList entries;
    ListDrivesWithTypes(entries);
    FillDrivesMenu(popDrives, entries, [this](const QString&, const QString& hint) {
        browseToDrive(DriveOfEntry(hint));
    });
}

// Both callbacks may be unset, which gives an empty history or current folder. A folder is tested
// when it is picked, not when the menu is filled; one that has gone is ignored without a message.
void TFolderPanel::popHistoryPopup()
{
    FillHistoryMenu(popHistory, History ? History() : QStringList(), CurrentFolder ? CurrentFolder() : QString(),
                    [this](const QString&, const QString& hint) {
                        if (QFileInfo(hint).isDir())
                            emit folderChosen(AddTrailingBackslash(hint));
                    });
}

// Reads both texts from the tree, so it has to run after the root or the current row has been
// moved.
void TFolderPanel::updateHeader()
{
    hdrBrowser[0]->setText(Root());
    const QString t = TreePath();
    hdrBrowser[1]->setText(t.isEmpty() ? QString() : LastFolderName(t));
}
