/*
 * Runs the gallery editor tab, whose settings pages, picture list and two text editors show and
 * change one TGalleryProject. Edits flow to the project through pushSettings and back through
 * pullSettings, while m_pulling and m_pushing keep the two from answering each other. The list
 * mirrors the project's rows one to one, so a list position serves directly as a row number. An
 * export copies settings and rows, runs on a job, logs as it goes and ends in finishRun. ClosePage
 * has to stop that job and wait for it before the tab goes.
 */
#include "uFrameSimpleHTMLGallery.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>


#include "foundation/uAtomicWrite.h"
#include "foundation/uBigIni.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uFileKinds.h"
#include "foundation/uJobRun.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "shell/uServices.h"
#include "shell/uToolsCommands.h"
#include "uSourceEditor.h"

namespace {
const QString kTitle = QStringLiteral("Simple HTML Gallery");
const QString kGalleryFilter = QStringLiteral("Vistrel HTML Gallery|*.vtGallery");
const QString kIVListFilter = QStringLiteral("IVList Files|*.ivList");
const QString kIntroFilter = QStringLiteral("Known Types|*.htm;*.html;*.txt");
const QString kSelectorWidthKey = QStringLiteral("SimpleHTMLGallery_SelectorWidth");

QString nowText()
{
    const QLocale loc;
    const QDateTime now = QDateTime::currentDateTime();
    return loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(now.time(), QLocale::LongFormat);
}

QString folderOf(const QString& file) { return EnsureTrailingBackslash(QFileInfo(file).absolutePath()); }

// Splits an editor's text into lines, with carriage returns removed first: "a\r\nb" gives a and b.
// An empty text gives an empty list, not a list with one empty line, so in pullSettings it
// compares equal to a setting without lines.
QStringList editorLines(const ISourceEditor* e)
{
    QString text = e->Text();
    text.remove(QLatin1Char('\r'));
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QToolBar* pageBar(QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

// Labels show their text as written ("<TABLE> Classname : " is no markup).
QLabel* plain(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Makes a page title, bold and 1.3 times the label's own size: a 10-point font gives 13 points.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    return l;
}
}  // namespace

TframeSimpleHTMLGallery::TframeSimpleHTMLGallery(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::HTMLGallery, parent), m_services(services), m_doc(new TGalleryProject(this))
{
    // Until the pullSettings call at the end of this constructor clears the flag, signals from
    // half-built pages return early from pushSettings, which reads controls that don't exist yet.
    m_pulling = true;  // the controls follow the document once they all exist
    QPalette normal = QApplication::palette();
    // As all resolve bits are set, Qt takes these colours as set on this widget and doesn't mix in
    // the parent's.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    setAutoFillBackground(true);

    // A target that contains "://" or starts with mailto: is parsed as a URL; anything else is
    // taken as a local path. So D:/web/index.html is opened as a file, and its drive letter isn't
    // misread as a scheme.
    OpenExternal = [](const QString& target) {
        const QUrl url = target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"))
            ? QUrl(target)
            : QUrl::fromLocalFile(target);
        QDesktopServices::openUrl(url);
    };
    AskText = [](const QString& caption, const QString& prompt, const QString& def) { return TryInputText(caption, prompt, def); };

    tbHTML = new QToolBar(this);
    tbHTML->setIconSize(QSize(16, 16));
    tbHTML->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto act = [this](QToolBar* bar, const QString& name, const QString& caption, const QString& icon, std::function<void()> run) {
        auto* a = new QAction(QIcon::fromTheme(icon), caption, this);
        a->setObjectName(name);
        a->setToolTip(QString(caption).remove(QLatin1Char('&')));
        connect(a, &QAction::triggered, this, std::move(run));
        if (bar)
            bar->addAction(a);
        return a;
    };
    actFileNew = act(tbHTML, "actFileNew", "&New", "document-new", [this] { NewFile(); });
    actFileOpen = act(tbHTML, "actFileOpen", "&Open", "document-open", [this] { actFileOpenExecute(); });
    actFileSave = act(tbHTML, "actFileSave", "&Save", "document-save", [this] { actFileSaveExecute(); });
    actFileSaveAs = act(tbHTML, "actFileSaveAs", "Save &As...", "document-save-as", [this] { actFileSaveAsExecute(); });
    tbHTML->addSeparator();
    actExeExecute = act(tbHTML, "actExeExecute", "&Execute", "media-playback-start", [this] { actExeExecuteExecute(); });
    actExeStop = act(tbHTML, "actExeStop", "&Stop", "media-playback-stop", [this] { actExeStopExecute(); });
    // Nothing runs yet; later updateCommands sets this from Running().
    actExeStop->setEnabled(false);
    tbHTML->addSeparator();
    act(tbHTML, "actSelectAll", "Select - &All", "edit-select-all", [this] { actSelectAllExecute(); });
    act(tbHTML, "actSelectNone", "Select - &None", "edit-select-none", [this] { actSelectNoneExecute(); });
    act(tbHTML, "actSelectInvert", "Select - &Invert", "edit-select-invert", [this] { actSelectInvertExecute(); });
    act(tbHTML, "actSelectByMissing", "Select - &Missing", "dialog-warning", [this] { actSelectByMissingExecute(); });
    act(tbHTML, "actSelectBySearch", "Select - &Search", "edit-find", [this] { actSelectBySearchExecute(); });
    tbHTML->addSeparator();
    act(tbHTML, "actEditCut", "Cu&t", "edit-cut", [this] { actEditCutExecute(); });
    act(tbHTML, "actEditCopy", "&Copy", "edit-copy", [this] { actEditCopyExecute(); });
    act(tbHTML, "actEditPaste", "&Paste", "edit-paste", [this] { actEditPasteExecute(); });

    tvSelector = new QTreeWidget(this);
    tvSelector->setHeaderHidden(true);
    tvSelector->setRootIsDecorated(false);
    // The nodes stand in display order, but the number beside each is its page in nbSelector:
    // Introduction Text is second in the tree and opens page 5. The numbers have to match the
    // order in which buildPages adds the pages.
    const std::pair<const char*, int> nodes[] = {{"General", 0},        {"Introduction Text", 5}, {"Thumbnails", 1},
                                                 {"Gallery Files", 2},  {"Gallery Settings", 3},  {"Style Sheet", 4},
                                                 {"Log", 6}};
    // Indexed by page number, not by position in the tree: Introduction Text, page 5, gets
    // text-html. A new page needs an entry here, or the lookup runs past the array.
    const char* icons[] = {"preferences-system", "view-preview", "folder-pictures", "configure", "text-css", "text-html", "view-list-text"};
    for (const auto& [text, page] : nodes) {
        auto* item = new QTreeWidgetItem(tvSelector, {QString::fromLatin1(text)});
        item->setData(0, Qt::UserRole, page);
        item->setIcon(0, QIcon::fromTheme(QString::fromLatin1(icons[page])));
    }
    nbSelector = new QStackedWidget(this);
    // Needs nbSelector, which takes the pages, and the run actions, which the log page shows as
    // buttons; both exist by now.
    buildPages();
    connect(tvSelector, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when the tree loses its current item; the shown page then stays.
        if (item)
            nbSelector->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("splitSelector");
    split->addWidget(tvSelector);
    split->addWidget(nbSelector);
    split->setStretchFactor(1, 1);
    const int width = MainSettings().ReadInteger(QStringLiteral("Settings"), kSelectorWidthKey, 170);
    split->setSizes({width, 800});
    connect(split, &QSplitter::splitterMoved, this, [this, split] {
        // Stored at every move of the handle, under the key read above, so the next gallery tab
        // opens with the same selector width.
        MainSettings().WriteInteger(QStringLiteral("Settings"), kSelectorWidthKey, split->sizes().value(0));
        MainSettingsChanged();
    });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(tbHTML);
    lay->addWidget(split, 1);

    // The project signals row changes and other changes apart. Row changes rebuild the list; the
    // others refresh the controls but not the list, hence the false passed to pullSettings.
    connect(m_doc, &TGalleryProject::rowsChanged, this, &TframeSimpleHTMLGallery::fillContents);
    connect(m_doc, &TGalleryProject::changed, this, [this] {
        // Changes made by others (new, load, the new-gallery command) show in the controls.
        if (!m_pushing)
            pullSettings(false);
        updateCommands();
    });
    connect(m_doc, &TGalleryProject::modifiedChanged, this, &TframeSimpleHTMLGallery::updateSheet);
    m_job = new TJobRunner(m_services, this, this);
    m_job->AddCommands({actExeExecute});
    m_job->AddStopCommands({actExeStop});
    m_job->SetLog([this](const QString& line) { AddLog(line); });

    SetHandler("actFileSaveExecute", [this] { actFileSaveExecute(); });
    SetHandler("actFileSaveAsExecute", [this] { actFileSaveAsExecute(); });
    SetHandler("actSelectAllExecute", [this] { actSelectAllExecute(); });
    SetHandler("actSelectNoneExecute", [this] { actSelectNoneExecute(); });
    SetHandler("actSelectInvertExecute", [this] { actSelectInvertExecute(); });
    SetHandler("actSelectByMissingExecute", [this] { actSelectByMissingExecute(); });
    SetHandler("actSelectBySearchExecute", [this] { actSelectBySearchExecute(); });
    SetHandler("actEditCopyExecute", [this] { actEditCopyExecute(); });
    SetHandler("actEditCutExecute", [this] { actEditCutExecute(); });
    SetHandler("actEditPasteExecute", [this] { actEditPasteExecute(); });
    // Loads the project's settings into the finished controls and clears m_pulling, so that edits
    // reach the project from here on.
    pullSettings();
    ShowPage(0);
}

// Ends a running export while the controls and the project still exist: they are children of this
// widget, and the QWidget destructor deletes them only after this body has run.
TframeSimpleHTMLGallery::~TframeSimpleHTMLGallery() { ClosePage(); }

// Watches the list's viewport, because item views get their mouse events there and not on the view
// itself. The filter runs before the list handles the press, so GetCurrentItem still answers for
// the selection as it was before this click. The event then goes on through the base class, so the
// quick view doesn't take the click away from the list.
bool TframeSimpleHTMLGallery::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvFiles->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
            const QString file = GetCurrentItem();
            if (!file.isEmpty() && QFileInfo(file).isFile())
                ShowQuickView(file);
        }
    }
    return TframePage::eventFilter(watched, event);
}

