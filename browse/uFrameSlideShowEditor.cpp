/*
 * Edits a slide show in one tab: a list of image paths on one stacked page and the show's settings
 * on another. The document object m_doc holds the truth. Rows reach the list view through its
 * model, and settings travel both ways: setOptions copies the document into the controls, changed
 * copies all controls back, and m_loading keeps the first from triggering the second. Commands are
 * actions looked up by name, so they must exist before bars and menus are built. Functions at the
 * end create or play a show from the main window and register the page kind.
 */
#include "uFrameSlideShowEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileListView.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uPicker.h"
#include "foundation/uQuickView.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWaitUntil.h"
#include "foundation/ufrmDLGSearchBy.h"
#include "shell/uDocumentDirs.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uPageKinds.h"
#include "uSlideShow.h"

namespace {
// The order is a contract: setOptions fills rows 0 to 6 from its checks array and changed reads
// them back by the same numbers. Row 1, for example, is ResizeToFit in both. Moving or inserting a
// caption here means changing both methods and the count of 7 in setOptions.
const char* const kOptionItems[] = {"Center Image In Window", "Fit Large Images to Window", "Allow Mouse Actions",
                                    "Allow Keyboard Actions", "Escape Closes", "Show Images in Random Order",
                                    "Show Captions"};
// Shared by the commands that read a list into the show and write one from it, so both offer the
// same extensions.
const QString kListFilter = QStringLiteral("IVList|*.ivList;*.ivlist;*.vtlist;*.lst");


// The theme's glyph drawn in white: the selector's background is dark, and the theme's
// dark glyphs vanish on it.
QIcon lightGlyph(const QIcon& themed, QSize size)
{
    // A theme without this icon gives a null icon, which is handed back unchanged so that the row
    // simply shows no glyph.
    if (themed.isNull())
        return themed;
    QIcon out;
    // One pixmap is made for normal screens and one for screens with doubled pixels, so the glyph
    // stays sharp on both. For a 24 by 24 size the second pass asks for 48 by 48 device pixels.
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pm = themed.pixmap(size, ratio);
        if (pm.isNull())
            continue;
        QPainter p(&pm);
        // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill, so
        // the rectangle painted next whitens only the glyph's own shape and its soft edges, not
        // the transparent ground.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The painter works in logical units on a pixmap with a device ratio, so the rectangle
        // uses the device independent size. A 48 pixel pixmap at ratio 2 is filled with a 24 unit
        // square.
        p.fillRect(QRect(QPoint(0, 0), pm.deviceIndependentSize().toSize()), Qt::white);
        // Painting has to end before the pixmap is copied into the icon, because a pixmap should
        // not be shared while a painter is still active on it.
        p.end();
        out.addPixmap(pm, QIcon::Normal);
        // Without its own pixmap for the selected state, the style could derive a tinted one and
        // the glyph would change colour on the current row.
        out.addPixmap(pm, QIcon::Selected);
    }
    return out;
}

QString saveName(IHost& host, const QString& title, const QString& filter, const QString& start, const QString& ext)
{
    return AskSaveFileName(host, title, filter, start, ext);
}
}

// ---------------------------------------------------------------------------------------------
// Creation

TframeSlideShowEditor::TframeSlideShowEditor(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::SlideShowEditor, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameSlideShowEditor"));
    // The tab area around pages is dark; the editor's bars and forms keep the desktop's colours.
    QPalette normal = QApplication::palette();
    // Setting every bit of the resolve mask marks all roles as chosen explicitly. Qt otherwise
    // lets unset roles inherit from the parent widget, and the dark colours around the page would
    // come back in.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    setAutoFillBackground(true);
    // This must run before the bars and menus below, which fetch their actions from m_actions by
    // name and would get null pointers from an empty table.
    createActions();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbSlideShow"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    // An empty string in these name lists stands for a separator. The other names must match the
    // first column of the table in createActions exactly.
    for (const char* n : {"actFileNew", "actFileOpen", "actFileSave", "actFileSaveAs", "", "actSlideShowPlay"}) {
        if (!*n)
            bar->addSeparator();
        else
            bar->addAction(m_actions.value(QString::fromLatin1(n)));
    }
    bar->addSeparator();
    auto* btnContentsDropper = new QToolButton(bar);
    btnContentsDropper->setObjectName(QStringLiteral("btnContentsDropper"));
    btnContentsDropper->setText(QStringLiteral("Contents"));
    btnContentsDropper->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    btnContentsDropper->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnContentsDropper->setPopupMode(QToolButton::InstantPopup);
    // The menu is kept in a member because the list's context menu reuses its actions, which keeps
    // the two menus alike.
    popContents = new QMenu(this);
    for (const char* n : {"actContentsAddFiles", "actContentsAddDirectory", "actContentsAddIVList", "",
                          "actContentsSaveToIVList"}) {
        if (!*n)
            popContents->addSeparator();
        else
            popContents->addAction(m_actions.value(QString::fromLatin1(n)));
    }
    btnContentsDropper->setMenu(popContents);
    bar->addWidget(btnContentsDropper);
    for (const char* n : {"actContentsDelete", "actContentsClear", "actContentsMoveUp", "actContentsMoveDown",
                          "actContentsSort", "actContentsCheck"})
        bar->addAction(m_actions.value(QString::fromLatin1(n)));
    auto* btnSelectorDropdown = new QToolButton(bar);
    btnSelectorDropdown->setObjectName(QStringLiteral("btnSelectorDropdown"));
    btnSelectorDropdown->setText(QStringLiteral("Select"));
    btnSelectorDropdown->setIcon(QIcon::fromTheme(QStringLiteral("edit-select-all")));
    btnSelectorDropdown->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnSelectorDropdown->setPopupMode(QToolButton::InstantPopup);
    popSelection = new QMenu(this);
    for (const char* n : {"actSelectAll", "actSelectNone", "actSelectInvert", "actSelectBySearch", "actSelectByMissing"})
        popSelection->addAction(m_actions.value(QString::fromLatin1(n)));
    btnSelectorDropdown->setMenu(popSelection);
    bar->addWidget(btnSelectorDropdown);
    lay->addWidget(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    tvSelector = new QTreeWidget(split);
    tvSelector->setObjectName(QStringLiteral("tvSelector"));
    tvSelector->setHeaderHidden(true);
    tvSelector->setRootIsDecorated(false);
    tvSelector->setIconSize(QSize(24, 24));
    tvSelector->setStyleSheet(QStringLiteral("QTreeWidget { background: #1E1E1E; color: white; font-family: Calibri;"
                                             " font-size: 20pt; border: none; }"));
    EnsureIconTheme();
    auto* nContents = new QTreeWidgetItem(tvSelector, QStringList{QStringLiteral("Contents")});
    // The number stored under UserRole is the index of the stacked page the row opens: 0 for the
    // contents and 1 for the options. It has to agree with the order of the addWidget calls on
    // nbSelector.
    nContents->setData(0, Qt::UserRole, 0);
    nContents->setIcon(0, lightGlyph(QIcon::fromTheme(QStringLiteral("view-list-details")), tvSelector->iconSize()));
    auto* nOptions = new QTreeWidgetItem(tvSelector, QStringList{QStringLiteral("Options")});
    nOptions->setData(0, Qt::UserRole, 1);
    nOptions->setIcon(0, lightGlyph(QIcon::fromTheme(QStringLiteral("configure")), tvSelector->iconSize()));
    nbSelector = new QStackedWidget(split);
    nbSelector->setObjectName(QStringLiteral("nbSelector"));
    auto* pgContents = new QWidget(nbSelector);
    auto* pgOptions = new QWidget(nbSelector);
    buildContentsPage(pgContents);
    buildOptionsPage(pgOptions);
    nbSelector->addWidget(pgContents);
    // The options form is taller than a small tab, so it sits in a scroll area. The scroll area,
    // not pgOptions itself, is therefore the widget at index 1 of the stack.
    auto* scroll = new QScrollArea(nbSelector);
    scroll->setWidgetResizable(true);
    scroll->setWidget(pgOptions);
    nbSelector->addWidget(scroll);
    split->addWidget(tvSelector);
    split->addWidget(nbSelector);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 900});
    lay->addWidget(split, 1);
    // A null item is possible when the tree loses its current row, and the page shown then stays
    // as it is.
    connect(tvSelector, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            nbSelector->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
    // Made after the connection above, so that choosing the first row also brings up page 0.
    tvSelector->setCurrentItem(nContents);

    // The footer counts are polled four times a second instead of being updated from each command
    // that changes rows or selection. They can trail the list by about a quarter of a second.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TframeSlideShowEditor::tmrUpdateTimer);
    tmrUpdate->start();

    // The document announces replaced settings by signal and the controls are refilled here.
    // LoadFromFile does not touch the option controls itself, so it relies on this connection.
    connect(&m_doc, &TSlideShowEditorDoc::settingsReplaced, this, [this] { setOptions(m_doc.ToDocument()); });
    connect(&m_doc, &TSlideShowEditorDoc::modifiedChanged, this, &TframeSlideShowEditor::updateCaption);

    // A fresh show starts from the document defaults.
    setOptions(m_doc.ToDocument());
    updateCaption();
}

