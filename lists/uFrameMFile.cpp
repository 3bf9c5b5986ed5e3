/*
 * Shows and edits a wallpaper list as a tab page, one row per entry, each with a path and a
 * placement style. The list view's model is the store for the entries: the style sits as a number
 * in the row's tag, and saving reads paths and tags back from the rows. Images the user adds pass
 * a filter first, while entries of an opened document go straight into rows. Beside the rows, the
 * page holds the document's file name, a modified flag and the lines of the file that named no
 * image, which travel from loading to saving untouched. Commands arrive through actions or named
 * handlers, and a timer polls the view to keep the footer current.
 */
#include "uFrameMFile.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QColor>
#include <QVBoxLayout>

#include "foundation/uDLGInputTXT.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileListView.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWallpaper.h"
#include "shell/uDocumentDirs.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uPageKinds.h"
#include "foundation/uWaitUntil.h"

namespace {
// Style given to images that come in without one, as from a dialog, a folder search or a list
// file.
constexpr int kBestFit = WallpaperStyle::BestFit;
const QString kFilter = QStringLiteral("Murafin File|*.mxFile");

// Judges by the lower-cased extension alone and reads nothing from disk, so a damaged image or a
// text file renamed to an image extension still passes.
bool isImage(const QString& path)
{
    return ExtensionInList(LowerFileExt(path), ImageExtensionList);
}
}

// ---------------------------------------------------------------------------------------------
// Creation