// Builds the seven pages in the order of their numbers, since QStackedWidget numbers pages as they
// are added, and the tree nodes, ShowPage and currentEditor all use those numbers. The line, spin
// and editor helpers connect each control to pushSettings as they create it.
void TframeSimpleHTMLGallery::buildPages()
{
    const auto line = [this](const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        connect(e, &QLineEdit::textChanged, this, &TframeSimpleHTMLGallery::pushSettings);
        return e;
    };
    const auto spin = [this](const QString& name, int lo, int hi) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        // The range is set before the signal is connected. QSpinBox forces values into it, so a
        // stored width of 10 shows as 25 in a box from 25 to 512, and the next pushSettings writes
        // 25 to the project.
        s->setRange(lo, hi);
        connect(s, &QSpinBox::valueChanged, this, &TframeSimpleHTMLGallery::pushSettings);
        return s;
    };
    const auto page = [this](const QString& title) {
        auto* w = new QWidget(this);
        auto* v = new QVBoxLayout(w);
        v->addWidget(heading(title, w));
        nbSelector->addWidget(w);
        return v;
    };
    const auto action = [this](QToolBar* bar, const QString& name, const QString& caption, const QString& icon,
                               std::function<void()> run) {
        auto* a = new QAction(QIcon::fromTheme(icon), caption, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(run));
        bar->addAction(a);
        return a;
    };

    // 0 General
    {
        QVBoxLayout* v = page(QStringLiteral("General Gallery Settings"));
        auto* form = new QFormLayout;
        txtIndex = line("txtIndex");
        deOutput = line("deOutput");
        auto* browse = new QToolButton(this);
        browse->setText(QStringLiteral("..."));
        connect(browse, &QToolButton::clicked, this, [this] {
            const QString dir = m_services.ChooseFolder(QStringLiteral("Output Root Dir"), deOutput->text());
            // Writing through the edit box fires textChanged, so the folder reaches the project
            // without a further call.
            if (!dir.isEmpty())
                deOutput->setText(EnsureTrailingBackslash(dir));
        });
        auto* out = new QHBoxLayout;
        out->addWidget(deOutput, 1);
        out->addWidget(browse);
        txtImageDir = line("txtImageDir");
        txtTitle = line("txtTitle");
        txtSubTitle = line("txtSubTitle");
        txtAuthor = line("txtAuthor");
        txtLink = line("txtLink");
        txtEMail = line("txtEMail");
        txtCopyright = line("txtCopyright");
        form->addRow(QStringLiteral("Index Filename : "), txtIndex);
        form->addRow(QStringLiteral("Output Root Dir : "), out);
        form->addRow(QStringLiteral("Image Sub Dir : "), txtImageDir);
        form->addRow(QStringLiteral("Title : "), txtTitle);
        form->addRow(QStringLiteral("Sub Title : "), txtSubTitle);
        form->addRow(QStringLiteral("Author : "), txtAuthor);
        form->addRow(QStringLiteral("Main Site URL : "), txtLink);
        form->addRow(QStringLiteral("eMail Address : "), txtEMail);
        form->addRow(QStringLiteral("Copyright : "), txtCopyright);
        auto* bar = pageBar(this);
        action(bar, "actGeneralOpenLink", "&Open Link", "internet-web-browser", [this] {
            if (!txtLink->text().trimmed().isEmpty())
                OpenExternal(txtLink->text());
        });
        action(bar, "actGeneralOpenEmail", "Open &eMail", "mail-send", [this] {
            // The mailto: prefix is what makes OpenExternal take the address as a URL and not as a
            // file path.
            if (!txtEMail->text().trimmed().isEmpty())
                OpenExternal(QStringLiteral("mailto:") + txtEMail->text());
        });
        v->addWidget(bar);
        v->addLayout(form);
        v->addStretch(1);
    }
    // 1 Thumbnails
    {
        QVBoxLayout* v = page(QStringLiteral("Thumbnail Settings"));
        auto* form = new QFormLayout;
        seTNWidth = spin("seTNWidth", 25, 512);
        seTNHeight = spin("seTNHeight", 25, 512);
        chkProp = new QCheckBox(QStringLiteral("Fit Proportionally ? "), this);
        chkGenerateThumbs = new QCheckBox(QStringLiteral("Generate Thumbnails ? "), this);
        for (QCheckBox* c : {chkProp, chkGenerateThumbs})
            connect(c, &QCheckBox::toggled, this, &TframeSimpleHTMLGallery::pushSettings);
        txtThumbDir = line("txtThumbDir");
        form->addRow(QStringLiteral("Thumbnail Width : "), seTNWidth);
        form->addRow(QString(), chkProp);
        form->addRow(QStringLiteral("Thumbnail Height : "), seTNHeight);
        form->addRow(QStringLiteral("Thumbnail Sub Dir : "), txtThumbDir);
        form->addRow(QString(), chkGenerateThumbs);
        v->addLayout(form);
        v->addStretch(1);
    }
    // 2 Contents
    {
        QVBoxLayout* v = page(QStringLiteral("Contents"));
        auto* bar = pageBar(this);
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        action(bar, "actContentAdd", "&Add", "list-add", [this] { actContentAddExecute(); })->setToolTip("Add File(s) to list");
        action(bar, "actContentsAddDir", "Add &Directory", "folder-add", [this] { actContentsAddDirExecute(); })
            ->setToolTip("Add Directory Contents to List");
        action(bar, "actContentsDelete", "&Delete", "list-remove", [this] { actContentsDeleteExecute(); })
            ->setToolTip("Delete entries from list");
        action(bar, "actContentsClear", "&Clear", "edit-clear-all", [this] { actContentsClearExecute(); })->setToolTip("Clear all files");
        bar->addSeparator();
        action(bar, "actContentsEdit", "&Edit", "document-edit", [this] { actContentsEditExecute(); })
            ->setToolTip("Edit selected filename");
        action(bar, "actContentsEditCaption", "Edit &Caption", "edit-rename", [this] { actContentsEditCaptionExecute(); })
            ->setToolTip("Edit entry's caption");
        action(bar, "actContentsMoveUp", "Move - &Up", "go-up", [this] { actContentsMoveExecute(-1); });
        action(bar, "actContentsMoveDown", "Move - Do&wn", "go-down", [this] { actContentsMoveExecute(1); });
        bar->addSeparator();
        action(bar, "actContentsImportIVList", "&Import from IVList", "document-import", [this] { actContentsImportIVListExecute(); });
        action(bar, "actContentsExportToIVList", "E&xport to IVList", "document-export", [this] { actContentsExportToIVListExecute(); });
        lvFiles = new QTreeWidget(this);
        lvFiles->setObjectName("lvFiles");
        lvFiles->setRootIsDecorated(false);
        lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lvFiles->setHeaderLabels({"Filename", "Width", "Height", "T/N Width", "T/N Height", "Caption"});
        lvFiles->header()->resizeSection(0, 380);
        connect(lvFiles, &QTreeWidget::itemDoubleClicked, this, [this] { actContentsEditCaptionExecute(); });
        // A click on a column header orders the rows by that column; a second click reverses.
        lvFiles->header()->setSectionsClickable(true);
        lvFiles->header()->setSortIndicatorShown(true);
        connect(lvFiles->header(), &QHeaderView::sectionClicked, this, [this](int column) {
            // Ascending unless this very column is already sorted ascending: the first click on
            // Width sorts up, the second down, the third up again, and a click on Caption after
            // that starts at up.
            const bool ascending = !(m_sortColumn == column && m_sortAscending);
            m_sortColumn = column;
            m_sortAscending = ascending;
            lvFiles->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            // The project is sorted, not the widget, and the list is refilled from it. Sorting
            // only the widget would break the match between list positions and row numbers that
            // selecting, deleting and moving depend on.
            m_doc->SortRows(column, ascending);
        });
        // Alt and a click show the selected row's picture in the quick view.
        lvFiles->viewport()->installEventFilter(this);
        v->addWidget(bar);
        v->addWidget(lvFiles, 1);
    }
    // 3 Gallery settings
    {
        QVBoxLayout* v = page(QStringLiteral("Gallery Preferences"));
        auto* form = new QFormLayout;
        seRows = spin("seRows", 1, 10);
        seCellSpacing = spin("seCellSpacing", 0, 100);
        seCellPadding = spin("seCellPadding", 0, 100);
        seBorder = spin("seBorder", 0, 100);
        cboType = new QComboBox(this);
        // Filled before the signal is connected, so adding the first entry, which changes the
        // current index, isn't taken as an edit. The entry's position is the value kept in
        // Settings().Type.
        cboType->addItems(GalleryTypeCaptions());
        connect(cboType, &QComboBox::currentIndexChanged, this, &TframeSimpleHTMLGallery::pushSettings);
        form->addRow(QStringLiteral("Images Per Row : "), seRows);
        form->addRow(QStringLiteral("Cell Spacing : "), seCellSpacing);
        form->addRow(QStringLiteral("Cell Padding : "), seCellPadding);
        form->addRow(QStringLiteral("Border : "), seBorder);
        form->addRow(QStringLiteral("Gallery Type : "), cboType);
        v->addLayout(form);
        v->addStretch(1);
    }
    // Creates an editor whose changes go to pushSettings, and passes on any limitation it reports
    // to the status line.
    const auto editor = [this](SourceLanguage language) {
        ISourceEditor* e = CreateSourceEditor(language, this);
        e->SetOnChanged([this] { pushSettings(); });
        if (!e->Limitation().isEmpty())
            m_services.ShowStatus(e->Limitation());
        return e;
    };
    // Adds New, Open, Import and Export for one editor. Open replaces the whole text, Import
    // replaces the selection, and Export writes the selected text alone. The handlers capture by
    // value because they run long after these parameters are gone.
    const auto textCommands = [this, action](QToolBar* bar, const QString& prefix, ISourceEditor* e, const QString& clearQuestion,
                                             bool clearUnlessNo, const QString& openTitle, const QString& openFilter,
                                             const QString& importTitle, const QString& importFilter, const QString& exportTitle,
                                             const QString& exportExt) {
        action(bar, prefix + "New", "&New/Clear", "document-new", [=, this] {
            const int answer = m_services.Ask(clearQuestion);
            // Answer 6 clears in both uses. With clearUnlessNo, which the introduction passes,
            // every answer except 7 clears as well; the style sheet keeps its text on anything but
            // 6.
            if (answer == 6 || (clearUnlessNo && answer != 7))
                e->Clear();
        });
        action(bar, prefix + "Open", "&Open", "document-open", [=, this] {
            const QString f = m_services.ChooseOpenFile(openTitle, openFilter, startDir("LastImportDir"));
            if (f.isEmpty())
                return;
            // Remembered as soon as a file is chosen, even if reading it then fails.
            m_services.ProgramOptions().Dirs.LastImportDir = folderOf(f);
            QFile file(f);
            // The bytes are decoded as UTF-8 and carriage returns dropped, so the editor receives
            // plain line feeds, the form editorLines and the settings work with.
            if (file.open(QIODevice::ReadOnly))
                e->SetText(QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r')));
            else
                m_services.Warn(QStringLiteral("Could not read [") + f + QStringLiteral("]: ") + file.errorString());
        });
        action(bar, prefix + "Import", "&Import", "document-import", [=, this] {
            const QString f = m_services.ChooseOpenFile(importTitle, importFilter, startDir("LastImportDir"));
            if (f.isEmpty())
                return;
            m_services.ProgramOptions().Dirs.LastImportDir = folderOf(f);
            QFile file(f);
            if (file.open(QIODevice::ReadOnly))
                e->ReplaceSelectedText(QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r')));
            else
                m_services.Warn(QStringLiteral("Could not read [") + f + QStringLiteral("]: ") + file.errorString());
        });
        action(bar, prefix + "Export", "E&xport", "document-export", [=, this] {
            const QString f = m_services.ChooseSaveFile(exportTitle, importFilter, startDir("LastImportDir") + exportExt, true);
            if (f.isEmpty())
                return;
            m_services.ProgramOptions().Dirs.LastImportDir = folderOf(f);
            const WriteResult w = WriteFileAtomic(f, e->SelectedText().toUtf8());
            if (!w.ok())
                m_services.Warn(w.message);
        });
    };
    // 4 Style sheet
    {
        QVBoxLayout* v = page(QStringLiteral("Style Sheet"));
        auto* bar = pageBar(this);
        // memStyle has to be created before textCommands is called, which copies the pointer into
        // its handlers; a later assignment wouldn't reach them.
        memStyle = editor(SourceLanguage::Css);
        memStyle->Widget()->setObjectName("memStyle");
        textCommands(bar, "actCSS", memStyle, QStringLiteral("Okay to clear Style Sheet?"), false,
                     QStringLiteral("Load Style Sheet..."), QStringLiteral("Style Sheets|*.css"),
                     QStringLiteral("Import to Style Sheet..."), QStringLiteral("Style Sheets|*.css;*.html;*.txt"),
                     QStringLiteral("Export from Style Sheet..."), QStringLiteral(".css"));
        v->addWidget(bar);
        v->addWidget(plain(QStringLiteral("This is inserted in the <STYLE> in the HTML Header and should be CSS"), this));
        v->addWidget(memStyle->Widget(), 1);
        auto* form = new QFormLayout;
        txtTableClassName = line("txtTableClassName");
        txtTRClassName = line("txtTRClassName");
        txtTDClassName = line("txtTDClassName");
        txtPClassname = line("txtPClassname");
        txtH1Classname = line("txtH1Classname");
        txtH2Classname = line("txtH2Classname");
        txtH3Classname = line("txtH3Classname");
        form->addRow(plain(QStringLiteral("<TABLE> Classname : "), this), txtTableClassName);
        form->addRow(plain(QStringLiteral("<TR> Classname : "), this), txtTRClassName);
        form->addRow(plain(QStringLiteral("<TD> Classname : "), this), txtTDClassName);
        form->addRow(plain(QStringLiteral("<P> Classname : "), this), txtPClassname);
        form->addRow(plain(QStringLiteral("<H1> Classname : "), this), txtH1Classname);
        form->addRow(plain(QStringLiteral("<H2> Classname : "), this), txtH2Classname);
        form->addRow(plain(QStringLiteral("<H3> Classname : "), this), txtH3Classname);
        v->addLayout(form);
        v->addWidget(plain(QStringLiteral("This information should match the CSS style sheet, and be available in there too.\r\n"
                                               "This is only applicable to the Simple Gallery Type, the List type has its own settings!"),
                                this));
    }
    // 5 Introduction
    {
        QVBoxLayout* v = page(QStringLiteral("Gallery Introduction"));
        auto* bar = pageBar(this);
        synBlurb = editor(SourceLanguage::Html);
        synBlurb->Widget()->setObjectName("synBlurb");
        textCommands(bar, "actIntro", synBlurb, QStringLiteral("Okay to clear introduction text?"), true,
                     QStringLiteral("Load Introduction from File..."), kIntroFilter,
                     QStringLiteral("Import to Introduction from File..."), kIntroFilter,
                     QStringLiteral("Export Introduction to File..."), QStringLiteral(".txt"));
        v->addWidget(bar);
        v->addWidget(plain(QStringLiteral("This should be HTML code, with no header information, which is automatically added by the "
                                               "generator\r\nIt is inserted before the Thumbnail gallery/table"),
                                this));
        v->addWidget(synBlurb->Widget(), 1);
    }
    // 6 Log
    {
        QVBoxLayout* v = page(QStringLiteral("Output Log"));
        auto* bar = pageBar(this);
        // The handler reads lbLog through this when it is clicked, so the list may be created
        // further down.
        action(bar, "actLogClear", "&Clear", "edit-clear", [this] {
            if (m_services.Ask(QStringLiteral("Okay to clear>")) == 6)
                lbLog->clear();
        });
        action(bar, "actLogSaveAs", "Save &As", "document-save-as", [this] {
            const QString f = m_services.ChooseSaveFile(QStringLiteral("Save Log to File..."), QStringLiteral("Log Files|*.txt;*.log"),
                                                        startDir("LastExportDir") + QStringLiteral(".log"), true);
            if (f.isEmpty())
                return;
            m_services.ProgramOptions().Dirs.LastExportDir = folderOf(f);
            // Lines are joined with CR LF and one more ends the file: entries a and b give a, CR
            // LF, b, CR LF. An empty log gives a single line break.
            QStringList lines;
            for (int i = 0; i < lbLog->count(); ++i)
                lines << lbLog->item(i)->text();
            const WriteResult w = WriteFileAtomic(f, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
            if (!w.ok())
                m_services.Warn(w.message);
        });
        lbLog = new QListWidget(this);
        lbLog->setObjectName("lbLog");
        lbLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->addWidget(bar);
        v->addWidget(lbLog, 1);
        auto* run = new QHBoxLayout;
        // The buttons take the tool bar's own actions as default action, so they are enabled and
        // disabled together with them and need no handling in updateCommands.
        for (QAction* a : {actExeExecute, actExeStop}) {
            auto* b = new QToolButton(this);
            b->setDefaultAction(a);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            run->addWidget(b);
        }
        run->addStretch(1);
        v->addLayout(run);
    }
}

// ---------------------------------------------------------------------------------------------
// Document <-> controls

void TframeSimpleHTMLGallery::pullSettings(bool rows)
{
    // Without the flag, the first setText would fire pushSettings, which would read all the other
    // controls with their old values and write those over the settings still waiting to be copied.
    m_pulling = true;
    const TGallerySettings& s = m_doc->Settings();
    txtIndex->setText(s.Index);
    deOutput->setText(s.Output);
    txtImageDir->setText(s.ImageDir);
    txtTitle->setText(s.Title);
    txtSubTitle->setText(s.SubTitle);
    txtAuthor->setText(s.Author);
    txtLink->setText(s.Link);
    txtEMail->setText(s.Email);
    txtCopyright->setText(s.Copyright);
    seTNWidth->setValue(s.TNWidth);
    seTNHeight->setValue(s.TNHeight);
    txtThumbDir->setText(s.ThumbDir);
    chkGenerateThumbs->setChecked(s.GenerateThumbs);
    chkProp->setChecked(s.Prop);
    seRows->setValue(s.Rows);
    seCellSpacing->setValue(s.Cellspacing);
    seCellPadding->setValue(s.Cellpadding);
    seBorder->setValue(s.Border);
    cboType->setCurrentIndex(s.Type);
    txtTableClassName->setText(s.TableClass);
    txtTRClassName->setText(s.TRClass);
    txtTDClassName->setText(s.TDClass);
    txtPClassname->setText(s.PClass);
    txtH1Classname->setText(s.H1Class);
    txtH2Classname->setText(s.H2Class);
    txtH3Classname->setText(s.H3Class);
    // Text is set only when the lines differ, so an editor that already shows the right text isn't
    // reset. Both sides are compared as line lists, because the project keeps lines and the editor
    // one string.
    if (editorLines(memStyle) != s.Style)
        memStyle->SetText(s.Style.join(QLatin1Char('\n')));
    if (editorLines(synBlurb) != s.Blub)
        synBlurb->SetText(s.Blub.join(QLatin1Char('\n')));
    // From here on a change in a control counts as an edit again and goes to the project.
    m_pulling = false;
    // The list is rebuilt on request only, since row changes have their own connection to
    // fillContents.
    if (rows)
        fillContents();
    updateSheet();
    updateCommands();
}

// Collects all controls into one settings object, whichever of them changed. A setting with a
// control needs a line here and one in pullSettings: missing here, edits to it are lost; missing
// there, the next push overwrites it with the control's stale value.
void TframeSimpleHTMLGallery::pushSettings()
{
    if (m_pulling)
        return;
    // Starts from the project's present settings, so fields without a control keep their values.
    TGallerySettings s = m_doc->Settings();
    s.Index = txtIndex->text();
    s.Output = deOutput->text();
    s.ImageDir = txtImageDir->text();
    s.Title = txtTitle->text();
    s.SubTitle = txtSubTitle->text();
    s.Author = txtAuthor->text();
    s.Link = txtLink->text();
    s.Email = txtEMail->text();
    s.Copyright = txtCopyright->text();
    s.TNWidth = seTNWidth->value();
    s.TNHeight = seTNHeight->value();
    s.ThumbDir = txtThumbDir->text();
    s.GenerateThumbs = chkGenerateThumbs->isChecked();
    s.Prop = chkProp->isChecked();
    s.Rows = seRows->value();
    s.Cellspacing = seCellSpacing->value();
    s.Cellpadding = seCellPadding->value();
    s.Border = seBorder->value();
    s.Type = cboType->currentIndex();
    s.TableClass = txtTableClassName->text();
    s.TRClass = txtTRClassName->text();
    s.TDClass = txtTDClassName->text();
    s.PClass = txtPClassname->text();
    s.H1Class = txtH1Classname->text();
    s.H2Class = txtH2Classname->text();
    s.H3Class = txtH3Classname->text();
    s.Style = editorLines(memStyle);
    s.Blub = editorLines(synBlurb);
    // When SetSettings signals a change, the handler would answer with pullSettings. That would
    // set the text of the very line being typed in and move its cursor to the end, so m_pushing
    // holds the answer back.
    m_pushing = true;
    m_doc->SetSettings(s);
    m_pushing = false;
}

// Rebuilds the list from the project's rows, in the same order. clear() deletes the items and with
// them the selection, so the selected numbers are noted first and selected again afterwards.
// Numbers past the new end are dropped: with rows 1 and 4 selected and three rows left, only row 1
// is selected again. The numbers aren't tied to files, so a caller that removes or moves rows has
// to put the selection right itself.
void TframeSimpleHTMLGallery::fillContents()
{
    const QList<int> keep = selectedRows();
    const QLocale loc;
    lvFiles->clear();
    QList<QTreeWidgetItem*> items;
    for (const TGalleryRow& r : m_doc->Rows()) {
        auto* item = new QTreeWidgetItem({r.File, IntToStrThousands(r.Width), IntToStrThousands(r.Height),
                                          IntToStrThousands(r.ThumbWidth), IntToStrThousands(r.ThumbHeight), r.Caption});
        item->setIcon(0, FileKindIcon(FileKindOf(r.File)));
        items << item;
    }
    lvFiles->addTopLevelItems(items);
    for (int row : keep)
        if (row < items.size())
            items[row]->setSelected(true);
}

// Caption, page path and icon follow the project's file name and modified flag: a new gallery with
// edits shows "Untitled - *". While there is no file name the page path is left as it is, and the
// icon is that of a gallery file.
void TframeSimpleHTMLGallery::updateSheet()
{
    const QString file = m_doc->FileName();
    QString name = file.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(file).fileName();
    SetCaption(m_doc->Modified() ? name + QStringLiteral(" - *") : name);
    if (!file.isEmpty())
        SetPagePath(file);
    SetTabIcon(FileKindIcon(FileKindOf(file.isEmpty() ? QStringLiteral("untitled.vtGallery") : file)));
}

// Execute needs an idle job, a gallery that has a file name and an output folder that isn't blank.
// actExeExecuteExecute checks the same three again, since disabling the action doesn't stop a
// direct call.
void TframeSimpleHTMLGallery::updateCommands()
{
    actExeExecute->setEnabled(!Running() && !m_doc->FileName().isEmpty() && !m_doc->Settings().Output.trimmed().isEmpty());
    actExeStop->setEnabled(Running());
}

// Picks the folder by its field name and adds the trailing separator. A name not compared here,
// LastImportDir included, gives LastImportDir, so a new field needs its own branch.
QString TframeSimpleHTMLGallery::startDir(const QString& field) const
{
    const auto& d = m_services.ProgramOptions().Dirs;
    const QString dir = field == QLatin1String("LastDocumentDir") ? d.LastDocumentDir
        : field == QLatin1String("LastIVListDir")                 ? d.LastIVListDir
        : field == QLatin1String("LastExportDir")                 ? d.LastExportDir
                                                                  : d.LastImportDir;
    return EnsureTrailingBackslash(dir);
}

// ---------------------------------------------------------------------------------------------
// File commands

void TframeSimpleHTMLGallery::NewFile()
{
    // The project is reset first; then the former gallery's log is cleared and pullSettings copies
    // the fresh settings into the controls.
    m_doc->NewFile(&MainSettings(), m_services.ProgramOptions().Dirs.LastExportDir);
    lbLog->clear();
    pullSettings();
    ShowPage(0);
}

// Loads a gallery and brings the page in line with it. The busy state ends before the result is
// looked at, so both outcomes leave it and the warning isn't shown while it is on. On failure the
// method returns before it touches the log, the remembered folder or the recent lists.
bool TframeSimpleHTMLGallery::LoadFromFile(const QString& path)
{
    m_services.SetBusy(true);
    const GalleryFileResult r = m_doc->LoadFromFile(path);
    m_services.SetBusy(false);
    if (!r.ok()) {
        m_services.Warn(r.status == GalleryFileResult::Status::Missing ? QStringLiteral("That file doesn't exist!")
                                                                       : QStringLiteral("The gallery could not be read:\n") + r.message);
        return false;
    }
    lbLog->clear();
    pullSettings();
    ShowPage(0);
    m_services.ProgramOptions().Dirs.LastExportDir = folderOf(path);
    m_services.AddToMRU(QStringLiteral("MRU"), path, 35);
    m_services.AddToMRU(QStringLiteral("History"), path, 35);
    m_services.RebuildMenus();
    return true;
}

// Writes the project, and only on success updates the remembered folder, the recent lists and the
// stored defaults. updateCommands is called because a first save can give the gallery its file
// name, one of the conditions for Execute.
bool TframeSimpleHTMLGallery::SaveToFile(const QString& path)
{
    m_services.SetBusy(true);
    const GalleryFileResult r = m_doc->SaveToFile(path);
    m_services.SetBusy(false);
    if (!r.ok()) {
        m_services.Warn(QStringLiteral("The gallery could not be saved; your changes are kept:\n") + r.message);
        return false;
    }
    m_services.ProgramOptions().Dirs.LastExportDir = folderOf(path);
    m_services.AddToMRU(QStringLiteral("MRU"), path, 35);
    m_services.AddToMRU(QStringLiteral("History"), path, 35);
    m_doc->WriteDefaults(MainSettings());
    MainSettingsChanged();
    updateSheet();
    updateCommands();
    m_services.RebuildMenus();
    return true;
}

bool TframeSimpleHTMLGallery::actFileSaveExecute()
{
    if (m_doc->FileName().isEmpty())
        return actFileSaveAsExecute();
    return SaveToFile(m_doc->FileName());
}

bool TframeSimpleHTMLGallery::actFileSaveAsExecute()
{
    const QString f = m_services.ChooseSaveFile(QStringLiteral("Save Simple HTML Gallery..."), kGalleryFilter,
                                                startDir("LastDocumentDir"), true);
    if (f.isEmpty())
        return false;
    // The extension is compared in lower case and added when it differs: trip becomes
    // trip.vtGallery, trip.VTGALLERY stays, and trip.txt becomes trip.txt.vtGallery.
    const QString path = LowerFileExt(f) == QLatin1String(".vtgallery") ? f : f + QStringLiteral(".vtGallery");
    m_services.ProgramOptions().Dirs.LastDocumentDir = folderOf(path);
    return SaveToFile(path);
}

void TframeSimpleHTMLGallery::actFileOpenExecute()
{
    const QString f = m_services.ChooseOpenFile(QStringLiteral("Load Simple HTML Gallery..."), kGalleryFilter, startDir("LastDocumentDir"));
    if (f.isEmpty())
        return;
    m_services.ProgramOptions().Dirs.LastDocumentDir = folderOf(f);
    LoadFromFile(f);
}

bool TframeSimpleHTMLGallery::Modified() const { return m_doc->Modified(); }

// Tells a cancelled name dialog (Cancelled) from a write that failed (Failed), which the plain
// true or false of actFileSaveExecute can't.
SaveOutcome TframeSimpleHTMLGallery::SaveDocument()
{
    if (m_doc->FileName().isEmpty()) {
        const QString f = m_services.ChooseSaveFile(QStringLiteral("Save Simple HTML Gallery..."), kGalleryFilter,
                                                    startDir("LastDocumentDir"), true);
        if (f.isEmpty())
            return SaveOutcome::Cancelled;
        return SaveToFile(f) ? SaveOutcome::Saved : SaveOutcome::Failed;
    }
    return SaveToFile(m_doc->FileName()) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

QString TframeSimpleHTMLGallery::GetFileName() const { return m_doc->FileName(); }

// Gives the selected positions in rising order, whatever order they were clicked in, so callers
// can take rows.first() as the topmost one.
QList<int> TframeSimpleHTMLGallery::selectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        if (lvFiles->topLevelItem(i)->isSelected())
            rows << i;
    return rows;
}

// The positions index the project's rows directly, which holds as long as fillContents has run
// since the rows last changed.
QStringList TframeSimpleHTMLGallery::GetSelectedFiles() const
{
    QStringList files;
    for (int row : selectedRows())
        files << m_doc->Rows()[row].File;
    return files;
}

// Prefers the current item if it is also selected, otherwise the topmost selected row. With rows 2
// and 5 selected, a current row of 5 gives row 5 and a current row of 7 gives row 2. No selection
// gives an empty string, and a missing current item counts as position -1, which no selection
// contains.
QString TframeSimpleHTMLGallery::GetCurrentItem() const
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return {};
    const int current = lvFiles->indexOfTopLevelItem(lvFiles->currentItem());
    return m_doc->Rows()[rows.contains(current) ? current : rows.first()].File;
}

// ---------------------------------------------------------------------------------------------
// Contents

void TframeSimpleHTMLGallery::addFilesWithBusy(const QStringList& files)
{
    // Shared by the file, folder and IVList commands. The list isn't refilled here; that comes
    // from the project's rowsChanged signal.
    m_services.SetBusy(true);
    m_doc->AddFiles(files);
    m_services.SetBusy(false);
}

void TframeSimpleHTMLGallery::actContentAddExecute()
{
    const QStringList files =
        m_services.ChooseOpenFiles(QStringLiteral("Add File(s) to Gallery..."), KnownFormatsFilter, startDir("LastImportDir"));
    if (files.isEmpty())
        return;
    // last() needs a list that isn't empty, which the return above ensures.
    m_services.ProgramOptions().Dirs.LastImportDir = folderOf(files.last());
    addFilesWithBusy(files);
}

void TframeSimpleHTMLGallery::actContentsAddDirExecute()
{
    const QString dir = m_services.ChooseFolder(QStringLiteral("Add Directory to Gallery..."), startDir("LastImportDir"));
    if (dir.isEmpty())
        return;
    // Only answer 6 searches subfolders; any other answer still adds the pictures of the chosen
    // folder itself.
    const bool recursive = m_services.Ask(QStringLiteral("Recursively search directory?")) == 6;
    m_services.ProgramOptions().Dirs.LastImportDir = EnsureTrailingBackslash(dir);
    QStringList found;
    QDirIterator it(dir, QDir::Files, recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString f = it.next();
        if (IsImageFile(f))
            found << f;
    }
    // QDirIterator gives files in no fixed order, so they are sorted by full path. The comparison
    // is case-sensitive: Zoo.jpg comes before apple.jpg in the same folder.
    found.sort();
    addFilesWithBusy(found);
    m_doc->SetModified(true);
}

void TframeSimpleHTMLGallery::actContentsDeleteExecute()
{
    // Taken once before the question, so the number asked about is the number of rows deleted.
    const QList<int> rows = selectedRows();
    if (m_services.Ask(QStringLiteral("Delete [") + IntToStrThousands(rows.size()) + QStringLiteral("] entires?")) != 6)
        return;
    m_doc->DeleteRows(rows);
    // The refill selects the same row numbers again, and those now belong to other files: after
    // deleting rows 1 and 2 of rows 0 to 4, the former rows 3 and 4 would be selected, and a
    // second Delete would hit files nobody picked.
    lvFiles->clearSelection();
}

void TframeSimpleHTMLGallery::actContentsClearExecute()
{
    if (m_services.Ask(QStringLiteral("Okay to clear [") + IntToStrThousands(m_doc->RowCount()) + QStringLiteral("] entries?")) != 6)
        return;
    m_doc->ClearRows();
}

void TframeSimpleHTMLGallery::actContentsEditExecute()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // With several rows selected, the topmost one is edited, and the dialog opens in that file's
    // folder.
    const int row = rows.first();
    const QString f = m_services.ChooseOpenFile(QStringLiteral("Edit File in Gallery..."), KnownFormatsFilter,
                                                folderOf(m_doc->Rows()[row].File));
    if (!f.isEmpty())
        m_doc->RefreshRow(row, f);
}