TframeSlideShowEditor::~TframeSlideShowEditor() = default;

// Creates an action owned by the page and files it under its name in m_actions. The key may be an
// empty string, which means no shortcut, but not null, as its first character is read.
QAction* TframeSlideShowEditor::makeAction(const char* name, const QString& caption, const char* key)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    // The shortcut works only while the focus is in this page or one of its children, so several
    // open editors do not compete for the same key.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (*key) {
        const QKeySequence seq = QKeySequence::fromString(QString::fromLatin1(key));
        // Keys the main window already uses stay with it; the command is on the toolbar anyway.
        bool taken = false;
        // A key counts as taken when it equals the primary shortcut of a main window action. If
        // the main window has Ctrl+N, for example, actFileNew is created without a key, because Qt
        // fires neither of two active actions with the same shortcut.
        for (QAction* other : m_services.MainWindowActions())
                if (other->shortcut() == seq)
                    taken = true;
        if (!taken)
            a->setShortcut(seq);
    }
    // A widget-scoped shortcut is only live when the action has been added to a widget. Adding it
    // to the page also covers commands that stand on no toolbar.
    addAction(a);
    m_actions.insert(a->objectName(), a);
    return a;
}

void TframeSlideShowEditor::createActions()
{
    struct Row {
        const char* name;
        const char* caption;
        const char* key;
        const char* icon;
        // The pointer fits only handlers that take nothing and return nothing. Save and Save As
        // return a SaveOutcome, so their rows hold null and they are connected one by one after
        // the loop.
        void (TframeSlideShowEditor::*fn)();
    };
    const Row rows[] = {
        {"actFileNew", "&New", "Ctrl+N", "document-new", &TframeSlideShowEditor::actFileNewExecute},
        {"actFileOpen", "&Open", "Ctrl+O", "document-open", &TframeSlideShowEditor::actFileOpenExecute},
        {"actFileSave", "&Save", "", "document-save", nullptr},
        {"actFileSaveAs", "Save &As...", "Ctrl+F12", "document-save-as", nullptr},
        {"actSlideShowPlay", "&Play Slideshow", "F5", "media-playback-start", &TframeSlideShowEditor::actSlideShowPlayExecute},
        {"actSlideshowStop", "S&top Slideshow", "Alt+F5", "media-playback-stop", nullptr},
        {"actToolsMakeEXE", "Make EXE/SCR", "F9", "run-build", &TframeSlideShowEditor::actToolsMakeEXEExecute},
        {"actContentsAddFiles", "&Add Files", "Ctrl+A", "list-add", &TframeSlideShowEditor::actContentsAddFilesExecute},
        {"actContentsAddIVList", "Add &IVList", "Shift+Alt+A", "view-list-details", &TframeSlideShowEditor::actContentsAddIVListExecute},
        {"actContentsAddDirectory", "Add &Directory", "Ctrl+Alt+A", "folder-add", &TframeSlideShowEditor::actContentsAddDirectoryExecute},
        {"actContentsSaveToIVList", "Save &Contents to IVList", "Ctrl+Alt+S", "document-export", &TframeSlideShowEditor::actContentsSaveToIVListExecute},
        {"actContentsDelete", "D&elete (Selected)", "Ctrl+Del", "edit-delete", &TframeSlideShowEditor::actContentsDeleteExecute},
        {"actContentsClear", "&Clear Contents", "Ctrl+Alt+Del", "edit-clear", &TframeSlideShowEditor::actContentsClearExecute},
        {"actContentsMoveUp", "Move &Up", "Ctrl+Up", "go-up", &TframeSlideShowEditor::actContentsMoveUpExecute},
        {"actContentsMoveDown", "Move Do&wn", "Ctrl+Down", "go-down", &TframeSlideShowEditor::actContentsMoveDownExecute},
        {"actContentsSort", "&Sort", "F7", "view-sort", &TframeSlideShowEditor::actContentsSortExecute},
        {"actContentsCheck", "&Check for Missing", "Ctrl+Alt+M", "edit-find", &TframeSlideShowEditor::actContentsCheckExecute},
        {"actSelectAll", "Select - &All", "", "edit-select-all", &TframeSlideShowEditor::actSelectAllExecute},
        {"actSelectNone", "Select - &None", "", "edit-select-none", &TframeSlideShowEditor::actSelectNoneExecute},
        {"actSelectInvert", "Select - &Invert", "", "edit-select-invert", &TframeSlideShowEditor::actSelectInvertExecute},
        {"actSelectBySearch", "Select - &By Search", "", "edit-find", &TframeSlideShowEditor::actSelectBySearchExecute},
        {"actSelectByMissing", "Select - By &Missing", "", "dialog-warning", &TframeSlideShowEditor::actSelectByMissingExecute},
    };
    for (const Row& r : rows) {
        QAction* a = makeAction(r.name, QString::fromUtf8(r.caption), r.key);
        a->setIcon(QIcon::fromTheme(QString::fromLatin1(r.icon)));
        // The member pointer is copied into the lambda because the rows table is local and is gone
        // by the time an action is triggered.
        if (r.fn)
            connect(a, &QAction::triggered, this, [this, fn = r.fn] { (this->*fn)(); });
    }
    connect(m_actions.value(QStringLiteral("actFileSave")), &QAction::triggered, this, [this] { actFileSaveExecute(); });
    connect(m_actions.value(QStringLiteral("actFileSaveAs")), &QAction::triggered, this, [this] { actFileSaveAsExecute(); });

    // The handlers the routing table names for this page kind.
    SetHandler(QStringLiteral("actFileSaveExecute"), [this] { actFileSaveExecute(); });
    SetHandler(QStringLiteral("actFileSaveAsExecute"), [this] { actFileSaveAsExecute(); });
    SetHandler(QStringLiteral("actToolsMakeEXEExecute"), [this] { actToolsMakeEXEExecute(); });
    SetHandler(QStringLiteral("actSelectAllExecute"), [this] { actSelectAllExecute(); });
    SetHandler(QStringLiteral("actSelectNoneExecute"), [this] { actSelectNoneExecute(); });
    SetHandler(QStringLiteral("actSelectInvertExecute"), [this] { actSelectInvertExecute(); });
    SetHandler(QStringLiteral("actSelectBySearchExecute"), [this] { actSelectBySearchExecute(); });
    SetHandler(QStringLiteral("actSelectByMissingExecute"), [this] { actSelectByMissingExecute(); });
}

