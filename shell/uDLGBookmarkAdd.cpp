/*
 * Lets the user pick a bookmark folder and enter a title and content, then hands the three values
 * back to the caller. ShowBookmarkAdd and ShowBookmarkEdit both go through runBookmarkDialog,
 * which fills the fields, runs the dialog and copies the results out or clears them. The folder
 * list is loaded from the bookmark file in the constructor, and its hidden second column carries
 * the folder key that deletion and the result depend on. tmrUpdateTimer keeps OK in step with the
 * fields, and done() has the last word before closing.
 */
#include "uDLGBookmarkAdd.h"

#include <QAction>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uQuickView.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "uBookmarks.h"
#include "uOptions.h"
#include "uServices.h"

namespace {
// loadFolders reads the remembered folder under this section and key, and done() writes it there,
// so both must use the same pair.
const QString kDialogs = QStringLiteral("Dialogs");
const QString kLastFolder = QStringLiteral("AddBookMark_LastFolder");
// A label, a bar, then patterns joined by semicolons. The adjacent literals are merged as they
// stand, so a line that is continued must end with a semicolon or two patterns would run together.
const QString kFilter = QStringLiteral(
    "Known Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.svg;*.cur;*.ico;*.ani;*.avif;*.pcx;*.psd;*.xbm;*.lzp;*.tga;*.gif;"
    "*.pdn;*.ora;*.bmp;*.tif;*.tiff;*.pzCollection;*.ivList;*.vtSlideShow;*.vtlist;*.vtGallery;*.cbz;*.cbr;*.cb7;"
    "*.cpub;*.tkLst;*.tlib;*.xbml;*.vthfg;*.zip;*.mxFile");

// The paths are taken from the options at each use rather than stored in the dialog.
QString bookmarkFile(IVistrelServices& s) { return s.ProgramOptions().BookmarkFile; }
QString configFile(IVistrelServices& s) { return s.ProgramOptions().ConfigFile; }
}  // namespace

QColor BookmarkContentColor(const QString& content)
{
    // The scheme may stand anywhere in the text, and letter case counts. A match gives black at
    // once, without looking at the disk, even for "file:".
    for (const char* scheme : {"http:", "https:", "about:", "image:", "ftp:", "file:"})
        if (content.contains(QLatin1String(scheme)))
            return Qt::black;
    // Empty text skips the disk test and falls through to red. Otherwise a file is tried first,
    // then a folder.
    if (!content.isEmpty()) {
        const QFileInfo fi(content);
        if (fi.isFile() || QFileInfo(EnsureTrailingBackslash(content)).isDir())
            return QColor(0, 128, 0);
    }
    return Qt::red;
}

