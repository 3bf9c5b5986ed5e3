/*
 * Runs the dialog in which the user ticks categories and gathers the files to add to them or
 * delete from them. RunCategoryDialog drives one session: it builds the dialog, sets the mode,
 * loads the names, restores ticks, page and width, fills in the files, and reads everything back
 * once the dialog is accepted. The "All" list holds the ticks that count; the filtered list is a
 * temporary copy that passes its changes on to it, while "Recent" keeps ticks of its own. Adding
 * or deleting a category changes the category file at once, even if the dialog is cancelled later;
 * file rows live only in the dialog.
 */
#include "uDLGAddToCategory.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMouseEvent>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "uBigIni.h"
#include "uDLGInputTXT.h"
#include "uFileKinds.h"
#include "uFileUtils.h"
#include "uHost.h"
#include "uListFiles.h"
#include "uQuickView.h"
#include "uSettings.h"
#include "uTextUtils.h"

namespace {
const QString kTitle = QStringLiteral("Category Add Dialog");
const QString kKnownFormats = QStringLiteral(
    "Known Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.svg;*.cur;*.ico;*.ani;*.avif;*.pcx;*.psd;*.xbm;*.lzp;*.tga;"
    "*.gif;*.pdn;*.ora;*.bmp;*.tif;*.tiff;*.pcx");
const QString kFileRowFormats = QStringLiteral(
    "Known Formats|*.png;*.jpe;*.jpeg;*.jpg;*.webp;*.svg;*.cur;*.ico;*.avif;*.pcx;*.psd;*.xbm;*.lzp;*.tga;*.gif;"
    "*.pdn;*.ora");
// This section is shared by all modes and is written whenever the dialog closes. The section named
// in a request is separate and is written only on acceptance.
const QString kDialogs = QStringLiteral("Dialogs");
const QString kWidthKey = QStringLiteral("AddToCategoryDialog_FilesWidth");
const QString kPageKey = QStringLiteral("AddToCategoryDialog_CatPage");

// Builds an action owned by the given widget. The caller still has to add it to a tool bar or
// list, because the shortcut context covers just the widgets the action was added to.
QAction* command(QWidget* owner, const QString& icon, const QString& caption, const QString& keys)
{
    auto* a = new QAction(QIcon::fromTheme(icon), caption, owner);
    if (!keys.isEmpty())
        a->setShortcut(QKeySequence(keys));
    // The keys work while the list (or its tool bar) has the focus, so the two lists can
    // share letters without clashing.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return a;
}

// The ticks carry the user's choice, so single selection is enough: the current row only tells the
// delete command which category is meant.
QListWidget* checkList(const char* name)
{
    auto* l = new QListWidget;
    l->setObjectName(QString::fromLatin1(name));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

// Passing the list to the constructor appends the row and makes the list its owner. Changing flags
// or check state afterwards fires the list's itemChanged signal, which matters for lvFilter.
// Editing is switched off so that a name cannot drift from the one in the category file.
QListWidgetItem* addCheckRow(QListWidget* l, const QString& name, bool checked)
{
    auto* item = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("tag")), name, l);
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QStringList checkedOf(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked)
            out << l->item(i)->text();
    return out;
}
}