TframeMFile::TframeMFile(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::WallpaperList, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameMFile"));
    // The tab area around pages is dark; the editor's bars keep the desktop's colours.
    QPalette normal = QApplication::palette();
    // Marks every palette role as set explicitly. Qt fills roles that are not marked from the
    // parent widget, so without this the dark colours around the page would come through.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    setAutoFillBackground(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // Has to run before the bars and menus are built: they look actions up in m_actions by name,
    // and value() gives a null pointer for a name that is not there yet.
    createActions();
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbMFile"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(22, 22));
    auto add = [&](const char* name) { bar->addAction(m_actions.value(QString::fromLatin1(name))); };
    add("actFileNew");
    add("actFileOpen");
    bar->addSeparator();
    add("actFileSave");
    add("actFileSaveAs");
    bar->addSeparator();
    for (const char* n : {"actContentAdd", "actContentAddDir", "actContentAddIVList", "actContentImportMFav",
                          "actContentAddCurrentWallpaper"})
        add(n);
    bar->addSeparator();
    add("actContentDelete");
    add("actContentClear");
    bar->addSeparator();
    // Menus and toolbar share the same QAction objects instead of having copies, so a change to an
    // action's text, icon or enabled state shows in each place it appears.
    popSetWallpaper = new QMenu(this);
    for (const char* n : {"actWallpaperSetCenter", "actWallpaperSetTiled", "actWallpaperSetStretched"})
        popSetWallpaper->addAction(m_actions.value(QString::fromLatin1(n)));
    popSetWallpaper->addSeparator();
    popSetWallpaper->addAction(m_actions.value(QStringLiteral("actWallpaperSetBestFit")));
    popSetWallpaper->addSeparator();
    popSetWallpaper->addAction(m_actions.value(QStringLiteral("actWallpaperSetFill")));
    btnSetWallpaper = new QToolButton(bar);
    btnSetWallpaper->setObjectName(QStringLiteral("btnSetWallpaper"));
    btnSetWallpaper->setIcon(QIcon::fromTheme(QStringLiteral("preferences-desktop-wallpaper")));
    btnSetWallpaper->setToolTip(QStringLiteral("Click to Set Wallpaper Style For Selected Items"));
    btnSetWallpaper->setMenu(popSetWallpaper);
    btnSetWallpaper->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(btnSetWallpaper);
    bar->addSeparator();
    for (const char* n : {"actSelectAll", "actSelectNone", "actSelectInvert", "actSelectBySearch", "actSelectByMissing"})
        add(n);
    lay->addWidget(bar);

    auto* hint = new QLabel(QStringLiteral("ALT+Click to quick view\nCTRL+Click, SHIFT+Click to select"), this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setAutoFillBackground(true);
    hint->setStyleSheet(QStringLiteral("QLabel { color: green; background: white; }"));
    lay->addWidget(hint);

    const Qt::Alignment c = Qt::AlignCenter;
    // The order of these columns is a contract: the widths below and the column numbers handed to
    // SortOnce() count along it. Inserting a column means inserting its width at the same
    // position.
    lvListView = new TFileListView(
        {{FileField::FullPath, QStringLiteral("Filename"), {}}, {FileField::Tag, QStringLiteral("Style"), c},
         {FileField::Size, QStringLiteral("Size"), c}, {FileField::Width, QStringLiteral("Width"), c},
         {FileField::Height, QStringLiteral("Height"), c}, {FileField::MD5, QStringLiteral("MD5"), {}},
         {FileField::MegaPixels, QStringLiteral("Mega-Pixels"), c}, {FileField::FileType, QStringLiteral("File Type"), {}},
         {FileField::Created, QStringLiteral("Date Created"), c}, {FileField::Modified, QStringLiteral("Date Modified"), c},
         {FileField::Comments, QStringLiteral("EXIF - Comments"), {}}, {FileField::Camera, QStringLiteral("EXIF - Camera"), {}},
         {FileField::Artist, QStringLiteral("EXIF - Artist"), {}}, {FileField::Copyright, QStringLiteral("EXIF - Copyright"), {}},
         {FileField::GPSLongitude, QStringLiteral("EXIF - GPS Longtitude"), {}},
         {FileField::GPSLatitude, QStringLiteral("EXIF - GPS Latitude"), {}}},
        this);
    lvListView->setObjectName(QStringLiteral("lvListView"));
    lvListView->Model()->SetMissingTextField(FileField::Size);
    lvListView->Model()->SetMissingColor(QColor(Qt::gray));
    lvListView->setAlternatingRowColors(true);
    lvListView->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); "
                                             "border-bottom: 1px solid palette(mid); }"));
    // One width per column, in the order given to the constructor above: 16 columns, 16 numbers.
    // The first, 450, belongs to the full path.
    const int widths[] = {450, 125, 150, 125, 125, 250, 125, 150, 125, 125, 450, 150, 125, 150, 150, 150};
    for (int i = 0; i < int(std::size(widths)); ++i)
        lvListView->setColumnWidth(i, widths[i]);
    lvListView->header()->setSectionsClickable(true);
    lvListView->header()->setSortIndicatorShown(false);
    // Sorting happens once per header click and is not kept up for rows added later by this code.
    // A click on the column sorted last flips the direction, and a click on another column starts
    // ascending: column 5, again 5, then 2 gives ascending, descending, ascending when another
    // column came before.
    connect(lvListView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
        m_sortColumn = column;
        lvListView->SortOnce(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    lvListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Item views receive mouse events on their viewport, not on the view itself, so the filter has
    // to sit there for eventFilter() to see the clicks.
    lvListView->viewport()->installEventFilter(this);
    lay->addWidget(lvListView, 1);

    popContext = new QMenu(this);
    QMenu* contents = popContext->addMenu(QStringLiteral("&Contents"));
    for (const char* n : {"actContentAdd", "actContentAddDir", "actContentAddIVList", "actContentImportMFav",
                          "actContentAddCurrentWallpaper"})
        contents->addAction(m_actions.value(QString::fromLatin1(n)));
    contents->addSeparator();
    contents->addAction(m_actions.value(QStringLiteral("actContentDelete")));
    contents->addAction(m_actions.value(QStringLiteral("actContentClear")));
    contents->addSeparator();
    // Takes over the style actions together with their separators, so popSetWallpaper must be
    // filled before this point.
    contents->addActions(popSetWallpaper->actions());
    QMenu* select = popContext->addMenu(QStringLiteral("&Select"));
    for (const char* n : {"actSelectAll", "actSelectNone", "actSelectInvert", "actSelectBySearch", "actSelectByMissing"})
        select->addAction(m_actions.value(QString::fromLatin1(n)));
    popContext->addSeparator();
    popContext->addAction(m_actions.value(QStringLiteral("actFileToggleTag")));
    // For a scroll area Qt reports the menu position in viewport coordinates. Mapping it from the
    // view instead would shift the menu by the height of the header.
    connect(lvListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popContext->popup(lvListView->viewport()->mapToGlobal(p)); });

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("hdrFooter"));
    auto* fl = new QHBoxLayout(footer);
    fl->setContentsMargins(4, 2, 4, 2);
    // These three texts are placeholders; showPanels() overwrites them with real values.
    pnlFileName = new QLabel(QStringLiteral("Filename: <Filename>"), footer);
    pnlTotal = new QLabel(QStringLiteral("Total: 000,000"), footer);
    pnlSelected = new QLabel(QStringLiteral("Selected: 000,000"), footer);
    pnlTotal->setMinimumWidth(120);
    pnlSelected->setMinimumWidth(140);
    btnToggleTags = new QToolButton(footer);
    btnToggleTags->setObjectName(QStringLiteral("btnToggleTags"));
    btnToggleTags->setDefaultAction(m_actions.value(QStringLiteral("actFileToggleTag")));
    btnToggleTags->setAutoRaise(true);
    fl->addWidget(pnlFileName, 1);
    fl->addWidget(pnlTotal);
    fl->addWidget(pnlSelected);
    fl->addWidget(btnToggleTags);
    lay->addWidget(footer);

    tmrUpdate = new QTimer(this);
    // In milliseconds, so the footer is brought up to date twice a second.
    tmrUpdate->setInterval(500);
    connect(tmrUpdate, &QTimer::timeout, this, &TframeMFile::tmrUpdateTimer);
    tmrUpdate->start();

    // These names let a command reach the page without going through its QAction. The lambdas
    // discard the SaveOutcome that the two save commands return.
    SetHandler(QStringLiteral("actFileSaveExecute"), [this] { actFileSaveExecute(); });
    SetHandler(QStringLiteral("actFileSaveAsExecute"), [this] { actFileSaveAsExecute(); });
    SetHandler(QStringLiteral("actSelectAllExecute"), [this] { actSelectAllExecute(); });
    SetHandler(QStringLiteral("actSelectNoneExecute"), [this] { actSelectNoneExecute(); });
    SetHandler(QStringLiteral("actSelectInvertExecute"), [this] { actSelectInvertExecute(); });
    SetHandler(QStringLiteral("actSelectBySearchExecute"), [this] { actSelectBySearchExecute(); });
    SetHandler(QStringLiteral("actSelectByMissingExecute"), [this] { actSelectByMissingExecute(); });
    // Called for its side effect as well: with no file name set yet, it gives the new tab the
    // caption "Untitled" and its icon.
    SetModified(false);
}