TfrmDLGBookmarkAdd::TfrmDLGBookmarkAdd(IVistrelServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmDLGBookmarkAdd"));
    setWindowTitle(QStringLiteral("Add Bookmark"));
    // Set before any signal is connected, since calling an empty std::function throws. It is read
    // at the moment of use, so a replacement made after construction takes effect.
    AskText = [](const QString& caption, const QString& prompt, const QString& def) {
        return InputText(caption, prompt, def);
    };
    auto* lay = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("Add to Bookmarks"), this);
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    lay->addWidget(header);

    auto* folderLabel = new QLabel(QStringLiteral("&Folders : "), this);
    auto* folderBar = new QToolBar(this);
    folderBar->setIconSize(QSize(16, 16));
    // One action serves the tool button, the shortcut and the list's context menu, so all of them
    // end in the same click method.
    auto* actAdd = new QAction(QIcon::fromTheme(QStringLiteral("folder-new")), QStringLiteral("Folder - &Add"), this);
    actAdd->setObjectName(QStringLiteral("actFolderAdd"));
    actAdd->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    auto* actDelete = new QAction(QIcon::fromTheme(QStringLiteral("edit-delete")), QStringLiteral("Folder - &Delete"), this);
    actDelete->setObjectName(QStringLiteral("actFolderDelete"));
    actDelete->setShortcut(QKeySequence(QStringLiteral("Ctrl+Delete")));
    connect(actAdd, &QAction::triggered, this, &TfrmDLGBookmarkAdd::btnFolder_AddClick);
    connect(actDelete, &QAction::triggered, this, &TfrmDLGBookmarkAdd::btnFolders_DeleteClick);
    btnFolder_Add = new QToolButton(this);
    btnFolder_Add->setObjectName(QStringLiteral("btnFolder_Add"));
    btnFolder_Add->setDefaultAction(actAdd);
    btnFolders_Delete = new QToolButton(this);
    btnFolders_Delete->setObjectName(QStringLiteral("btnFolders_Delete"));
    btnFolders_Delete->setDefaultAction(actDelete);
    folderBar->addWidget(btnFolder_Add);
    folderBar->addWidget(btnFolders_Delete);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addStretch(1);
    folderRow->addWidget(folderBar);
    lay->addLayout(folderRow);

    lvFolders = new QTreeWidget(this);
    lvFolders->setObjectName(QStringLiteral("lvFolders"));
    lvFolders->setColumnCount(2);
    lvFolders->setHeaderLabels({QStringLiteral("Folder"), QString()});
    lvFolders->setHeaderHidden(true);
    // Column 1 holds the folder key. It stays hidden from the user, but SelectedKey and the delete
    // handler read it.
    lvFolders->setColumnHidden(1, true);
    lvFolders->setRootIsDecorated(false);
    // Qt builds the context menu from the actions added to the list, in the order they are added.
    lvFolders->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvFolders->addAction(actAdd);
    lvFolders->addAction(actDelete);
    folderLabel->setBuddy(lvFolders);
    lay->addWidget(lvFolders, 1);

    auto* form = new QFormLayout;
    txtTitle = new QLineEdit(this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setPlaceholderText(QStringLiteral("Enter title"));
    form->addRow(QStringLiteral("&Title : "), txtTitle);
    txtContent = new QLineEdit(this);
    txtContent->setObjectName(QStringLiteral("txtContent"));
    txtContent->setPlaceholderText(QStringLiteral("Enter content, use button for browse"));
    txtContent->setMinimumWidth(420);
    // Routes the field's mouse presses through eventFilter, which gives Alt+click its meaning.
    txtContent->installEventFilter(this);
    btnBrowseForFile = new QToolButton(this);
    btnBrowseForFile->setObjectName(QStringLiteral("btnBrowseForFile"));
    btnBrowseForFile->setText(QStringLiteral("..."));
    btnRecentDropper = new QToolButton(this);
    btnRecentDropper->setObjectName(QStringLiteral("btnRecentDropper"));
    btnRecentDropper->setIcon(QIcon::fromTheme(QStringLiteral("document-open-recent")));
    btnRecentDropper->setText(QStringLiteral("Recent"));
    btnRecentDropper->setToolTip(QStringLiteral("Recent"));
    auto* contentRow = new QHBoxLayout;
    contentRow->addWidget(txtContent, 1);
    contentRow->addWidget(btnBrowseForFile);
    contentRow->addWidget(btnRecentDropper);
    // The field of this row is a layout, so the form cannot link a label to the line edit; the
    // label is made by hand and given its buddy for the Alt key.
    auto* contentLabel = new QLabel(QStringLiteral("&Content : "), this);
    contentLabel->setBuddy(txtContent);
    form->addRow(contentLabel, contentRow);
    lay->addLayout(form);

    QDialogButtonBox* buttons = MakeOkCancelPanel(this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    lay->addWidget(buttons);

    connect(txtContent, &QLineEdit::textChanged, this, &TfrmDLGBookmarkAdd::UpdateContentColor);
    // Checked again when editing ends, because a file may have appeared or vanished while the text
    // stayed the same.
    connect(txtContent, &QLineEdit::editingFinished, this, &TfrmDLGBookmarkAdd::UpdateContentColor);
    connect(btnBrowseForFile, &QToolButton::clicked, this, [this] {
        const QString file = m_services.ChooseOpenFile(QStringLiteral("Browse for Bookmark Content..."), kFilter,
                                                       EnsureTrailingBackslash(m_services.ProgramOptions().Dirs.DocumentDir));
        if (!file.isEmpty())
            txtContent->setText(file);
        // Setting the same text again emits no textChanged, so the color is refreshed explicitly.
        UpdateContentColor();
    });
    connect(btnRecentDropper, &QToolButton::clicked, this, &TfrmDLGBookmarkAdd::showRecent);

    tmrUpdate = new QTimer(this);
    // Four times a second OK is checked again, beside the signals below that do it at once. The
    // timer picks up changes for which none of those signals fires.
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmDLGBookmarkAdd::tmrUpdateTimer);
    connect(lvFolders, &QTreeWidget::itemSelectionChanged, this, &TfrmDLGBookmarkAdd::tmrUpdateTimer);
    connect(txtTitle, &QLineEdit::textChanged, this, &TfrmDLGBookmarkAdd::tmrUpdateTimer);
    connect(txtContent, &QLineEdit::textChanged, this, &TfrmDLGBookmarkAdd::tmrUpdateTimer);
    tmrUpdate->start();

    resize(560, 420);
    // Runs after the connections are made, so the selection set here already updates OK.
    loadFolders();
    tmrUpdateTimer();
    UpdateContentColor();
}

