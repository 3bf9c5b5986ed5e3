/*
 * Runs the tab that shows one collection: its sections on the left and, on the right, the current
 * section as a single image, thumbnails or a list. m_contents is the working list of image paths;
 * Model mirrors it row for row, and both views share one selection. Edits change m_contents first
 * and then go through syncListToContents to the document and the views, while the property fields
 * are written back before another image, section or save takes over. Images are decoded on worker
 * threads, and a generation counter discards results that come too late. Longer work goes through
 * RunJob, which gathers data off the GUI thread and applies it on that thread afterwards.
 */
#include "uFrameCollectionBrowser.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QScrollBar>
#include <QWheelEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <numeric>

#include "browse/uBrowserModel.h"
#include "browse/uFrameThumbNail.h"
#include "collections/uCollectionRepository.h"
#include "collections/uCollectionReports.h"
#include "foundation/uBigIni.h"
#include "foundation/uDLGCSVViewer.h"
#include "foundation/uHTMLViewer.h"
#include "shell/uOpenCommands.h"
#include "collections/uDLGProperties.h"
#include "collections/uDLGSectionProperties.h"
#include "foundation/uChangerHandover.h"
#include "foundation/uDLGCategorySelect.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uDLGSetMXCollection.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uNativePath.h"
#include "foundation/uDLGRenameMacro.h"
#include "foundation/uSettings.h"
#include "browse/uFullscreen.h"
#include "foundation/uDLGTagEdit.h"
#include "foundation/uDLGQSlideshow.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uPageKinds.h"
#include "shell/uServices.h"

namespace {
const QString kFilter = QStringLiteral("arvoPelar Collections|*.pzCollection");
// The position in this list is the value stored as an image's ColorTag, so reordering or inserting
// names would change the colour of images already tagged.
const QStringList kColorTags{QStringLiteral("White"), QStringLiteral("Black"), QStringLiteral("Red"),
                             QStringLiteral("Green"), QStringLiteral("Blue"), QStringLiteral("Yellow")};
// Indexed by a section's marker number. Slot 0 only fills the place for "no marker": setSectionRow
// uses the plain folder icon for values outside 1 to 3.
const char* kMarkerIcons[] = {"", "emblem-favorite", "dialog-warning", "face-sad"};
}  // namespace

// The picture of page 0: the image fitted into the panel (never enlarged), centred on a dark
// ground; nothing when no image is shown.
class TCollectionImagePanel : public QWidget {
public:
    explicit TCollectionImagePanel(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("pnlImage"));
        setMinimumSize(64, 64);
    }
    // Keeps the image and asks for a repaint; scaling is left to paintEvent, so resizing the panel
    // refits the picture without decoding it again.
    void SetImage(const QImage& image)
    {
        m_image = image;
        update();
    }
    const QImage& Image() const { return m_image; }
    // Plain callbacks, since the class has no Q_OBJECT and so cannot declare signals of its own.
    // Either may stay empty; the event handlers test before calling.
    std::function<void()> DoubleClicked;
    std::function<void(int)> Wheel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1E, 0x1E, 0x1E));
        if (m_image.isNull())
            return;
        QSize s = m_image.size();
        // Fits the picture into the panel less 5 pixels each way. In a panel of 805 by 605, a 1600
        // by 800 image becomes 800 by 400 and is drawn at (2, 102); a 300 by 200 image keeps its
        // size and is merely centred.
        if (s.width() > width() - 5 || s.height() > height() - 5)
            s.scale(QSize(width() - 5, height() - 5), Qt::KeepAspectRatio);
        const QRect r(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, m_image);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (DoubleClicked)
            DoubleClicked();
    }
    void wheelEvent(QWheelEvent* e) override
    {
        // Turning the wheel down steps forward and up steps back, five images at a time with Ctrl
        // held. With Alt or Shift held nothing moves.
        if (Wheel && !(e->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)))
            Wheel((e->angleDelta().y() < 0 ? 1 : -1) * ((e->modifiers() & Qt::ControlModifier) ? 5 : 1));
        // Accepted even when no step is made, so the event does not travel on to a parent widget.
        e->accept();
    }

private:
    QImage m_image;
};