// Reads under way find no list when they come back and are dropped.
TframeMFile::~TframeMFile() = default;

// Creates an action owned by the page and files it in m_actions under its object name. The name is
// thus the key for the lookups in the constructor, and a second action with the same name would
// replace the first in the map. An empty icon name leaves the action without an icon.
QAction* TframeMFile::makeAction(const char* name, const QString& caption, const QString& icon)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!icon.isEmpty())
        a->setIcon(QIcon::fromTheme(icon));
    // The tooltip is the caption without mnemonic marks and outer blanks: "&New " becomes "New",
    // "Save &As..." becomes "Save As...".
    a->setToolTip(QString(caption).remove(QLatin1Char('&')).trimmed());
    m_actions.insert(a->objectName(), a);
    return a;
}

// Fills m_actions and connects each action to its command. The names used here must match those in
// the constructor letter for letter, since the compiler cannot check them.
void TframeMFile::createActions()
{
    connect(makeAction("actFileNew", QStringLiteral("&New "), QStringLiteral("document-new")), &QAction::triggered,
            this, [this] { actFileNewExecute(); });
    connect(makeAction("actFileOpen", QStringLiteral("&Open"), QStringLiteral("document-open")), &QAction::triggered,
            this, [this] { actFileOpenExecute(); });
    connect(makeAction("actFileSave", QStringLiteral("&Save"), QStringLiteral("document-save")), &QAction::triggered,
            this, [this] { actFileSaveExecute(); });
    connect(makeAction("actFileSaveAs", QStringLiteral("Save &As..."), QStringLiteral("document-save-as")),
            &QAction::triggered, this, [this] { actFileSaveAsExecute(); });
    connect(makeAction("actContentAdd", QStringLiteral("&Add"), QStringLiteral("list-add")), &QAction::triggered, this,
            [this] { actContentAddExecute(); });
    connect(makeAction("actContentAddDir", QStringLiteral("Add &Directory"), QStringLiteral("folder-new")),
            &QAction::triggered, this, [this] { actContentAddDirExecute(); });
    connect(makeAction("actContentAddIVList", QStringLiteral("Add &IVList"), QStringLiteral("view-list-details")),
            &QAction::triggered, this, [this] { actContentAddIVListExecute(); });
    connect(makeAction("actContentImportMFav", QStringLiteral("&Import Murafin Favorites"),
                       QStringLiteral("bookmarks")),
            &QAction::triggered, this, [this] { actContentImportMFavExecute(); });
    connect(makeAction("actContentAddCurrentWallpaper", QStringLiteral("Add &Current Wallpaper"),
                       QStringLiteral("preferences-desktop-wallpaper")),
            &QAction::triggered, this, [this] { actContentAddCurrentWallpaperExecute(); });
    connect(makeAction("actContentDelete", QStringLiteral("&Delete"), QStringLiteral("list-remove")),
            &QAction::triggered, this, [this] { actContentDeleteExecute(); });
    connect(makeAction("actContentClear", QStringLiteral("C&lear"), QStringLiteral("edit-clear-all")),
            &QAction::triggered, this, [this] { actContentClearExecute(); });
    // One row per style command; the code ends up in the action's data, so a new style needs a
    // line here and an entry in the menu built by the constructor.
    const struct {
        const char* name;
        const char* caption;
        int code;
    } styles[] = {{"actWallpaperSetCenter", "Style - &Center", WallpaperStyle::Center},
                  {"actWallpaperSetTiled", "Style - &Tiled", WallpaperStyle::Tile},
                  {"actWallpaperSetStretched", "Style - &Stretched", WallpaperStyle::Stretch},
                  {"actWallpaperSetBestFit", "Style - &Best Fit", WallpaperStyle::BestFit},
                  {"actWallpaperSetFill", "Style - &Fill", WallpaperStyle::Fill}};
    for (const auto& s : styles) {
        QAction* a = makeAction(s.name, QString::fromLatin1(s.caption), QString());
        a->setData(s.code);
        // Captures the action pointer and reads the code back from it. The loop variable s must
        // not be captured by reference, because the table it refers to is gone once
        // createActions() returns.
        connect(a, &QAction::triggered, this, [this, a] { SetStyleOfSelected(a->data().toInt()); });
    }
    connect(makeAction("actSelectAll", QStringLiteral("Select - &All"), QStringLiteral("edit-select-all")),
            &QAction::triggered, this, [this] { actSelectAllExecute(); });
    connect(makeAction("actSelectNone", QStringLiteral("Select - &None"), QStringLiteral("edit-select-none")),
            &QAction::triggered, this, [this] { actSelectNoneExecute(); });
    connect(makeAction("actSelectInvert", QStringLiteral("Select - &Invert"), QStringLiteral("edit-select-invert")),
            &QAction::triggered, this, [this] { actSelectInvertExecute(); });
    connect(makeAction("actSelectBySearch", QStringLiteral("Select - By &Search"), QStringLiteral("edit-find")),
            &QAction::triggered, this, [this] { actSelectBySearchExecute(); });
    connect(makeAction("actSelectByMissing", QStringLiteral("Select - By &Missing"), QStringLiteral("dialog-warning")),
            &QAction::triggered, this, [this] { actSelectByMissingExecute(); });
    connect(makeAction("actFileToggleTag", QStringLiteral("Toggle &Tag"), QStringLiteral("bookmark-new")),
            &QAction::triggered, this, [this] { actFileToggleTagExecute(); });
}