// Builds both layouts, the file panel and the single file row, and leaves the choice between them
// to SetMode. Widgets are created without a delete because the layouts, splitter and tab widget
// give them parents that destroy them with the dialog.
TfrmDLGAddToCategory::TfrmDLGAddToCategory(IHost& host, const QString& categoryFile, const QString& categoriesDir,
                                           QWidget* parent)
    : QDialog(parent), m_host(host), m_categoryFile(categoryFile), m_categoriesDir(categoriesDir)
{
    setObjectName(QStringLiteral("frmDLGAddToCategory"));
    resize(905, 581);
    // The selectors use the object name set above, so renaming the dialog object loses the dark
    // background. Labels inside the panels are not direct children of the dialog and therefore set
    // their own white text.
    setStyleSheet(QStringLiteral("QDialog#frmDLGAddToCategory { background: #1E1E1E; } "
                                 "QDialog#frmDLGAddToCategory > QLabel { color: white; }"));
    auto* lay = new QVBoxLayout(this);
    auto* header = new QWidget;
    header->setStyleSheet(QStringLiteral("background: white;"));
    auto* hl = new QHBoxLayout(header);
    lblGlyph = new QLabel;
    lblGlyph->setObjectName(QStringLiteral("lblGlyph"));
    lblGlyph->setPixmap(QIcon::fromTheme(QStringLiteral("list-add")).pixmap(32, 32));
    hl->addWidget(lblGlyph);
    lblTitle = new QLabel;
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setStyleSheet(QStringLiteral("color: navy; font-size: 22px; font-weight: bold;"));
    hl->addWidget(lblTitle, 1);
    lay->addWidget(header);

    auto* split = new QSplitter(Qt::Horizontal);
    lay->addWidget(split, 1);

    // Categories.
    auto* pnlCats = new QWidget;
    auto* cl = new QVBoxLayout(pnlCats);
    cl->setContentsMargins(0, 0, 0, 0);
    auto* lblCats = new QLabel(QStringLiteral("Categories : "));
    lblCats->setStyleSheet(QStringLiteral("color: white;"));
    cl->addWidget(lblCats);
    auto* tbCats = new QToolBar;
    tbCats->setStyleSheet(QStringLiteral("background: palette(window);"));
    auto* aAdd = tbCats->addAction(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("Add Category"),
                                   this, &TfrmDLGAddToCategory::actCatAddExecute);
    auto* aDel = tbCats->addAction(QIcon::fromTheme(QStringLiteral("list-remove")), QStringLiteral("Delete Category"),
                                   this, &TfrmDLGAddToCategory::actCatDeleteExecute);
    tbCats->addSeparator();
    QAction* catAll = command(this, QStringLiteral("edit-select-all"), QStringLiteral("Select - &All"),
                              QStringLiteral("Ctrl+A"));
    QAction* catNone = command(this, QStringLiteral("edit-select-none"), QStringLiteral("Select - &None"),
                               QStringLiteral("Ctrl+Alt+A"));
    QAction* catInvert = command(this, QStringLiteral("edit-select-invert"), QStringLiteral("Select - &Invert"),
                                 QStringLiteral("Shift+Ctrl+A"));
    connect(catAll, &QAction::triggered, this, &TfrmDLGAddToCategory::actSelectAllExecute);
    connect(catNone, &QAction::triggered, this, &TfrmDLGAddToCategory::actSelectNoneExecute);
    connect(catInvert, &QAction::triggered, this, &TfrmDLGAddToCategory::actSelectInvertExecute);
    tbCats->addActions({catAll, catNone, catInvert});
    cl->addWidget(tbCats);
    pcCats = new QTabWidget;
    pcCats->setObjectName(QStringLiteral("pcCats"));
    auto* pgAll = new QWidget;
    auto* al = new QVBoxLayout(pgAll);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Filter : ")));
    txtFilter = new QLineEdit;
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    txtFilter->setPlaceholderText(QStringLiteral("Type Filter to Start Filtering (Cast Insensitive)"));
    txtFilter->setClearButtonEnabled(true);
    filterRow->addWidget(txtFilter, 1);
    al->addLayout(filterRow);
    // Page 0 is the full list and page 1 the filtered copy. ApplyFilter, shownList and the delete
    // command rely on these indexes.
    nbAll = new QStackedWidget;
    lvCats = checkList("lvCats");
    lvFilter = checkList("lvFilter");
    nbAll->addWidget(lvCats);
    nbAll->addWidget(lvFilter);
    al->addWidget(nbAll, 1);
    pcCats->addTab(pgAll, QStringLiteral("All"));
    lvRecent = checkList("lvRecent");
    pcCats->addTab(lvRecent, QStringLiteral("Recent"));
    cl->addWidget(pcCats, 1);
    split->addWidget(pnlCats);
    // The popup of the three category lists: the check commands of the tool bar.
    for (QListWidget* l : {lvCats, lvFilter, lvRecent}) {
        l->addActions({catAll, catNone, catInvert});
        l->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    connect(txtFilter, &QLineEdit::textChanged, this, &TfrmDLGAddToCategory::ApplyFilter);
    // A filtered row passes its check on to the "All" row of the same name.
    connect(lvFilter, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        for (int i = 0; i < lvCats->count(); ++i)
            if (lvCats->item(i)->text().compare(item->text(), Qt::CaseInsensitive) == 0)
                lvCats->item(i)->setCheckState(item->checkState());
    });
    // Adding and deleting work on the "All" page. The delete command looks at nbAll alone, so on
    // the "Recent" page it would act on a row the user cannot see; disabling the buttons prevents
    // that.
    connect(pcCats, &QTabWidget::currentChanged, this, [aAdd, aDel](int page) {
        aAdd->setEnabled(page == 0);
        aDel->setEnabled(page == 0);
    });

    // Files.
    pnlFiles = new QWidget;
    pnlFiles->setObjectName(QStringLiteral("pnlFiles"));
    auto* fl = new QVBoxLayout(pnlFiles);
    fl->setContentsMargins(0, 0, 0, 0);
    auto* lblFiles = new QLabel(QStringLiteral("Files : "));
    lblFiles->setStyleSheet(QStringLiteral("color: white;"));
    fl->addWidget(lblFiles);
    auto* tbFiles = new QToolBar;
    tbFiles->setObjectName(QStringLiteral("tbFiles"));
    tbFiles->setStyleSheet(QStringLiteral("background: palette(window);"));
    // One row describes one file command, and the loop below turns it into a single action shared
    // by the tool bar and the popup of lvFiles. A new command therefore needs only a row here and
    // a method without parameters.
    struct FileCommand {
        const char* name;
        const char* icon;
        const char* caption;
        const char* keys;
        void (TfrmDLGAddToCategory::*run)();
        bool separatorAfter;
    };
    using D = TfrmDLGAddToCategory;
    const FileCommand fileCommands[] = {
        {"actFileAdd", "list-add", "&Add", "Ctrl+F", &D::actFileAddExecute, false},
        {"actFileAddMulti", "document-open", "Add - &Multiple", "Ctrl+M", &D::actFileAddMultiExecute, false},
        {"actFileAddDir", "folder-open", "Add - &Dir", "Ctrl+D", &D::actFileAddDirExecute, true},
        {"actFileEdit", "document-edit", "Edit &Item", "Ctrl+E", &D::actFileEditExecute, false},
        {"actFileDelete", "list-remove", "Dele&te Item", "Ctrl+Del", &D::actFileDeleteExecute, false},
        {"actFileClear", "edit-clear", "Clea&r All Items", "Shift+Ctrl+Del", &D::actFileClearExecute, true},
        {"actFileSelectAll", "edit-select-all", "Select - A&ll", "Ctrl+L", &D::actFileSelectAllExecute, false},
        {"actFileSelectNone", "edit-select-none", "Select - &None", "Shift+Ctrl+L", &D::actFileSelectNoneExecute,
         false},
        {"actFileSelectInvert", "edit-select-invert", "Select - &Invert", "Ctrl+Alt+L", &D::actFileSelectInvertExecute,
         false},
    };
    lvFiles = new QListWidget;
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are kept in text order, so Files() returns them sorted and not in the order they were
    // added. A row may also move when its text changes.
    lvFiles->setSortingEnabled(true);
    lvFiles->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvFiles->setToolTip(QStringLiteral("Alt+Click to quick view"));
    for (const FileCommand& c : fileCommands) {
        QAction* a = command(this, QString::fromLatin1(c.icon), QString::fromLatin1(c.caption),
                             QString::fromLatin1(c.keys));
        a->setObjectName(QString::fromLatin1(c.name));
        connect(a, &QAction::triggered, this, c.run);
        tbFiles->addAction(a);
        lvFiles->addAction(a);
        if (c.separatorAfter) {
            tbFiles->addSeparator();
            // The popup is made of the list's own actions, so its divider has to be an action too;
            // the tool bar's separator does not appear there.
            auto* line = new QAction(this);
            line->setSeparator(true);
            lvFiles->addAction(line);
        }
    }
    fl->addWidget(tbFiles);
    fl->addWidget(lvFiles, 1);
    // Mouse presses on rows reach the viewport and not the list itself, so the filter for the
    // quick view has to sit there.
    lvFiles->viewport()->installEventFilter(this);
    split->addWidget(pnlFiles);
    // A wider dialog widens the categories; the file panel keeps the width it was given.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    splitter = split;

    // The one file of the single-file mode, with a browse button.
    pnlFilename = new QWidget;
    pnlFilename->setObjectName(QStringLiteral("pnlFilename"));
    auto* rowLayout = new QHBoxLayout(pnlFilename);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* lblFilename = new QLabel(QStringLiteral("Filename To Add : "));
    lblFilename->setStyleSheet(QStringLiteral("color: white;"));
    rowLayout->addWidget(lblFilename);
    feFilename = new QLineEdit;
    feFilename->setObjectName(QStringLiteral("feFilename"));
    feFilename->installEventFilter(this);
    rowLayout->addWidget(feFilename, 1);
    auto* btnBrowse = new QToolButton;
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Click button to browse"));
    connect(btnBrowse, &QToolButton::clicked, this, &TfrmDLGAddToCategory::btnBrowseClick);
    rowLayout->addWidget(btnBrowse);
    lay->addWidget(pnlFilename);
    pnlFilename->hide();

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->setStyleSheet(QStringLiteral("background: palette(window);"));
    lay->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The file panel opens as wide as it was when the dialog last closed.
    SetFilesWidth(MainSettings().ReadInteger(kDialogs, kWidthKey, m_filesWidth));
    pcCats->setCurrentIndex(0);
}