TframeCollectionBrowser::TframeCollectionBrowser(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::Collection, parent), m_services(services), Doc(new TCollectionDocument(this))
{
    setObjectName(QStringLiteral("frameCollectionBrowser"));
    // The tab's bars and lists keep the desktop's colours; the image panel paints its own.
    QPalette normal = QApplication::palette();
    // Marks each palette role as set explicitly. Without this, roles counted as unset would be
    // taken from the parent's palette, and the tab would follow the parent's colours instead of
    // the desktop's.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    setAutoFillBackground(true);
    Model = new TBrowserModel(this);
    // One selection model serves both the thumbnail grid and the list, so a selection made on one
    // page is there on the other. It belongs to Model, so the two views must be given this same
    // Model.
    Selection = new QItemSelectionModel(Model, this);
    // The same flags are used twice: here for the columns the model is told to show, and further
    // down for the columns the list view hides. Keeping one table keeps the two in step.
    QList<bool> shown(TBrowserModel::ColumnCount, false);
    for (int c : {TBrowserModel::colFilename, TBrowserModel::colSize, TBrowserModel::colWidth, TBrowserModel::colHeight,
                  TBrowserModel::colMD5, TBrowserModel::colMegaPixels})
        shown[c] = true;
    Model->SetShownColumns(shown);
    // A section gathers images from many folders: its list names each by its full path.
    Model->SetFullPathCaptions(true);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    tbCollection = new QToolBar(this);
    tbCollection->setIconSize(QSize(16, 16));
    tbCollection->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lay->addWidget(tbCollection);
    auto* split = new QSplitter(Qt::Horizontal, this);
    lay->addWidget(split, 1);

    // Sections.
    auto* left = new QWidget(split);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    lvCollection = new QTreeWidget(left);
    lvCollection->setObjectName(QStringLiteral("lvCollection"));
    lvCollection->setHeaderLabels({QStringLiteral("Section"), QStringLiteral("Count")});
    lvCollection->setColumnWidth(0, 215);
    lvCollection->setColumnWidth(1, 75);
    lvCollection->setRootIsDecorated(false);
    lvCollection->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCollection->setContextMenuPolicy(Qt::ActionsContextMenu);
    ll->addWidget(lvCollection, 1);
    lblSections = new QLabel(QStringLiteral("Sections: 0"), left);
    lblImageCount = new QLabel(QStringLiteral("Image Count: 0"), left);
    auto* sbar = new QHBoxLayout;
    sbar->addWidget(lblSections);
    sbar->addWidget(lblImageCount);
    ll->addLayout(sbar);
    split->addWidget(left);
    // Sections load on a click and not on a change of current row. buildSectionRows and
    // SelectSection can therefore move the highlight themselves without starting another load.
    connect(lvCollection, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (!m_services.Busy())
            SelectSection(lvCollection->indexOfTopLevelItem(item));
    });

    // Pages.
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    nbBrowser = new QStackedWidget(right);
    rl->addWidget(nbBrowser, 1);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 900});

    // Page 0: the image and its properties.
    auto* pg0 = new QWidget(nbBrowser);
    auto* p0 = new QVBoxLayout(pg0);
    p0->setContentsMargins(0, 0, 0, 0);
    tcPreview = new QTabWidget(pg0);
    auto* preview = new QWidget(tcPreview);
    auto* pv = new QVBoxLayout(preview);
    pv->setContentsMargins(0, 0, 0, 0);
    pnlImage = new TCollectionImagePanel(preview);
    pnlImage->DoubleClicked = [this] {
        // The index is checked on each double click because it is -1 while no image is shown, for
        // example after an NSFW section was declined.
        if (m_currentIndex >= 0 && m_currentIndex < m_contents.size())
            m_services.OpenPath(m_contents[m_currentIndex]);
    };
    pnlImage->Wheel = [this](int step) { Navigate(step); };
    pv->addWidget(pnlImage, 1);
    lblInfo = new QLabel(preview);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pv->addWidget(lblInfo);
    tcPreview->addTab(preview, QStringLiteral("Preview"));
    auto* props = new QWidget(tcPreview);
    auto* pf = new QFormLayout(props);
    txtCaption = new QLineEdit(props);
    tbRating = new QSlider(Qt::Horizontal, props);
    tbRating->setRange(0, 10);
    txtWidth = new QLineEdit(props);
    txtWidth->setReadOnly(true);
    txtHeight = new QLineEdit(props);
    txtHeight->setReadOnly(true);
    cboColorTag = new QComboBox(props);
    cboColorTag->addItems(kColorTags);
    txtMD5 = new QLineEdit(props);
    auto* btnMD5 = new QToolButton(props);
    btnMD5->setText(QStringLiteral("Click for MD5"));
    // The checksum is computed on request, since it means reading the whole file. When the current
    // image is not an existing file the field is emptied instead.
    connect(btnMD5, &QToolButton::clicked, this, [this] {
        const QString p = GetCurrentItem();
        txtMD5->setText(QFileInfo(p).isFile() ? FileMD5(p) : QString());
    });
    auto* md5Row = new QWidget(props);
    auto* mh = new QHBoxLayout(md5Row);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->addWidget(txtMD5, 1);
    mh->addWidget(btnMD5);
    memDescription = new QPlainTextEdit(props);
    memDescription->setMaximumHeight(90);
    connect(memDescription, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memDescription->toPlainText();
        // The description is held to one line of at most 2048 characters. setPlainText triggers
        // this handler again, but the shortened text meets both conditions, so the second pass
        // changes nothing. The cursor goes to the end because replacing the text resets it.
        if (t.size() > 2048 || t.contains(QLatin1Char('\n'))) {
            memDescription->setPlainText(FlattenToOneLine(t).left(2048));
            memDescription->moveCursor(QTextCursor::End);
        }
    });
    txtTags = new QLineEdit(props);
    connect(txtTags, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = txtTags->cursorPosition();
        txtTags->setText(t.toUpper());
        txtTags->setCursorPosition(pos);
    });
    pf->addRow(QStringLiteral("Caption : "), txtCaption);
    pf->addRow(QStringLiteral("Rating : "), tbRating);
    pf->addRow(QStringLiteral("Width : "), txtWidth);
    pf->addRow(QStringLiteral("Height : "), txtHeight);
    pf->addRow(QStringLiteral("Color Tag : "), cboColorTag);
    pf->addRow(QStringLiteral("MD5 : "), md5Row);
    pf->addRow(QStringLiteral("Description : "), memDescription);
    pf->addRow(QStringLiteral("Tags : "), txtTags);
    tcPreview->addTab(props, QStringLiteral("Properties"));
    p0->addWidget(tcPreview, 1);
    sbPos = new QSlider(Qt::Horizontal, pg0);
    sbPos->setObjectName(QStringLiteral("sbPos"));
    // Reacts to letting go of the slider, not to its movement, so dragging across a long section
    // does not ask for an image at every position passed.
    connect(sbPos, &QSlider::sliderReleased, this, [this] {
        if (sbPos->value() >= 0 && sbPos->value() < m_contents.size())
            ShowImage(m_contents[sbPos->value()]);
    });
    p0->addWidget(sbPos);
    nbBrowser->addWidget(pg0);

    // Page 1: thumbnails.
    auto* pg1 = new QWidget(nbBrowser);
    auto* p1 = new QVBoxLayout(pg1);
    p1->setContentsMargins(0, 0, 0, 0);
    auto* pageBar = new QHBoxLayout;
    auto* btnBack = new QToolButton(pg1);
    btnBack->setText(QStringLiteral("&Back"));
    auto* btnNext = new QToolButton(pg1);
    btnNext->setText(QStringLiteral("&Next"));
    lblPage = new QLabel(QStringLiteral("Page XX/XX"), pg1);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    pageBar->addWidget(btnBack);
    pageBar->addWidget(lblPage);
    pageBar->addWidget(btnNext);
    pageBar->addStretch(1);
    p1->addLayout(pageBar);
    sbThumbs = new ThumbnailGrid(pg1);
    sbThumbs->SetServices(&m_services);
    sbThumbs->SetOptions(ThumbOptionsFrom(m_services.ProgramOptions()));
    sbThumbs->setModel(Model);
    sbThumbs->setSelectionModel(Selection);
    p1->addWidget(sbThumbs, 1);
    nbBrowser->addWidget(pg1);
    connect(btnBack, &QToolButton::clicked, sbThumbs, &ThumbnailGrid::BackPage);
    connect(btnNext, &QToolButton::clicked, sbThumbs, &ThumbnailGrid::NextPage);
    // The label is rewritten whenever the grid reports a new page, so the paging buttons and the
    // grid's own scrolling need no label code of their own.
    connect(sbThumbs, &ThumbnailGrid::pageChanged, this, [this] { lblPage->setText(sbThumbs->PageLabel()); });
    // Opening a tile makes the image current first and then turns to the image page.
    connect(sbThumbs, &ThumbnailGrid::tileActivated, this, [this](const QString& path, int) {
        ShowImage(path);
        ShowPage(0);
    });

    // Page 2: the list.
    lvListView = new QTreeView(nbBrowser);
    lvListView->setObjectName(QStringLiteral("lvListView"));
    lvListView->setModel(Model);
    lvListView->setSelectionModel(Selection);
    lvListView->setRootIsDecorated(false);
    lvListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvListView->setUniformRowHeights(true);
    // Hides the columns whose flag is off, with the flags already given to the model.
    for (int c = 0; c < TBrowserModel::ColumnCount; ++c)
        lvListView->setColumnHidden(c, !shown[c]);
    lvListView->setColumnWidth(TBrowserModel::colFilename, 250);
    nbBrowser->addWidget(lvListView);
    connect(lvListView, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.row() < m_contents.size())
            ShowImage(m_contents[i.row()]);
    });
    // Tells the model which rows are on screen. When the list ends above the bottom edge there is
    // no row at the lower point, and the last row of the model is used instead.
    auto requestVisible = [this] {
        const QModelIndex top = lvListView->indexAt(QPoint(1, 1));
        const QModelIndex bottom = lvListView->indexAt(QPoint(1, lvListView->viewport()->height() - 2));
        if (top.isValid())
            Model->RequestRows(top.row(), bottom.isValid() ? bottom.row() : Model->rowCount() - 1);
    };
    connect(lvListView->verticalScrollBar(), &QScrollBar::valueChanged, this, requestVisible);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 4, 2);
    // Three labels: the file name, which takes the spare width, then the selection and position
    // counts, and last the job state. The timer refreshes the first two, RunJob the third.
    for (int i = 0; i < 3; ++i) {
        hdrFooter[i] = new QLabel(this);
        footer->addWidget(hdrFooter[i], i == 0 ? 1 : 0);
    }
    hdrFooter[2]->setText(QStringLiteral("Idle"));
    lay->addLayout(footer);

    // Commands.
    auto* viewImage = makeAction("btnView_Image", QStringLiteral("Image"), "image-x-generic", [this] { ShowPage(0); }, false);
    auto* viewThumbs = makeAction("btnView_Thumbs", QStringLiteral("Thumbnails"), "view-grid", [this] { ShowPage(1); }, false);
    auto* viewList = makeAction("btnView_List", QStringLiteral("List"), "view-list-details", [this] { ShowPage(2); }, false);
    tbCollection->addSeparator();
    actNavTop = makeAction("actNavTop", QStringLiteral("&Top"), "go-first", [this] { actNavTopExecute(); });
    actNavBackFive = makeAction("actNavBackFive", QStringLiteral("Back &5"), "go-previous-skip", [this] { Navigate(-5); });
    actNavBack = makeAction("actNavBack", QStringLiteral("&Back"), "go-previous", [this] { Navigate(-1); });
    actNavNext = makeAction("actNavNext", QStringLiteral("&Next"), "go-next", [this] { Navigate(1); });
    actNavNext5 = makeAction("actNavNext5", QStringLiteral("Nex&t 5"), "go-next-skip", [this] { Navigate(5); });
    actNavLast = makeAction("actNavLast", QStringLiteral("&Last"), "go-last", [this] { actNavLastExecute(); });
    // Adds a button with a menu and leaves that menu in m_menu. The makeAction calls that follow
    // land in it until the next dropMenu call or until m_menu is set back to null.
    auto dropMenu = [this](const QString& caption) {
        auto* b = new QToolButton(tbCollection);
        b->setText(caption);
        b->setPopupMode(QToolButton::InstantPopup);
        m_menu = new QMenu(b);
        b->setMenu(m_menu);
        tbCollection->addWidget(b);
    };
    tbCollection->addSeparator();
    dropMenu(QStringLiteral("File"));
    makeAction("actFileNew", QStringLiteral("&New"), "document-new", [this] { actFileNewExecute(); }, false);
    makeAction("actFileOpen", QStringLiteral("&Open"), "document-open", [this] { actFileOpenExecute(); }, false);
    m_menu->addSeparator();
    makeAction("actFileCatToCollection", QStringLiteral("&Categories to Collection"), "folder-new", [this] { actFileCatToCollectionExecute(); }, false);
    makeAction("actFileSaveAs", QStringLiteral("Save &As..."), "document-save-as", [this] { actFileSaveAsExecute(); }, false);
    makeAction("actFileShareableZip", QStringLiteral("Create Shareable &Zip File"), "package-x-generic", [this] { actFileShareableZipExecute(); }, false);
    makeAction("actFileExportToCSV", QStringLiteral("Export to CS&V"), "text-csv", [this] { actFileExportToCSVExecute(); }, false);
    makeAction("actFileProperties", QStringLiteral("&Properties"), "document-properties", [this] { actFilePropertiesExecute(); }, false);
    dropMenu(QStringLiteral("Reports"));
    makeAction("actReportsCollectionContents", QStringLiteral("Collection Contents"), "text-html", [this] { actReportsCollectionContentsExecute(); }, false);
    makeAction("actReportsIntegrity", QStringLiteral("&Integrity Check"), "text-html", [this] { actReportsIntegrityExecute(); }, false);
    makeAction("actSectionContentsCSV", QStringLiteral("Section Contents CSV"), "text-csv", [this] { actSectionContentsCSVExecute(); }, false);
    makeAction("actSectionMissingWrong", QStringLiteral("&Integrity Report (CSV)"), "text-csv", [this] { actSectionMissingWrongExecute(); }, false);
    dropMenu(QStringLiteral("Section"));
    // Remembered here because m_menu moves on to the next menu, while the finished Section menu is
    // needed again as the section list's context menu.
    QMenu* sectionMenu = m_menu;
    auto* secAdd = makeAction("actSectionAdd", QStringLiteral("&Add Section"), "list-add", [this] { actSectionAddExecute(); }, false);
    makeAction("actSectionAddFiles", QStringLiteral("Add &File(s) to Section"), "document-new", [this] { actSectionAddFilesExecute(); }, false);
    makeAction("actSectionAddDir", QStringLiteral("Add Dir&ectory to Section"), "folder-new", [this] { actSectionAddDirExecute(); }, false);
    makeAction("actSectionProperties", QStringLiteral("Section &Properties"), "document-properties", [this] { actSectionPropertiesExecute(); }, false);
    makeAction("actSectionRename", QStringLiteral("&Rename Section"), "edit-rename", [this] { actSectionRenameExecute(); }, false);
    makeAction("actSectionMoveUp", QStringLiteral("Move &Up"), "go-up", [this] { actSectionMoveUpExecute(); }, false);
    makeAction("actSectionMoveDown", QStringLiteral("Move &Down"), "go-down", [this] { actSectionMoveDownExecute(); }, false);
    makeAction("actSectionFavourite", QStringLiteral("&Favourite"), kMarkerIcons[1], [this] { ToggleMarker(smFavourite); }, false);
    makeAction("actSectionNSFW", QStringLiteral("&NSFW"), kMarkerIcons[2], [this] { ToggleMarker(smNSFW); }, false);
    makeAction("actSectionThumbsDown", QStringLiteral("Thumbs &Down"), kMarkerIcons[3], [this] { ToggleMarker(smThumbsDown); }, false);
    makeAction("actSectionDelete", QStringLiteral("&Delete Section"), "edit-delete", [this] { actSectionDeleteExecute(); }, false);
    m_menu->addSeparator();
    makeAction("actSectionDeleteFiles", QStringLiteral("Dele&te File(s)"), "list-remove", [this] { actSectionDeleteFilesExecute(); }, false);
    makeAction("actSectionCheckForMissing", QStringLiteral("&Check for Missing Files"), "edit-find", [this] { actSectionCheckForMissingExecute(); }, false);
    makeAction("actSectionAddDirTop", QStringLiteral("Add Section(s) using Top Dire&ctories"), "folder-new", [this] { actSectionAddDirTopExecute(); }, false);
    makeAction("actSectionAddFromIVList", QStringLiteral("Add from &IVList"), "text-x-generic", [this] { actSectionAddFromIVListExecute(); }, false);
    makeAction("actSectionAddFromCategory", QStringLiteral("Add from &Category"), "", [this] { actSectionAddFromCategoryExecute(); }, false);
    makeAction("actSectionAddTagsToSection", QStringLiteral("Add/Edit Ta&gs"), "tag", [this] { actSectionAddTagsToSectionExecute(); }, false);
    makeAction("actSectionSaveToIVList", QStringLiteral("Save to &Image List"), "document-save", [this] { actSectionSaveToIVListExecute(); }, false);
    makeAction("actSectionSaveToZip", QStringLiteral("Save to &Zip"), "package-x-generic", [this] { actSectionSaveToZipExecute(); }, false);
    {
        auto* catMenu = new QMenu(QStringLiteral("Add to Category"), this);
        m_menu->addMenu(catMenu);
        // Refilled each time it opens, so categories added since the last time appear. With none,
        // a disabled entry takes the place of an empty menu.
        connect(catMenu, &QMenu::aboutToShow, this, [this, catMenu] {
            catMenu->clear();
            for (const QString& name : ReadCategoryNames(m_services.ProgramOptions().CategoryFile))
                catMenu->addAction(name, this, [this, name] { AddSelectionToCategory(name); });
            if (catMenu->isEmpty())
                catMenu->addAction(QStringLiteral("(no categories)"))->setEnabled(false);
        });
    }
    dropMenu(QStringLiteral("File Operations"));
    makeAction("actFileActionCopyTo", QStringLiteral("&Copy To..."), "edit-copy", [this] { actFileActionCopyToExecute(); }, false);
    makeAction("actFileActionMoveTo", QStringLiteral("&Move To..."), "go-jump", [this] { actFileActionMoveToExecute(); }, false);
    makeAction("actFileActionDelete", QStringLiteral("&Delete"), "user-trash", [this] { actFileActionDeleteExecute(); }, false);
    makeAction("actFileActionRename", QStringLiteral("&Rename"), "edit-rename", [this] { actFileActionRenameExecute(); }, false);
    makeAction("actSelectionReplacePathPart", QStringLiteral("&Replace Path Part"), "edit-find-replace", [this] { actSelectionReplacePathPartExecute(); }, false);
    makeAction("actSelectionFindOnDrives", QStringLiteral("&Find on Drives"), "edit-find", [this] { actSelectionFindOnDrivesExecute(); }, false);
    dropMenu(QStringLiteral("Slide Show"));
    makeAction("actSlideShowPlay", QStringLiteral("&Play"), "media-playback-start", [this] { actSlideShowPlayExecute(); }, false);
    makeAction("actSlideShowPause", QStringLiteral("P&ause"), "media-playback-pause", [this] { actSlideShowPauseExecute(); }, false);
    makeAction("actSlideShowSetup", QStringLiteral("&Setup Slideshow"), "preferences-system-time", [this] { actSlideShowSetupExecute(); }, false);
    // From here on makeAction adds to the toolbar again. Left set, the remaining buttons would end
    // up in the Slide Show menu.
    m_menu = nullptr;
    makeAction("actSlideshowPlayPause", QStringLiteral("Play/Pause Slideshow"), "media-playback-start", [this] { actSlideshowPlayPauseExecute(); }, false);
    tbCollection->addSeparator();
    makeAction("actViewFullScreen", QStringLiteral("&Fullscreen"), "view-fullscreen", [this] { actViewFullScreenExecute(); }, false);
    makeAction("actToolsMXCollection", QStringLiteral("Set &Murafin Collection"), "preferences-desktop-wallpaper", [this] { actToolsMXCollectionExecute(); }, false);
    makeAction("actFileSave", QStringLiteral("&Save"), "document-save", [this] { SaveDocument(); });
    for (QAction* a : {viewImage, viewThumbs, viewList})
        a->setCheckable(true);
    viewImage->setChecked(true);
    Q_UNUSED(secAdd);
    // Shares the actions of the Section menu with the list, whose ActionsContextMenu policy shows
    // them on a right click. It has to come after the menu is complete, since the actions are
    // copied from it as it stands now.
    lvCollection->addActions(sectionMenu->actions());
    // Routed commands of the main window.
    SetHandler(QStringLiteral("actNavBackExecute"), [this] { Navigate(-1); });
    SetHandler(QStringLiteral("actNavNextExecute"), [this] { Navigate(1); });
    SetHandler(QStringLiteral("actNavTopExecute"), [this] { actNavTopExecute(); });
    SetHandler(QStringLiteral("actNavLastExecute"), [this] { actNavLastExecute(); });
    SetHandler(QStringLiteral("actFileSaveExecute"), [this] { SaveDocument(); });
    // Dialogs, the external viewer and the image loader are called through these function members,
    // so they can be exchanged without changing the commands that use them.
    OpenExternally = [](const QString& f) { QDesktopServices::openUrl(QUrl::fromLocalFile(f)); };
    AskText = [](const QString& c, const QString& p, const QString& d) { return InputText(c, p, d); };
    AskMask = [](const QString& mask) { return ShowRenameMacroEditor(QString(), mask); };
    AskInterval = [](int seconds) { return AskSlideShowInterval(seconds); };
    LoadImage = [](const QString& path, const ImageLoadOptions& o) { return LoadImageFile(path, o); };
    SetHandler(QStringLiteral("actEditCopyImageExecute"), [this] { actEditCopyImageExecute(); });
    SetHandler(QStringLiteral("actEditCopyFilesExecute"), [this] { actEditCopyFilesExecute(); });
    SetHandler(QStringLiteral("actEditCopyFileNameToClipboardExecute"), [this] { actEditCopyFileNameToClipboardExecute(); });
    SetHandler(QStringLiteral("actEditCopyPathExecute"), [this] { actEditCopyPathExecute(); });
    SetHandler(QStringLiteral("actSelectAllExecute"), [this] { lvListView->selectAll(); });
    SetHandler(QStringLiteral("actSelectNoneExecute"), [this] { Selection->clearSelection(); });
    // Works from the rows selected before the change and applies the opposite set in one go. With
    // rows 0 and 2 of four selected, the result is rows 1 and 3.
    SetHandler(QStringLiteral("actSelectInvertExecute"), [this] {
        QList<int> rows;
        const QList<int> sel = SelectedRows();
        for (int r = 0; r < Model->rowCount(); ++r)
            if (!sel.contains(r))
                rows << r;
        SelectRows(rows);
    });
    // Looks at the disk for each path of the section, so the selection reflects the files present
    // at that moment.
    SetHandler(QStringLiteral("actSelectByMissingExecute"), [this] {
        QList<int> rows;
        for (int r = 0; r < m_contents.size(); ++r)
            if (!QFileInfo::exists(m_contents[r]))
                rows << r;
        SelectRows(rows);
    });

    // These connections belong to the present document object. LoadFromFile swaps in a new one and
    // has to make them again.
    connect(Doc, &TCollectionDocument::modifiedChanged, this, [this] { updateCaption(); });
    connect(Doc, &TCollectionDocument::writeFailed, this, [this](const QString& m) { m_services.ShowStatus(m); });
    tmrUpdate = new QTimer(this);
    // The footer is refreshed twice a second instead of from each command that changes the
    // selection, the position or the list.
    tmrUpdate->setInterval(500);
    connect(tmrUpdate, &QTimer::timeout, this, &TframeCollectionBrowser::tmrUpdateTimer);
    tmrUpdate->start();
    tmrDelayedLoad = new QTimer(this);
    tmrDelayedLoad->setObjectName(QStringLiteral("tmrDelayedLoad"));
    // Single shot, and restarted by each request, so it runs out 300 ms after the last step and
    // not after the first.
    tmrDelayedLoad->setSingleShot(true);
    tmrDelayedLoad->setInterval(300);
    connect(tmrDelayedLoad, &QTimer::timeout, this, [this] {
        // Starts the decode left waiting after a burst of steps. It does nothing when a decode is
        // still running, when the latest request has already been taken up, or when no image is
        // wanted.
        if (!m_decodeBusy && m_decodedGen != m_loadGeneration && !m_pendingPath.isEmpty())
            startDecode();
    });
    tmrSlideShow = new QTimer(this);
    tmrSlideShow->setObjectName(QStringLiteral("tmrSlideShow"));
    // The interval is in milliseconds; without a positive setting the show moves on every 5
    // seconds.
    tmrSlideShow->setInterval(m_services.ProgramOptions().IV_SSInt > 0 ? m_services.ProgramOptions().IV_SSInt : 5000);
    connect(tmrSlideShow, &QTimer::timeout, this, &TframeCollectionBrowser::slideShowStep);
}