void TframeSimpleHTMLGallery::actContentsEditCaptionExecute()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first();
    const std::optional<QString> answer = AskText(QStringLiteral("Simple HTML Gallery"), QStringLiteral("Edit Caption : "),
                                                  m_doc->Rows()[row].Caption);
    // Cancel and a blank answer both keep the old caption; any other text is stored without its
    // outer spaces.
    if (answer && !answer->trimmed().isEmpty())
        m_doc->SetCaption(row, answer->trimmed());
}

void TframeSimpleHTMLGallery::actContentsMoveExecute(int delta)
{
    // Moves the one selected row by delta, -1 for up and 1 for down. With several rows selected,
    // or none, nothing happens.
    const QList<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    // A refused move leaves the selection alone. After a move the refilled list has the old number
    // selected, which now belongs to the neighbour, so the selection is moved along: row 3 with
    // delta -1 is selected again as row 2. The item is looked up after the move, because refilling
    // deletes the former items.
    if (m_doc->MoveRow(rows.first(), delta)) {
        lvFiles->clearSelection();
        QTreeWidgetItem* item = lvFiles->topLevelItem(rows.first() + delta);
        item->setSelected(true);
        lvFiles->setCurrentItem(item);
    }
}

void TframeSimpleHTMLGallery::actContentsImportIVListExecute()
{
    const QString f = m_services.ChooseOpenFile(QStringLiteral("Import IVList..."), kIVListFilter, startDir("LastIVListDir"));
    if (f.isEmpty())
        return;
    m_services.ProgramOptions().Dirs.LastIVListDir = folderOf(f);
    QStringList list;
    // The list file is read before any row is added, so a failed read leaves the gallery as it
    // was.
    const ListFileResult r = LoadListFile(f, list);
    if (r.Status != ListFileStatus::Ok) {
        m_services.Warn(r.Message);
        return;
    }
    addFilesWithBusy(list);
}