void TfrmDLGBookmarkAdd::loadFolders()
{
    lvFolders->clear();
    TBookmarkFileStore store(bookmarkFile(m_services));
    QList<TBookmarkFolder> folders = store.Folders();
    // An empty store gets a folder named Default, and the list is read again so that the new entry
    // comes with the key the store gave it. If adding fails, the list can stay empty, and OK then
    // stays disabled for want of a key.
    if (folders.isEmpty()) {
        store.CreateIfMissing();
        const BookmarkResult r = store.AddFolder(QStringLiteral("Default"));
        if (!r.Ok() && !r.Message.isEmpty())
            m_services.Warn(r.Message);
        folders = store.Folders();
    }
    for (const TBookmarkFolder& f : folders) {
        auto* item = new QTreeWidgetItem(lvFolders, {f.Title, f.Key});
        item->setIcon(0, QIcon::fromTheme(QStringLiteral("folder-bookmark")));
    }
    const QString last = TBigIniFile(configFile(m_services)).ReadString(kDialogs, kLastFolder, QString());
    // The first folder is the fallback both when nothing was remembered and when the remembered
    // folder is gone.
    if (last.trimmed().isEmpty() || !SelectFolderByTitle(last.trimmed()))
        if (lvFolders->topLevelItemCount() > 0)
            lvFolders->setCurrentItem(lvFolders->topLevelItem(0));
}

QString TfrmDLGBookmarkAdd::SelectedKey() const
{
    const QTreeWidgetItem* it = lvFolders->currentItem();
    // An item can stay current after the selection is cleared, so being current is not enough.
    // runBookmarkDialog relies on this to show that no folder is chosen.
    return it && it->isSelected() ? it->text(1) : QString();
}

QString TfrmDLGBookmarkAdd::SelectedTitle() const
{
    const QTreeWidgetItem* it = lvFolders->currentItem();
    return it && it->isSelected() ? it->text(0) : QString();
}

bool TfrmDLGBookmarkAdd::SelectFolderByTitle(const QString& title)
{
    for (int i = 0; i < lvFolders->topLevelItemCount(); ++i)
        if (lvFolders->topLevelItem(i)->text(0).compare(title, Qt::CaseInsensitive) == 0) {
            // Making the item current also selects it. If two titles differ in letter case alone,
            // the upper one wins.
            lvFolders->setCurrentItem(lvFolders->topLevelItem(i));
            return true;
        }
    return false;
}