// A job may still be working on data shared with this tab, so the destructor asks it to stop and
// then waits for it. Disconnecting first keeps the ending handler from running on a half-destroyed
// tab.
TframeCollectionBrowser::~TframeCollectionBrowser()
{
    if (m_stop)
        *m_stop = true;
    for (auto* w : findChildren<QFutureWatcher<void>*>()) {
        w->disconnect(this);
        w->waitForFinished();
    }
    // The disconnected handler would have ended the progress display and the busy state. Both are
    // ended here in its place, or the program would stay busy after the tab is gone.
    if (m_jobRunning) {
        m_services.ProgressEnd();
        m_services.SetBusy(false);
    }
    ++m_loadGeneration;
    Model->Stop();
}

QAction* TframeCollectionBrowser::makeAction(const char* name, const QString& caption, const char* icon,
                                             std::function<void()> run, bool routed)
{
    auto* a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), caption, this);
    a->setObjectName(QString::fromLatin1(name));
    // The ampersand marks the shortcut letter in a menu; a tool tip would show it as a character.
    a->setToolTip(QString(caption).remove(QLatin1Char('&')));
    // Clicks and menu choices are dropped while the program is busy, so a command cannot start in
    // the middle of a running job.
    connect(a, &QAction::triggered, this, [this, run] {
        if (!m_services.Busy())
            run();
    });
    (m_menu ? static_cast<QWidget*>(m_menu) : static_cast<QWidget*>(tbCollection))->addAction(a);
    // Commands that are not routed elsewhere are also registered under their name plus "Execute",
    // so "actFileNew" can be called as "actFileNewExecute".
    if (!routed)
        SetHandler(QString::fromLatin1(name) + QStringLiteral("Execute"), run);
    return a;
}

// ---- Opening, saving, closing ----------------------------------------------------------

bool TframeCollectionBrowser::LoadFromFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        m_services.Warn(QStringLiteral("That file doesn't exist!"));
        return false;
    }
    if (Doc->IsOpen() && Doc->Modified()) {
        const int a = m_services.Ask(QStringLiteral("The collection [%1] has changed.\nSave it before opening [%2]?")
                                         .arg(QFileInfo(FileName).fileName(), QFileInfo(path).fileName()));
        // An answer of 6 is a yes. A failed save then stops the opening, because going on would
        // discard the changes the user wanted kept. Any other answer goes on without saving.
        if (a == 6 && SaveDocument() == SaveOutcome::Failed)
            return false;
    }
    // The new file is read into a document of its own first, so a declined or failed opening
    // leaves the document shown as it was.
    auto* next = new TCollectionDocument(this);
    const CollectionOpenResult r = next->Open(path, m_services.ProgramOptions().RepoFile);
    if (!r.ok()) {
        delete next;
        m_services.Warn(r.Message);
        return false;
    }
    // Asked after the file has been read, since the mark is stored inside it, but before the
    // present document is given up. Declining closes the new document and changes nothing on
    // screen.
    if (next->Properties().NSFW
        && m_services.Ask(QStringLiteral("This collection is marked \"Not Safe For Work!\"\nOkay to Load?")) != 6) {
        next->Close();
        delete next;
        return false;
    }
    if (Doc->IsOpen())
        Doc->Close();
    delete Doc;
    Doc = next;
    // The connections made to the previous document went with it, so the new one needs its own to
    // keep the title mark and the write messages working.
    connect(Doc, &TCollectionDocument::modifiedChanged, this, [this] { updateCaption(); });
    connect(Doc, &TCollectionDocument::writeFailed, this, [this](const QString& m) { m_services.ShowStatus(m); });
    FileName = path;
    if (m_services.ProgramOptions().IV_SSInt > 0)
        tmrSlideShow->setInterval(m_services.ProgramOptions().IV_SSInt);
    const WriteResult reg = RegisterCollection(m_services.ProgramOptions().RepoFile, path, Doc->Properties().GUID);
    // A failure to note the collection in the repository is only reported in the status line; the
    // collection itself is open and usable.
    if (!reg.ok())
        m_services.ShowStatus(reg.message);
    m_services.ShowStatus(QStringLiteral("Loading (%1)...").arg(QFileInfo(path).fileName()));
    // The old section's list and index are cleared before the rows are rebuilt. With the index at
    // -1 writeFileProperties returns at once, so fields of the previous collection cannot be
    // stored in the new one.
    m_contents.clear();
    m_currentIndex = -1;
    setContents({});
    clearImage();
    buildSectionRows();
    SetPagePath(path);
    SetTabIcon(FileKindIcon(FileKindOf(path)));
    updateCaption();
    m_services.AddToMRU(QStringLiteral("MRU"), path, 150);
    m_services.AddToMRU(QStringLiteral("History"), path, 50);
    // Goes back to the section last used, if that number still exists. Otherwise no section is
    // chosen and the tab waits for a click.
    const int last = Doc->LastSection();
    if (last >= 0 && last < Doc->SectionCount())
        SelectSection(last);
    m_services.ShowStatus(QStringLiteral("Loaded File: (%1).").arg(QFileInfo(path).fileName()));
    emit pagePathChanged();
    return true;
}

SaveOutcome TframeCollectionBrowser::SaveDocument()
{
    // Without an open document there is nothing to write. Cancelled tells the caller that no save
    // took place and that none failed.
    if (!Doc->IsOpen())
        return SaveOutcome::Cancelled;
    // The screen may be ahead of the document. The property fields, the image list and the
    // position are handed over first, so that Save writes what the user sees.
    writeFileProperties();
    if (Doc->CurrentSection() >= 0) {
        Doc->SetContents(Doc->CurrentSection(), m_contents);
        Doc->SetLastIndex(Doc->CurrentSection(), m_currentIndex);
    }
    const WriteResult w = Doc->Save();
    if (!w.ok()) {
        m_services.Warn(w.message);
        return SaveOutcome::Failed;
    }
    // Refreshes the repository entry once the file is written, so the details kept there follow
    // the saved collection.
    RegisterCollection(m_services.ProgramOptions().RepoFile, FileName, Doc->Properties().GUID);
    updateCounts();
    m_services.AddToMRU(QStringLiteral("MRU"), FileName, 150);
    m_services.AddToMRU(QStringLiteral("History"), FileName, 50);
    m_services.ShowStatus(QStringLiteral("Saved File: (%1).").arg(QFileInfo(FileName).fileName()));
    return SaveOutcome::Saved;
}

void TframeCollectionBrowser::CloseCollection()
{
    // Raising the generation makes the result of a decode still running count as outdated, so it
    // will not be put on a closed tab.
    ++m_loadGeneration;
    Model->Stop();
    if (!Doc->IsOpen())
        return;
    // Same hand-over as before a save: fields first, then list and position, and then Close. In
    // another order the last edits would miss the file.
    writeFileProperties();
    if (Doc->CurrentSection() >= 0) {
        Doc->SetContents(Doc->CurrentSection(), m_contents);
        Doc->SetLastIndex(Doc->CurrentSection(), m_currentIndex);
    }
    const WriteResult w = Doc->Close();
    // A failed write is shown in the status line and not as a question, so closing goes on.
    if (!w.ok())
        m_services.ShowStatus(w.message);
}

// ---- Sections --------------------------------------------------------------------------

void TframeCollectionBrowser::setSectionRow(int i)
{
    QTreeWidgetItem* item = lvCollection->topLevelItem(i);
    const recSectionRecord& s = Doc->Section(i);
    item->setText(0, s.Name);
    const int count = Doc->StoredImageCount(i);
    // A negative count from the document is shown as 0.
    item->setText(1, IntToStrThousands(qMax(0, count)));
    item->setTextAlignment(1, Qt::AlignCenter);
    // The range check guards the icon table, which has entries up to index 3.
    item->setIcon(0, s.ImageIndex > 0 && s.ImageIndex <= 3 ? QIcon::fromTheme(QString::fromLatin1(kMarkerIcons[s.ImageIndex]))
                                                           : QIcon::fromTheme(QStringLiteral("folder-pictures")));
    item->setData(0, Qt::UserRole, s.Key);
}

// Throws the rows away and builds them again in document order, so row i stands for section i.
// Other methods rely on that when they use a section number as a row number.
void TframeCollectionBrowser::buildSectionRows()
{
    lvCollection->clear();
    for (int i = 0; i < Doc->SectionCount(); ++i) {
        new QTreeWidgetItem(lvCollection);
        setSectionRow(i);
    }
    // This only moves the highlight. Loading a section hangs on the click signal, which
    // setCurrentItem does not send.
    if (Doc->CurrentSection() >= 0)
        lvCollection->setCurrentItem(lvCollection->topLevelItem(Doc->CurrentSection()));
    updateCounts();
}

void TframeCollectionBrowser::updateCounts()
{
    lblSections->setText(QStringLiteral("Sections: ") + IntToStrThousands(Doc->SectionCount()));
    lblImageCount->setText(QStringLiteral("Image Count: ") + IntToStrThousands(Doc->IsOpen() ? Doc->TotalImageCount() : 0));
}

// Returns true at once for a section without the NSFW marker, so the question comes up for marked
// sections alone. SelectSection keeps the answer in m_sectionConfirmed.
bool TframeCollectionBrowser::confirmSection(int index)
{
    if (Doc->Section(index).ImageIndex != smNSFW)
        return true;
    return m_services.Ask(QStringLiteral("This section is marked NSFW.  Is it okay to load?")) == 6;
}

// Makes one section current: the one being left is stored, the new one is loaded into the views,
// and its last image is shown if the user agrees. The order matters, because the property fields
// and m_contents still describe the old section until setContents replaces them.
void TframeCollectionBrowser::SelectSection(int index)
{
    if (!Doc->IsOpen()) {
        m_services.Warn(QStringLiteral("No collection file is currently open!"));
        return;
    }
    if (index < 0 || index >= Doc->SectionCount())
        return;
    // The slide show steps through m_contents, which is about to be exchanged, so it stops first.
    actSlideShowPauseExecute();
    // Store the section left: its images, its position and the properties on screen.
    const int held = Doc->CurrentSection();
    // Skipped when the same section is chosen again, as there is no other section to leave.
    if (held >= 0 && held != index) {
        writeFileProperties();
        Doc->SetContents(held, m_contents);
        Doc->SetLastIndex(held, m_currentIndex);
    }
    const WriteResult w = Doc->SelectSection(index);
    if (!w.ok())
        m_services.Warn(w.message);
    // Redraws the row of the section just left, so its count shows what was stored. The second
    // test covers a section number that is no longer in range.
    if (held >= 0 && held < Doc->SectionCount())
        setSectionRow(held);
    lvCollection->setCurrentItem(lvCollection->topLevelItem(index));
    setContents(Doc->Contents(index));
    setSectionRow(index);
    clearImage();
    // Taken over only after the old fields were stored. Set earlier, it would make
    // writeFileProperties store them under the wrong image.
    m_currentIndex = Doc->Section(index).LastIndex;
    m_sectionConfirmed = confirmSection(index);
    // On a refusal the index becomes -1, and navigation, slide show and full screen all test
    // m_sectionConfirmed before they show an image.
    if (!m_sectionConfirmed) {
        m_currentIndex = -1;
        return;
    }
    // RestoreView may be called before a section is open; the position then waits here, is used
    // for the first section shown and is reset to -1. Later sections start at the top.
    if (m_restorePosition >= 0) {
        sbThumbs->SetPageStart(m_restorePosition);
        m_restorePosition = -1;
    } else {
        sbThumbs->SetPageStart(0);
    }
    if (!m_contents.isEmpty()) {
        // The stored position may no longer fit. With 10 images and a stored index of 12, or -1,
        // the first image is shown.
        if (m_currentIndex < 0 || m_currentIndex >= m_contents.size())
            m_currentIndex = 0;
        ShowImage(m_contents[m_currentIndex]);
    }
}