void TframeSimpleHTMLGallery::actContentsExportToIVListExecute()
{
    const QString f = m_services.ChooseSaveFile(QStringLiteral("Export to IVList..."), kIVListFilter,
                                                startDir("LastIVListDir") + QStringLiteral(".ivList"), true);
    if (f.isEmpty())
        return;
    m_services.ProgramOptions().Dirs.LastIVListDir = folderOf(f);
    // Only the file paths are handed to SaveListFile; captions and sizes stay behind, so importing
    // the list again doesn't bring edited captions back.
    QStringList files;
    for (const TGalleryRow& r : m_doc->Rows())
        files << r.File;
    const ListFileResult r = SaveListFile(f, files);
    if (r.Status != ListFileStatus::Ok)
        m_services.Warn(r.Message);
}

// ---------------------------------------------------------------------------------------------
// Selection and clipboard, by page

int TframeSimpleHTMLGallery::CurrentPage() const { return nbSelector->currentIndex(); }

// Null on pages without a text editor. The selection and clipboard commands use that to fall
// through to the log, or to do nothing.
ISourceEditor* TframeSimpleHTMLGallery::currentEditor() const
{
    return CurrentPage() == 4 ? memStyle : CurrentPage() == 5 ? synBlurb : nullptr;
}

// Acts on the page that is shown: the list on page 2, an editor on pages 4 and 5, the log on page
// 6. On the other pages it does nothing.
void TframeSimpleHTMLGallery::actSelectAllExecute()
{
    if (CurrentPage() == 2)
        lvFiles->selectAll();
    else if (ISourceEditor* e = currentEditor())
        e->SelectAll(true);
    else if (CurrentPage() == 6)
        lbLog->selectAll();
}