// ---------------------------------------------------------------------------------------------
// Rows

void TframeMFile::appendRow(const QString& path, int style)
{
    // Each entry is a row, also when the path is listed already.
    const int row = lvListView->Count();
    // The new row's index is the count from before the append: with 3 rows listed, the new one is
    // row 3 and the count becomes 4. If the count has not grown, nothing was appended and there is
    // no row to give a style.
    lvListView->Model()->AppendEntries({path});
    if (lvListView->Count() > row)
        setRowStyle(row, style);
}

// Stores the code itself as the row's tag and the name only as display text. RowStyle() and
// Content() read the number back, so the wording shown can change without touching what is saved.
void TframeMFile::setRowStyle(int row, int code)
{
    // A code this editor has no name for is kept as it is, and shown with its number.
    if (IsKnownWallpaperStyle(code))
        lvListView->Model()->SetRowTag(row, code, WallpaperStyleName(code));
    else
        lvListView->Model()->SetRowTag(
            row, code, WallpaperStyleName(code) + QStringLiteral(" (") + QString::number(code) + QStringLiteral(")"),
            QStringLiteral("Unknown style code %1, placed like Best Fit; kept when saving").arg(code));
}

int TframeMFile::RowStyle(int row) const { return lvListView->Model()->RowTag(row); }

bool TframeMFile::IsListed(const QString& path) const { return lvListView->IsListed(path); }

// Gate for images added by the user, in contrast to appendRow(), which takes whatever it is given.
// It returns false, and changes nothing, for an empty path, a path that is no existing file, one
// already listed, or one without an image extension.
bool TframeMFile::AddFile(const QString& path, int style)
{
    if (path.isEmpty() || !QFileInfo(path).isFile() || IsListed(path) || !isImage(path))
        return false;
    // A file that cannot be opened is left out without a message; the cells of a listed
    // image are read in the background.
    QFile probe(path);
    // Opening is the test for read permission, as isFile() is also true for a file this user may
    // not read. The file is closed again at once; no data is taken from it here.
    if (!probe.open(QIODevice::ReadOnly))
        return false;
    probe.close();
    appendRow(path, style);
    return true;
}