// Loads a path list into the tab. Row r of the model is built from entry r of m_contents, and the
// selection methods depend on this match, so the two must be replaced together.
void TframeCollectionBrowser::setContents(const QStringList& paths)
{
    m_contents = paths;
    std::vector<TBrowserEntry> entries;
    entries.reserve(size_t(paths.size()));
    for (const QString& p : paths) {
        TBrowserEntry e;
        e.path = p;
        e.name = QFileInfo(p).fileName();
        const QFileInfo fi(p);
        // A missing file keeps its row, with size and time set to 0, so it can still be selected,
        // searched for or removed.
        e.size = fi.exists() ? fi.size() : 0;
        e.modifiedMs = fi.exists() ? fi.lastModified().toMSecsSinceEpoch() : 0;
        e.createdMs = e.modifiedMs;
        entries.push_back(std::move(e));
    }
    Model->SetEntries(std::move(entries));
    Model->FillAll();
    // Positions run from 0 to the count less one. An empty list would give -1, so the upper end is
    // held at 0.
    sbPos->setRange(0, qMax(0, paths.size() - 1));
    // The count is taken from the list just loaded, so the section's row agrees with the views at
    // once.
    if (Doc->CurrentSection() >= 0 && Doc->CurrentSection() < lvCollection->topLevelItemCount())
        lvCollection->topLevelItem(Doc->CurrentSection())->setText(1, IntToStrThousands(paths.size()));
}

// Call this after changing m_contents: it passes the list to the document, rebuilds the model rows
// and updates the totals. Commands that want to keep a selection set it again afterwards, because
// the rows are new.
void TframeCollectionBrowser::syncListToContents()
{
    if (Doc->CurrentSection() >= 0)
        Doc->SetContents(Doc->CurrentSection(), m_contents);
    setContents(m_contents);
    updateCounts();
}

// ---- Images ----------------------------------------------------------------------------

void TframeCollectionBrowser::clearImage()
{
    // A new generation and an empty pending path work together: the first voids a decode already
    // running, the second keeps the delayed-load timer from starting another.
    ++m_loadGeneration;
    m_pendingPath.clear();
    pnlImage->SetImage(QImage());
    lblInfo->clear();
}