void TframeSimpleHTMLGallery::actSelectNoneExecute()
{
    if (CurrentPage() == 2)
        lvFiles->clearSelection();
    else if (ISourceEditor* e = currentEditor())
        e->SelectAll(false);
    else if (CurrentPage() == 6)
        lbLog->clearSelection();
}

void TframeSimpleHTMLGallery::actSelectInvertExecute()
{
    if (CurrentPage() == 2) {
        for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
            lvFiles->topLevelItem(i)->setSelected(!lvFiles->topLevelItem(i)->isSelected());
    } else if (ISourceEditor* e = currentEditor()) {
        // An editor switches between everything and nothing selected. A selection of blanks counts
        // as none, so it turns into a full one.
        e->SelectAll(e->SelectedText().trimmed().isEmpty());
    } else if (CurrentPage() == 6) {
        for (int i = 0; i < lbLog->count(); ++i)
            lbLog->item(i)->setSelected(!lbLog->item(i)->isSelected());
    }
}

// Selects the rows whose path doesn't lead to a file, which Delete can then remove in one go. A
// path that names a folder counts as missing too.
void TframeSimpleHTMLGallery::actSelectByMissingExecute()
{
    if (CurrentPage() != 2)
        return;
    lvFiles->clearSelection();
    for (int i = 0; i < m_doc->RowCount(); ++i)
        if (!QFileInfo(m_doc->Rows()[i].File).isFile())
            lvFiles->topLevelItem(i)->setSelected(true);
}