// There is no way back for this dialog. The selection survives disabling, so SelectedKey still
// returns the folder.
void TfrmDLGBookmarkAdd::LockFolders()
{
    lvFolders->setEnabled(false);
    btnFolder_Add->setEnabled(false);
    btnFolders_Delete->setEnabled(false);
}

void TfrmDLGBookmarkAdd::tmrUpdateTimer()
{
    // Blanks do not count as a title or content, and a folder must be selected as well.
    btnOK->setEnabled(!txtTitle->text().trimmed().isEmpty() && !txtContent->text().trimmed().isEmpty()
                      && !SelectedKey().isEmpty());
}

void TfrmDLGBookmarkAdd::UpdateContentColor()
{
    QPalette p = txtContent->palette();
    p.setColor(QPalette::Text, BookmarkContentColor(txtContent->text()));
    txtContent->setPalette(p);
}

void TfrmDLGBookmarkAdd::btnFolder_AddClick()
{
    // LockFolders disables the button but not the action behind it, so the handler itself must
    // stop here when it is called by another way.
    if (!btnFolder_Add->isEnabled())
        return;
    const QString name = AskText(QStringLiteral("Bookmark"), QStringLiteral("Enter Folder Name : "), QString()).trimmed();
    if (name.isEmpty())
        return;
    // The visible list is searched first, ignoring letter case, so a known duplicate is refused
    // without touching the store.
    for (int i = 0; i < lvFolders->topLevelItemCount(); ++i)
        if (lvFolders->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
            m_services.Warn(QStringLiteral("That folder already exists!"));
            return;
        }
    const BookmarkResult r = TBookmarkFileStore(bookmarkFile(m_services)).AddFolder(name);
    if (!r.Ok()) {
        // The store may know a folder that this list does not, so it can still report a duplicate;
        // the user then sees the same words as above.
        m_services.Warn(r.Status == BookmarkStatus::Exists ? QStringLiteral("That folder already exists!") : r.Message);
        return;
    }
    // The key comes from the store's answer, so the new folder can be used or deleted without
    // reloading the list.
    auto* item = new QTreeWidgetItem(lvFolders, {name, r.Key});
    item->setIcon(0, QIcon::fromTheme(QStringLiteral("folder-bookmark")));
    lvFolders->setCurrentItem(item);
}

void TfrmDLGBookmarkAdd::btnFolders_DeleteClick()
{
    QTreeWidgetItem* it = lvFolders->currentItem();
    if (!btnFolders_Delete->isEnabled() || !it || !it->isSelected())
        return;
    if (m_services.Ask(QStringLiteral("Are you sure, there is no undo for this action?\nThis will also delete all "
                                      "bookmark folder contents of [")
                       + it->text(0) + QStringLiteral("]!"))
        == mrNo)
        return;
    const QString key = it->text(1);
    if (key.trimmed().isEmpty())
        return;
    // The store goes first: if it refuses, the row stays and the list still matches the file.
    const BookmarkResult r = TBookmarkFileStore(bookmarkFile(m_services)).DeleteFolder(key);
    if (!r.Ok()) {
        if (!r.Message.isEmpty())
            m_services.Warn(r.Message);
        return;
    }
    // The position must be taken before the item is deleted, as deleting it also removes it from
    // the tree.
    const int at = lvFolders->indexOfTopLevelItem(it);
    delete it;
    // The row above becomes current: after deleting row 2 it is row 1. After deleting row 0, at -
    // 1 is -1, which is raised to 0, the row that moved up.
    if (lvFolders->topLevelItemCount() > 0)
        lvFolders->setCurrentItem(lvFolders->topLevelItem(std::max(0, at - 1)));
}