// Makes a path of the section current: saves the old image's fields, selects the row, loads the
// new fields and requests the decode. A path that is not in m_contents is ignored, and one listed
// twice is found at its first place.
void TframeCollectionBrowser::ShowImage(const QString& path)
{
    const int index = m_contents.indexOf(path);
    if (index < 0)
        return;
    // Must run while m_currentIndex still points to the old image, since writeFileProperties uses
    // it to decide where the fields belong.
    if (m_currentIndex >= 0 && m_currentIndex != index)
        writeFileProperties();
    if (!QFileInfo(path).isFile()) {
        // One step on at most, so a run of missing files never loops.
        int next = index + 1 < m_contents.size() ? index + 1 : 0;
        // With a lone entry, or when the following file is missing too, the search ends here: the
        // missing entry becomes current and the panel is emptied.
        if (m_contents.size() <= 1 || !QFileInfo(m_contents[next]).isFile()) {
            m_services.ShowStatus(QLatin1Char('[') + path + QStringLiteral("] - Missing!"));
            m_currentIndex = index;
            clearImage();
            return;
        }
        m_services.ShowStatus(QLatin1Char('[') + path + QStringLiteral("] - Missing!  Naviating to another image."));
        // The next file was just found on disk, so this call normally goes straight on to show it.
        // After the last entry the next one is the first.
        ShowImage(m_contents[next]);
        return;
    }
    m_currentIndex = index;
    // The row is selected first and then made current with NoUpdate, so that moving the current
    // index does not alter the selection a second time.
    Selection->select(Model->index(index, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Selection->setCurrentIndex(Model->index(index, 0), QItemSelectionModel::NoUpdate);
    sbPos->blockSignals(true);
    sbPos->setValue(index);
    sbPos->blockSignals(false);
    // Must come before the generation is raised below, because readFileProperties ties its size
    // measurement to the number this request is about to get.
    readFileProperties();
    Doc->SetLastIndex(Doc->CurrentSection(), index);
    m_pendingPath = path;
    // Each request gets its own number. Results carrying an older one are recognised as outdated
    // when they arrive.
    ++m_loadGeneration;
    lblInfo->setText(QStringLiteral("Loading... [") + QFileInfo(path).fileName() + QLatin1Char(']'));
    requestDecode();
}

// The first image asked for after a rest is decoded at once; while the user keeps stepping
// (each step within the delayed-load interval of the last) only the timer restarts, and the
// image the selection comes to rest on is decoded when it runs out or the decode under way
// ends. So a burst of steps costs two decodes, not one per image passed.
void TframeCollectionBrowser::requestDecode()
{
    // Read before start, which makes the timer active. Asked afterwards, it would look as if the
    // user were stepping on every request, and no image would be decoded at once.
    const bool resting = !tmrDelayedLoad->isActive();
    tmrDelayedLoad->start();
    if (resting && !m_decodeBusy)
        startDecode();
}

// Decodes the pending image on a worker thread and shows it from the finished handler, which runs
// on the GUI thread. One decode runs at a time; m_decodeBusy holds further requests back until
// this one ends.
void TframeCollectionBrowser::startDecode()
{
    const QString path = m_pendingPath;
    const quint64 gen = m_loadGeneration;
    // Notes which request has been taken up, so neither the timer nor the finished handler decodes
    // the same request twice.
    m_decodedGen = gen;
    m_decodeBusy = true;
    // A panel that has not been laid out yet may be tiny; the box is held to at least 64 by 64 so
    // that a usable picture is decoded.
    const QSize box = pnlImage->size().expandedTo(QSize(64, 64));
    QElapsedTimer timer;
    timer.start();
    auto* watcher = new QFutureWatcher<ImageResult>(this);
    connect(watcher, &QFutureWatcher<ImageResult>::finished, this, [this, watcher, gen, path, timer] {
        watcher->deleteLater();
        // Cleared before the generation test, since the restart just below, or the timer later,
        // needs the decoder to be free.
        m_decodeBusy = false;
        if (gen != m_loadGeneration) {
            // Another image was asked for meanwhile: decode it now unless the user is still
            // stepping (then the delayed-load timer starts it).
            if (!tmrDelayedLoad->isActive() && m_decodedGen != m_loadGeneration && !m_pendingPath.isEmpty())
                startDecode();
            return;
        }
        const ImageResult r = watcher->result();
        // A failed decode leaves the panel empty, while the line below still names the file and
        // its position.
        pnlImage->SetImage(r.ok() ? r.image : QImage());
        const QFileInfo fi(path);
        lblInfo->setText(QStringLiteral("%1   [%2 / %3]   %4").arg(fi.fileName(), IntToStrThousands(m_currentIndex + 1),
                                                                    IntToStrThousands(m_contents.size()), FormatByteSize(fi.size())));
        m_services.ShowStatus(fi.fileName() + QStringLiteral(" - Loaded in (%1 ms)").arg(timer.elapsed()));
        emit imageShown(path);
    });
    // The loader, the path and the box are copied into the task, so the worker does not reach into
    // this tab or its widgets.
    watcher->setFuture(QtConcurrent::run([load = LoadImage, path, box] {
        // A picture larger than the panel is reduced while it is decoded; a smaller one is
        // shown at its own size, never enlarged.
        ImageLoadOptions o;
        const std::optional<QSize> own = GetImageDimensions(path);
        // In an 800 by 600 panel, a picture of 700 by 900 gets the box because its height does not
        // fit, while one of 640 by 480 is loaded as it is. A picture whose size cannot be read
        // beforehand also gets the box.
        if (!own || own->width() > box.width() || own->height() > box.height())
            o.fitBox = box;
        return load(path, o);
    }));
}

void TframeCollectionBrowser::readFileProperties()
{
    const int s = Doc->CurrentSection();
    if (s < 0 || m_currentIndex < 0 || m_currentIndex >= m_contents.size())
        return;
    m_loadingProps = true;
    const QString path = m_contents[m_currentIndex];
    const recImageProperties p = Doc->ImageProperties(s, path);
    txtCaption->setText(p.Caption);
    tbRating->setValue(p.Rating);
    // An unknown size is shown as an empty field and not as 0. writeFileProperties turns the empty
    // text back into 0.
    txtWidth->setText(p.Width > 0 ? QString::number(p.Width) : QString());
    txtHeight->setText(p.Height > 0 ? QString::number(p.Height) : QString());
    cboColorTag->setCurrentIndex(p.ColorTag);
    txtMD5->setText(p.MD5);
    memDescription->setPlainText(p.Description);
    txtTags->setText(p.Tags);
    if (p.Width <= 0 || p.Height <= 0) {
        // Measured off the GUI thread; shown when still the same image.
        const quint64 gen = m_loadGeneration + 1;
        auto* w = new QFutureWatcher<QSize>(this);
        connect(w, &QFutureWatcher<QSize>::finished, this, [this, w, gen] {
            w->deleteLater();
            if (gen != m_loadGeneration || !w->result().isValid())
                return;
            // Fills in only what is still blank, so a stored width is not replaced when just the
            // height was unknown.
            if (txtWidth->text().isEmpty())
                txtWidth->setText(QString::number(w->result().width()));
            if (txtHeight->text().isEmpty())
                txtHeight->setText(QString::number(w->result().height()));
        });
        // Reads the size on a worker thread, as even opening the file can take long on a slow
        // disk.
        w->setFuture(QtConcurrent::run([path] { return QImageReader(path).size(); }));
    }
    m_loadingProps = false;
}

// Stores the fields on screen for the current image. It has to be called before m_currentIndex,
// m_contents or the section changes, and it returns quietly when no image is current.
void TframeCollectionBrowser::writeFileProperties()
{
    const int s = Doc->CurrentSection();
    if (!Doc->IsOpen() || s < 0 || m_currentIndex < 0 || m_currentIndex >= m_contents.size())
        return;
    const QString path = m_contents[m_currentIndex];
    recImageProperties p;
    p.Caption = txtCaption->text();
    p.Rating = tbRating->value();
    p.Width = txtWidth->text().toInt();
    p.Height = txtHeight->text().toInt();
    p.ColorTag = cboColorTag->currentIndex();
    p.MD5 = txtMD5->text();
    p.Description = memDescription->toPlainText();
    p.Tags = txtTags->text().toUpper();
    // Written only when something differs, so merely looking through images does not change the
    // document. A size measured since the image was shown counts as a difference and is stored
    // here.
    if (p != Doc->ImageProperties(s, path))
        Doc->SetImageProperties(s, path, p);
}

// ---- Pages and navigation --------------------------------------------------------------

void TframeCollectionBrowser::ShowPage(int page)
{
    nbBrowser->setCurrentIndex(qBound(0, page, 2));
    // The three view buttons are separate checkable actions, so their checks are set here to
    // behave like one choice. This also corrects the check that a click has just toggled.
    for (int i = 0; i < 3; ++i)
        if (QAction* a = findChild<QAction*>(QString::fromLatin1(i == 0 ? "btnView_Image" : i == 1 ? "btnView_Thumbs" : "btnView_List")))
            a->setChecked(i == page);
    if (page == 1)
        lblPage->setText(sbThumbs->PageLabel());
}

int TframeCollectionBrowser::Page() const { return nbBrowser->currentIndex(); }

// Steps through the section and wraps at both ends. With 10 images, index 8 and a step of 5 give
// 13 and go to the first; index 2 and a step of -5 give -3 and go to the last. A long step does
// not carry its remainder across the end.
void TframeCollectionBrowser::Navigate(int step)
{
    const int count = m_contents.size();
    if (count == 0 || !m_sectionConfirmed)
        return;
    int i = m_currentIndex + step;
    if (step < 0 && i < 0)
        i = count - 1;
    else if (step > 0 && i > count - 1)
        i = 0;
    m_currentIndex = qBound(0, m_currentIndex, count - 1);
    ShowImage(m_contents[i]);
}

void TframeCollectionBrowser::actNavTopExecute()
{
    if (!m_contents.isEmpty() && m_sectionConfirmed)
        ShowImage(m_contents.first());
}

void TframeCollectionBrowser::actNavLastExecute()
{
    if (!m_contents.isEmpty() && m_sectionConfirmed)
        ShowImage(m_contents.last());
}

QList<int> TframeCollectionBrowser::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : Selection->selectedRows())
        rows << i.row();
    // Qt does not promise the rows in order. Callers need them ascending: removal walks them from
    // the back, and file operations match their results to rows by position.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TframeCollectionBrowser::SelectRows(const QList<int>& rows)
{
    // The rows are collected into one selection and applied together, so views get one change
    // instead of one for each row.
    QItemSelection sel;
    for (int r : rows)
        sel.select(Model->index(r, 0), Model->index(r, 0));
    Selection->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Follows the order of SelectedRows, so entry i here is the path at row i of that list. The file
// commands pair the two by index.
QStringList TframeCollectionBrowser::selectedPaths() const
{
    QStringList out;
    for (int r : SelectedRows())
        if (r < m_contents.size())
            out << m_contents[r];
    return out;
}

// On the image page the files acted on are just the image shown, even if more rows are selected;
// on the other two pages they are the selected rows.
QStringList TframeCollectionBrowser::GetSelectedFiles() const
{
    if (Page() == 0)
        return m_currentIndex >= 0 && m_currentIndex < m_contents.size() ? QStringList{m_contents[m_currentIndex]} : QStringList();
    return selectedPaths();
}

QString TframeCollectionBrowser::GetCurrentItem() const
{
    return m_currentIndex >= 0 && m_currentIndex < m_contents.size() ? m_contents[m_currentIndex] : QString();
}

// Restores page and scroll position. If a section is already open the position is applied now, or
// 0 when it lies outside the list; otherwise it stays in m_restorePosition for SelectSection.
void TframeCollectionBrowser::RestoreView(int view, int position)
{
    m_restorePosition = qMax(0, position);
    if (Doc->CurrentSection() >= 0) {
        sbThumbs->SetPageStart(position >= 0 && position < m_contents.size() ? position : 0);
        m_restorePosition = -1;
    }
    ShowPage(view == 1 ? 1 : view == 2 ? 2 : 0);
}

int TframeCollectionBrowser::DesktopView() const { return Page(); }

int TframeCollectionBrowser::DesktopPosition() const { return sbThumbs->PageStart(); }

void TframeCollectionBrowser::updateCaption()
{
    // A tab without a file keeps the caption it was given when it was added.
    if (FileName.isEmpty())
        return;
    SetCaption(QFileInfo(FileName).fileName() + (Doc->Modified() ? QStringLiteral(" - *") : QString()));
}

void TframeCollectionBrowser::tmrUpdateTimer()
{
    // Tabs in the background skip the work, so the cost does not grow with the number of open
    // collections.
    if (m_services.ActivePage() != this)
        return;
    hdrFooter[0]->setText(FileName);
    // Shows selected, current and total: " [3/12/250]" means three rows selected and the twelfth
    // of 250 images. The index counts from 0, hence the 1 added.
    if (!m_contents.isEmpty())
        hdrFooter[1]->setText(QStringLiteral(" [%1/%2/%3]").arg(IntToStrThousands(SelectedRows().size()),
                                                                IntToStrThousands(m_currentIndex + 1), IntToStrThousands(m_contents.size())));
    else
        hdrFooter[1]->setText(Doc->CurrentSection() >= 0 ? QStringLiteral("No Images Found!") : QString());
}

// ---- Section commands ------------------------------------------------------------------

void TframeCollectionBrowser::actSectionAddExecute()
{
    if (!Doc->IsOpen())
        return;
    // Tidying can empty a name, just as a cancelled question can; both end the command without a
    // message.
    const QString name = TidySectionName(AskText(QStringLiteral("Vistrel"), QStringLiteral("Enter Section Name : "), QString())).trimmed();
    if (name.isEmpty())
        return;
    for (int i = 0; i < Doc->SectionCount(); ++i)
        if (Doc->Section(i).Name.compare(name, Qt::CaseInsensitive) == 0) {
            m_services.Warn(QStringLiteral("A Section with that name already exists!"));
            return;
        }
    const auto s = Doc->AddSection(name);
    if (!s) {
        m_services.Warn(QStringLiteral("A section name cannot hold a line break."));
        return;
    }
    // The new row must exist before SelectSection highlights it and writes its count.
    buildSectionRows();
    SelectSection(*s);
}

// Read from the settings on each call, so changed rules apply at once. Jobs take a copy before
// they start and do not touch the settings from a worker thread.
QStringList TframeCollectionBrowser::tidyRules()
{
    QStringList rules;
    MainSettings().ReadNumberedList(QStringLiteral("Tidy_Replace"), rules);
    return rules;
}

// The leading colons are needed: inside the class the plain name finds this method, which hides
// the free function.
QString TframeCollectionBrowser::TidySectionName(const QString& text) const { return ::TidySectionName(text, tidyRules()); }

// Appends files in the order given and leaves out those already listed. The set is extended inside
// the loop, so a file given twice is added once.
void TframeCollectionBrowser::AddFilesToSection(const QStringList& files)
{
    const int s = Doc->CurrentSection();
    if (s < 0 || files.isEmpty())
        return;
    QStringList list = m_contents;
    QSet<QString> known(list.begin(), list.end());
    for (const QString& f : files)
        if (!known.contains(f)) {
            list << f;
            known.insert(f);
        }
    m_contents = list;
    syncListToContents();
    // A section that showed nothing gets its first image now, unless the user declined to see the
    // section.
    if (m_currentIndex < 0 && !m_contents.isEmpty() && m_sectionConfirmed)
        ShowImage(m_contents.first());
    Doc->SetModified(true);
}

void TframeCollectionBrowser::actSectionAddFilesExecute()
{
    if (Doc->CurrentSection() < 0)
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QStringList files = m_services.ChooseOpenFiles(QStringLiteral("Add File(s) to Section..."), KnownFormatsFilter,
                                                         dirs.LastImportDir);
    if (files.isEmpty())
        return;
    // The folder of the first file is the starting point for the next import, including imports by
    // directory.
    dirs.LastImportDir = EnsureTrailingBackslash(QFileInfo(files.first()).absolutePath());
    AddFilesToSection(files);
}

void TframeCollectionBrowser::actSectionAddDirExecute()
{
    if (Doc->CurrentSection() < 0)
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString dir = m_services.ChooseFolder(QStringLiteral("Add Directory to Section..."), dirs.LastImportDir);
    if (dir.isEmpty())
        return;
    dirs.LastImportDir = EnsureTrailingBackslash(dir);
    const bool recursive = m_services.Ask(QStringLiteral("Recursively search directory?")) == 6;
    QStringList files;
    FindFiles(dirs.LastImportDir, files, ImageExtensionList, recursive);
    // Sorted before adding, so the order in the section does not depend on the order in which the
    // disk lists the files.
    files.sort();
    AddFilesToSection(files);
}

void TframeCollectionBrowser::actSectionDeleteExecute()
{
    const int s = Doc->CurrentSection();
    if (s < 0)
        return;
    if (m_services.Ask(QStringLiteral("Delete the section [%1]?").arg(Doc->Section(s).Name)) != 6)
        return;
    writeFileProperties();
    // The list and the index are cleared before the section goes. Later calls then find no current
    // image and cannot store its fields under a section that has moved into its place.
    m_contents.clear();
    m_currentIndex = -1;
    Doc->DeleteSection(s);
    setContents({});
    clearImage();
    buildSectionRows();
}

void TframeCollectionBrowser::actSectionRenameExecute()
{
    const int s = Doc->CurrentSection();
    if (s < 0)
        return;
    const QString name = TidySectionName(AskText(QStringLiteral("Vistrel"), QStringLiteral("Enter Section Name : "), Doc->Section(s).Name)).trimmed();
    if (name.isEmpty() || name == Doc->Section(s).Name)
        return;
    // setSectionRow reads the name back from the document afterwards, so a refused name leaves the
    // old one on the row.
    if (!Doc->RenameSection(s, name))
        m_services.Warn(QStringLiteral("A section name cannot hold a line break."));
    setSectionRow(s);
}

void TframeCollectionBrowser::actSectionMoveUpExecute()
{
    const int s = Doc->CurrentSection();
    // Covers both cases in which nothing can move up: no section chosen (-1) and the first one
    // (0).
    if (s <= 0)
        return;
    Doc->MoveSection(s, s - 1);
    // Two rows have changed places, so the list is rebuilt, and the highlight goes to the section
    // the document now reports as current.
    buildSectionRows();
}

void TframeCollectionBrowser::actSectionMoveDownExecute()
{
    const int s = Doc->CurrentSection();
    if (s < 0 || s >= Doc->SectionCount() - 1)
        return;
    Doc->MoveSection(s, s + 1);
    buildSectionRows();
}

void TframeCollectionBrowser::ToggleMarker(int marker)
{
    const int s = Doc->CurrentSection();
    if (s < 0)
        return;
    // A section holds one marker. Choosing the one it has removes it; choosing another replaces
    // it.
    Doc->SetSectionMarker(s, Doc->Section(s).ImageIndex == marker ? smNone : marker);
    setSectionRow(s);
}

void TframeCollectionBrowser::actSectionPropertiesExecute()
{
    const int s = Doc->CurrentSection();
    if (s < 0)
        return;
    TfrmDLGSectionProperties dlg(m_services, this);
    // The name is passed for display, and the dialog shows it read-only; renaming has its own
    // command.
    dlg.SetValues(Doc->Section(s).Name, Doc->SectionProperties(s), Doc->Section(s).Tags, Doc->SectionNotes(s));
    if (m_services.ExecDialog(dlg) != 1)
        return;
    // Values, notes and tags go to the document in one call, so they are applied together and one
    // result covers them.
    const WriteResult w = Doc->ApplySectionProperties(s, dlg.Values(), dlg.Notes(), dlg.Tags());
    if (!w.ok())
        m_services.Warn(w.message);
}

// Takes rows out of the section and keeps the image shown if it is still there. The rows must be
// ascending; the files on disk are not touched here.
void TframeCollectionBrowser::applyRemovedRows(const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    const QString shown = GetCurrentItem();
    // Works from the back so that the remaining row numbers stay valid: removing rows 1 and 3 from
    // a, b, c, d takes d, then b, and leaves a, c. From the front, row 3 would no longer exist
    // after the first removal.
    for (int i = rows.size() - 1; i >= 0; --i)
        if (rows[i] < m_contents.size())
            m_contents.removeAt(rows[i]);
    // The image shown may have moved up, so it is looked up again by its path; -1 means it was
    // removed.
    m_currentIndex = shown.isEmpty() ? -1 : int(m_contents.indexOf(shown));
    syncListToContents();
    Doc->SetModified(true);
    if (m_currentIndex < 0) {
        clearImage();
        // With the index at -1 ShowImage stores no fields first, so the properties of the removed
        // image are not written to another one.
        if (!m_contents.isEmpty() && m_sectionConfirmed)
            ShowImage(m_contents.first());
    }
}

void TframeCollectionBrowser::actSectionDeleteFilesExecute()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    if (m_services.Ask(QStringLiteral("Remove [%1] file(s) from the section?").arg(IntToStrThousands(rows.size()))) != 6)
        return;
    applyRemovedRows(rows);
}

void TframeCollectionBrowser::actSectionCheckForMissingExecute()
{
    QList<int> rows;
    for (int r = 0; r < m_contents.size(); ++r)
        if (!QFileInfo::exists(m_contents[r]))
            rows << r;
    // With nothing missing this returns at once, and the document is not marked as changed; the
    // status line then reports 0.
    applyRemovedRows(rows);
    m_services.ShowStatus(QStringLiteral("[%1] missing file(s) removed").arg(IntToStrThousands(rows.size())));
}

void TframeCollectionBrowser::actToolsMXCollectionExecute()
{
    if (FileName.isEmpty())
        return;
    TSetMXCollectionRequest req;
    req.CollectionFile = FileName;
    for (int i = 0; i < Doc->SectionCount(); ++i) {
        // Names and keys are two lists matched by position, so both are filled in the same pass.
        req.SectionNames << Doc->Section(i).Name;
        req.SectionKeys << Doc->Section(i).Key;
    }
    req.HandoverFile = m_services.ProgramOptions().PelarOptions.ChangerConfigFile;
    req.MainIniFile = m_services.MainIniFile();
    const QString status = SetMurafinCollection(m_services, req);
    // An empty status means there is nothing to report, and the status line keeps its text.
    if (!status.isEmpty())
        m_services.ShowStatus(status);
}

void TframeCollectionBrowser::actFilePropertiesExecute()
{
    if (!Doc->IsOpen())
        return;
    ShowCollectionProperties(m_services, *Doc, QFileInfo(FileName).fileName());
}

// Turns each direct sub-folder of a chosen folder into a section. The folders are searched on a
// worker thread into a shared list, and the sections are created afterwards on the GUI thread,
// where document and widgets may be touched.
void TframeCollectionBrowser::actSectionAddDirTopExecute()
{
    if (!Doc->IsOpen())
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString dir = m_services.ChooseFolder(QStringLiteral("Add Section(s) using Top Directories..."), dirs.LastImportDir);
    if (dir.isEmpty())
        return;
    const QString folder = EnsureTrailingBackslash(dir);
    dirs.LastImportDir = folder;
    const bool recursive = m_services.Ask(QStringLiteral("Recursively search [%1] and sub-directories for files?").arg(folder)) == 6;
    // Leave the section shown, so its own changes are stored first.
    writeFileProperties();
    if (Doc->CurrentSection() >= 0) {
        Doc->SetContents(Doc->CurrentSection(), m_contents);
        Doc->Flush();
    }
    // Shared by the worker and the ending handler and kept alive by both. No lock is needed,
    // because the handler runs only after the worker has returned.
    auto items = std::make_shared<QList<TCollectionDocument::FolderSection>>();
    const QStringList rules = tidyRules();
    RunJob([folder, recursive, items, rules](std::atomic_bool& stop) {
               QStringList subs;
               ListSubFolders(folder, subs);
               // Sorted without regard to case, so the new sections follow the alphabet and not
               // the order of the disk.
               std::sort(subs.begin(), subs.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
               for (const QString& sub : subs) {
                   // A stop takes effect between folders. The ending still runs, so the
                   // sub-folders gathered up to then become sections.
                   if (stop)
                       return;
                   TCollectionDocument::FolderSection f;
                   f.Folder = EnsureTrailingBackslash(sub);
                   f.Name = ::TidySectionName(QDir(sub).dirName(), rules);
                   FindFiles(f.Folder, f.Files, ImageExtensionList, recursive);
                   items->append(f);
               }
           },
           [this, items] {
               // Counts the images found in the gathered folders, including those of a folder that
               // gets no section because of its name.
               const int total = std::accumulate(items->begin(), items->end(), 0,
                                                 [](int n, const TCollectionDocument::FolderSection& f) { return n + int(f.Files.size()); });
               const int added = Doc->AddSectionsFromFolders(*items);
               buildSectionRows();
               // A folder whose name tidies away to nothing gets no section.
               for (const TCollectionDocument::FolderSection& f : std::as_const(*items))
                   if (FlattenToOneLine(f.Name).trimmed().isEmpty())
                       m_services.Warn(QStringLiteral("Cannot fetch Section [") + f.Name + QStringLiteral("] from file!"));
               m_services.ShowStatus(QStringLiteral("[%1] section(s) added, [%2] image(s) found").arg(added).arg(total));
           });
}

void TframeCollectionBrowser::actSectionAddFromIVListExecute()
{
    if (Doc->CurrentSection() < 0)
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString f = m_services.ChooseOpenFile(QStringLiteral("Add from IVList..."), QStringLiteral("Image Lists|*.ivList;*.lst;*.vtlist"),
                                                dirs.LastIVListDir);
    if (f.isEmpty())
        return;
    dirs.LastIVListDir = EnsureTrailingBackslash(QFileInfo(f).absolutePath());
    QStringList list;
    // The list is loaded in full before the section is touched, so an unreadable file adds
    // nothing.
    const ListFileResult r = LoadListFile(f, list);
    if (!r.Ok()) {
        m_services.Warn(r.Message);
        return;
    }
    AddFilesToSection(list);
}

void TframeCollectionBrowser::actSectionAddFromCategoryExecute()
{
    // Tested here and not left to RunJob, which would silently ignore the job after the user had
    // already picked a category.
    if (Doc->CurrentSection() < 0 || m_jobRunning)
        return;
    const QString categoryFile = m_services.ProgramOptions().CategoryFile;
    const QStringList names = QFileInfo(categoryFile).isFile() ? ReadValidCategoryNames(categoryFile) : QStringList();
    const QString name = PickCategoryName(m_services, names, QStringLiteral("Select Category..."));
    if (name.isEmpty())
        return;
    const ListFileResult file = CategoryFileName(name, m_services.ProgramOptions().Dirs.CategoriesDir);
    if (!file.Ok()) {
        m_services.Warn(file.Message);
        return;
    }
    if (!QFileInfo(file.FileName).isFile()) {
        m_services.Warn(QStringLiteral("Category File Missing!"));
        return;
    }
    QStringList entries;
    const ListFileResult r = LoadListFile(file.FileName, entries);
    if (!r.Ok()) {
        m_services.Warn(r.Message);
        return;
    }
    // Entries already in the section are skipped; the existence tests run off the GUI thread
    // (a category may name thousands of files on slow disks).
    QSet<QString> known(m_contents.begin(), m_contents.end());
    QStringList candidates;
    for (const QString& e : std::as_const(entries))
        if (!known.contains(e)) {
            known.insert(e);
            candidates << e;
        }
    auto found = std::make_shared<QStringList>();
    // Remembered because the job runs in the background; the files are meant for the section that
    // was current when the command began.
    const int section = Doc->CurrentSection();
    RunJob([candidates, found](std::atomic_bool& stop) {
               for (int i = 0; i < candidates.size() && !stop; ++i) {
                   if (QFileInfo(candidates[i]).isFile())
                       *found << candidates[i];
               }
           },
           [this, found, section] {
               // If another section is current by now nothing is added, as the list was compared
               // with the contents of the first one.
               if (Doc->CurrentSection() != section || found->isEmpty()) {
                   m_services.Warn(QStringLiteral("Nothing Added!"));
                   return;
               }
               AddFilesToSection(*found);
               // Moves to the first of the new files, even when another image was on screen, so
               // the user sees what was added.
               if (m_sectionConfirmed)
                   ShowImage(found->first());
               updateCounts();
               m_services.Inform(IntToStrThousands(found->size()) + QStringLiteral(" - Files Added!"));
           });
}

void TframeCollectionBrowser::actSectionAddTagsToSectionExecute()
{
    const int s = Doc->CurrentSection();
    if (s < 0)
        return;
    const QString before = Doc->Section(s).Tags;
    const QString tags = EditTags(before).toUpper();
    if (tags == before)
        return;
    Doc->SetSectionTags(s, tags);
    Doc->Flush();
}

void TframeCollectionBrowser::actSectionSaveToIVListExecute()
{
    const int s = Doc->CurrentSection();
    if (s < 0 || m_contents.isEmpty())
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    // The section name becomes part of the proposed file name, so characters a file name cannot
    // hold are stripped from it.
    QString f = m_services.ChooseSaveFile(QStringLiteral("Save Section to Image List..."), QStringLiteral("Image Lists|*.ivList"),
                                          EnsureTrailingBackslash(dirs.LastIVListDir) + StripInvalidFileChars(Doc->Section(s).Name) + QStringLiteral(".ivList"), true);
    if (f.isEmpty())
        return;
    // "Holiday" becomes "Holiday.ivList"; a name that already has a suffix is used as typed.
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".ivList");
    const ListFileResult r = SaveListFile(f, m_contents);
    if (!r.Ok())
        m_services.Warn(r.Message);
    else
        m_services.ShowStatus(QStringLiteral("Saved [%1]").arg(f));
}

void TframeCollectionBrowser::actSectionSaveToZipExecute()
{
    const int s = Doc->CurrentSection();
    if (s < 0 || m_contents.isEmpty())
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    QString z = m_services.ChooseSaveFile(QStringLiteral("Save Section to Zip..."), QStringLiteral("Zipped File|*.zip"),
                                          EnsureTrailingBackslash(dirs.LastZipDir) + StripInvalidFileChars(Doc->Section(s).Name) + QStringLiteral(".zip"), true);
    if (z.isEmpty())
        return;
    if (QFileInfo(z).suffix().isEmpty())
        z += QStringLiteral(".zip");
    dirs.LastZipDir = EnsureTrailingBackslash(QFileInfo(z).absolutePath());
    // The job gets its own copy of the paths, so later changes to the section cannot disturb the
    // zip being written.
    const QStringList files = m_contents;
    auto result = std::make_shared<ZipResult>();
    RunJob([z, files, result](std::atomic_bool&) { *result = ZipFiles(z, files); },
           [this, z, result] {
               // The result is read here, on the GUI thread, after the worker has filled it in;
               // messages must not come from the worker.
               if (result->ok)
                   m_services.ShowStatus(QStringLiteral("[%1] file(s) saved to [%2]").arg(result->added).arg(z));
               else
                   m_services.Warn(QFileInfo(z).fileName() + QStringLiteral(" - Failed to Create!\n") + result->message);
           });
}

void TframeCollectionBrowser::AddSelectionToCategory(const QString& category)
{
    const QStringList files = GetSelectedFiles();
    const ListFileResult file = CategoryFileName(category, m_services.ProgramOptions().Dirs.CategoriesDir);
    if (!file.Ok()) {
        m_services.Warn(file.Message);
        return;
    }
    // The category is remembered for the section before the files are looked at, so it is kept
    // even if nothing was selected.
    if (Doc->CurrentSection() >= 0)
        Doc->SetLastCollection(Doc->CurrentSection(), file.FileName);
    if (files.isEmpty()) {
        m_services.ShowStatus(QStringLiteral("Nothing added to (%1)").arg(category));
        return;
    }
    const ListFileResult r = AddFilesToCategory(file.FileName, files);
    if (!r.Ok()) {
        m_services.Warn(r.Message);
        return;
    }
    // Reached only after the files were added, so LastCategory and the recent list name categories
    // that took the files.
    LastCategory = file.FileName;
    m_services.AddRecentCategory(file.FileName);
    m_services.ShowStatus(QStringLiteral("Added [%1] to (%2)").arg(r.Added).arg(category));
}

// ---- Image file operations -------------------------------------------------------------

void TframeCollectionBrowser::actFileActionCopyToExecute() { copyOrMoveSelection(false); }

void TframeCollectionBrowser::actFileActionMoveToExecute() { copyOrMoveSelection(true); }

// Copy To and Move To act on the selected rows: a question, the folder, whether to overwrite,
// then the shared file operation. A moved image stays in the section under its new path.
void TframeCollectionBrowser::copyOrMoveSelection(bool move)
{
    // Rows and paths are taken together and keep the same order, so result i of the operation
    // belongs to row i.
    const QList<int> rows = SelectedRows();
    const QStringList files = selectedPaths();
    const QString verb = move ? QStringLiteral("Move") : QStringLiteral("Copy");
    if (files.isEmpty() || m_services.Ask(QStringLiteral("%1 [%2] file(s)?  Are you sure?").arg(verb, IntToStrThousands(files.size()))) != 6)
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString dir = m_services.ChooseFolder(QStringLiteral("%1 files to...").arg(verb), EnsureTrailingBackslash(dirs.LastDocumentPath));
    if (dir.isEmpty())
        return;
    const QString target = EnsureTrailingBackslash(dir);
    QDir().mkpath(target);
    dirs.LastDocumentPath = target;
    m_services.AddToMRU(QStringLiteral("Folders"), target, 150);
    FileOpOptions o;
    // The answer applies to the whole batch: 6 replaces existing targets, anything else skips
    // those files.
    o.OnExisting = m_services.Ask(QStringLiteral("Is it okay to overwrite any existing files in destination?")) == 6
        ? TargetExists::Replace : TargetExists::Skip;
    // The operation runs in this call, so the busy state is set around it and lifted before the
    // list is touched or a message shown.
    m_services.SetBusy(true);
    const FileOpResult r = move ? MoveFilesToFolder(files, target, o) : CopyFilesToFolder(files, target, o);
    m_services.SetBusy(false);
    if (move) {
        // Only files that were really moved get their new path. A skipped or failed one is still
        // at its old place and keeps its old entry.
        for (int i = 0; i < r.Items.size() && i < rows.size(); ++i)
            if (r.Items[i].Status == FileOpStatus::Done)
                m_contents[rows[i]] = r.Items[i].Target;
        syncListToContents();
        Doc->SetModified(true);
    }
    m_services.ShowStatus(QStringLiteral("%1 finished [%2/%3]").arg(verb).arg(r.Done).arg(files.size()));
}

void TframeCollectionBrowser::actFileActionDeleteExecute()
{
    const QList<int> rows = SelectedRows();
    const QStringList files = selectedPaths();
    if (files.isEmpty())
        return;
    if (m_services.Ask(QStringLiteral("Send [%1] file(s) to the trash?  Are you sure?").arg(IntToStrThousands(files.size()))) != 6)
        return;
    FileOpOptions o;
    // The file operation can put a question of its own through this callback, for deleting a file
    // for good; it is asked through the same services as the others.
    o.AskDeleteForGood = [this](const QString& q) { return m_services.Ask(q); };
    m_services.SetBusy(true);
    const FileOpResult r = TrashFiles(files, o);
    m_services.SetBusy(false);
    QList<int> gone;
    // Rows leave the section only when their file was dealt with. The loop runs forward over
    // ascending rows, so the list passed on is ascending too, as applyRemovedRows requires.
    for (int i = 0; i < r.Items.size() && i < rows.size(); ++i)
        if (r.Items[i].Status == FileOpStatus::Done)
            gone << rows[i];
    applyRemovedRows(gone);
}

void TframeCollectionBrowser::actFileActionRenameExecute()
{
    if (Doc->CurrentSection() < 0 || m_contents.isEmpty())
        return;
    if (m_services.Ask(QStringLiteral("Are you sure, there is no undo for this action?")) != 6)
        return;
    TBigIniFile& ini = MainSettings();
    // The last mask is offered again, and it is stored below before the files are renamed, so it
    // is remembered even if renames fail.
    const QString mask = AskMask(ini.ReadString(QStringLiteral("Dialogs"), QStringLiteral("ReplaceMask"), QString())).trimmed();
    if (mask.isEmpty())
        return;
    ini.WriteString(QStringLiteral("Dialogs"), QStringLiteral("ReplaceMask"), mask);
    MainSettingsChanged();
    QList<int> rows = SelectedRows();
    // With one row or none selected the command may be meant for the whole section, so it asks. On
    // yes the row list is replaced by all rows of the section.
    if (rows.size() <= 1 && m_services.Ask(QStringLiteral("Only one, or less, file(s) selected, operate on all?")) == 6) {
        rows.clear();
        for (int r = 0; r < m_contents.size(); ++r)
            rows << r;
    }
    QList<TRenameItem> items;
    for (int r : rows)
        items.append({m_contents[r], r});
    // value(0) gives 0 for an empty list, so with nothing selected the folder of the first image
    // is used and the access stays in range. This one folder is passed for the whole batch.
    const QString folder = QFileInfo(m_contents[rows.value(0)]).absolutePath();
    m_services.SetBusy(true);
    const FileOpResult res = RenameFilesByMask(items, mask, folder);
    m_services.SetBusy(false);
    const QString shown = GetCurrentItem();
    // Follows the image shown through the rename: if it is among the renamed files, its new path
    // is used below to find it again.
    QString shownNow = shown;
    for (int i = 0; i < res.Items.size() && i < rows.size(); ++i)
        if (res.Items[i].Status == FileOpStatus::Done) {
            if (m_contents[rows[i]] == shown)
                shownNow = res.Items[i].Target;
            m_contents[rows[i]] = res.Items[i].Target;
        }
    if (res.Done > 0) {
        syncListToContents();
        Doc->Flush();
        Doc->SetModified(true);
        // Looked up after the paths were replaced; a search for the old path would give -1 for a
        // renamed image.
        m_currentIndex = int(m_contents.indexOf(shownNow));
        // The rebuilt rows need their selection set again. Renaming keeps each image in its row,
        // so the same numbers still fit.
        SelectRows(rows);
    }
    m_services.Inform(QStringLiteral("Rename Job Complete!\n[%1] - Files Renamed.\n[%2] - Files Failed.\n[%3] - Files Total.")
                          .arg(IntToStrThousands(res.Done), IntToStrThousands(res.Failed), IntToStrThousands(rows.size())));
}

// Rewrites the beginning of the stored paths, for images whose folder has moved. It changes the
// list and not the disk, and it covers the whole section instead of the selected rows.
void TframeCollectionBrowser::actSelectionReplacePathPartExecute()
{
    if (Doc->CurrentSection() < 0 || m_contents.isEmpty())
        return;
    // Proposes the folder of the current image, or of the first one when none is current, so
    // usually just the replacement has to be edited.
    const QString from = AskText(QStringLiteral("Replace Path Part"), QStringLiteral("Replace the path part : "),
                                 EnsureTrailingBackslash(QFileInfo(GetCurrentItem().isEmpty() ? m_contents.first() : GetCurrentItem()).absolutePath()));
    if (from.isEmpty())
        return;
    const QString to = AskText(QStringLiteral("Replace Path Part"), QStringLiteral("With : "), from);
    if (to.isEmpty() || to == from)
        return;
    int changed = 0;
    for (QString& p : m_contents)
        if (p.startsWith(from)) {  // a leading part only, never one in the middle of a path
            // With "/old/" and "/new/", "/old/a.jpg" becomes "/new/a.jpg", while "/x/old/a.jpg"
            // stays. The comparison respects letter case.
            p = to + p.mid(from.size());
            ++changed;
        }
    if (changed == 0)
        return;
    syncListToContents();
    Doc->SetModified(true);
    m_services.ShowStatus(QStringLiteral("[%1] path(s) changed").arg(IntToStrThousands(changed)));
}

void TframeCollectionBrowser::actSelectionFindOnDrivesExecute()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    QStringList roots;
    // MountRoots, when set, supplies the places to search; otherwise the drives of the system are
    // listed.
    if (MountRoots)
        roots = MountRoots();
    else
        ListDrives(roots);
    int found = 0;
    for (int r : rows) {
        // Files that are where the list says are passed over, so the search is made just for
        // selected rows whose path no longer exists.
        if (r >= m_contents.size() || PathExists(m_contents[r]))
            continue;
        const QString there = FindOnDrives(m_contents[r], roots, [this](const QString& st) { m_services.ShowStatus(st); });
        if (!there.isEmpty()) {
            // The new path takes the place of the old one in the same row, so positions and the
            // selection by row number stay valid.
            m_contents[r] = there;
            ++found;
        }
    }
    if (found == 0)
        return;
    syncListToContents();
    SelectRows(rows);
    Doc->SetModified(true);
    // If the image on screen was among the rows and its file is now there, it is shown again. The
    // index is the same, so ShowImage does not first store the fields on screen.
    if (m_currentIndex >= 0 && m_currentIndex < m_contents.size() && rows.contains(m_currentIndex)
        && PathIsFile(m_contents[m_currentIndex]) && m_sectionConfirmed)
        ShowImage(m_contents[m_currentIndex]);
    m_services.ShowStatus(QStringLiteral("[%1] file(s) found on other drives").arg(IntToStrThousands(found)));
}