// Builds the list of rows and the footer with its two counts. The list shows m_doc's model
// directly, so rows added or removed in the document need no copying into the view.
void TframeSlideShowEditor::buildContentsPage(QWidget* page)
{
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lvListView = new TFileListView(m_doc.Model(), page);
    lvListView->setObjectName(QStringLiteral("lvListView"));
    lvListView->setStyleSheet(QStringLiteral("QTreeView { background: #1E1E1E; color: white; font-family: Calibri; }"));
    lvListView->header()->resizeSection(0, 520);
    lvListView->header()->resizeSection(1, 120);
    lvListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is put together anew for each request from the same actions the toolbar uses. It
    // lives on the stack, which is fine because exec returns only after the menu has closed.
    connect(lvListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu m;
        m.addActions(popContents->actions());
        m.addSeparator();
        for (const char* n : {"actContentsDelete", "actContentsClear", "actContentsMoveUp", "actContentsMoveDown",
                              "actContentsSort", "actContentsCheck"})
            m.addAction(m_actions.value(QString::fromLatin1(n)));
        m.addSeparator();
        m.addActions(popSelection->actions());
        // The position arrives in viewport coordinates, so it is the viewport that maps it to the
        // screen; mapping from the view itself would be off by the header's height.
        m.exec(lvListView->viewport()->mapToGlobal(pos));
    });
    // A double click opens the file through the main window's services. A row whose file no longer
    // exists is ignored without a message.
    connect(lvListView, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const QString path = m_doc.Model()->PathAt(index.row());
        if (index.isValid() && QFileInfo::exists(path))
            m_services.OpenPath(path);
    });
    // Mouse events of an item view go to its viewport, not to the view, so the filter has to sit
    // there for the Alt release in eventFilter to be seen.
    lvListView->viewport()->installEventFilter(this);
    lay->addWidget(lvListView, 1);
    auto* hdrFooter = new QWidget(page);
    hdrFooter->setObjectName(QStringLiteral("hdrFooter"));
    auto* fl = new QHBoxLayout(hdrFooter);
    fl->setContentsMargins(6, 2, 6, 2);
    lblTotal = new QLabel(QStringLiteral("Total Items: 0"), hdrFooter);
    lblSelected = new QLabel(QStringLiteral("Selected Items: 0"), hdrFooter);
    fl->addWidget(lblTotal, 1);
    fl->addWidget(lblSelected, 1);
    lay->addWidget(hdrFooter);
}