// Runs a batch through AddFile() in the default style. Refused files are skipped without a
// message, so fewer rows may appear than paths were passed. The flag setModified tells whether the
// document counts as changed afterwards.
void TframeMFile::addFiles(const QStringList& files, bool setModified)
{
    setBusy(true);
    // Holds back repainting while rows are added one by one. It must be switched on again on each
    // way out, or the list stays frozen on screen; the loop therefore has no early return.
    lvListView->setUpdatesEnabled(false);
    for (const QString& f : files)
        AddFile(f, kBestFit);
    lvListView->setUpdatesEnabled(true);
    setBusy(false);
    if (setModified)
        SetModified(true);
}

void TframeMFile::SetStyleOfSelected(int code)
{
    // Setting a style changes only the tag of a row, not the number or order of rows, so the row
    // numbers stay valid throughout the loop.
    for (int row : lvListView->SelectedRows())
        setRowStyle(row, code);
    SetModified(true);
}

// Builds what SaveToFile() writes, in the order the model holds the rows at that moment. Lines
// that could not be listed are added from m_keptLines, so a load followed by a save does not drop
// them.
TWallpaperListContent TframeMFile::Content() const
{
    TWallpaperListContent c;
    c.Entries.reserve(lvListView->Count());
    for (int i = 0; i < lvListView->Count(); ++i)
        c.Entries.append({lvListView->Model()->PathAt(i), RowStyle(i)});
    c.KeptLines = m_keptLines;
    return c;
}