// ---- Slide show ------------------------------------------------------------------------

bool TframeCollectionBrowser::SlideShowRunning() const { return tmrSlideShow->isActive(); }

void TframeCollectionBrowser::slideShowStep()
{
    if (m_contents.isEmpty()) {
        actSlideShowPauseExecute();
        return;
    }
    // While the program is busy or a job runs the step is left out, but the timer keeps running,
    // so the show goes on by itself afterwards.
    if (!m_services.Busy() && !m_jobRunning)
        Navigate(1);
}

void TframeCollectionBrowser::syncPlayPause()
{
    // The button shows what a click would do: pause while the show runs, play while it stands.
    if (auto* a = findChild<QAction*>(QStringLiteral("actSlideshowPlayPause")))
        a->setIcon(QIcon::fromTheme(tmrSlideShow->isActive() ? QStringLiteral("media-playback-pause")
                                                             : QStringLiteral("media-playback-start")));
}

void TframeCollectionBrowser::actSlideShowPlayExecute()
{
    // An empty or declined section does not start the timer; the icon is still brought into line
    // below.
    if (!m_contents.isEmpty() && m_sectionConfirmed)
        tmrSlideShow->start();
    syncPlayPause();
}

void TframeCollectionBrowser::actSlideShowPauseExecute()
{
    tmrSlideShow->stop();
    syncPlayPause();
}