// Builds the settings form and, last of all, connects its controls to changed. The values set
// while building are only placeholders, since the constructor ends with setOptions, which writes
// the document's defaults over them.
void TframeSlideShowEditor::buildOptionsPage(QWidget* page)
{
    auto* lay = new QVBoxLayout(page);
    // Each call starts a titled box at the bottom of the page and returns its form layout. The
    // variable f is then reused for one group after another, so the order of code is the order on
    // screen.
    auto group = [page, lay](const QString& title) {
        auto* g = new QGroupBox(title, page);
        auto* f = new QFormLayout(g);
        lay->addWidget(g);
        return f;
    };
    // The range is applied to values from a document too, since a spin box clamps what it is
    // given. A stored 0 in a field starting at 1 would show as 1, and the next edit of any option
    // would write that 1 back.
    auto spin = [page](int lo, int hi) {
        auto* s = new QSpinBox(page);
        s->setRange(lo, hi);
        return s;
    };

    QFormLayout* f = group(QStringLiteral("Form Options : "));
    chkFullscreen = new QCheckBox(QStringLiteral("Show Fullscreen ? "), page);
    f->addRow(chkFullscreen);
    seWidth = spin(1, 100000);
    f->addRow(QStringLiteral("Form Width : "), seWidth);
    seHeight = spin(1, 100000);
    f->addRow(QStringLiteral("Form Height : "), seHeight);

    f = group(QStringLiteral("Display Options : "));
    cbBackground = new QToolButton(page);
    cbBackground->setObjectName(QStringLiteral("cbBackground"));
    f->addRow(QStringLiteral("Background Color : "), cbBackground);
    cbForeground = new QToolButton(page);
    cbForeground->setObjectName(QStringLiteral("cbForeground"));
    f->addRow(QStringLiteral("Foreground Color : "), cbForeground);
    auto* fontRow = new QWidget(page);
    auto* fr = new QHBoxLayout(fontRow);
    fr->setContentsMargins(0, 0, 0, 0);
    txtFont = new QLineEdit(fontRow);
    auto* btnFont = new QToolButton(fontRow);
    btnFont->setText(QStringLiteral("..."));
    fr->addWidget(txtFont, 1);
    fr->addWidget(btnFont);
    f->addRow(QStringLiteral("Font Face : "), fontRow);
    seFontSize = spin(1, 500);
    f->addRow(QStringLiteral("Font Face : "), seFontSize);

    f = group(QStringLiteral("Timer : "));
    chkAutomatic = new QCheckBox(QStringLiteral("Automatically advance slide show ? "), page);
    f->addRow(chkAutomatic);
    // The interval is in milliseconds, and the upper limit equals one day: 24 x 60 x 60 x 1000 =
    // 86400000.
    seInterval = spin(1, 86400000);
    f->addRow(QStringLiteral("Timer (ms) : "), seInterval);

    f = group(QStringLiteral("Other Options : "));
    lbOptions = new QListWidget(page);
    lbOptions->setObjectName(QStringLiteral("lbOptions"));
    for (const char* text : kOptionItems) {
        auto* it = new QListWidgetItem(QString::fromLatin1(text), lbOptions);
        // The flags leave out editing, so the caption cannot be changed by the user, while the
        // check box can.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        it->setCheckState(Qt::Checked);
    }
    // Seven rows are few enough to show at once: the list takes the height of all of them,
    // so no option hides behind a scroll bar; the page itself scrolls when the tab is small.
    lbOptions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured only after the rows exist, as the height comes from row 0. With rows of 20 pixels,
    // a frame of 1 and no spacing this gives 20 x 7 + 2 = 142 pixels.
    lbOptions->setFixedHeight(lbOptions->sizeHintForRow(0) * lbOptions->count() + 2 * lbOptions->frameWidth()
                              + 2 * lbOptions->spacing());
    f->addRow(lbOptions);

    f = group(QStringLiteral("EXE File Options : "));
    chkCreateSCR = new QCheckBox(QStringLiteral("Create '.scr' file ? "), page);
    chkCreateSCR->setChecked(true);
    f->addRow(chkCreateSCR);
    auto* exeRow = new QWidget(page);
    auto* er = new QHBoxLayout(exeRow);
    er->setContentsMargins(0, 0, 0, 0);
    feEXEFilename = new QLineEdit(exeRow);
    auto* btnExe = new QToolButton(exeRow);
    btnExe->setText(QStringLiteral("..."));
    er->addWidget(feEXEFilename, 1);
    er->addWidget(btnExe);
    f->addRow(QStringLiteral("Filename : "), exeRow);

    f = group(QStringLiteral("EXE About Box : "));
    txtTitle = new QLineEdit(page);
    txtAuthor = new QLineEdit(page);
    txtWebsite = new QLineEdit(page);
    txtEMail = new QLineEdit(page);
    txtCopyright = new QLineEdit(page);
    memBlurb = new QPlainTextEdit(page);
    f->addRow(QStringLiteral("Title : "), txtTitle);
    f->addRow(QStringLiteral("Author : "), txtAuthor);
    f->addRow(QStringLiteral("Website : "), txtWebsite);
    f->addRow(QStringLiteral("E-Mail : "), txtEMail);
    f->addRow(QStringLiteral("Copyright : "), txtCopyright);
    f->addRow(QStringLiteral("Blurb : "), memBlurb);
    lay->addStretch(1);

    // Every change to an option marks the show as changed.
    auto mark = [this] { changed(); };
    // The connections come after all initial values have been set, so building the form does not
    // call changed while some controls are still missing.
    connect(chkFullscreen, &QCheckBox::toggled, this, mark);
    connect(chkCreateSCR, &QCheckBox::toggled, this, mark);
    connect(chkAutomatic, &QCheckBox::toggled, this, mark);
    for (QSpinBox* s : {seWidth, seHeight, seFontSize, seInterval})
        connect(s, &QSpinBox::valueChanged, this, mark);
    connect(txtFont, &QLineEdit::textChanged, this, mark);
    connect(lbOptions, &QListWidget::itemChanged, this, mark);
    for (QLineEdit* e : {feEXEFilename, txtTitle, txtAuthor, txtWebsite, txtEMail, txtCopyright})
        connect(e, &QLineEdit::textChanged, this, mark);
    connect(memBlurb, &QPlainTextEdit::textChanged, this, mark);
    // The colour buttons have no value signal to connect; pickColor calls changed itself when a
    // new colour was taken.
    connect(cbBackground, &QToolButton::clicked, this, [this] { pickColor(cbBackground, QStringLiteral("Background Color")); });
    connect(cbForeground, &QToolButton::clicked, this, [this] { pickColor(cbForeground, QStringLiteral("Foreground Color")); });
    connect(btnFont, &QToolButton::clicked, this, [this] {
        // An empty font field would give the dialog nothing to start from, so the page's own
        // family is used instead.
        QFont start(txtFont->text().trimmed().isEmpty() ? font().family() : txtFont->text());
        start.setPointSize(seFontSize->value());
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, start, DialogParent());
        if (!ok)
            return;
        txtFont->setText(chosen.family());
        // pointSize answers -1 for a font whose size was set in pixels. The lower bound of 1 keeps
        // such a font within the spin box's range.
        seFontSize->setValue(qMax(1, chosen.pointSize()));
        // The two setters signal only if their value really changed. This call marks the show even
        // when the user confirmed the font it already had.
        changed();
    });
    connect(btnExe, &QToolButton::clicked, this, [this] {
        const QString name = m_services.ChooseSaveFile(QStringLiteral("Create EXE/SCR Filename"),
                                                      QStringLiteral("Application Files|*.exe;*.scr"),
                                                      feEXEFilename->text(), true);
        // An empty name means nothing was chosen, and the field keeps its text. Otherwise setText
        // triggers textChanged, which marks the show without a further call.
        if (!name.isEmpty())
            feEXEFilename->setText(name);
    });
}