// Has to run before SetFiles, since m_mode decides whether a path goes into the edit or into the
// list. A title from the caller wins over the caption of the mode. AddFile shows the single file
// row; the other modes show the file panel.
void TfrmDLGAddToCategory::SetMode(CategoryDialogMode mode, const QString& title)
{
    m_mode = mode;
    QString caption = title;
    if (caption.isEmpty()) {
        switch (mode) {
        case CategoryDialogMode::AddFile: caption = QStringLiteral("Add File to Category"); break;
        case CategoryDialogMode::AddFiles: caption = QStringLiteral("Add File(s) to Category"); break;
        case CategoryDialogMode::AddToLast: caption = QStringLiteral("Add File(s) to Last Category"); break;
        case CategoryDialogMode::DeleteFiles: caption = QStringLiteral("Delete File(s) from Categories"); break;
        }
    }
    const bool deleting = mode == CategoryDialogMode::DeleteFiles;
    setWindowTitle(caption);
    lblTitle->setText(caption);
    lblTitle->setProperty("deleting", deleting);
    lblGlyph->setPixmap(QIcon::fromTheme(deleting ? QStringLiteral("list-remove") : QStringLiteral("list-add"))
                            .pixmap(32, 32));
    const bool single = mode == CategoryDialogMode::AddFile;
    pnlFiles->setVisible(!single);
    pnlFilename->setVisible(single);
}