void TframeCollectionBrowser::actSlideshowPlayPauseExecute()
{
    if (tmrSlideShow->isActive())
        actSlideShowPauseExecute();
    else
        actSlideShowPlayExecute();
}

void TframeCollectionBrowser::actSlideShowSetupExecute()
{
    // The dialog works in seconds and the timer in milliseconds: 5000 is offered as 5, and an
    // answer of 8 sets 8000. Zero or less keeps the present interval.
    const int seconds = AskInterval(tmrSlideShow->interval() / 1000);
    if (seconds > 0)
        tmrSlideShow->setInterval(seconds * 1000);
    // Stored in milliseconds, as the constructor and the full screen view read it.
    m_services.ProgramOptions().IV_SSInt = tmrSlideShow->interval();
}

void TframeCollectionBrowser::actViewFullScreenExecute()
{
    if (m_contents.isEmpty() || !m_sectionConfirmed)
        return;
    const int interval = m_services.ProgramOptions().IV_SSInt > 0 ? m_services.ProgramOptions().IV_SSInt : 5000;
    TfrmFullscreen fs(this, interval);
    // Turns the list so that it begins with the current image and still holds them all: at index
    // 2, a, b, c, d becomes c, d, a, b. An index of -1 counts as 0 and leaves the order unchanged.
    QStringList list = m_contents.mid(qMax(0, m_currentIndex)) + m_contents.mid(0, qMax(0, m_currentIndex));
    fs.ShowFileList(list);
    m_services.ExecDialog(fs);
}

// ---- Clipboard -------------------------------------------------------------------------

void TframeCollectionBrowser::actEditCopyImageExecute()
{
    if (pnlImage->Image().isNull()) {
        m_services.Warn(QStringLiteral("Nothing to Copy to Clipboard!"));
        return;
    }
    // Copies the picture held by the panel, which was reduced while decoding if it was larger than
    // the panel.
    QApplication::clipboard()->setImage(pnlImage->Image());
    const QString item = GetCurrentItem();
    m_services.ShowStatus(item.isEmpty() ? QStringLiteral("Image Copied To Clipboard")
                                         : QLatin1Char('[') + QFileInfo(item).fileName() + QStringLiteral("] Image Copied To Clipboard"));
}

void TframeCollectionBrowser::actEditCopyFilesExecute()
{
    QString names;
    for (const QString& f : GetSelectedFiles())
        names += f + QChar(0);
    if (!names.isEmpty())
        m_services.CopyFilesToClipboard(names);
}

void TframeCollectionBrowser::actEditCopyFileNameToClipboardExecute()
{
    // Puts the full paths on the clipboard as text, in contrast to the command above, which hands
    // over the files themselves.
    const QStringList files = GetSelectedFiles();
    if (!files.isEmpty())
        QApplication::clipboard()->setText(files.join(QStringLiteral("\n\r")));
}

void TframeCollectionBrowser::actEditCopyPathExecute()
{
    const QString item = GetCurrentItem();
    if (!item.isEmpty())
        QApplication::clipboard()->setText(EnsureTrailingBackslash(QFileInfo(item).absolutePath()));
}

// ---- Document commands, exports and reports --------------------------------------------

WriteResult CreateCollectionFile(const QString& path)
{
    // The new collection is put together in memory and written in one go, so a failure on the way
    // cannot leave a half-filled file.
    TBigIniFile ini;
    recCollectionProperties p;
    // The repository lists collections under this GUID, so a new file needs one of its own.
    p.GUID = NewGUIDString();
    p.Title = QFileInfo(path).completeBaseName();
    p.Author = GetLoginUserName();
    p.Copyright = QStringLiteral("Copyright %1, Original Owners").arg(QDate::currentDate().year());
    p.CreatedOn = QDate::currentDate();
    p.PublishedOn = QDate(1990, 1, 1);
    WriteCollectionProperties(ini, p);
    // Writes an empty section list, so the file has its list from the start and opens with no
    // sections.
    ini.WriteNumberedList(CollectionKeys::Sections, {});
    return WriteFileAtomic(path, ini.ToBytes());
}

void TframeCollectionBrowser::actFileNewExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    QString f = m_services.ChooseSaveFile(QStringLiteral("Create New arvoPelar Collection..."),
                                          QStringLiteral("arvoPelar Collection Files|*.pzCollection"), dirs.LastCollectionDir, true);
    if (f.isEmpty())
        return;
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".pzCollection");
    // The file is created first and then opened like any other, so the checks, the registration
    // and the recent lists live in LoadFromFile alone.
    const WriteResult w = CreateCollectionFile(f);
    if (!w.ok()) {
        m_services.Warn(w.message);
        return;
    }
    dirs.LastCollectionDir = EnsureTrailingBackslash(QFileInfo(f).absolutePath());
    // Opening can still fail or be refused, for instance when saving the present collection fails.
    // The follow-up steps would then act on the wrong document.
    if (!LoadFromFile(f))
        return;
    m_services.ShowStatus(QStringLiteral("Created File: (%1)...").arg(QFileInfo(f).fileName()));
    if (m_services.ProgramOptions().Coll_ShowPropertiesOnNew)
        actFilePropertiesExecute();
    // A new file has no sections, and images can be added to a section only, so the user is asked
    // for the first one right away.
    actSectionAddExecute();
}

void TframeCollectionBrowser::actFileOpenExecute()
{
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString f = m_services.ChooseOpenFile(QStringLiteral("Open Collection"), kFilter, EnsureTrailingBackslash(dirs.LastCollectionDir));
    if (f.isEmpty())
        return;
    dirs.LastCollectionDir = EnsureTrailingBackslash(QFileInfo(f).absolutePath());
    LoadFromFile(f);
}

// Writes the collection under a new name and moves the tab over to it. The return value tells a
// closing caller whether it was saved, failed or was given up.
SaveOutcome TframeCollectionBrowser::actFileSaveAsExecute()
{
    if (!Doc->IsOpen())
        return SaveOutcome::Cancelled;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    QString f = m_services.ChooseSaveFile(QStringLiteral("Save Collection As..."), kFilter,
                                          EnsureTrailingBackslash(dirs.LastCollectionDir) + QFileInfo(FileName).fileName(), true);
    if (f.isEmpty())
        return SaveOutcome::Cancelled;
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".pzCollection");
    // As before a normal save, fields, list and position go to the document first, so the new file
    // gets the state on screen.
    writeFileProperties();
    if (Doc->CurrentSection() >= 0) {
        Doc->SetContents(Doc->CurrentSection(), m_contents);
        Doc->SetLastIndex(Doc->CurrentSection(), m_currentIndex);
    }
    const WriteResult w = Doc->SaveAs(f);
    if (!w.ok()) {
        m_services.Warn(w.message);
        return SaveOutcome::Failed;
    }
    // Changed only after the write succeeded; on a failure the tab still belongs to the old file.
    FileName = f;
    SetPagePath(f);
    updateCaption();
    emit pagePathChanged();
    // Registers the new path, so the repository knows the collection under the file now in use.
    RegisterCollection(m_services.ProgramOptions().RepoFile, FileName, Doc->Properties().GUID);
    return SaveOutcome::Saved;
}

// Runs work on a worker thread and done afterwards on the GUI thread. work must keep away from
// widgets and the document and should look at the stop flag now and then; done is called after a
// stop as well, so callers that care must note it themselves.
void TframeCollectionBrowser::RunJob(std::function<void(std::atomic_bool& stop)> work, std::function<void()> done)
{
    // One job at a time: a second one is dropped without a message, and neither of its functions
    // runs.
    if (m_jobRunning)
        return;
    m_jobRunning = true;
    // A fresh flag for each job, so an earlier stop cannot end a new one. It is shared because the
    // worker and the stop handler both hold it.
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_services.SetBusy(true);
    hdrFooter[2]->setText(QStringLiteral("Working..."));
    const QMetaObject::Connection stopConn = m_services.OnStopRequested(this, [stop = m_stop] { *stop = true; });
    auto* watcher = new QFutureWatcher<void>(this);
    // Runs on the GUI thread once the work has returned. The busy state and m_jobRunning are
    // cleared before done is called, since done may show dialogs, select a section or start a job
    // of its own.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, done, stopConn] {
        watcher->deleteLater();
        // Without this, the stop handlers of finished jobs would pile up on the tab.
        QObject::disconnect(stopConn);
        m_services.ProgressEnd();
        m_services.SetBusy(false);
        hdrFooter[2]->setText(QStringLiteral("Idle"));
        m_jobRunning = false;
        done();
    });
    // The task holds copies of the function and the flag and not the tab itself.
    watcher->setFuture(QtConcurrent::run([work, stop = m_stop] { work(*stop); }));
}