// Shows a colour on a button and stores it there. The dynamic property is the value that changed
// and pickColor read back; the swatch and the text are only its display, so a colour must always
// be set through this method.
void TframeSlideShowEditor::setColorButton(QToolButton* button, TColor colour)
{
    button->setProperty("colour", int(colour));
    QPixmap swatch(48, 16);
    swatch.fill(ColorText::ToQColor(colour));
    // The outline spans 0 to 47 and 0 to 15 because drawRect with a one pixel pen covers one pixel
    // more than the given width and height, which makes exactly 48 by 16. The temporary painter
    // ends with the statement, before the pixmap is used for the icon.
    QPainter(&swatch).drawRect(0, 0, 47, 15);
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
    button->setText(ColorText::ColorToString(colour));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TframeSlideShowEditor::pickColor(QToolButton* button, const QString& caption)
{
    const TColor start = TColor(button->property("colour").toInt());
    const TColor chosen = PickColor(start, caption, m_services.MainIniFile());
    // The same colour coming back counts as no change, so the show is not marked as modified.
    if (chosen == start)
        return;
    setColorButton(button, chosen);
    changed();
}

// ---------------------------------------------------------------------------------------------
// Document

void TframeSlideShowEditor::setOptions(const TSlideShowDocument& doc)
{
    // The earlier value is remembered and put back at the end, so a nested call does not lift the
    // guard while an outer one is still filling controls.
    const bool wasLoading = m_loading;
    // Nearly every setter below fires a signal that leads to changed. Without the flag the first
    // one would read the controls half filled and write the remaining old values over the
    // document's new settings.
    m_loading = true;
    const recSlideShowOptions& o = doc.Options;
    chkFullscreen->setChecked(o.Fullscreen);
    seWidth->setValue(o.FormWidth);
    seHeight->setValue(o.FormHeight);
    setColorButton(cbBackground, o.BgColor);
    setColorButton(cbForeground, o.FGColor);
    txtFont->setText(o.FontFace);
    seFontSize->setValue(o.FontSize);
    chkAutomatic->setChecked(o.Automatic);
    seInterval->setValue(o.Interval);
    // Listed in the order of kOptionItems, which the loop below and the numbered reads in changed
    // both depend on.
    const bool checks[] = {o.CenterInWindow, o.ResizeToFit, o.AllowMouse, o.AllowKeys, o.EscapeCloses, o.Random,
                           o.ShowCaptions};
    for (int i = 0; i < 7; ++i)
        lbOptions->item(i)->setCheckState(checks[i] ? Qt::Checked : Qt::Unchecked);
    chkCreateSCR->setChecked(doc.Exe.CreateSCR);
    feEXEFilename->setText(doc.Exe.Filename);
    txtTitle->setText(doc.About.Title);
    txtAuthor->setText(doc.About.Author);
    txtWebsite->setText(doc.About.Website);
    txtEMail->setText(doc.About.EMail);
    txtCopyright->setText(doc.About.Copyright);
    memBlurb->setPlainText(doc.About.Blurb.join(QLatin1Char('\n')));
    m_loading = wasLoading;
}

// Returns the document's state, not the controls'. The two agree because changed passes every edit
// on at once.
TSlideShowDocument TframeSlideShowEditor::ToDocument() const { return m_doc.ToDocument(); }

QStringList TframeSlideShowEditor::RowPaths() const { return m_doc.Paths(); }

// Collects all settings from the controls and hands them to the document as one set, whichever
// control was touched. A new setting must be added both here and in setOptions, or the next edit
// of any other control would reset it to its default.
void TframeSlideShowEditor::changed()
{
    if (m_loading)
        return;
    recSlideShowOptions o;
    o.Fullscreen = chkFullscreen->isChecked();
    o.FormWidth = seWidth->value();
    o.FormHeight = seHeight->value();
    // Taken from the property that setColorButton stores. The constructor's call of setOptions
    // sets it before a user can reach any control.
    o.BgColor = TColor(cbBackground->property("colour").toInt());
    o.FGColor = TColor(cbForeground->property("colour").toInt());
    o.FontFace = txtFont->text();
    o.FontSize = seFontSize->value();
    o.Automatic = chkAutomatic->isChecked();
    o.Interval = seInterval->value();
    auto checked = [this](int i) { return lbOptions->item(i)->checkState() == Qt::Checked; };
    o.CenterInWindow = checked(0);
    o.ResizeToFit = checked(1);
    o.AllowMouse = checked(2);
    o.AllowKeys = checked(3);
    o.EscapeCloses = checked(4);
    o.Random = checked(5);
    o.ShowCaptions = checked(6);
    recSlideShowExe exe;
    exe.CreateSCR = chkCreateSCR->isChecked();
    exe.Filename = feEXEFilename->text();
    recSlideShowAbout about;
    about.Title = txtTitle->text();
    about.Author = txtAuthor->text();
    about.Website = txtWebsite->text();
    about.EMail = txtEMail->text();
    about.Copyright = txtCopyright->text();
    const QString blurb = memBlurb->toPlainText();
    // Splitting an empty text would give a list with one empty line. Skipping it keeps the blurb
    // an empty list, while a text such as "a", line break, "b" becomes two entries.
    if (!blurb.isEmpty())
        about.Blurb = blurb.split(QLatin1Char('\n'));
    m_doc.SetSettings(o, exe, about);
    // Every change handler of a control marks the show, even when the value came back.
    SetModified(true);
}

void TframeSlideShowEditor::setBusy(bool busy)
{
    m_services.SetBusy(busy);
}

// Loads a show into this tab and returns false only when the document reports ReadFailed. Any
// other status carries on as a loaded show.
bool TframeSlideShowEditor::LoadFromFile(const QString& path)
{
    setBusy(true);
    // Repainting is held back while the document replaces its rows, and must be switched on again
    // before the early return below, or the list would stay frozen after a failed load.
    lvListView->setUpdatesEnabled(false);
    const SlideShowResult r = m_doc.Load(path);
    lvListView->setUpdatesEnabled(true);
    if (r.Status == SlideShowStatus::ReadFailed) {
        // The busy state ends before the warning, so the message does not wait for the user under
        // it.
        setBusy(false);
        m_services.WarnTitled(QStringLiteral("Vistrel"), r.Message);
        return false;
    }
    SetPagePath(path);
    // The address line belongs to the page in front, so a show loaded into a background tab must
    // leave it alone.
    if (m_services.ActivePage() == this)
        m_services.SetAddressText(path);
    m_services.AddToMRU(QStringLiteral("MRU"), path, 150);
    showContents();
    updateCaption();
    setBusy(false);
    return true;
}

// Writes the show and returns whether that worked. The page takes on the new path only after a
// successful write, so a failed Save As leaves the tab's path as it was.
bool TframeSlideShowEditor::SaveToFile(const QString& path)
{
    setBusy(true);
    m_services.AddToMRU(QStringLiteral("MRU"), path, 150);
    const SlideShowResult r = m_doc.Save(path);
    setBusy(false);
    if (!r.Ok()) {
        m_services.WarnTitled(QStringLiteral("Vistrel"), QStringLiteral("Unable to save [") + path
                                                             + QStringLiteral("]\n") + r.Message);
        return false;
    }
    SetPagePath(path);
    updateCaption();
    return true;
}

// Callers that add a batch mark the show themselves, once after their loop.
bool TframeSlideShowEditor::AddFile(const QString& path) { return m_doc.AddFile(path); }

// The caption is refreshed directly as well as through modifiedChanged, so it is brought up to
// date even when the flag already had this value.
void TframeSlideShowEditor::SetModified(bool modified)
{
    m_doc.SetModified(modified);
    updateCaption();
}

// Builds the tab's caption from the file name without its folder, or Untitled, and adds a mark for
// unsaved changes. A changed trip.vtSlideShow reads "trip.vtSlideShow-*" and a changed new show
// "Untitled-*".
void TframeSlideShowEditor::updateCaption()
{
    const QString fileName = m_doc.FileName();
    const QString name = fileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(fileName).fileName();
    SetCaption(m_doc.Modified() ? name + QStringLiteral("-*") : name);
    // A show without a file has no extension to judge by, so a made-up name with the right one
    // supplies the icon.
    SetTabIcon(FileKindIcon(FileKindOf(fileName.isEmpty() ? QStringLiteral("x.vtSlideShow") : fileName)));
}

void TframeSlideShowEditor::showContents()
{
    tvSelector->setCurrentItem(tvSelector->topLevelItem(0));
    // Set directly too, because the tree reports only a change of its current item and stays
    // silent if the first row is already current.
    nbSelector->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------------------------
// The rows of the document in the list view

QList<int> TframeSlideShowEditor::selectedRows() const { return lvListView->SelectedRows(); }

bool TframeSlideShowEditor::WaitForDigests(int timeoutMs)
{
    return WaitUntil([this] { return !m_doc.DigestsPending(); }, timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Page services

bool TframeSlideShowEditor::OpenDocument(const QString& path) { return LoadFromFile(path); }

QStringList TframeSlideShowEditor::GetSelectedFiles() const { return lvListView->SelectedFiles(); }

// Gives the path of the row a command should act on, or an empty string when nothing is selected.
// The eventFilter method relies on the empty answer to show nothing.
QString TframeSlideShowEditor::GetCurrentItem() const
{
    const QList<int> sel = lvListView->SelectedRows();
    if (sel.isEmpty())
        return {};
    const int current = lvListView->CurrentRow();
    // The current row can lie outside the selection, for instance after it was deselected. With
    // rows 2 and 5 selected, a current row 5 is used, but a current row 7 gives way to the first
    // selected one.
    return m_doc.Model()->PathAt(sel.contains(current) ? current : sel.first());
}

SaveOutcome TframeSlideShowEditor::SaveDocument() { return actFileSaveExecute(); }

void TframeSlideShowEditor::ClosePage()
{
    // A closed page has no footer to keep up to date, so the polling ends here.
    tmrUpdate->stop();
}

// ---------------------------------------------------------------------------------------------
// File commands

bool TframeSlideShowEditor::offerSave()
{
    if (!m_doc.Modified())
        return true;
    if (m_services.Ask(QStringLiteral("Is Modified, Save?")).IsNo())
        return true;
    return actFileSaveExecute() == SaveOutcome::Saved;
}

void TframeSlideShowEditor::actFileNewExecute()
{
    // Unsaved changes are offered for saving before the rows go.
    if (!offerSave())
        return;
    showContents();
    SetPagePath(QString());
    // Follows the offer to save, since the old rows cannot be recovered from the document after
    // it.
    m_doc.New();  // the EXE and about fields keep their values
    const QString name = saveName(m_services, QStringLiteral("Create new Tamrindo slide show file..."),
                                  QStringLiteral("Tamrindo Slide Show Files|*.vtSlideShow"), LastDocumentDir(),
                                  QStringLiteral(".vtSlideShow"));
    if (!name.isEmpty()) {
        StoreLastDocumentDir(name);
        SaveToFile(name);
    }
    // Leaving the picker without a name is not an error: the new show stays in the tab and counts
    // as unchanged, so closing or replacing it straight away asks nothing.
    SetModified(false);
}

void TframeSlideShowEditor::actFileOpenExecute()
{
    // Asked before the picker opens, because the chosen show replaces the one in this tab instead
    // of opening another.
    if (!offerSave())
        return;
    const QString name = m_services.ChooseOpenFile(QStringLiteral("Open Tamrindo slide show file..."),
                                                   QStringLiteral("Slide Show Files|*.vtSlideShow"), LastDocumentDir());
    if (name.isEmpty())
        return;
    StoreLastDocumentDir(name);
    LoadFromFile(name);
}

// Saves to the known file, or asks for a name when there is none. Cancelled can only come from
// that second path, and offerSave and SaveDocument pass on the distinction between it and Failed.
SaveOutcome TframeSlideShowEditor::actFileSaveExecute()
{
    if (m_doc.FileName().isEmpty())
        return actFileSaveAsExecute();
    return SaveToFile(m_doc.FileName()) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

SaveOutcome TframeSlideShowEditor::actFileSaveAsExecute()
{
    // The picker starts at the show's present file if it has one, otherwise in the folder last
    // used for documents.
    const QString name = saveName(m_services, QStringLiteral("Save Tamrindo slide show File..."),
                                  QStringLiteral("Slide Show Files|*.vtSlideShow"),
                                  m_doc.FileName().isEmpty() ? LastDocumentDir() : m_doc.FileName(),
                                  QStringLiteral(".vtSlideShow"));
    if (name.isEmpty())
        return SaveOutcome::Cancelled;
    return SaveToFile(name) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

void TframeSlideShowEditor::actSlideShowPlayExecute()
{
    // Declining is allowed and plays the file as it was last saved. The result of the save is not
    // needed here, because the check below only asks whether there is a file at all.
    if (m_doc.Modified() && m_services.Ask(QStringLiteral("Save first?")).IsYes())
        actFileSaveExecute();
    // The player reads the file: unsaved changes are not played.
    if (m_doc.FileName().isEmpty()) {
        m_services.ShowStatus(QStringLiteral("Save the slide show before playing it"));
        return;
    }
    // The player gets a file name, not m_doc, so it works on its own copy of the show and later
    // edits here do not reach it.
    RunSlideShow(this, m_doc.FileName());
}

void TframeSlideShowEditor::actToolsMakeEXEExecute() { m_services.InformTitled(QStringLiteral("Vistrel"), QStringLiteral("WIP")); }

// ---------------------------------------------------------------------------------------------
// Contents commands

void TframeSlideShowEditor::actContentsAddFilesExecute()
{
    const QStringList names = m_services.ChooseOpenFiles(QStringLiteral("Add files to slide show..."), KnownFormatsFilter,
                                                         LastDocumentDir());
    // An empty list means the picker was left without a choice, and the show stays unmarked.
    if (names.isEmpty())
        return;
    for (const QString& n : names)
        AddFile(n);
    SetModified(true);
}

void TframeSlideShowEditor::actContentsAddDirectoryExecute()
{
    const QString folder = m_services.ChooseFolder(QStringLiteral("Add files to slide show..."), LastDocumentDir());
    if (folder.isEmpty())
        return;
    // Asked only after a folder was chosen, so leaving the picker ends the command without a
    // second question.
    const bool recurse = m_services.Ask(QStringLiteral("Recursively search directory?")).IsYes();
    setBusy(true);
    QStringList files;
    // The same filter as in the Add Files picker decides which files count, so both commands
    // accept the same formats.
    FindFiles(AddTrailingBackslash(folder), files, KnownFormatsFilter, recurse);
    // A folder can bring in many files. Painting is off while they are added one by one and comes
    // back before the busy state ends.
    lvListView->setUpdatesEnabled(false);
    for (const QString& f : files)
        AddFile(f);
    lvListView->setUpdatesEnabled(true);
    setBusy(false);
    SetModified(true);
}

void TframeSlideShowEditor::actContentsAddIVListExecute()
{
    const QString name = m_services.ChooseOpenFile(QStringLiteral("Add files from IVList to slide show..."), kListFilter,
                                                   LastDocumentDir());
    if (name.isEmpty())
        return;
    QStringList files;
    const ListFileResult r = LoadListFile(name, files);
    // The check comes before the loop, so a list that reports an error adds nothing, not even the
    // paths it may already have delivered.
    if (!r.Ok()) {
        m_services.WarnTitled(QStringLiteral("Vistrel"), r.Message);
        return;
    }
    for (const QString& f : files)
        AddFile(f);
    SetModified(true);
}

void TframeSlideShowEditor::actContentsSaveToIVListExecute()
{
    const QString name = saveName(m_services, QStringLiteral("Save files to IVList from slide show..."), kListFilter,
                                  LastDocumentDir(), QStringLiteral(".ivList"));
    if (name.isEmpty())
        return;
    setBusy(true);
    // The paths go through UniquePaths on their way out. This is an export: the show keeps its
    // rows, its file and its modified state.
    const ListFileResult r = SaveListFile(name, TSlideShowDocument::UniquePaths(RowPaths()));
    setBusy(false);
    if (!r.Ok())
        m_services.WarnTitled(QStringLiteral("Vistrel"), r.Message);
}

void TframeSlideShowEditor::actContentsDeleteExecute()
{
    // The rows are taken before the question, so exactly the rows counted in the message are
    // removed, even if the selection changes meanwhile.
    const QList<int> sel = selectedRows();
    if (m_services.Ask(QStringLiteral("Are you certain you wish to delete [") + QString::number(sel.size())
                          + QStringLiteral("] items?")).IsNo())
        return;
    m_doc.RemoveRows(sel);
    SetModified(true);
}

void TframeSlideShowEditor::actContentsClearExecute()
{
    // Counts the whole document, not the selection, as the command removes every row.
    if (m_services.Ask(QStringLiteral("Are you certain you wish to delete [")
                          + QString::number(m_doc.Count()) + QStringLiteral("] items?")).IsNo())
        return;
    m_doc.Clear();
    SetModified(true);
}

void TframeSlideShowEditor::actContentsMoveUpExecute()
{
    // Only the first selected row moves, even if several are selected. With no selection the
    // default of -1 fails the test below, as does row 0, which has nowhere to go.
    const int i = selectedRows().value(0, -1);
    // The selection follows the moved row, so repeating the command carries it on upwards: row 3
    // becomes row 2 and is selected there, then row 1. It also narrows a larger selection to this
    // one row.
    if (i > 0 && m_doc.MoveRow(i, i - 1))
        lvListView->selectionModel()->setCurrentIndex(m_doc.Model()->index(i - 1, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    SetModified(true);
}

void TframeSlideShowEditor::actContentsMoveDownExecute()
{
    const int i = selectedRows().value(0, -1);
    // There is no test for the last row here; the answer of MoveRow decides whether the move took
    // place, and only then is row i + 1 selected.
    if (i >= 0 && m_doc.MoveRow(i, i + 1))
        lvListView->selectionModel()->setCurrentIndex(m_doc.Model()->index(i + 1, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    SetModified(true);
}

void TframeSlideShowEditor::actContentsSortExecute()
{
    setBusy(true);
    // Flipped before sorting, so each use of the command sorts the opposite way from the one
    // before. The direction belongs to the tab, not to the document.
    m_sortAscending = !m_sortAscending;
    m_doc.Sort(m_sortAscending);
    setBusy(false);
    SetModified(true);
}

void TframeSlideShowEditor::actContentsCheckExecute()
{
    // Asked first because a path can also be missing for a while, such as on a drive that is not
    // mounted, and its row would go too.
    if (m_services.Ask(QStringLiteral("Are you sure, this could remove items?")).IsNo())
        return;
    const int removed = m_doc.RemoveMissing();
    // Nothing is reported when no row had to go.
    if (removed > 0)
        m_services.InformTitled(QStringLiteral("Vistrel"), IntToStrThousands(removed) + QStringLiteral(" - Items removed."));
}

// ---------------------------------------------------------------------------------------------
// Selection

void TframeSlideShowEditor::actSelectAllExecute() { lvListView->selectAll(); }
void TframeSlideShowEditor::actSelectNoneExecute() { lvListView->clearSelection(); }

void TframeSlideShowEditor::actSelectInvertExecute()
{
    // Each row's state is read right before it is reversed, and each row is visited once. With
    // three rows and only row 1 selected, rows 0 and 2 end up selected.
    for (int i = 0; i < m_doc.Count(); ++i)
        lvListView->SetRowSelected(i, !lvListView->selectionModel()->isRowSelected(i, {}));
}

void TframeSlideShowEditor::actSelectBySearchExecute()
{
    showContents();
    const std::optional<TSelectByChoice> choice = AskSelectBy();
    // Leaving the dialog returns before clearSelection, so the earlier selection is kept.
    if (!choice)
        return;
    const Qt::CaseSensitivity cs = choice->CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    lvListView->clearSelection();
    for (int i = 0; i < m_doc.Count(); ++i)
        if (m_doc.Model()->PathAt(i).contains(choice->SearchTerm, cs))
            lvListView->SetRowSelected(i, true);
}

// Selects the rows whose files do not exist at this moment and removes nothing, so the user can
// look them over before deleting. It replaces any earlier selection.
void TframeSlideShowEditor::actSelectByMissingExecute()
{
    showContents();
    lvListView->clearSelection();
    int count = 0;
    for (int i = 0; i < m_doc.Count(); ++i) {
        if (!QFileInfo::exists(m_doc.Model()->PathAt(i))) {
            lvListView->SetRowSelected(i, true);
            ++count;
        }
    }
    m_services.ShowStatus(QStringLiteral("[") + QString::number(count) + QStringLiteral("] Selected."));
    // The page's shortcuts work only with the focus inside it, so moving the focus to the list
    // lets the user go on with the delete key command at once.
    lvListView->setFocus();
}

// Refreshes both footer counts. It skips its turn while the program is busy, and the next tick
// after that catches up.
void TframeSlideShowEditor::tmrUpdateTimer()
{
    if (m_services.Busy())
        return;
    lblTotal->setText(QStringLiteral("Total Items: ") + IntToStrThousands(m_doc.Count()));
    lblSelected->setText(QStringLiteral("Selected Items: ") + IntToStrThousands(lvListView->SelectedRows().size()));
}

bool TframeSlideShowEditor::eventFilter(QObject* watched, QEvent* e)
{
    // Alt held while a mouse button is released over the list: a quick look at the file.
    if (watched == lvListView->viewport() && e->type() == QEvent::MouseButtonRelease
        && (static_cast<QMouseEvent*>(e)->modifiers() & Qt::AltModifier)) {
        const QString item = GetCurrentItem();
        // With nothing selected there is no file to show, and the release is treated like any
        // other.
        if (!item.isEmpty())
            ShowQuickView(item);
    }
    // The quick look does not swallow the event; the base class decides, so the list can still
    // finish its own handling of the click.
    return TframePage::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Main-window commands and registration

void actFileNewSlideShowExecute(IVistrelServices& services)
{
    recDirOptions& dirs = services.ProgramOptions().Dirs;
    const QString name = saveName(services, QStringLiteral("Create new slide show..."), QStringLiteral("Vistrel Slide Show|*.vtSlideShow"),
                                  AddTrailingBackslash(dirs.DocumentDir), QStringLiteral(".vtSlideShow"));
    if (name.isEmpty())
        return;
    // dirs refers to the live program options, so the chosen folder becomes the starting point for
    // the next new show.
    dirs.DocumentDir = AddTrailingBackslash(QFileInfo(name).absolutePath());
    auto* page = new TframeSlideShowEditor(services);
    services.AddPage(page, name, QFileInfo(name).fileName());
    // The tab has already been added at this point. If the write fails, SaveToFile has shown the
    // reason, the tab stays open and the name goes no further here.
    if (!page->SaveToFile(name))
        return;
    // Reading the file back puts the tab in the same state as opening an existing show, with its
    // path, address and caption set.
    page->LoadFromFile(name);
    services.AddToMRU(QStringLiteral("MRU"), name, 500);
    services.AddToMRU(QStringLiteral("History"), name, 500);
}

// Plays the chosen show straight away without opening an editor tab. It keeps its folder in
// LastDocumentDir, apart from the DocumentDir used for new shows.
void actFileOpenSlideshowExecute(IVistrelServices& services)
{
    recDirOptions& dirs = services.ProgramOptions().Dirs;
    const QString name = services.ChooseOpenFile(QStringLiteral("Load and run slide show..."),
                                                 QStringLiteral("Vistrel Slideshow|*.vtSlideShow"),
                                                 AddTrailingBackslash(dirs.LastDocumentDir));
    if (name.isEmpty())
        return;
    dirs.LastDocumentDir = AddTrailingBackslash(QFileInfo(name).absolutePath());
    RunSlideShow(services.ParentWidget(), name);
}

void RegisterSlideShowPages()
{
    // The factory makes a fresh editor on each call, tied to the services of the window that asked
    // for it.
    RegisterPageKind(PageKind::SlideShowEditor, [](IVistrelServices& s) { return new TframeSlideShowEditor(s); });
    // The main window's own slide-show commands, joined for each window.
    RegisterWindowHook(QStringLiteral("SlideShows"), [](IVistrelServices& services) {
        // The triggers outlive this call, so they hold a pointer to the services, which therefore
        // have to live as long as the window's actions do.
        IVistrelServices* s = &services;
        // A window without this action is skipped. The action is also the context of the
        // connection, so the connection ends when the action is destroyed.
        if (QAction* a = services.Action(QStringLiteral("actFileNewSlideShow")))
            QObject::connect(a, &QAction::triggered, a, [s] { actFileNewSlideShowExecute(*s); });
        if (QAction* a = services.Action(QStringLiteral("actFileOpenSlideshow")))
            QObject::connect(a, &QAction::triggered, a, [s] { actFileOpenSlideshowExecute(*s); });
    });
}