void TframeSimpleHTMLGallery::actSelectBySearchExecute()
{
    if (CurrentPage() != 2)
        return;
    // The old selection goes before the question, so cancelling or an empty term leaves nothing
    // selected.
    lvFiles->clearSelection();
    const std::optional<QString> term =
        AskText(QStringLiteral("Simple HTML Gallery"), QStringLiteral("Enter Filename Search Term : "), QString());
    if (!term || term->isEmpty())
        return;
    // The term is looked for in the whole path, with case respected: trip matches D:/trip/a.jpg,
    // Trip doesn't.
    for (int i = 0; i < m_doc->RowCount(); ++i)
        if (m_doc->Rows()[i].File.contains(*term, Qt::CaseSensitive))
            lvFiles->topLevelItem(i)->setSelected(true);
}

// On the log page the current line alone is copied, even if more lines are selected.
void TframeSimpleHTMLGallery::actEditCopyExecute()
{
    if (ISourceEditor* e = currentEditor())
        e->Copy();
    else if (CurrentPage() == 6 && lbLog->currentItem())
        QApplication::clipboard()->setText(lbLog->currentItem()->text());
}

void TframeSimpleHTMLGallery::actEditCutExecute()
{
    if (ISourceEditor* e = currentEditor()) {
        e->Cut();
    } else if (CurrentPage() == 6 && lbLog->currentItem()) {
        QApplication::clipboard()->setText(lbLog->currentItem()->text());
        // The line is blanked rather than removed, so the lines after it keep their positions and
        // a paste can fill it again.
        lbLog->currentItem()->setText(QString());
    }
}