void TframeCollectionBrowser::WaitForJob()
{
    if (!m_jobRunning)
        return;
    // This waits for the threads alone. The job has ended for the tab only when its finished
    // handler has run, which the loop below sees to.
    for (auto* w : findChildren<QFutureWatcher<void>*>())
        w->waitForFinished();
    // The watchers report through posted events; deliver them so the job's ending runs now.
    for (int i = 0; m_jobRunning && i < 10000; ++i) {
        // Delivers the waiting events and pauses 1 ms between tries. The limit of 10000 rounds,
        // about ten seconds, keeps it from waiting without end.
        QCoreApplication::sendPostedEvents();
        if (m_jobRunning)
            QThread::msleep(1);
    }
}

void TframeCollectionBrowser::actFileExportToCSVExecute()
{
    if (!Doc->IsOpen())
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString f = m_services.ChooseSaveFile(QStringLiteral("Export Collection to Shareable CSV"), QStringLiteral("Comma Seperated Values|*.csv"),
                                                EnsureTrailingBackslash(dirs.LastExportDir) + QFileInfo(FileName).completeBaseName() + QStringLiteral(".csv"), true);
    if (f.isEmpty())
        return;
    dirs.LastExportDir = EnsureTrailingBackslash(QFileInfo(f).absolutePath());
    // The report is made from the collection file and not from the open document, so pending
    // changes are written out first.
    Doc->Flush();
    auto result = std::make_shared<WriteResult>();
    const QString coll = FileName;
    // Held to at least 1, so that a collection without sections still gives a valid range. The end
    // of the job closes the progress display.
    m_services.ProgressBegin(qMax(1, Doc->SectionCount()));
    RunJob([coll, f, result](std::atomic_bool& stop) { *result = WriteReportLines(f, CollectionCsvLines(coll, &stop)); },
           [this, f, result] {
               // The file must also exist on disk before a viewer is offered.
               if (!result->ok() || !QFileInfo(f).isFile()) {
                   m_services.Warn(QStringLiteral("Unable to create [%1]!").arg(QFileInfo(f).fileName()));
                   return;
               }
               if (m_services.Ask(QStringLiteral("Saved to [%1]!\nView Externally Now?").arg(QFileInfo(f).fileName())) == 6)
                   OpenExternally(f);
               else
                   ShowCSVViewer(m_services, QStringLiteral("Entire File as Shareable CSV"), f);
           });
}

void TframeCollectionBrowser::actFileCatToCollectionExecute()
{
    if (!Doc->IsOpen())
        return;
    const recOptions& o = m_services.ProgramOptions();
    if (!QFileInfo(o.CategoryFile).isFile()) {
        m_services.Warn(QStringLiteral("No categories exist!"));
        return;
    }
    writeFileProperties();
    // The section on screen is stored before the job starts, because the ending adds sections and
    // then moves to another one.
    if (Doc->CurrentSection() >= 0)
        Doc->SetContents(Doc->CurrentSection(), m_contents);
    const QStringList names = ReadCategoryNames(o.CategoryFile);
    const QString dir = o.Dirs.CategoriesDir;
    auto items = std::make_shared<QList<TCollectionDocument::FolderSection>>();
    // The ending runs after a stop as well, so the worker leaves a note here and the right message
    // can be chosen.
    auto wasStopped = std::make_shared<bool>(false);
    const QStringList rules = tidyRules();
    RunJob([names, dir, items, wasStopped, rules](std::atomic_bool& stop) {
               for (const QString& name : names) {
                   if (stop) {
                       *wasStopped = true;
                       return;
                   }
                   TCollectionDocument::FolderSection f;
                   const QString bare = QFileInfo(name).fileName();
                   // The section is named after the category file without its last suffix:
                   // "a.b.txt" gives "a.b", and a name without a dot is used whole. The tidy rules
                   // are then applied to it.
                   f.Name = ::TidySectionName(bare.contains(QLatin1Char('.')) ? bare.left(bare.lastIndexOf(QLatin1Char('.'))) : bare, rules);
                   const ListFileResult file = CategoryFileName(name, dir);
                   if (file.Ok())
                       LoadListFile(file.FileName, f.Files);  // a missing category gives an empty section
                   items->append(f);
               }
           },
           [this, items, wasStopped] {
               Doc->AddSectionsFromFolders(*items, false);
               buildSectionRows();
               m_services.Warn(*wasStopped ? QStringLiteral("Process stopped!") : QStringLiteral("Categories imported into Collection!"));
               // Opens the first section so the result can be seen at once. It is the first of the
               // whole collection, which need not be an imported one.
               if (Doc->SectionCount() > 0)
                   SelectSection(0);
               else
                   m_services.Warn(QStringLiteral("This file is empty!  Please add some content!"));
           });
}

void TframeCollectionBrowser::actFileShareableZipExecute()
{
    if (!Doc->IsOpen() || FileName.trimmed().isEmpty())
        return;
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    QString z = m_services.ChooseSaveFile(QStringLiteral("Shareable ZIP File"), QStringLiteral("Zipped File|*.zip"),
                                          EnsureTrailingBackslash(dirs.LastZipDir) + QFileInfo(FileName).completeBaseName() + QStringLiteral(".zip"), true);
    if (z.isEmpty())
        return;
    if (QFileInfo(z).suffix().isEmpty())
        z += QStringLiteral(".zip");
    dirs.LastZipDir = EnsureTrailingBackslash(QFileInfo(z).absolutePath());
    // The zip is built from the file on disk, so changes still held in the document have to reach
    // it first.
    Doc->Flush();
    auto result = std::make_shared<TShareableZipResult>();
    const QString coll = FileName;
    m_services.ProgressBegin(qMax(1, Doc->SectionCount()));
    // The stop flag is passed down, so the build can be broken off from inside. Paths and the
    // result holder are captured by value for the worker.
    RunJob([coll, z, result](std::atomic_bool& stop) { *result = BuildShareableZip(coll, z, &stop); },
           [this, z, result] {
               const QString name = QFileInfo(z).fileName();
               if (result->Status.ok())
                   m_services.Inform(name + QStringLiteral(" - Created!"));
               else
                   m_services.Warn(name + QStringLiteral(" - Failed to Create!") +
                                   (result->Status.message.isEmpty() ? QString() : QStringLiteral("\n") + result->Status.message));
           });
}

void TframeCollectionBrowser::actReportsCollectionContentsExecute()
{
    if (!Doc->IsOpen()) {
        m_services.Warn(QStringLiteral("No collection currently loaded!"));
        return;
    }
    recDirOptions& dirs = m_services.ProgramOptions().Dirs;
    const QString f = m_services.ChooseSaveFile(QStringLiteral("Collection Contents Report (HTML)"), QStringLiteral("HTML Files|*.htm;*.html"),
                                                EnsureTrailingBackslash(dirs.LastExportDir) + QStringLiteral("Contents Report - ")
                                                    + QFileInfo(FileName).completeBaseName() + QStringLiteral(".html"), true);
    if (f.isEmpty())
        return;
    dirs.LastExportDir = EnsureTrailingBackslash(QFileInfo(f).absolutePath());
    // Written out first because the report reads the collection by its file name.
    Doc->Flush();
    auto result = std::make_shared<WriteResult>();
    const QString coll = FileName;
    RunJob([coll, f, result](std::atomic_bool& stop) { *result = WriteReportLines(f, ContentsReportHtml(coll, &stop)); },
           [this, f, result] {
               if (!result->ok()) {
                   m_services.Warn(QStringLiteral("Unable to Generate Collection Contents Report!"));
                   return;
               }
               if (m_services.Ask(QStringLiteral("Report saved to [%1]\nView Externally Now?").arg(QFileInfo(f).fileName())) == 6)
                   OpenExternally(f);
               else
                   ShowHTMLFile(f, QStringLiteral("Contents Report"));
           });
}

// One routine for three reports: measure and html both set give the integrity report as HTML,
// measure alone gives it as CSV, and neither gives the contents list as CSV. The images are
// checked on a worker thread; the file is chosen and written afterwards.
void TframeCollectionBrowser::sectionReport(bool measure, bool html)
{
    const int s = Doc->CurrentSection();
    if (s < 0)
        return;
    const QString question = html ? QStringLiteral("Generate Integrity Report?\nThis could take some time.")
        : measure ? QStringLiteral("Generate Integrity Report (CSV)?\nThis could take some time.")
                  : QStringLiteral("Generate Section Contents Report?\nThis could take some time.");
    if (m_services.Ask(question) != 6)
        return;
    writeFileProperties();
    // Hands the list on screen to the document and writes it out, because the worker checks the
    // images against the collection file.
    Doc->SetContents(s, m_contents);
    Doc->Flush();
    auto rows = std::make_shared<QList<TImageCheck>>();
    auto wasStopped = std::make_shared<bool>(false);
    // Copied now, since the user may be in another section by the time the job ends and the report
    // must still carry the right names.
    const QString coll = FileName, key = Doc->Section(s).Key, section = Doc->Section(s).Name, title = Doc->Properties().Title;
    const QStringList paths = m_contents;
    m_services.ProgressBegin(qMax(1, int(paths.size())));
    RunJob([coll, key, paths, measure, rows, wasStopped](std::atomic_bool& stop) {
               for (const QString& p : paths) {
                   if (stop) {
                       *wasStopped = true;
                       return;
                   }
                   const TImageCheck c = CheckImage(coll, key, p, measure);
                   // The integrity reports list just the images that fail, the contents report
                   // lists all of them.
                   if (!measure || !c.Passes)
                       rows->append(c);
               }
           },
           [this, measure, html, rows, wasStopped, section, title] {
               // A stopped check covers part of the section only, so its rows are dropped and no
               // report is offered.
               if (*wasStopped) {
                   m_services.Warn(QStringLiteral("Process Cancelled!"));
                   return;
               }
               const QString kind = measure ? QStringLiteral("Integrity Report") : QStringLiteral("Section Contents Report");
               // For an integrity report no rows means that each image passed. The file name is
               // asked for after this, so the user is not bothered when there is nothing to write.
               if (rows->isEmpty()) {
                   m_services.ShowStatus(kind + QStringLiteral(" Not Generated [Nothing Missing or Wrong]"));
                   return;
               }
               recDirOptions& dirs = m_services.ProgramOptions().Dirs;
               const QString proposed = EnsureTrailingBackslash(dirs.LastExportDir) + kind + QStringLiteral(" - ")
                   + StripInvalidFileChars(section) + (html ? QStringLiteral(".html") : QStringLiteral(".csv"));
               const QString f = m_services.ChooseSaveFile(
                   html ? QStringLiteral("Save Integrity Report") : measure ? QStringLiteral("Save Integrity Report (CSV)") : QStringLiteral("Save Section Contents Report"),
                   html ? QStringLiteral("HTML Files|*.html;*.htm") : QStringLiteral("Comma Seperated Values|*.csv"), proposed, true);
               if (f.isEmpty())
                   return;
               dirs.LastExportDir = EnsureTrailingBackslash(QFileInfo(f).absolutePath());
               const WriteResult w = WriteReportLines(f, html ? IntegrityReportHtml(title, section, *rows) : SectionCsvLines(*rows));
               if (!w.ok()) {
                   m_services.Warn(w.message);
                   return;
               }
               m_services.ShowStatus(kind + QStringLiteral(" Generated [") + f + QLatin1Char(']'));
               // The finished file opens in the system's own program on yes, and otherwise in the
               // built-in viewer that fits its format.
               if (m_services.Ask(html ? QStringLiteral("Launch HTML File?") : QStringLiteral("Launch CSV File?")) == 6)
                   OpenExternally(f);
               else if (html)
                   ShowHTMLFile(f, QStringLiteral("Integrity Report"));
               else
                   ShowCSVViewer(m_services, kind, f);
           });
}

void TframeCollectionBrowser::actReportsIntegrityExecute()
{
    if (!Doc->IsOpen()) {
        m_services.Warn(QStringLiteral("No collection currently loaded!"));
        return;
    }
    sectionReport(true, true);
}

void TframeCollectionBrowser::actSectionContentsCSVExecute()
{
    if (Doc->IsOpen())
        sectionReport(false, false);
}

void TframeCollectionBrowser::actSectionMissingWrongExecute()
{
    if (Doc->IsOpen())
        sectionReport(true, false);
}

// Makes this page available to the rest of the program: a factory for collection tabs and the main
// window's New Collection command. It has to be called before either is used.
void RegisterCollectionBrowserPages()
{
    RegisterPageKind(PageKind::Collection, [](IVistrelServices& s) { return new TframeCollectionBrowser(s); });
    // The main window's New Collection: a new tab that asks for the file; dropped when cancelled.
    RegisterWindowHook(QStringLiteral("collections"), [](IVistrelServices& services) {
        // NewCollection keeps its function after this hook has returned, so it stores a pointer to
        // the services, which must outlive it.
        IVistrelServices* sv = &services;
        TOpenCommands::NewCollection = [sv] {
            auto* frame = new TframeCollectionBrowser(*sv);
            // The tab is added before the file is asked for, so the dialogs and the loading run on
            // a page that is already in the window.
            sv->AddPage(frame, QStringLiteral("Untitled"), QStringLiteral("Untitled"));
            frame->actFileNewExecute();
            // The file name is set when a collection has been loaded. If it is still empty the
            // user gave up or the creation failed, and the empty tab is taken away.
            if (frame->GetFileName().isEmpty())
                sv->ClosePageTab(frame);
        };
    });
}