bool TframeMFile::WaitForProperties(int timeoutMs)
{
    return lvListView->WaitForProperties(timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Document

bool TframeMFile::OpenDocument(const QString& path) { return LoadFromFile(path); }

void TframeMFile::setBusy(bool busy)
{
    m_services.SetBusy(busy);
}

void TframeMFile::status(const QString& text) { m_services.ShowStatus(text); }

QString TframeMFile::fileNamePart() const { return m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).fileName(); }

// Refreshes the footer from the view. Numbers are grouped by the user's locale, so 12345 reads
// "12,345" in US English. The timer passes false and shows the bare path; after a load or save the
// path carries the "Filename: " prefix.
void TframeMFile::showPanels(bool withPrefix)
{
    const QLocale loc;
    const QString name = m_fileName.isEmpty() ? QStringLiteral("Untitled") : m_fileName;
    pnlFileName->setText(withPrefix ? QStringLiteral("Filename: ") + name : name);
    pnlTotal->setText(QStringLiteral("Total: ") + loc.toString(lvListView->Count()));
    pnlSelected->setText(QStringLiteral("Selected: ") + loc.toString(qsizetype(lvListView->SelectedRows().size())));
}

// Common end of a successful load or save. m_fileName must already hold the new path, because
// SetModified() builds the caption from it and showPanels() prints it.
void TframeMFile::afterLoadOrSave(const QString& path)
{
    m_services.AddToMRU(QStringLiteral("Recent"), path, 500);
    StoreLastDocumentDir(path);
    SetModified(false);
    showPanels(true);
}

// Replaces the document with the one at path. The file is read into a local object first, so a
// failed read only warns and leaves the rows, the name and the modified flag as they were.
bool TframeMFile::LoadFromFile(const QString& path)
{
    TWallpaperListContent content;
    const TWallpaperListResult r = LoadWallpaperList(path, content);
    if (!r.Ok()) {
        m_services.WarnTitled(QStringLiteral("Vistrel"), r.Message);
        return false;
    }
    setBusy(true);
    m_fileName = path;
    SetPagePath(path);
    lvListView->Clear();
    // Taken over together with the rows, and replacing those of the previous document, which would
    // otherwise be written into this file on the next save.
    m_keptLines = content.KeptLines;
    lvListView->setUpdatesEnabled(false);
    // Every entry of the file is a row, also for an image that is missing now: a list may
    // name files on a disk that is not mounted, and saving must not lose them.
    for (const TWallpaperListEntry& e : content.Entries)
        appendRow(e.Path, e.Style);
    lvListView->setUpdatesEnabled(true);
    afterLoadOrSave(path);
    setBusy(false);
    // The message comes last, when the list is already shown and the busy state has ended. Line
    // numbers 3 and 7 are reported as "3, 7". The load still counts as successful and returns
    // true.
    if (!content.KeptLineNumbers.isEmpty()) {
        QStringList numbers;
        for (int n : content.KeptLineNumbers)
            numbers << QString::number(n);
        m_services.WarnTitled(QStringLiteral("Vistrel"),
                              QStringLiteral("[") + path + QStringLiteral("]\nLines that name no image were not listed: ")
                                  + numbers.join(QStringLiteral(", "))
                                  + QStringLiteral("\nThey are kept at the end of the file when it is saved."));
    }
    return true;
}

// Writes the document and takes on the new name only after the write succeeded. When "Save As"
// fails, the page stays tied to its former file and keeps its modified mark.
bool TframeMFile::SaveToFile(const QString& path)
{
    setBusy(true);
    const TWallpaperListResult r = SaveWallpaperList(path, Content());
    setBusy(false);
    if (!r.Ok()) {
        m_services.WarnTitled(QStringLiteral("Vistrel"), r.Message);
        return false;
    }
    m_fileName = path;
    SetPagePath(path);
    afterLoadOrSave(path);
    return true;
}

// Sets the flag and redraws the tab from it, so it is also the way to refresh the caption after
// m_fileName has changed. A changed list a.mxFile shows as "a.mxFile -*"; a name that is empty or
// all blanks counts as "Untitled".
void TframeMFile::SetModified(bool modified)
{
    m_modified = modified;
    if (!m_fileName.trimmed().isEmpty()) {
        const QString name = QFileInfo(m_fileName).fileName();
        SetCaption(modified ? name + QStringLiteral(" -*") : name);
        SetTabIcon(FileKindIcon(FileKindOf(m_fileName)));
    } else {
        SetCaption(modified ? QStringLiteral("Untitled -*") : QStringLiteral("Untitled"));
        SetTabIcon(FileKindIcon(FileKindOf(QStringLiteral("MFile.mxFile"))));
    }
}

// Empties the page without asking; the confirmation is up to the caller. The kept lines go too, as
// they belong to the old file and must not turn up in a new one. The footer placeholders last
// until the next timer tick on a visible page.
void TframeMFile::ClearDocument()
{
    m_fileName.clear();
    SetPagePath(QString());
    lvListView->Clear();
    m_keptLines.clear();
    pnlFileName->setText(QStringLiteral("Filename: <Untitled>"));
    pnlTotal->setText(QStringLiteral("Total: 000,000"));
    pnlSelected->setText(QStringLiteral("Selected: 000,000"));
}

QStringList TframeMFile::GetSelectedFiles() const
{
    return lvListView->SelectedFiles();
}

// Gives the first selected path, or an empty string when nothing is selected or that path is not
// an existing file. It does not go on to the second selected row if the first is missing.
QString TframeMFile::GetCurrentItem() const
{
    const QStringList sel = GetSelectedFiles();
    if (sel.isEmpty() || !QFileInfo(sel.first()).isFile())
        return QString();
    return sel.first();
}

// Ends the page's ongoing work: no further footer refresh, and the model is told to stop. Neither
// is started again in this code, so a closed page is not meant to be reused.
void TframeMFile::ClosePage()
{
    tmrUpdate->stop();
    lvListView->Model()->Stop();
}

void TframeMFile::tmrUpdateTimer()
{
    // Pages in background tabs skip the work, since counting the selection twice a second for a
    // hidden footer would be wasted.
    if (isVisible())
        showPanels(false);
}

bool TframeMFile::eventFilter(QObject* watched, QEvent* e)
{
    // Reacts to the release rather than the press, so the view has already handled the press and
    // updated its selection. What is shown is the item from GetCurrentItem(), not one looked up
    // from the mouse position.
    if (watched == lvListView->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
            const QString f = GetCurrentItem();
            if (!f.isEmpty() && isImage(f))
                ShowQuickView(f);
        }
    }
    // The event is passed on after a quick view as well; swallowing the release would leave the
    // view waiting for the end of the click.
    return TframePage::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// File questions

QStringList TframeMFile::openFiles(const QString& title, const QString& filter, const QString& start, bool multi)
{
    if (multi)
        return m_services.ChooseOpenFiles(title, filter, start);
    const QString name = m_services.ChooseOpenFile(title, filter, start);
    // An empty name becomes an empty list, not a list holding one empty string. Callers can thus
    // test isEmpty() alone for both the single and the multiple dialog.
    return name.isEmpty() ? QStringList() : QStringList{name};
}

// Adds the list's extension when the chosen name lacks it, whatever its case: "walls" becomes
// "walls.mxFile", "walls.txt" becomes "walls.txt.mxFile", and "WALLS.MXFILE" stays. An empty name
// stays empty, so the caller can still recognise a cancelled dialog.
QString TframeMFile::saveFile(const QString& title, const QString& filter, const QString& start)
{
    QString name = m_services.ChooseSaveFile(title, filter, start, true);
    if (!name.isEmpty() && !name.endsWith(QStringLiteral(".mxFile"), Qt::CaseInsensitive))
        name += QStringLiteral(".mxFile");
    return name;
}

QString TframeMFile::folder(const QString& title, const QString& start)
{
    return m_services.ChooseFolder(title, start);
}

// ---------------------------------------------------------------------------------------------
// File commands

void TframeMFile::actFileNewExecute()
{
    // Any answer other than Yes keeps the document.
    if (m_services.Ask(QStringLiteral("Are you sure, this will clear the current file?")) != mrYes)
        return;
    ClearDocument();
}

void TframeMFile::actFileOpenExecute()
{
    const QStringList names = openFiles(QStringLiteral("Open a Murafin File..."), kFilter, LastDocumentDir(), false);
    if (!names.isEmpty())
        LoadFromFile(names.first());
}

// A document without a name goes through the "Save As" dialog, so this can also return Cancelled.
// The blank-name test matches the one in SetModified(): what the tab calls "Untitled" is asked for
// a name.
SaveOutcome TframeMFile::actFileSaveExecute()
{
    if (m_fileName.trimmed().isEmpty())
        return actFileSaveAsExecute();
    return SaveToFile(m_fileName) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

// Keeps the three endings apart: Cancelled when no name was chosen and nothing was written, Failed
// when writing did not work and the user has been warned, and Saved.
SaveOutcome TframeMFile::actFileSaveAsExecute()
{
    const QString name = saveFile(QStringLiteral("Save To A Murafin File..."), kFilter, LastDocumentDir());
    if (name.isEmpty())
        return SaveOutcome::Cancelled;
    return SaveToFile(name) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

// ---------------------------------------------------------------------------------------------
// Contents commands

void TframeMFile::actContentAddExecute()
{
    const QStringList names = openFiles(QStringLiteral("Add Image Files..."), KnownFormatsFilter, LastDocumentDir(), true);
    if (names.isEmpty())
        return;
    addFiles(names, true);
}

void TframeMFile::actContentAddDirExecute()
{
    const QString dir = folder(QStringLiteral("Add Directory of Images..."), LastDocumentDir());
    if (dir.isEmpty())
        return;
    const bool recurse = m_services.Ask(QStringLiteral("Recursively Search Directory?")) == mrYes;
    QStringList files;
    // The search uses the same extension list as isImage(), so the files found are not turned away
    // later for their extension. They can still be refused as already listed or unreadable.
    FindFiles(AddTrailingBackslash(dir), files, ImageExtensionList, recurse);
    addFiles(files, true);
}

void TframeMFile::actContentAddIVListExecute()
{
    const QString start = AddTrailingBackslash(m_services.ProgramOptions().Dirs.LastIVListDir);
    const QStringList names = openFiles(QStringLiteral("Add Image(s) from IVList"),
                                        QStringLiteral("IVList Files|*.ivList"), start, false);
    if (names.isEmpty())
        return;
    // Remembered before the list is read, so the next dialog starts in this folder even if the
    // file turns out to be unusable.
    m_services.ProgramOptions().Dirs.LastIVListDir = AddTrailingBackslash(QFileInfo(names.first()).absolutePath());
    QStringList files;
    const ListFileResult r = LoadListFile(names.first(), files);
    if (!r.Ok()) {
        m_services.WarnTitled(QStringLiteral("Vistrel"), r.Message);
        return;
    }
    addFiles(files, true);
}

void TframeMFile::actContentImportMFavExecute()
{
    QString fav = m_services.ProgramOptions().PelarOptions.FavouritesFile;
    // Without a configured favourites file the default location is used. The two parts are joined
    // without a separator, so this relies on GetShellFolder() returning a path that ends in one.
    if (fav.isEmpty())
        fav = GetShellFolder(QStringLiteral("AppData")) + QStringLiteral("Tamrindo/Fav.ivList");
    if (!QFileInfo(fav).isFile()) {
        m_services.WarnTitled(QStringLiteral("Murafin File Editor"),
                              QStringLiteral("Favorites File for Murafin Doesn't Exist!\nShould Be At : (") + fav
                                  + QStringLiteral(")"));
        return;
    }
    QStringList files;
    const ListFileResult r = LoadListFile(fav, files);
    if (!r.Ok()) {
        m_services.WarnTitled(QStringLiteral("Murafin File Editor"), r.Message);
        return;
    }
    addFiles(files, false);
    status(fileNamePart() + QStringLiteral(" - Murafin Favorites List Imported!"));
}

void TframeMFile::actContentAddCurrentWallpaperExecute()
{
    const QString wall = GetWallpaper();
    // Ends quietly when no wallpaper is reported or the reported path is not an existing file.
    if (wall.trimmed().isEmpty() || !QFileInfo(wall).isFile())
        return;
    AddFile(wall, kBestFit);
    status(fileNamePart() + QStringLiteral(" - Added (") + wall + QStringLiteral(")"));
}

void TframeMFile::actContentDeleteExecute()
{
    // The selection is read once, before the question, so the number the user confirms and the
    // rows removed afterwards come from the same list.
    const QList<int> sel = lvListView->SelectedRows();
    if (m_services.Ask(QStringLiteral("Delete [") + IntToStrThousands(sel.size()) + QStringLiteral("] items?"))
        == mrNo)
        return;
    lvListView->RemoveRows(sel);
    SetModified(true);
}

void TframeMFile::actContentClearExecute()
{
    if (m_services.Ask(QStringLiteral("This will remove [") + IntToStrThousands(lvListView->Count())
                          + QStringLiteral("] items, are you sure?"))
        == mrNo)
        return;
    // Removes the rows only. File name and kept lines stay, so this is an edit of the same
    // document, unlike ClearDocument(), which starts a new one.
    lvListView->Clear();
    SetModified(true);
}

// ---------------------------------------------------------------------------------------------
// Selection and tags

void TframeMFile::actSelectAllExecute() { lvListView->selectAll(); }

void TframeMFile::actSelectNoneExecute() { lvListView->clearSelection(); }

// Each row's state is read just before it is reversed, so no copy of the selection is needed. This
// holds as long as SetRowSelected() affects that one row. The empty braces are the root index, the
// parent of all rows in a flat list.
void TframeMFile::actSelectInvertExecute()
{
    for (int i = 0; i < lvListView->Count(); ++i)
        lvListView->SetRowSelected(i, !lvListView->selectionModel()->isRowSelected(i, {}));
}

// Replaces the selection with the rows whose path contains the term. The whole path is searched
// and case counts: "Sea" finds /pics/Sea/1.png but not /pics/sea/1.png. A blank term leaves the
// present selection alone.
void TframeMFile::actSelectBySearchExecute()
{
    const QString term = InputText(QStringLiteral("mFile Creator Search"), QStringLiteral("Enter Search Term : "),
                                   QString())
                             .trimmed();
    if (term.isEmpty())
        return;
    lvListView->clearSelection();
    for (int i = 0; i < lvListView->Count(); ++i) {
        if (lvListView->Model()->PathAt(i).contains(term, Qt::CaseSensitive))
            lvListView->SetRowSelected(i, true);
    }
}

// Replaces the selection with the rows whose path no longer exists, ready for a delete or a check.
// A symbolic link with a lost target counts as missing; a path that is now a folder does not.
// Files on an unmounted disk are selected too, so deleting the result drops those entries.
void TframeMFile::actSelectByMissingExecute()
{
    lvListView->clearSelection();
    for (int i = 0; i < lvListView->Count(); ++i) {
        if (!QFileInfo::exists(lvListView->Model()->PathAt(i)))
            lvListView->SetRowSelected(i, true);
    }
}

// Flips each selected file on its own rather than giving all the same state. With 5 selected and 2
// of them in the tag list, 3 are added and 2 removed. Nothing happens if no tag list is
// configured. The rows and the modified flag are untouched, as tags live in a separate file.
void TframeMFile::actFileToggleTagExecute()
{
    const QString list = m_services.ProgramOptions().TaggedFiles;
    if (list.isEmpty())
        return;
    int added = 0, removed = 0;
    for (const QString& p : GetSelectedFiles()) {
        if (ListFileContains(list, p)) {
            // Only successful writes are counted, so the two numbers in the status line can add up
            // to less than the selection.
            if (RemoveFromListFile(list, p).Ok())
                ++removed;
        } else if (AddToListFile(list, p).Ok()) {
            ++added;
        }
    }
    status(fileNamePart() + QStringLiteral(" - Files - Tagged: [") + QString::number(added)
           + QStringLiteral("] - Untagged: [") + QString::number(removed) + QStringLiteral("]."));
}

// Ties the page kind to a factory that makes a new page on each call. It has to run before a page
// of this kind is requested through the registry.
void RegisterWallpaperListPages()
{
    RegisterPageKind(PageKind::WallpaperList, [](IVistrelServices& s) { return new TframeMFile(s); });
}