void TframeSimpleHTMLGallery::actEditPasteExecute()
{
    if (ISourceEditor* e = currentEditor())
        e->Paste();
    else if (CurrentPage() == 6 && lbLog->currentItem())
        lbLog->currentItem()->setText(QApplication::clipboard()->text());
}

// ---------------------------------------------------------------------------------------------
// Log and run

void TframeSimpleHTMLGallery::ShowPage(int page)
{
    // Looks for the node that carries the page number, since tree order and page order differ.
    // Making it current already switches the page through currentItemChanged; the explicit call
    // covers the case where the node was current before and no signal comes. A number without a
    // node changes nothing.
    for (int i = 0; i < tvSelector->topLevelItemCount(); ++i)
        if (tvSelector->topLevelItem(i)->data(0, Qt::UserRole).toInt() == page) {
            tvSelector->setCurrentItem(tvSelector->topLevelItem(i));
            nbSelector->setCurrentIndex(page);
            return;
        }
}

void TframeSimpleHTMLGallery::AddLog(const QString& message)
{
    // An empty message gives a blank line without a time, which can serve as a gap between
    // entries.
    lbLog->addItem(message.isEmpty() ? QString() : nowText() + QStringLiteral(" : ") + message);
    // Makes the new line current without altering the selection, so lines the user has selected
    // stay selected while an export logs.
    lbLog->setCurrentRow(lbLog->count() - 1, QItemSelectionModel::NoUpdate);
    lbLog->scrollToBottom();
}