void TfrmDLGBookmarkAdd::showRecent()
{
    QStringList mru;
    TBigIniFile(configFile(m_services)).ReadNumberedList(QStringLiteral("MRU"), mru);
    QMenu menu(this);
    for (const QString& entry : mru) {
        QAction* a = menu.addAction(FileKindIcon(FileKindOf(entry)), QFileInfo(entry).fileName());
        // The menu shows just the file name, so the full entry travels with the action.
        a->setData(entry);
    }
    if (menu.isEmpty())
        return;
    QAction* chosen = menu.exec(QCursor::pos());
    // Null means the menu was dismissed; the fields keep their text.
    if (!chosen)
        return;
    const QString entry = chosen->data().toString();
    // Replaces a title already typed. Only the last extension is dropped: "trip.old.cbz" becomes
    // "trip.old".
    txtTitle->setText(QFileInfo(entry).completeBaseName());
    txtContent->setText(entry);
    UpdateContentColor();
}

bool TfrmDLGBookmarkAdd::eventFilter(QObject* watched, QEvent* event)
{
    // Alt with the left button opens a quick view when the content is an existing file. Returning
    // true keeps that press from the line edit; folders, addresses and plain clicks are handled as
    // usual.
    if (watched == txtContent && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)
            && QFileInfo(txtContent->text()).isFile()) {
            ShowQuickView(txtContent->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// OK, Cancel and closing the window all pass through here in QDialog, which makes it the one place
// for the check and for remembering the folder.
void TfrmDLGBookmarkAdd::done(int result)
{
    if (result == Accepted) {
        // What the store would refuse is refused here, with its message, and the dialog stays.
        const BookmarkResult check = TBookmarkFileStore::CheckBookmark(txtTitle->text(), txtContent->text());
        if (check.Status == BookmarkStatus::Invalid) {
            m_services.Warn(check.Message);
            // Leaving without calling QDialog::done is what keeps the dialog open.
            return;
        }
    }
    // This runs after Cancel too, so the folder selected last is remembered either way. The title
    // is stored, not the key, because loadFolders searches by title. With no selection the earlier
    // value stays.
    const QString title = SelectedTitle().trimmed();
    if (!title.isEmpty()) {
        TSettingsFile store(configFile(m_services));
        store.Ini().WriteString(kDialogs, kLastFolder, title);
        store.Save();
    }
    QDialog::done(result);
}

namespace {
// The strings are both input and output. A null folderTitle leaves the folder free to choose;
// otherwise it names the folder to select and lock.
bool runBookmarkDialog(IVistrelServices& services, QString& folderKey, const QString& caption, QString& title,
                       QString& contents, const QString* folderTitle)
{
    TfrmDLGBookmarkAdd dlg(services, services.ParentWidget());
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.txtTitle->setText(title.trimmed().isEmpty() ? LastFolderName(contents) : title);
    dlg.txtContent->setText(contents);
    dlg.UpdateContentColor();
    if (folderTitle) {
        // The constructor has already selected some folder. If the wanted one is missing, that
        // selection must go, or the bookmark would land in the wrong folder; with none selected
        // and the list locked, OK stays disabled.
        if (!dlg.SelectFolderByTitle(*folderTitle))
            dlg.lvFolders->clearSelection();
        dlg.LockFolders();
    }
    const int result = services.ExecDialog(dlg);
    // Read while the dialog object still exists; the widgets are destroyed when this function
    // returns.
    const QString key = dlg.SelectedKey();
    // The caller's title and contents are wiped as well, so a caller that needs the old values
    // after Cancel must keep its own copies.
    if (result != QDialog::Accepted || key.isEmpty()) {
        folderKey.clear();
        title.clear();
        contents.clear();
        return false;
    }
    folderKey = key;
    // Title and contents go back as typed, without trimming.
    title = dlg.txtTitle->text();
    contents = dlg.txtContent->text();
    return true;
}
}  // namespace

bool ShowBookmarkAdd(IVistrelServices& services, QString& folderKey, const QString& caption, QString& title,
                     QString& contents)
{
    return runBookmarkDialog(services, folderKey, caption, title, contents, nullptr);
}

bool ShowBookmarkEdit(IVistrelServices& services, QString& folderKey, const QString& caption, QString& title,
                      QString& contents, const QString& folderTitle)
{
    return runBookmarkDialog(services, folderKey, caption, title, contents, &folderTitle);
}