// Every message is recorded in m_warnings as well as shown. A Warn hook, when set, takes the place
// of the message box, so the dialog can run without stopping for the user.
void TfrmDLGAddToCategory::warn(const QString& text)
{
    m_warnings << text;
    if (Warn)
        Warn(text);
    else
        QMessageBox::warning(this, kTitle, text);
}

// Rebuilds both lists with every row unticked and returns to the "All" page, so SetChecked and
// SetCatPage must come after it or their work is lost.
void TfrmDLGAddToCategory::LoadCategories(const QStringList& recent)
{
    lvCats->clear();
    lvRecent->clear();
    QStringList refused;
    for (const QString& n : ReadValidCategoryNames(m_categoryFile, &refused))
        addCheckRow(lvCats, n, false);
    // Refused names are only recorded, not passed to warn(), so a bad entry in the file does not
    // raise a message box while the dialog is being prepared.
    for (const QString& n : refused)
        m_warnings << QStringLiteral("[%1] - Not a category name, skipped!").arg(n);
    for (const QString& n : recent)
        if (ValidateCategoryName(n).Ok())
            addCheckRow(lvRecent, n, false);
    pcCats->setCurrentIndex(0);
}

// Sets every row of the "All" list, so a name absent from the argument loses its tick. Letter case
// is ignored, names without a row are passed over, and the "Recent" list is not touched.
void TfrmDLGAddToCategory::SetChecked(const QStringList& names)
{
    for (int i = 0; i < lvCats->count(); ++i)
        lvCats->item(i)->setCheckState(names.contains(lvCats->item(i)->text(), Qt::CaseInsensitive) ? Qt::Checked
                                                                                                   : Qt::Unchecked);
}

// In AddFile mode the first path that is not blank fills the edit and the rest are ignored: {"",
// "a.png", "b.png"} gives "a.png". In the other modes each path goes through addFileRow, which
// drops blanks and duplicates.
void TfrmDLGAddToCategory::SetFiles(const QStringList& files)
{
    for (const QString& f : files) {
        if (m_mode == CategoryDialogMode::AddFile) {
            if (!f.trimmed().isEmpty()) {
                feFilename->setText(f);
                return;
            }
            continue;
        }
        addFileRow(f);
    }
}