void TframeSimpleHTMLGallery::actExeExecuteExecute()
{
    if (Running() || m_doc->FileName().isEmpty() || m_doc->Settings().Output.trimmed().isEmpty())
        return;
    static const char* const before[] = {"Executing...Create Simple Tabular Gallery...", "Executing...Create Simple List Based Gallery...",
                                         "Executing...Create List View Tabular Based Gallery...", "Executing...Create Framed Gallery..."};
    const int type = m_doc->Settings().Type;
    // Type indexes the four texts above, so the bounds match that array; a combo box without a
    // choice gives -1 and stops here.
    if (type < 0 || type > 3)
        return;
    m_services.ShowStatus(QString::fromLatin1(before[type]));
    TGalleryExportInput input;
    // The worker gets copies, so later edits in the tab neither disturb a running export nor show
    // up in it.
    input.Settings = m_doc->Settings();
    input.Rows = m_doc->Rows();
    ShowPage(6);
    lbLog->clear();
    // The range is the number of rows, which the export's done count is set against; an empty
    // gallery gets a range of 1 rather than 0.
    m_job->ShowRange(std::max(1, int(input.Rows.size())));
    // The first function runs on the worker and uses input and job alone; log lines and progress
    // go through the job, because widgets may be used only in the GUI thread. The second receives
    // the result and hands it to finishRun.
    m_job->Start<TGalleryExportResult>(
        [input](const TJobContext& job) {
            TGalleryExportCallbacks cb;
            cb.Log = [&job](const QString& line) { job.Log(line); };
            cb.Progress = [&job](int done, int) { job.Progress(done); };
            return RunGalleryExport(input, job.StopFlag(), cb);
        },
        [this](TGalleryExportResult& r) { finishRun(r); });
}

void TframeSimpleHTMLGallery::actExeStopExecute()
{
    // Requests the stop without waiting for it; finishRun follows when the job has ended.
    m_job->Stop();
}

bool TframeSimpleHTMLGallery::Running() const
{
    // m_job is created late in the constructor, so a call before that has to find nothing running.
    return m_job && m_job->Running();
}

// Takes the result, brings the commands back and tells the user how the run went. exportFinished
// is emitted on both ways out, so a listener hears the end of a run even when the tab is closing.
void TframeSimpleHTMLGallery::finishRun(const TGalleryExportResult& result)
{
    m_lastResult = result;
    if (!m_job->WorkError().isEmpty()) {
        // Whatever ended the job early, the tab and the window come back to idle.
        m_lastResult = {};
        m_lastResult.status = TGalleryExportResult::Status::Failed;
        m_lastResult.Message = QStringLiteral("The export stopped: ") + m_job->WorkError();
    }
    updateCommands();
    if (m_closing) {
        emit exportFinished();
        return;
    }
    static const char* const after[] = {"Finished Create Simple Tabular Gallery...", "Finished Create Simple List Based Gallery...",
                                        "Finished Create List View Tabular Based Gallery...", "Finished Create Framed Gallery..."};
    // The clamp keeps the index within the four texts: a Type of -1 takes the first and one of 7
    // the last.
    m_services.ShowStatus(QString::fromLatin1(after[std::clamp(m_doc->Settings().Type, 0, 3)]));
    const TGalleryExportResult& r = m_lastResult;
    // Refused and Failed bring their own message. For other outcomes the index file on disk
    // decides, not the status: if it exists, the user is offered it, and if not, a warning
    // follows.
    if (r.status == TGalleryExportResult::Status::Refused || r.status == TGalleryExportResult::Status::Failed) {
        m_services.Warn(r.Message);
    } else if (QFileInfo(r.IndexFile).isFile()) {
        // Answer 6 opens the page itself; any other answer opens the folder it is in, so
        // D:/web/index.html leads to D:/web.
        if (m_services.Ask(QStringLiteral("View File?")) == 6)
            OpenExternal(r.IndexFile);
        else
            OpenExternal(QFileInfo(r.IndexFile).absolutePath());
    } else {
        m_services.Warn(QStringLiteral("File wasn't properly generated!"));
    }
    emit exportFinished();
}

void TframeSimpleHTMLGallery::ClosePage()
{
    // The export stops at its next file and ends before the tab goes; its finish step runs
    // without the questions it would ask (the tab is closing).
    if (!Running())
        return;
    // Has to be set before Wait, because finishRun reads it while the job is being ended.
    m_closing = true;
    m_job->Stop();
    m_job->Wait();
}

// ---------------------------------------------------------------------------------------------

namespace {
// A new gallery tab for the given files, titled after the page they came from.
void newHTMLGallery(IVistrelServices& services, const QString& title, const QString& author, const QStringList& files)
{
    // Read before AddPage, after which the new page may be the active one and its own empty name
    // would be found.
    const QString noted = services.ActivePage() ? services.ActivePage()->GetFileName() : QString();
    auto* page = new TframeSimpleHTMLGallery(services);
    services.AddPage(page, QStringLiteral("Untitled"), QStringLiteral("Untitled"));
    page->NewFile();
    TGalleryProject& doc = page->Document();
    // Edited as a copy and handed back in a single SetSettings, so the project doesn't see a
    // half-filled state.
    TGallerySettings s = doc.Settings();
    // A title that isn't blank wins. Otherwise the file of the formerly active page names the
    // gallery, so D:/lists/trip.ivList gives "Gallery for [trip]"; without either it is "A
    // Gallery".
    s.Title = !title.trimmed().isEmpty() ? title
        : !noted.trimmed().isEmpty()     ? QStringLiteral("Gallery for [") + QFileInfo(noted).completeBaseName() + QLatin1Char(']')
                                         : QStringLiteral("A Gallery");
    s.Author = !author.trimmed().isEmpty() ? author : GetLoginUserName();
    s.Copyright = QStringLiteral("Copyright ") + QString::number(QDate::currentDate().year()) + QStringLiteral(", Original Owners");
    s.SubTitle = QStringLiteral("A Simple Gallery of Images");
    s.Output = EnsureTrailingBackslash(services.ProgramOptions().Dirs.LastExportDir);
    s.Index = QStringLiteral("index.html");
    s.ImageDir = QStringLiteral("img/");
    s.ThumbDir = QStringLiteral("img/tb/");
    s.Type = 0;
    doc.SetSettings(s);
    doc.ApplyStoredDefaults(MainSettings());
    services.SetBusy(true);
    doc.AddFiles(files);
    services.SetBusy(false);
    // Marks the gallery as unsaved whatever the calls before did to the flag, so a cancelled save
    // below leaves it shown as modified.
    doc.SetModified(true);
    // A gallery without a file name goes on to Save As. The result isn't needed: if the user
    // cancels, the tab stays open with the gallery unsaved.
    page->actFileSaveExecute();
}
}  // namespace

// NewFile in the factory gives a page made by the main window its starting settings;
// newHTMLGallery creates its page directly and so makes that call itself. The command pointer is
// filled here, so the tools command reaches newHTMLGallery only once this has run.
void RegisterGalleryPages()
{
    RegisterPageKind(PageKind::HTMLGallery, [](IVistrelServices& s) {
        auto* page = new TframeSimpleHTMLGallery(s);
        page->NewFile();
        return page;
    });
    TToolsCommands::NewHTMLGallery = newHTMLGallery;
}