QStringList TfrmDLGAddToCategory::Files() const
{
    if (m_mode == CategoryDialogMode::AddFile) {
        const QString f = feFilename->text().trimmed();
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    QStringList out;
    for (int i = 0; i < lvFiles->count(); ++i)
        out << lvFiles->item(i)->text();
    return out;
}

// Letter case is ignored, so "C:/A.png" and "c:/a.PNG" count as one file. The paths are compared
// as text only; two spellings of one path with different separators stay distinct.
bool TfrmDLGAddToCategory::isListed(const QString& file) const
{
    for (int i = 0; i < lvFiles->count(); ++i)
        if (lvFiles->item(i)->text().compare(file, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Keeps the rule that lvFiles holds no blank and no repeated path. The list takes ownership of the
// new item through the constructor, and its sorting decides where the row lands.
bool TfrmDLGAddToCategory::addFileRow(const QString& file)
{
    if (file.trimmed().isEmpty() || isListed(file))
        return false;
    new QListWidgetItem(FileKindIcon(FileKindOf(file)), file, lvFiles);
    return true;
}

// Returns the live width of the file panel while it is on screen, and the remembered one
// otherwise. That covers the time before showing, the time after closing, AddFile mode with its
// hidden panel, and a panel dragged shut to 0, so none of these overwrites a useful width with
// zero.
int TfrmDLGAddToCategory::FilesWidth() const
{
    // Once laid out, the splitter knows what the user dragged it to.
    if (isVisible() && pnlFiles->isVisible()) {
        const QList<int> sizes = splitter->sizes();
        if (sizes.size() == 2 && sizes[1] > 0)
            return sizes[1];
    }
    return m_filesWidth;
}

// Zero and negative widths are ignored, which keeps the last good value. While the dialog is
// visible, the categories get what remains: with a splitter of 880, a handle of 5 and a width of
// 300 they get 575. If the panel wants more than there is, qMax leaves them 1 instead of a
// negative size.
void TfrmDLGAddToCategory::SetFilesWidth(int width)
{
    if (width <= 0)
        return;
    m_filesWidth = width;
    if (isVisible())
        splitter->setSizes({qMax(1, splitter->width() - splitter->handleWidth() - width), width});
}

// Tells the select commands which list the user sees. With a filter active they change the
// matching rows only, and the itemChanged handler carries the new ticks over to lvCats.
QListWidget* TfrmDLGAddToCategory::shownList() const
{
    if (pcCats->currentIndex() == 1)
        return lvRecent;
    return nbAll->currentIndex() == 1 ? lvFilter : lvCats;
}

// Reads lvCats even while a filter is shown, so ticks on rows the filter hides still count. On the
// "Recent" page only the ticks made there count, and those of "All" are left out.
QStringList TfrmDLGAddToCategory::CheckedNames() const
{
    return pcCats->currentIndex() == 1 ? checkedOf(lvRecent) : checkedOf(lvCats);
}

QStringList TfrmDLGAddToCategory::CheckedAllNames() const { return checkedOf(lvCats); }

int TfrmDLGAddToCategory::CatPage() const { return pcCats->currentIndex(); }

// Any stored number other than 1 opens the "All" page, so a damaged setting such as 7 does no
// harm.
void TfrmDLGAddToCategory::SetCatPage(int page) { pcCats->setCurrentIndex(page == 1 ? 1 : 0); }

// Asks for a name, checks it, writes it to the category file and only then adds an unticked row,
// so the list never shows a category that failed to be stored. A blank or cancelled input ends
// quietly.
void TfrmDLGAddToCategory::actCatAddExecute()
{
    const QString typed = InputText ? InputText(kTitle, QStringLiteral("Enter Category Name : "))
                                    : ::InputText(kTitle, QStringLiteral("Enter Category Name : "), QString());
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return;
    // A name that would not stay one file in the categories folder writes nothing.
    const ListFileResult valid = ValidateCategoryName(name);
    if (!valid.Ok()) {
        warn(valid.Message);
        return;
    }
    const ListFileResult r = AddCategory(m_categoryFile, name);
    if (r.Status == ListFileStatus::AlreadyExists) {
        warn(QStringLiteral("[%1] - Already Exists!").arg(name));
        return;
    }
    if (!r.Ok()) {
        warn(r.Message);
        return;
    }
    addCheckRow(lvCats, name, false);
    // Rebuilds the filtered copy, so the new category appears there at once if it matches the
    // text.
    ApplyFilter(txtFilter->text());
}

// Deletes the current row's category, not the ticked ones. The name leaves the category file
// first, then its list file goes to the trash, then the row disappears. A failure while updating
// the category file stops everything, while a failure to trash the list file only warns, because
// the category is already gone by then.
void TfrmDLGAddToCategory::actCatDeleteExecute()
{
    QListWidgetItem* item = nbAll->currentIndex() == 1 ? lvFilter->currentItem() : lvCats->currentItem();
    if (!item)
        return;
    // Holds the name in a variable of its own because the item is destroyed before the method
    // ends.
    const QString name = item->text();
    const int answer = Ask ? Ask(QStringLiteral("Are you sure you want to delete [%1] ?").arg(name))
                           : QMessageBox::question(this, kTitle, QStringLiteral("Are you sure you want to delete [%1] ?").arg(name));
    if (answer != QMessageBox::Yes)
        return;
    if (!QFileInfo::exists(m_categoryFile)) {
        warn(QStringLiteral("Category file is missing!"));
        return;
    }
    QStringList names = ReadCategoryNames(m_categoryFile);
    const qsizetype at = names.indexOf(name);
    if (at < 0) {
        warn(QStringLiteral("[%1] - Is missing from category file, cannot delete!").arg(name));
        return;
    }
    names.removeAt(at);
    const ListFileResult w = WriteCategoryNames(m_categoryFile, names);
    if (!w.Ok()) {
        warn(w.Message);
        return;
    }
    const ListFileResult f = CategoryFileName(name, m_categoriesDir);
    // The category's list goes to the trash, so a mistaken delete can be undone there.
    if (f.Ok() && QFileInfo::exists(f.FileName) && !ShellDeleteFile(f.FileName, true).ok())
        warn(QStringLiteral("[%1] - Unable to delete!").arg(f.FileName));
    // Runs backwards because taking a row moves the later ones up. takeItem hands the item over to
    // the caller, hence the delete.
    for (int i = lvCats->count() - 1; i >= 0; --i)
        if (lvCats->item(i)->text() == name)
            delete lvCats->takeItem(i);
    ApplyFilter(txtFilter->text());
}

void TfrmDLGAddToCategory::actSelectAllExecute()
{
    QListWidget* l = shownList();
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setCheckState(Qt::Checked);
}

void TfrmDLGAddToCategory::actSelectNoneExecute()
{
    QListWidget* l = shownList();
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setCheckState(Qt::Unchecked);
}

void TfrmDLGAddToCategory::actSelectInvertExecute()
{
    QListWidget* l = shownList();
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setCheckState(l->item(i)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Rebuilds the filtered copy from lvCats with the ticks it has now. Blank text simply shows the
// full list again; no ticks have to be copied back, since each change was passed on when it was
// made.
void TfrmDLGAddToCategory::ApplyFilter(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty()) {
        nbAll->setCurrentIndex(0);
        return;
    }
    // Without the block, every new row would report itself through itemChanged while being set up,
    // and the handler would write its half-finished state, at first unticked, back to the "All"
    // row.
    lvFilter->blockSignals(true);
    lvFilter->clear();
    for (int i = 0; i < lvCats->count(); ++i)
        if (lvCats->item(i)->text().toLower().contains(t))
            addCheckRow(lvFilter, lvCats->item(i)->text(), lvCats->item(i)->checkState() == Qt::Checked);
    lvFilter->blockSignals(false);
    nbAll->setCurrentIndex(1);
}

int TfrmDLGAddToCategory::ask(const QString& question)
{
    return Ask ? Ask(question) : QMessageBox::question(this, kTitle, question);
}

QString TfrmDLGAddToCategory::startFolder() const
{
    return LastDocumentDir.trimmed().isEmpty() ? QString() : EnsureTrailingBackslash(LastDocumentDir);
}

// Called for each chosen file, so the folder of the last one is where the next chooser starts.
// RunCategoryDialog hands the value back to its caller on acceptance.
void TfrmDLGAddToCategory::rememberFolderOf(const QString& path)
{
    LastDocumentDir = EnsureTrailingBackslash(QFileInfo(path).absolutePath());
}

void TfrmDLGAddToCategory::actFileAddExecute()
{
    const QString title = QStringLiteral("Add File(s)...");
    const QStringList chosen = m_host.ChooseOpenFiles(title, kKnownFormats, startFolder());
    for (const QString& f : chosen) {
        rememberFolderOf(f);
        addFileRow(f);
    }
}

void TfrmDLGAddToCategory::actFileAddMultiExecute()
{
    const QString title = QStringLiteral("Add File...");
    const QString f = m_host.ChooseOpenFile(title, kKnownFormats, startFolder());
    if (f.isEmpty())
        return;
    rememberFolderOf(f);
    addFileRow(f);
}

void TfrmDLGAddToCategory::actFileAddDirExecute()
{
    const QString title = QStringLiteral("Add Directory of File(s)...");
    const QString folder = m_host.ChooseFolder(title, startFolder());
    if (folder.isEmpty())
        return;
    // Stores the chosen folder itself; rememberFolderOf would take the path for a file and keep
    // the parent folder.
    LastDocumentDir = EnsureTrailingBackslash(folder);
    // Any answer but Yes means a search of this folder alone; it does not cancel the command.
    const bool recurse = ask(QStringLiteral("Recursively search directory?")) == QMessageBox::Yes;
    QStringList found;
    FindFiles(folder, found, ImageExtensionList, recurse);
    for (const QString& f : found)
        addFileRow(f);
}

void TfrmDLGAddToCategory::actFileEditExecute()
{
    QListWidgetItem* item = lvFiles->currentItem();
    // The current row can be unselected, for instance after Select None, and an edit would then
    // change a row the user has not marked.
    if (!item || !item->isSelected())
        return;
    const QString old = item->text();
    const QString title = QStringLiteral("Edit File... [%1]").arg(QFileInfo(old).fileName());
    const QString f = m_host.ChooseOpenFile(title, kKnownFormats, old);
    if (f.isEmpty() || f == old)
        return;
    // A file listed on another row already is listed once: the edited row gives way.
    if (f.compare(old, Qt::CaseInsensitive) != 0 && isListed(f)) {
        delete lvFiles->takeItem(lvFiles->row(item));
        return;
    }
    // Sorting may move the row now. The item pointer stays valid, so the icon below still reaches
    // the same file.
    item->setText(f);
    item->setIcon(FileKindIcon(FileKindOf(f)));
}

void TfrmDLGAddToCategory::actFileDeleteExecute()
{
    const QList<QListWidgetItem*> selected = lvFiles->selectedItems();
    if (selected.isEmpty())
        return;
    if (ask(QStringLiteral("Okay to remove [%1] files?").arg(IntToStrThousands(selected.size()))) == QMessageBox::No)
        return;
    // The row is looked up afresh for each item because every removal shifts the rest: of rows 2
    // and 5, the second is at row 4 once the first is gone.
    for (QListWidgetItem* item : selected)
        delete lvFiles->takeItem(lvFiles->row(item));
}

void TfrmDLGAddToCategory::actFileClearExecute()
{
    if (lvFiles->count() == 0)
        return;
    if (ask(QStringLiteral("Okay to remove [%1] files?").arg(IntToStrThousands(lvFiles->count()))) == QMessageBox::No)
        return;
    lvFiles->clear();
}

void TfrmDLGAddToCategory::actFileSelectAllExecute() { lvFiles->selectAll(); }

void TfrmDLGAddToCategory::actFileSelectNoneExecute() { lvFiles->clearSelection(); }

void TfrmDLGAddToCategory::actFileSelectInvertExecute()
{
    for (int i = 0; i < lvFiles->count(); ++i)
        lvFiles->item(i)->setSelected(!lvFiles->item(i)->isSelected());
}

void TfrmDLGAddToCategory::btnBrowseClick()
{
    const QString title = QStringLiteral("Browse to Add to Category");
    // Starts at the path already typed, so the user can pick a neighbouring file, and at the last
    // folder only when the edit is blank.
    const QString start = feFilename->text().trimmed().isEmpty() ? startFolder() : feFilename->text().trimmed();
    const QString f = m_host.ChooseOpenFile(title, kFileRowFormats, start);
    if (!f.isEmpty())
        feFilename->setText(f);
}

// Sees the presses of the two watched widgets before they do. Returning true swallows the click,
// so a preview changes neither the selection nor the text cursor. A click on empty space or on a
// path that is not an existing file falls through to normal handling.
bool TfrmDLGAddToCategory::eventFilter(QObject* watched, QEvent* event)
{
    // Alt with a left click on a file row, or on the file row edit, previews that file.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
            QString file;
            if (watched == lvFiles->viewport()) {
                if (QListWidgetItem* item = lvFiles->itemAt(me->position().toPoint()))
                    file = item->text();
            } else if (watched == feFilename) {
                file = feFilename->text().trimmed();
            }
            if (!file.isEmpty() && QFileInfo(file).isFile()) {
                ShowQuickView(file);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDLGAddToCategory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The splitter has its real width now; give the file panel its remembered width.
    SetFilesWidth(m_filesWidth);
}

// Runs on acceptance and on cancelling alike, so the panel width is kept in both cases. The width
// has to be read before QDialog::done hides the dialog, because FilesWidth() returns only the
// stored value after that.
void TfrmDLGAddToCategory::done(int result)
{
    m_filesWidth = FilesWidth();
    TBigIniFile& ini = MainSettings();
    ini.WriteInteger(kDialogs, kWidthKey, m_filesWidth);
    ini.WriteInteger(kDialogs, kPageKey, CatPage());
    MainSettingsChanged();
    QDialog::done(result);
}

// The three adding modes share one section, so they also share the stored page and panel width.
QString DefaultCategorySection(CategoryDialogMode mode)
{
    return mode == CategoryDialogMode::DeleteFiles ? QStringLiteral("Dialogs_DeleteCategories")
                                                   : QStringLiteral("Dialogs_AddCategories");
}

// Returns no value unless the dialog is accepted. An exec function, when given, runs the dialog in
// place of the modal loop and its return value is taken as the result.
std::optional<TCategoryDialogResult> RunCategoryDialog(IHost& host, const TCategoryDialogRequest& r, QWidget* parent,
                                                       const std::function<int(QDialog&)>& exec)
{
    const QString section = r.Section.trimmed().isEmpty() ? DefaultCategorySection(r.Mode) : r.Section;
    // AddFiles stores the width and AddToLast reads it, which works through their common default
    // section; AddFiles itself opens at the width the constructor read. AddFile does neither,
    // having no file panel. AddToLast always opens on the "All" page, yet stores its page like the
    // others.
    const bool keepsWidth = r.Mode == CategoryDialogMode::AddFiles || r.Mode == CategoryDialogMode::DeleteFiles;
    const bool restoresWidth = r.Mode == CategoryDialogMode::DeleteFiles || r.Mode == CategoryDialogMode::AddToLast;
    const bool restoresPage = r.Mode != CategoryDialogMode::AddToLast;

    TfrmDLGAddToCategory dlg(host, r.CategoryFile, r.CategoriesDir, parent);
    dlg.SetMode(r.Mode, r.Title);
    dlg.LoadCategories(r.Recent);
    {
        const TBigIniFile& ini = MainSettings();
        // Falls back to the width the constructor loaded when this section has none. The dialog is
        // still hidden, so the value waits for showEvent.
        if (restoresWidth)
            dlg.SetFilesWidth(ini.ReadInteger(section, QStringLiteral("Files_Width"), dlg.FilesWidth()));
        dlg.SetChecked(r.Checked);
        if (restoresPage)
            dlg.SetCatPage(ini.ReadInteger(section, QStringLiteral("CatPage"), 0));
    }
    dlg.SetFiles(r.Files);
    dlg.LastDocumentDir = r.LastDocumentDir;
    const int result = exec ? exec(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return std::nullopt;

    TCategoryDialogResult out;
    out.Checked = dlg.CheckedNames();
    // Differs from Checked only when the dialog closed on the "Recent" page: Checked then holds
    // the ticks made there, and this holds those of the "All" list.
    out.Remembered = dlg.CheckedAllNames();
    out.Files = dlg.Files();
    out.CatPage = dlg.CatPage();
    out.LastDocumentDir = dlg.LastDocumentDir;
    TBigIniFile& ini = MainSettings();
    ini.WriteInteger(section, QStringLiteral("CatPage"), out.CatPage);
    // The dialog is hidden by now, so FilesWidth() returns the value that done() saved just before
    // closing.
    if (keepsWidth)
        ini.WriteInteger(section, QStringLiteral("Files_Width"), dlg.FilesWidth());
    MainSettingsChanged();
    return out;
}
