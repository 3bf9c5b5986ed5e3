/*
 * Builds the settings tab and carries values between its controls and the main window's option
 * records. Each plain option control adds a binding of four functions to m_bindings;
 * LoadSettingsToControls runs them one way, StoreSettings the other, for changed values only, and
 * then applies and saves the result. Manager pages work apart from this: a button sends its object
 * name to a command method, which edits a list file or configuration section at once, reloads the
 * list and usually ends in StoreSettings. The flag m_loading mutes change signals in both
 * directions. Controls must be loaded before anything is stored.
 */
#include "uFrameSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/uImageIO.h"
#include "foundation/uBigIni.h"
#include "uDLGBookmarkAdd.h"
#include "foundation/uSettings.h"
#include "foundation/uDLGInputTXT.h"
#include "foundation/uDataStores.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileOperations.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uPicker.h"
#include "foundation/uQuickView.h"
#include "foundation/uTextUtils.h"
#include "uAssociations.h"
#include "uMain.h"
#include "uManagers.h"
#include "uPageKinds.h"

// A file or folder edit: the text and a browse button beside it.
class TPathEdit : public QWidget {
public:
    // Three object names come from one: for "feFiles_Home" the panel is "feFiles_HomePanel", the
    // edit "feFiles_Home" and the button "feFiles_Home_Browse". The two callbacks start empty and
    // are set by the code that makes the control.
    TPathEdit(const QString& name, QWidget* parent) : QWidget(parent)
    {
        setObjectName(name + QStringLiteral("Panel"));
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        Edit = new QLineEdit(this);
        Edit->setObjectName(name);
        Edit->setMinimumWidth(320);
        Button = new QToolButton(this);
        Button->setObjectName(name + QStringLiteral("_Browse"));
        Button->setText(QStringLiteral("..."));
        lay->addWidget(Edit, 1);
        lay->addWidget(Button);
        // Browse is looked up at click time, because it is assigned only after this constructor
        // has run. The test is needed: calling an empty std::function throws.
        QObject::connect(Button, &QToolButton::clicked, this, [this] {
            if (Browse)
                Browse();
        });
        // editingFinished also fires when the edit merely loses focus, so isModified keeps it to
        // text the user typed; setText clears that flag. The flag is reset before the callback
        // runs, because a message box opened by the callback takes the focus and would fire the
        // signal a second time.
        QObject::connect(Edit, &QLineEdit::editingFinished, this, [this] {
            if (EditingDone && Edit->isModified()) {
                Edit->setModified(false);
                EditingDone();
            }
        });
    }
    // Trimmed, so an edit that holds only blanks counts as empty for the stores that test for it.
    QString text() const { return Edit->text().trimmed(); }
    void setText(const QString& t) { Edit->setText(t); }
    QLineEdit* Edit;
    QToolButton* Button;
    std::function<void()> Browse;
    std::function<void()> EditingDone;
};

namespace {

const QString kAddress = QStringLiteral("about://settings");
const QString kIdle = QStringLiteral("Vistrel 2024 - Settings");
const QString& kKnownFormats = KnownFormatsAndDocumentsFilter;
const QString kZipFilter = QStringLiteral("Zip Files|*.zip");
const QString kIVListFilter = QStringLiteral("IVList Files|*.ivList");
const QString kPresetFilter = QStringLiteral("Size Presets|*.vtsp");
const QString kCatTitle = QStringLiteral("Category Manager");
const QString kTagTitle = QStringLiteral("Tagged Files Manager");
const QString kBMTitle = QStringLiteral("Bookmark Manager");

TfrmMain* mainWindow() { return frmMain; }
// Needs a live main window, as the pointer is not tested here. LoadSettingsToControls and
// StoreSettings test mainWindow() first, but buildPages calls this from the constructor, so a
// settings page can only be made once the main window exists.
recOptions& options() { return frmMain->Options; }
QString configFile() { return frmMain->Options.ConfigFile; }

// "/pics/sets/a.lst" gives "/pics/sets" with a trailing separator. A relative name is resolved
// against the current directory.
QString folderOf(const QString& path) { return EnsureTrailingBackslash(QFileInfo(path).absolutePath()); }


// A colour button: the caption beside a swatch of the colour; a click opens the picker.
class TColorButton : public QPushButton {
public:
    TColorButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) { SetColor(0); }
    // A colour for which ColorToHTML gives an empty text is drawn as a transparent swatch with
    // just its frame. The frame rectangle is 15 wide and high because a one-pixel outline covers
    // one pixel more, which fills the 16 by 16 pixmap exactly. The painter is ended before the
    // pixmap is made into an icon, since a pixmap must not be copied while it is being painted on.
    void SetColor(TColor c)
    {
        m_color = c;
        QPixmap px(16, 16);
        const QString html = ColorToHTML(c);
        px.fill(html.isEmpty() ? QColor(Qt::transparent) : QColor(html));
        QPainter p(&px);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(0, 0, 15, 15);
        p.end();
        setIcon(QIcon(px));
    }
    TColor Color() const { return m_color; }

private:
    TColor m_color = 0;
};

// Rows of the preset and repository lists: 16 pixels, white text, alternating greys.
class TRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the row entirely itself, without the base class, so icons, check marks and focus
    // frames do not appear. Row 0 gets the darker grey 0x69, row 1 the lighter 0xA4, and so on by
    // even and odd; a selected row takes the palette's highlight instead.
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        p->save();
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor fill = selected ? opt.palette.highlight().color()
                                     : (index.row() % 2 ? QColor(0xA4, 0xA4, 0xA4) : QColor(0x69, 0x69, 0x69));
        p->fillRect(opt.rect, fill);
        p->setPen(Qt::white);
        p->drawText(opt.rect.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        p->restore();
    }
    // Only the height is fixed; the width still comes from the base class, so the list knows how
    // wide its longest text is.
    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(opt, index).width(), 16};
    }
};

QIcon themeIcon(const char* name) { return QIcon::fromTheme(QString::fromLatin1(name)); }

// A form whose text and path fields take the width and whose numbers and lists stay compact.
QFormLayout* newForm(QWidget* parent = nullptr)
{
    // With a parent the layout installs itself on that widget; without one the caller has to add
    // it to another layout, which then takes it over.
    auto* form = new QFormLayout(parent);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return form;
}

// The name is the button's object name, and callers send the same name to their command method. An
// empty hint falls back to the caption.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& caption, const char* icon,
                        const QString& hint = QString())
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(themeIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setToolTip(hint.isEmpty() ? caption : hint);
    bar->addWidget(b);
    return b;
}

QToolBar* newToolBar(const char* name, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setIconSize(QSize(16, 16));
    return bar;
}

// Each entry is a top-level row, and several can be selected with Ctrl and Shift; selectedTexts
// relies on the flat layout. Uniform row heights let the view skip measuring each row, which
// matters for long file lists.
QTreeWidget* newListView(const char* name, const QStringList& columns, QWidget* parent)
{
    auto* v = new QTreeWidget(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setHeaderLabels(columns);
    v->setRootIsDecorated(false);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setAllColumnsShowFocus(true);
    v->setUniformRowHeights(true);
    return v;
}

// A list file of a category in the categories folder.
QString categoryListFile(const QString& name) { return CategoryFileName(name).FileName; }

// A linear search that gives the first match or -1. taggedCommand uses it so that "A.JPG" is not
// added beside "a.jpg".
int indexOfNoCase(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Writes into a file beside the target, then puts it in the target's place (the old target
// going to the trash); false when nothing new could be written or the trash refused the old
// file (the old file is then untouched).
bool replaceFile(const QString& target, const std::function<bool(const QString& temp)>& write)
{
    // For "x.ivList" the work file is "x.ivList.part". One left over from an interrupted run is
    // removed first, so the writer starts with no old content. If write fails, the target has not
    // been touched at all; only a finished file reaches MoveIntoPlace.
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    if (!write(temp)) {
        QFile::remove(temp);
        return false;
    }
    return MoveIntoPlace(temp, target).ok();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

TframeSettings::TframeSettings(IVistrelServices& services, QWidget* parent)
    : TframePage(PageKind::Settings, parent), m_services(services)
{
    setObjectName(QStringLiteral("frameSettings"));
    // The document area of the window is dark; a settings page reads best in the desktop's colours.
    QPalette normal = QApplication::palette();
    // Marks each role of the copied palette as explicitly set. Qt takes unmarked roles from the
    // parent widget, which would bring the dark colours back.
    normal.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(normal);
    // A plain child widget paints no background of its own, so without this the parent's would
    // still show through.
    setAutoFillBackground(true);
    SetPagePath(kAddress);
    SetCaption(QStringLiteral("Settings"));
    SetTabIcon(themeIcon("configure"));
    // Save and Save As of the main window store the settings.
    SetHandler(QStringLiteral("StoreSettings"), [this] { StoreSettings(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    tvSelector = new QTreeWidget(split);
    tvSelector->setObjectName(QStringLiteral("tvSelector"));
    tvSelector->setHeaderHidden(true);
    tvSelector->setIconSize(QSize(24, 24));
    tvSelector->setEditTriggers(QAbstractItemView::NoEditTriggers);
    nbSelector = new QStackedWidget(split);
    nbSelector->setObjectName(QStringLiteral("nbSelector"));
    split->addWidget(tvSelector);
    split->addWidget(nbSelector);
    // Extra width goes to the page area when the window grows, while the tree keeps its size; 240
    // to 900 is only the starting split.
    split->setStretchFactor(1, 1);
    split->setSizes({240, 900});
    outer->addWidget(split, 1);
    auto* sbar = new QStatusBar(this);
    sbar->setObjectName(QStringLiteral("sbar"));
    sbar->setSizeGripEnabled(false);
    sbar0 = new QLabel(sbar);
    sbar0->setObjectName(QStringLiteral("sbarPanel0"));
    sbar1 = new QLabel(sbar);
    sbar1->setObjectName(QStringLiteral("sbarPanel1"));
    // The message takes the free width on the left; the Busy or Idle panel is permanent and keeps
    // its place at the right end.
    sbar->addWidget(sbar0, 1);
    sbar->addPermanentWidget(sbar1);
    outer->addWidget(sbar);

    // The pages come first, because the filter below is installed on list views that buildPages
    // creates.
    buildPages();
    buildTree();
    // An item view receives its mouse presses on the viewport, not on itself, so the filter has to
    // sit there. eventFilter compares against the same three viewports.
    for (QTreeWidget* v : {lvMRU, lvTaggedFiles, lvBM_Contents})
        v->viewport()->installEventFilter(this);
    // A bookmark added or edited elsewhere (the add commands, another settings tab) shows here at once.
    connect(&TBookmarkEvents::Instance(), &TBookmarkEvents::changed, this, [this](const QString& file) {
        // While one of this page's own bookmark commands runs, the signal is ignored; the command
        // reloads at its end. Changes to a bookmark file other than the one in use do not concern
        // these lists.
        if (!m_bookmarkCommand && file == bookmarkFile())
            loadBookmarks();
    });
    // Connected after buildTree, so filling the tree fires nothing. The flag is tested because
    // tvSelectorClick stores the settings, which must not happen while the controls are only half
    // loaded.
    connect(tvSelector, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_loading)
            tvSelectorClick();
    });
    // No option value has been loaded yet. OpenDocument or ShowPage does that, and it has to come
    // before the first StoreSettings: a binding starts with an empty loaded value, which differs
    // from whatever the control holds and would be taken for a user's change.
    status(kIdle, false);
}

TframeSettings::~TframeSettings() = default;

// There is only one settings address, so the requested path is ignored and the answer is true.
// Opening again discards edits that were not yet stored and fills the controls afresh.
bool TframeSettings::OpenDocument(const QString&)
{
    SetPagePath(kAddress);
    LoadSettingsToControls();
    return true;
}

// Answers from these two names alone, where the base class would ask the routing table. Execute
// likewise goes straight to StoreSettings, so the handler set in the constructor serves callers
// that look at HasHandler or Handlers.
bool TframeSettings::Supports(const QString& command) const
{
    return command == QLatin1String("actFileSave") || command == QLatin1String("actFileSaveAs");
}

bool TframeSettings::Execute(const QString& command)
{
    if (!Supports(command))
        return false;
    StoreSettings();
    return true;
}

// Alt + left button on a listed image shows it in the quick view.
bool TframeSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
            for (QTreeWidget* v : {lvMRU, lvTaggedFiles, lvBM_Contents}) {
                if (watched != v->viewport())
                    continue;
                QTreeWidgetItem* item = v->itemAt(me->position().toPoint());
                // The bookmark list shows a title in column 0 and the contents in column 1, so its
                // file name is read from column 1; the other two lists hold the file name in
                // column 0. A press below the last row finds no item and gives an empty name.
                const QString file = item ? item->text(v == lvBM_Contents ? 1 : 0) : QString();
                // Web addresses, folders, missing files and files that are not images fall through
                // to the normal handling.
                if (!file.isEmpty() && QFileInfo(file).isFile() && ExtensionInList(LowerFileExt(file), ImageExtensionList)) {
                    ShowQuickView(file);
                    // Swallowing the press keeps the selection as it was.
                    return true;
                }
            }
        }
    }
    return TframePage::eventFilter(watched, event);
}

void TframeSettings::buildTree()
{
    struct Node {
        const char* caption;
        int page;
        const char* icon;
        int image;
        int parent;  // index of the parent node in this table, -1 for a top node
    };
    // A parent must stand above its children, because made[n.parent] is read while the table is
    // still being worked through. "Categories" names parent 12, which is the "Managers" row
    // counted from 0. Inserting a row in front shifts these numbers. Page -1 marks a node without
    // a page of its own.
    static const Node nodes[] = {
        {"General/Directory", 0, "configure", 0, -1},  {"Image Browser", 17, "folder-pictures", 1, 0},
        {"Image Viewer", 11, "image-x-generic", 2, 0}, {"IVList Viewer", 13, "view-list-details", 3, 0},
        {"Collection Browser", 12, "folder-image", 4, 0}, {"Comic Viewer", 14, "", 5, 0},
        {"Desktops", 15, "user-desktop", 11, 0},       {"Directories/Files", 18, "folder", 12, -1},
        {"View", 1, "view-visible", 13, -1},           {"Privacy", 2, "security-high", 14, -1},
        {"Automation", 3, "system-run", 15, -1},       {"File Associations", 10, "document-properties", 16, -1},
        {"Managers", -1, "configure-shortcuts", 10, -1}, {"Categories", 4, "tag", 7, 12},
        {"Recent Categories", 5, "document-open-recent", 8, 12}, {"Bookmarks", 6, "bookmarks", 6, 12},
        {"Tagged Files", 7, "tag-edit", 9, 12},        {"Size Presets", 8, "transform-scale", 17, 12},
        {"Directory Repository", 9, "folder-sync", 18, 12}, {"Most Recently Used", 16, "document-open-recent", 19, 12},
    };
    QList<QTreeWidgetItem*> made;
    for (const Node& n : nodes) {
        auto* item = n.parent < 0 ? new QTreeWidgetItem(tvSelector) : new QTreeWidgetItem(made[n.parent]);
        item->setText(0, QString::fromLatin1(n.caption));
        // The row without an icon name, the comic viewer, takes the icon for comic archives
        // instead.
        item->setIcon(0, *n.icon ? themeIcon(n.icon) : FileKindIcon(FileKind::Cbz));
        // SelectPage and tvSelectorClick find a page by this number, not by the node's position in
        // the tree.
        item->setData(0, Qt::UserRole, n.page);
        item->setData(0, Qt::UserRole + 1, n.image);
        made << item;
    }
    tvSelector->expandAll();
}

// Puts a page at a fixed place of the stack and returns the layout inside it for the caller to
// fill. Pages may be built in any order. The manager pages pass scroll as false, since their lists
// scroll by themselves and take the free height.
QVBoxLayout* TframeSettings::newPage(int index, const char* name, const QString& heading, bool scroll)
{
    // Fills the stack with empty widgets until the index exists. On an empty stack, index 0 adds
    // one; asking for index 3 straight away would add four, of which the last is replaced below.
    while (nbSelector->count() <= index) {
        auto* empty = new QWidget(nbSelector);
        nbSelector->addWidget(empty);
    }
    auto* content = new QWidget;
    auto* lay = new QVBoxLayout(content);
    auto* h = new QLabel(heading, content);
    h->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Heading"));
    QFont f = h->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    h->setFont(f);
    lay->addWidget(h);
    // The object name goes to whichever widget ends up in the stack: the content itself or the
    // scroll area around it.
    QWidget* page = content;
    if (scroll) {
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(content);
        page = area;
    }
    page->setObjectName(QString::fromLatin1(name));
    QWidget* old = nbSelector->widget(index);
    // Inserting first pushes the placeholder to index + 1, and removing it closes the gap, so the
    // pages after it keep their numbers. removeWidget only takes the widget out of the stack,
    // hence the separate delete.
    nbSelector->insertWidget(index, page);
    nbSelector->removeWidget(old);
    delete old;
    return lay;
}

void TframeSettings::status(const QString& text, bool busy)
{
    sbar0->setText(text);
    sbar1->setText(busy ? QStringLiteral("Busy") : QStringLiteral("Idle"));
}

// ---------------------------------------------------------------------------------------------
// Pages

void TframeSettings::buildPages()
{
    // These references lead into the main window's option records, and the getters and setters
    // below keep them after this method has returned. The records therefore have to stay at the
    // same address for as long as the page lives.
    recOptions& o = options();
    recPelarOptions& po = o.PelarOptions;
    recDirOptions& d = o.Dirs;
    auto store = [this] { StoreSettings(); };

    // Adds one row of the table that loading and storing walk through. The last member is the
    // value as last loaded; it starts empty, and StoreSettings compares the control with it.
    auto bind = [this](std::function<QVariant()> option, std::function<void(const QVariant&)> set,
                       std::function<QVariant()> control, std::function<void(const QVariant&)> show) {
        m_bindings.push_back({std::move(option), std::move(set), std::move(control), std::move(show), QVariant()});
    };
    // The connection stores on each toggle. StoreSettings is not told which control changed; it
    // compares all bindings and finds this one. The getter, the setter and the box pointer are
    // captured by value, since the lambdas outlive this call.
    auto check = [&, store](QLayout* lay, const char* name, const QString& caption, std::function<bool()> get,
                            std::function<void(bool)> set, bool saves = true) {
        auto* c = new QCheckBox(caption);
        c->setObjectName(QString::fromLatin1(name));
        lay->addWidget(c);
        bind([get] { return QVariant(get()); }, [set](const QVariant& v) { set(v.toBool()); },
             [c] { return QVariant(c->isChecked()); }, [c](const QVariant& v) { c->setChecked(v.toBool()); });
        if (saves)
            connect(c, &QCheckBox::toggled, this, store);
        return c;
    };
    // A check box that stands for the check mark of one of the window's settings commands:
    // the command is run, so the window applies and saves it as it does from its menu.
    auto actionCheck = [&](QLayout* lay, const char* name, const QString& caption, const char* action) {
        const QString a = QString::fromLatin1(action);
        return check(lay, name, caption, [a] { return mainWindow()->Action(a)->isChecked(); },
                     [a](bool on) {
                         QAction* act = mainWindow()->Action(a);
                         // trigger() flips the check mark, so running it when the mark is already
                         // right would switch the setting the wrong way.
                         if (act->isChecked() != on)
                             act->trigger();
                     });
    };
    auto spin = [&, store](QFormLayout* form, const char* name, const QString& label, int min, int max,
                           std::function<int()> get, std::function<void(int)> set) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        // The spin box clamps a stored value that lies outside the range. A thumbnail width of 600
        // is shown as 512 and then differs from the loaded 600, so the next store writes 512.
        s->setRange(min, max);
        // Without this, valueChanged fires for digits as they are typed: on the way to 150 the
        // value 15 would be stored as well.
        s->setKeyboardTracking(false);
        form->addRow(label, s);
        bind([get] { return QVariant(get()); }, [set](const QVariant& v) { set(v.toInt()); },
             [s] { return QVariant(s->value()); }, [s](const QVariant& v) { s->setValue(v.toInt()); });
        connect(s, &QSpinBox::valueChanged, this, store);
        return s;
    };
    auto colour = [&, store](QFormLayout* form, const char* name, const QString& caption, std::function<TColor()> get,
                             std::function<void(TColor)> set) {
        auto* b = new TColorButton(caption, nullptr);
        b->setObjectName(QString::fromLatin1(name));
        form->addRow(QString(), b);
        // A colour travels through the bindings as an unsigned number, which QVariant can compare.
        bind([get] { return QVariant(uint(get())); }, [set](const QVariant& v) { set(TColor(v.toUInt())); },
             [b] { return QVariant(uint(b->Color())); }, [b](const QVariant& v) { b->SetColor(TColor(v.toUInt())); });
        connect(b, &QPushButton::clicked, this, [b, caption, store] {
            const TColor c = PickColor(b->Color(), caption, configFile());
            // The same colour coming back means there is nothing to store.
            if (c != b->Color()) {
                b->SetColor(c);
                store();
            }
        });
        return b;
    };
    auto path = [&, store](QFormLayout* form, const char* name, const QString& label, TSettingsFileRequest req,
                           std::function<QString()> get, std::function<void(const QString&)> set) {
        auto* e = new TPathEdit(QString::fromLatin1(name), nullptr);
        form->addRow(label, e);
        bind([get] { return QVariant(get()); }, [set](const QVariant& v) { set(v.toString()); },
             [e] { return QVariant(e->text()); }, [e](const QVariant& v) { e->setText(v.toString()); });
        e->EditingDone = store;
        e->Browse = [this, e, req, store] {
            TSettingsFileRequest r = req;
            // For a folder the edit's own text is the place to start; for a file it is the folder
            // that holds it.
            r.StartFolder = req.Folder ? e->text() : folderOf(e->text());
            r.Preset = e->text();
            const QString chosen = askFile(r);
            if (chosen.isEmpty())
                return;
            // setText does not count as a user's edit, so editingFinished will not store this;
            // store() has to be called here.
            e->setText(req.Folder ? EnsureTrailingBackslash(chosen) : chosen);
            store();
        };
        return e;
    };
    // Both directions add the trailing separator. If the user types a folder without it, the
    // option gets it, StoreSettings reads the option back, sees that the edit differs and shows
    // the completed text. The field pointer leads into the option record.
    auto folder = [&](QFormLayout* form, const char* name, const QString& label, const QString& title, QString* field) {
        TSettingsFileRequest r;
        r.Title = title;
        r.Folder = true;
        return path(form, name, label, r, [field] { return EnsureTrailingBackslash(*field); },
                    [field](const QString& v) { *field = EnsureTrailingBackslash(v); });
    };
    auto fileReq = [](const QString& title, const QString& filter, const QString& suffix = QString()) {
        TSettingsFileRequest r;
        r.Title = title;
        r.Filter = filter;
        r.DefaultSuffix = suffix;
        return r;
    };
    // Boxes and edits are created without a parent; adding them to a layout that belongs to a
    // widget hands them over to that widget.
    auto group = [](QVBoxLayout* lay, const QString& title) {
        auto* g = new QGroupBox(title);
        auto* form = newForm(g);
        lay->addWidget(g);
        return form;
    };
    // The grid behind images: on/off, cell size and the two cell colours.
    auto grid = [&](QVBoxLayout* lay, const char* chk, const char* size, const char* light, const char* dark,
                    bool* display, int* cell, TColor* lightField, TColor* darkField) {
        // The pointers name fields of the option record, so one helper serves the grids of several
        // page kinds.
        QFormLayout* g = group(lay, QStringLiteral("Background Grid"));
        check(g, chk, QStringLiteral("Draw Background Grid ?"), [display] { return *display; },
              [display](bool v) { *display = v; });
        spin(g, size, QStringLiteral("Cell Size : "), 2, 150, [cell] { return *cell; }, [cell](int v) { *cell = v; });
        colour(g, light, QStringLiteral("Light Cell Colour"), [lightField] { return *lightField; },
               [lightField](TColor c) { *lightField = c; });
        colour(g, dark, QStringLiteral("Dark Cell Colour"), [darkField] { return *darkField; },
               [darkField](TColor c) { *darkField = c; });
    };

    // 0 General
    {
        QVBoxLayout* lay = newPage(0, "pgGeneral", QStringLiteral("General"));
        auto* g = new QGroupBox(QStringLiteral("Icon Creation"));
        auto* gl = new QVBoxLayout(g);
        auto* b = new QPushButton(QStringLiteral("Click Here to Create &Icon on the Desktop"), g);
        // A command rather than an option: the button has no binding and acts when clicked.
        b->setObjectName(QStringLiteral("chkSettings_DesktopIcon"));
        gl->addWidget(b);
        lay->addWidget(g);
        lay->addStretch(1);
        connect(b, &QPushButton::clicked, this, [this] { chkSettings_DesktopIconClick(); });
    }
    // 1 View
    {
        QVBoxLayout* lay = newPage(1, "pgViewOptions", QStringLiteral("View"));
        // Boxes made with check write a field, and applyToWindow then passes it on to the window;
        // boxes made with actionCheck run the window's own command instead.
        check(lay, "chkView_Tray", QStringLiteral("Minimize to Tray ?"), [&po] { return po.MinimizeToTray; },
              [&po](bool v) { po.MinimizeToTray = v; });
        actionCheck(lay, "chkView_Multiline", QStringLiteral("Multi-line Tabs ?"), "actSettingsMultiLine");
        actionCheck(lay, "chkView_Menu", QStringLiteral("View Main Menu ?"), "actSettingsMainMenu");
        actionCheck(lay, "chkView_Ribbon", QStringLiteral("View Ribbon ?"), "actSettingsRibbon");
        actionCheck(lay, "chkView_Quick", QStringLiteral("View Quick Toolbar ?"), "actSettingsQuick");
        check(lay, "chkView_ImageProperties", QStringLiteral("View Information Panels ?"), [&po] { return po.InfoPanel; },
              [&po](bool v) { po.InfoPanel = v; });
        check(lay, "chkView_AddressBar", QStringLiteral("View Address Bar ?"), [&po] { return po.ShowAddressBar; },
              [&po](bool v) { po.ShowAddressBar = v; });
        lay->addStretch(1);
    }
    // 2 Privacy
    {
        QVBoxLayout* lay = newPage(2, "pgPrivacy", QStringLiteral("Privacy"));
        check(lay, "chkPrivacy_ClearHistory", QStringLiteral("Clear History on Exit ?"), [&po] { return po.ClearHistory; },
              [&po](bool v) { po.ClearHistory = v; });
        check(lay, "chkPrivacy_ClearRecent", QStringLiteral("Clear Recently Closed Tabs on Exit ?"),
              [&po] { return po.ClearRecentlyClosed; }, [&po](bool v) { po.ClearRecentlyClosed = v; });
        check(lay, "chkAuto_ClearDirectory", QStringLiteral("Remove Directories from the Repository after Browsing ?"),
              [&po] { return po.RemoveAfterBrowse; }, [&po](bool v) { po.RemoveAfterBrowse = v; });
        check(lay, "chkLastDesk", QStringLiteral("Remember Last Desktop ?"), [&po] { return po.RememberLastDesktop; },
              [&po](bool v) { po.RememberLastDesktop = v; });
        check(lay, "chkIB_FolderMRU", QStringLiteral("Keep a Most Recently Used Folder List ?"),
              [&o] { return o.IB_KeepFolderMRU; }, [&o](bool v) { o.IB_KeepFolderMRU = v; });
        check(lay, "chkPrivacy_ClearMRU", QStringLiteral("Clear Most Recently Used Lists on Exit ?"),
              [&po] { return po.ClearMRUOnExit; }, [&po](bool v) { po.ClearMRUOnExit = v; });
        check(lay, "chkPrivacy_CollectMRU", QStringLiteral("Collect Most Recently Used Lists ?"),
              [&po] { return po.CollectMRUs; }, [&po](bool v) { po.CollectMRUs = v; });
        auto* b = new QPushButton(QStringLiteral("Clear All Most Recently Used Lists"));
        b->setObjectName(QStringLiteral("btnClearMRUs"));
        auto* row = new QHBoxLayout;
        row->addWidget(b);
        row->addStretch(1);
        lay->addLayout(row);
        lay->addStretch(1);
        connect(b, &QPushButton::clicked, this, [this] { btnClearMRUsClick(); });
    }
    // 3 Automation
    {
        QVBoxLayout* lay = newPage(3, "pgAutomation", QStringLiteral("Automation"));
        check(lay, "chkAuto_OpenHome", QStringLiteral("Open Home on Start ?"), [&po] { return po.OpenHome; },
              [&po](bool v) { po.OpenHome = v; });
        check(lay, "chkAuto_OpenTabs", QStringLiteral("Reopen Last Tabs on Start ?"), [&po] { return po.OpenTabs; },
              [&po](bool v) { po.OpenTabs = v; });
        actionCheck(lay, "chkAuto_SaveTabs", QStringLiteral("Save Tabs on Exit ?"), "actSettingsSaveOnExit");
        check(lay, "chkGeneral_ShowWelcome", QStringLiteral("Show Welcome Page ?"), [&po] { return po.ShowWelcomePage; },
              [&po](bool v) { po.ShowWelcomePage = v; });
        check(lay, "chkIVList_AutoCull", QStringLiteral("IVList - Remove Missing Files on Load ?"),
              [&o] { return o.IVList_AutoCullOnLoad; }, [&o](bool v) { o.IVList_AutoCullOnLoad = v; });
        check(lay, "chkIVList_AutoSort", QStringLiteral("IVList - Sort on Load ?"), [&o] { return o.IVList_AutoSort; },
              [&o](bool v) { o.IVList_AutoSort = v; });
        lay->addStretch(1);
    }
    // 4 Categories
    {
        QVBoxLayout* lay = newPage(4, "pgManagers_Categories", QStringLiteral("Manager - Categories"), false);
        auto* form = newForm();
        // No binding is made for this edit. storeManagerFiles compares it with the option, because
        // a change also has to create the file, reload the list and rebuild the menus. Its
        // callbacks are attached in the loop at the end of this method.
        feFiles_CategoryFile = new TPathEdit(QStringLiteral("feFiles_CategoryFile"), nullptr);
        form->addRow(QStringLiteral("Category File : "), feFiles_CategoryFile);
        lay->addLayout(form);
        QToolBar* bar = newToolBar("tbCats", nullptr);
        QToolBar* bar2 = newToolBar("tbCatsFiles", nullptr);
        const std::pair<const char*, const char*> buttons[] = {
            {"btnCat_Add", "Add"}, {"btnCat_Edit", "Rename"}, {"btnCat_Delete", "Delete"}, {"btnCat_Clear", "Clear"},
            {"btnCat_Check", "Check"}, {"btnCat_Sort", "Sort"}, {"btnCats_MoveUp", "Up"}, {"btnCats_MoveDown", "Down"},
            {"btnCat_Open", "Open"}, {"btnCat_OpenAll", "Open All"}, {"btnCat_Backup", "Backup"},
            {"btnCat_ExportToIVList", "Export"}};
        // icons[i] belongs to buttons[i], so both tables have to keep the same order and length.
        // Entries 0 to 7 land on the first toolbar, 8 to 11 on the second.
        const char* icons[] = {"list-add", "edit-rename", "list-remove", "edit-clear-all", "checkmark", "view-sort-ascending",
                               "go-up", "go-down", "document-open", "document-open-folder", "archive-insert",
                               "document-export"};
        int i = 0;
        for (const auto& [name, caption] : buttons) {
            const QString n = QString::fromLatin1(name);
            // Editing commands on the first row, opening and saving on the second.
            QToolBar* row = i < 8 ? bar : bar2;
            connect(toolButton(row, name, QString::fromLatin1(caption), icons[i++]), &QToolButton::clicked, this,
                    [this, n] { categoryCommand(n); });
        }
        lay->addWidget(bar);
        lay->addWidget(bar2);
        lvCats = newListView("lvCats", {QStringLiteral("Category")}, nullptr);
        lay->addWidget(lvCats, 1);
        // No button has this name. It lets categoryCommand tell a double-click, which opens one
        // category, from the Open button, which opens the whole selection.
        connect(lvCats, &QTreeWidget::itemDoubleClicked, this, [this] { categoryCommand(QStringLiteral("lvCatsDblClick")); });
    }
    // 5 Recent categories
    {
        QVBoxLayout* lay = newPage(5, "pgManagers_RecentCategories", QStringLiteral("Manager - Recent Categories"), false);
        QToolBar* bar = newToolBar("tbCategories1", nullptr);
        addCommandButtons(bar,
                          {{"btnRecent_Add", "Add", "list-add"}, {"btnRecent_Delete", "Delete", "list-remove"},
                           {"btnRecent_Clear", "Clear", "edit-clear-all"}, {"btnRecent_Sort", "Sort", "view-sort-ascending"},
                           {"btnRecent_Open", "Open", "document-open"}, {"btnRecent_OpenAll", "Open All", "document-open-folder"}},
                          &TframeSettings::recentCategoryCommand);
        lay->addWidget(bar);
        lvRecent = newListView("lvRecent", {QStringLiteral("Category")}, nullptr);
        lay->addWidget(lvRecent, 1);
        connect(lvRecent, &QTreeWidget::itemDoubleClicked, this,
                [this] { recentCategoryCommand(QStringLiteral("lbRecentDblClick")); });
    }
    // 6 Bookmarks
    {
        QVBoxLayout* lay = newPage(6, "pgManagers_Bookmarks", QStringLiteral("Manager - Bookmarks"), false);
        auto* form = newForm();
        feFiles_BookmarkFile = new TPathEdit(QStringLiteral("feFiles_BookmarkFile"), nullptr);
        form->addRow(QStringLiteral("Bookmark File : "), feFiles_BookmarkFile);
        lay->addLayout(form);
        QToolBar* top = newToolBar("tbCategories7", nullptr);
        addCommandButtons(top,
                          {{"btnBM_Backup", "Backup", "archive-insert"},
                           {"btnBM_Export", "Export", "document-export"},
                           {"btnBM_Import", "Import Old Bookmarks", "document-import"}},
                          &TframeSettings::bookmarkCommand);
        lay->addWidget(top);
        auto* split = new QSplitter(Qt::Horizontal);
        auto* left = new QWidget;
        auto* ll = new QVBoxLayout(left);
        ll->setContentsMargins(0, 0, 0, 0);
        QToolBar* fb = newToolBar("tbCategories3", left);
        addCommandButtons(fb,
                          {{"btnBM_AddFolder", "Add", "folder-new"}, {"btnBM_EditFolder", "Rename", "edit-rename"},
                           {"btnBM_DeleteFolder", "Delete", "edit-delete"}, {"btnBM_FolderUp", "Up", "go-up"},
                           {"btnBM_FolderDown", "Down", "go-down"}},
                          &TframeSettings::bookmarkCommand);
        ll->addWidget(new QLabel(QStringLiteral("Folders")));
        ll->addWidget(fb);
        lvBM_Folders = newListView("lvBM_Folders", {QStringLiteral("Title"), QStringLiteral("Count")}, left);
        // One folder is open at a time, and m_selectedFolder holds its index.
        lvBM_Folders->setSelectionMode(QAbstractItemView::SingleSelection);
        ll->addWidget(lvBM_Folders, 1);
        auto* right = new QWidget;
        auto* rl = new QVBoxLayout(right);
        rl->setContentsMargins(0, 0, 0, 0);
        QToolBar* cb = newToolBar("tbCategories2", right);
        addCommandButtons(cb,
                          {{"btnBM_AddBookmark", "Add", "bookmark-new"},
                           {"btnBM_EditBookmark", "Edit", "document-edit"},
                           {"btnBM_DeleteBookmark", "Delete", "list-remove"},
                           {"btnBM_ClearBookmarks", "Clear", "edit-clear-all"}, {"btnBM_ContentUp", "Up", "go-up"},
                           {"btnBM_ContentDown", "Down", "go-down"}},
                          &TframeSettings::bookmarkCommand);
        rl->addWidget(new QLabel(QStringLiteral("Bookmarks")));
        rl->addWidget(cb);
        lvBM_Contents = newListView("lvBM_Contents", {QStringLiteral("Title"), QStringLiteral("Contents")}, right);
        rl->addWidget(lvBM_Contents, 1);
        split->addWidget(left);
        split->addWidget(right);
        split->setStretchFactor(1, 2);
        lay->addWidget(split, 1);
        // itemClicked does not fire when the program moves the current row. openFolder sets that
        // row itself, so a connection to currentItemChanged would call it again from within.
        connect(lvBM_Folders, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem* item) { openFolder(lvBM_Folders->indexOfTopLevelItem(item)); });
        // The edit command works on the current row, which a double-click has just set.
        connect(lvBM_Contents, &QTreeWidget::itemDoubleClicked, this,
                [this] { bookmarkCommand(QStringLiteral("btnBM_EditBookmark")); });
    }
    // 7 Tagged files
    {
        QVBoxLayout* lay = newPage(7, "pgManagers_TaggedFiles", QStringLiteral("Manager - Tagged Files"), false);
        auto* form = newForm();
        feFiles_TaggedFiles = new TPathEdit(QStringLiteral("feFiles_TaggedFiles"), nullptr);
        form->addRow(QStringLiteral("Tagged Files File : "), feFiles_TaggedFiles);
        lay->addLayout(form);
        QToolBar* bar = newToolBar("tbCategories4", nullptr);
        addCommandButtons(bar,
                          {{"btnTag_Add", "Add", "list-add"}, {"btnTag_Edit", "Edit", "document-edit"},
                           {"btnTag_Delete", "Delete", "list-remove"}, {"btnTag_Clear", "Clear", "edit-clear-all"},
                           {"btnTag_Check", "Check", "checkmark"}, {"btnTag_Backup", "Backup", "archive-insert"},
                           {"btnTag_SaveToIVL", "Save to IVList", "document-save-as"}},
                          &TframeSettings::taggedCommand);
        lay->addWidget(bar);
        lvTaggedFiles = newListView("lvTaggedFiles", {QStringLiteral("Filename")}, nullptr);
        lvTaggedFiles->setSortingEnabled(true);  // for display; the file keeps its own order
        lvTaggedFiles->sortByColumn(0, Qt::AscendingOrder);
        lay->addWidget(lvTaggedFiles, 1);
        connect(lvTaggedFiles, &QTreeWidget::itemDoubleClicked, this,
                [this] { taggedCommand(QStringLiteral("lbTaggedFilesDblClick")); });
    }
    // 8 Size presets
    {
        QVBoxLayout* lay = newPage(8, "pgManagers_SizePresets", QStringLiteral("Manager - Size Presets"), false);
        QToolBar* bar = newToolBar("tbCategories5", nullptr);
        addCommandButtons(bar,
                          {{"btnSize_Add", "Add", "list-add"}, {"btnSize_Edit", "Edit", "document-edit"},
                           {"btnSize_Save", "Save", "document-save"}, {"btnSize_Delete", "Delete", "list-remove"},
                           {"btnSize_Clear", "Clear", "edit-clear-all"},
                           {"btnSize_Export", "Export", "document-export"},
                           {"btnSize_Import", "Import", "document-import"}},
                          &TframeSettings::presetCommand);
        lay->addWidget(bar);
        auto* row = new QHBoxLayout;
        lbSizePresets = new QListWidget;
        lbSizePresets->setObjectName(QStringLiteral("lbSizePresets"));
        lbSizePresets->setItemDelegate(new TRowDelegate(lbSizePresets));
        row->addWidget(lbSizePresets, 1);
        auto* form = newForm();
        auto* title = new QLineEdit;
        // presetCommand finds these editors by object name, so a renamed editor would be missed
        // there. They have no binding: their content is a draft until Add or Save is pressed.
        title->setObjectName(QStringLiteral("txtSize_Title"));
        form->addRow(QStringLiteral("Title : "), title);
        for (const auto& [name, label] : {std::pair{"seSize_Width", "Width : "}, std::pair{"seSize_Height", "Height : "}}) {
            auto* s = new QSpinBox;
            s->setObjectName(QString::fromLatin1(name));
            s->setRange(0, 65535);
            form->addRow(QString::fromLatin1(label), s);
        }
        auto* dirRow = new QHBoxLayout;
        auto* dir = new QLineEdit;
        dir->setObjectName(QStringLiteral("txtSize_Dir"));
        auto* copy = new QToolButton;
        copy->setObjectName(QStringLiteral("btnSize_CopyFromTitle"));
        copy->setText(QStringLiteral("From Title"));
        copy->setToolTip(QStringLiteral("Use the title as the sub-directory"));
        dirRow->addWidget(dir, 1);
        dirRow->addWidget(copy);
        form->addRow(QStringLiteral("Sub-Directory : "), dirRow);
        row->addLayout(form, 1);
        lay->addLayout(row, 1);
        // "Phone" becomes "Phone/". Both pointers are captured by value, as the lambda is still
        // used after this method has ended.
        auto fromTitle = [title, dir] { dir->setText(StripInvalidFileChars(title->text().trimmed()) + QLatin1Char('/')); };
        connect(copy, &QToolButton::clicked, this, fromTitle);
        connect(title, &QLineEdit::editingFinished, this, [dir, fromTitle] {
            // A sub-directory that is already filled in is left alone; the From Title button
            // replaces it on request.
            if (dir->text().trimmed().isEmpty())
                fromTitle();
        });
        // A click loads the preset into the editors, which is what the Edit button does too.
        connect(lbSizePresets, &QListWidget::itemClicked, this, [this] { presetCommand(QStringLiteral("btnSize_Edit")); });
    }
    // 9 Directory repository
    {
        QVBoxLayout* lay = newPage(9, "pgManagers_DirectoryRepository", QStringLiteral("Manager - Directory Repository"), false);
        QToolBar* bar = newToolBar("tbCategories6", nullptr);
        addCommandButtons(bar,
                          {{"btnDir_Delete", "Delete", "list-remove"}, {"btnDir_Clear", "Clear", "edit-clear-all"},
                           {"btnDir_Tidy", "Tidy", "checkmark"}},
                          &TframeSettings::dirRepoCommand);
        lay->addWidget(bar);
        lbDirRepo = new QListWidget;
        lbDirRepo->setObjectName(QStringLiteral("lbDirRepo"));
        lbDirRepo->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lbDirRepo->setItemDelegate(new TRowDelegate(lbDirRepo));
        lay->addWidget(lbDirRepo, 1);
        connect(lbDirRepo, &QListWidget::itemDoubleClicked, this, [this] { dirRepoCommand(QStringLiteral("lbDirRepoDblClick")); });
    }
    // 10 File associations
    {
        QVBoxLayout* lay = newPage(10, "Page5", QStringLiteral("File Associations"));
        auto* note = new QLabel(QStringLiteral(
            "Vistrel is made the default program of the ticked types for your user account only.\n"
            "Unticking a type does not remove it: choose another program in your desktop's settings."));
        note->setObjectName(QStringLiteral("lblAssocNote"));
        note->setWordWrap(true);
        lay->addWidget(note);
        auto* head = new QLabel(QStringLiteral("Document File Types to Associate with Vistrel"));
        head->setObjectName(QStringLiteral("lblAssocHeading"));
        lay->addWidget(head);
        lbAssoc = new QListWidget;
        lbAssoc->setObjectName(QStringLiteral("lbAssoc"));
        // The row number is all that links an entry to its type: it is what AssociationRegistered
        // and RegisterAssociation receive. The list therefore has to stay in the order of
        // AssociationItems().
        for (const TAssociationItem& a : AssociationItems()) {
            auto* item = new QListWidgetItem(a.Caption, lbAssoc);
            // Left without ItemIsSelectable, so a row can be ticked but not selected.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        // Room for one row more than there are: with 10 rows of 20 pixels the list is at least 220
        // high. It is thus shown whole, and the page around it does the scrolling.
        lbAssoc->setMinimumHeight(lbAssoc->sizeHintForRow(0) * (lbAssoc->count() + 1));
        lay->addWidget(lbAssoc);
        auto* b = new QPushButton(QStringLiteral("Invoke Default App Settings"));
        b->setObjectName(QStringLiteral("btnInvokeDefaultApps"));
        auto* row = new QHBoxLayout;
        row->addWidget(b);
        row->addStretch(1);
        lay->addLayout(row);
        lay->addStretch(1);
        connect(b, &QPushButton::clicked, this, [this] {
            if (!OpenDefaultAppsSettings())
                status(QStringLiteral("This desktop has no default applications settings that Vistrel knows."), false);
        });
        // itemChanged also fires when the program sets a check mark, so the flag is needed;
        // without it loadAssociations would start registrations for the types it ticks.
        connect(lbAssoc, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            if (!m_loading)
                lbAssocClickCheck(lbAssoc->row(item));
        });
    }
    // 11 Image viewer
    {
        QVBoxLayout* lay = newPage(11, "Page6", QStringLiteral("Image Viewer"));
        QFormLayout* g = group(lay, QStringLiteral("Background Grid"));
        check(g, "chkView_Grid", QStringLiteral("Draw Background Grid ?"), [&o] { return o.IV_DrawGrid; },
              [&o](bool v) { o.IV_DrawGrid = v; });
        spin(g, "seGrid_Cellsize", QStringLiteral("Cell Size : "), 2, 150, [&o] { return o.IV_CellSize; },
             [&o](int v) { o.IV_CellSize = v; });
        colour(g, "cbGrid_Light", QStringLiteral("Light Cell Colour"), [&o] { return o.IV_GridLight; },
               [&o](TColor c) { o.IV_GridLight = c; });
        colour(g, "cbGrid_Dark", QStringLiteral("Dark Cell Colour"), [&o] { return o.IV_GridDark; },
               [&o](TColor c) { o.IV_GridDark = c; });
        QFormLayout* s = group(lay, QStringLiteral("Slide Show"));
        // The option holds milliseconds, the spin box shows whole seconds. 7500 is shown as 7; as
        // the loaded value is then also 7, the option keeps its 7500 until the user picks another
        // number, and 10 would be stored as 10000.
        spin(s, "seImage_SlideShowInt", QStringLiteral("Interval (Seconds) : "), 2, 360,
             [&o] {
                 // Zero or a negative interval is replaced in the option itself while it is being
                 // read, so the page shows 5 and the option holds 5000 from then on.
                 if (o.IV_SSInt <= 0)
                     o.IV_SSInt = 5000;
                 return int(unsigned(o.IV_SSInt) / 1000);
             },
             [&o](int v) {
                 const int ms = (v <= 0 ? 5 : v) * 1000;
                 o.IV_SSInt = ms == 0 ? 5000 : ms;
             });
        QFormLayout* i = group(lay, QStringLiteral("Tabs"));
        check(i, "chkIV_OneInstance", QStringLiteral("Use One Image Viewer Tab ?"), [&o] { return o.IV_OneInstance; },
              [&o](bool v) { o.IV_OneInstance = v; });
        lay->addStretch(1);
    }
    // 12 Collection browser
    {
        QVBoxLayout* lay = newPage(12, "Page7", QStringLiteral("Collection Browser"));
        QFormLayout* g = group(lay, QStringLiteral("Collecting"));
        check(g, "chkCollection_CollectData", QStringLiteral("Collect Image Data ?"), [&o] { return o.Coll_CollectData; },
              [&o](bool v) { o.Coll_CollectData = v; });
        check(g, "chkCollection_ViewImages", QStringLiteral("Display Images while Collecting ?"),
              [&o] { return o.Coll_DisplayWhileCollecting; }, [&o](bool v) { o.Coll_DisplayWhileCollecting = v; });
        check(g, "chkCollection_ViewPropertiesOnNew", QStringLiteral("Show Properties of a New Collection ?"),
              [&o] { return o.Coll_ShowPropertiesOnNew; }, [&o](bool v) { o.Coll_ShowPropertiesOnNew = v; });
        grid(lay, "chkColl_ViewGrid", "seColl_GridSize", "cbColl_GridLight", "cbColl_GridDark", &o.Coll_GridDisplay,
             &o.Coll_GridCellSize, &o.Coll_GridLight, &o.Coll_GridDark);
        lay->addStretch(1);
    }
    // 13 IVList viewers
    {
        QVBoxLayout* lay = newPage(13, "pgIVL", QStringLiteral("IVList Viewers"));
        QFormLayout* g = group(lay, QStringLiteral("Image Lists"));
        actionCheck(g, "chkIVList_IVListTabular", QStringLiteral("Open IVLists in Tabular View ?"), "actSettingsTabularView");
        check(g, "chkIVList_MonitorChanges", QStringLiteral("Monitor IVList Files for Changes ?"),
              [&o] { return o.IVList_MonitorChanges; }, [&o](bool v) { o.IVList_MonitorChanges = v; });
        check(g, "chkIVLIst_AutoReload", QStringLiteral("Reload Changed IVLists Without Asking ?"),
              [&o] { return o.IVList_AutoReload; }, [&o](bool v) { o.IVList_AutoReload = v; });
        check(g, "chkIVLIst_AskToSwitch", QStringLiteral("Ask to Switch to a Changed IVList ?"),
              [&o] { return o.IVList_AskToSwitch; }, [&o](bool v) { o.IVList_AskToSwitch = v; });
        grid(lay, "chkIV_ViewGrid", "seIV_GridSize", "cbIV_GridLight", "cbIV_GridDark", &o.IVList_GridDisplay,
             &o.IVList_GridCellSize, &o.IVList_GridLight, &o.IVList_GridDark);
        lay->addStretch(1);
    }
    // 14 Comic viewer
    {
        QVBoxLayout* lay = newPage(14, "Page9", QStringLiteral("Comic Viewer"));
        grid(lay, "chkComic_View", "seComic_Cellsize", "cbComic_LightGrid", "cbComic_DarkGrid", &o.Comic_DrawGrid,
             &o.Comic_CellSize, &o.Comic_GridLight, &o.Comic_GridDark);
        QFormLayout* g = group(lay, QStringLiteral("Comics"));
        // Works like the image viewer's interval, but here 1 is also taken as unset and becomes
        // 5000. The range of 2 to 360 seconds gives 2000 to 360000.
        spin(g, "seComic_Interval", QStringLiteral("Slide Show Interval (Seconds) : "), 2, 360,
             [&o] {
                 if (o.Comic_SSInt <= 1)
                     o.Comic_SSInt = 5000;
                 return o.Comic_SSInt / 1000;
             },
             [&o](int v) {
                 const int ms = v * 1000;
                 o.Comic_SSInt = ms <= 1 ? 5000 : ms;
             });
        path(g, "feFile_7z", QStringLiteral("Archive Library : "), fileReq(QStringLiteral("Locate 7z.dll"), QStringLiteral("7z.dll|7z.dll")),
             [&po] { return po.SevenZipLocation; },
             [&po](const QString& v) {
                 // A name that is no existing file is refused by leaving the option alone.
                 // StoreSettings then reads the old value back and shows it in the edit.
                 if (QFileInfo(v).isFile())
                     po.SevenZipLocation = v;
             });
        lay->addStretch(1);
    }
    // 15 Desktops
    {
        QVBoxLayout* lay = newPage(15, "pgDesktops", QStringLiteral("Desktops"));
        QFormLayout* g = group(lay, QStringLiteral("Desktops"));
        // This value lives in the window's Settings record, not in Options, and is fetched through
        // mainWindow() on each call.
        path(g, "feFile_Desktop", QStringLiteral("Last Desktop File : "),
             fileReq(QStringLiteral("Browse for Desktop File"), QStringLiteral("Vistrel Desktop Files|*.vtdesk")),
             [] { return mainWindow()->Settings.DesktopFile; },
             [](const QString& v) { mainWindow()->Settings.DesktopFile = v; });
        check(g, "chkDesktop_AutoSave", QStringLiteral("Auto Save the Desktop ?"), [&po] { return po.DesktopAutoSave; },
              [&po](bool v) { po.DesktopAutoSave = v; });
        lay->addStretch(1);
    }
    // 16 Recent lists
    {
        QVBoxLayout* lay = newPage(16, "pgMRUManager", QStringLiteral("Manager - Most Recently Used"), false);
        auto* form = newForm();
        cboMRU_Selector = new QComboBox;
        cboMRU_Selector->setObjectName(QStringLiteral("cboMRU_Selector"));
        // The position in this box is passed to RecentListSection as the list number, so the order
        // here must match the one it expects.
        cboMRU_Selector->addItems({QStringLiteral("General"), QStringLiteral("History"), QStringLiteral("Desktops"),
                                   QStringLiteral("Recently Closed Tabs"), QStringLiteral("Folders")});
        form->addRow(QStringLiteral("List : "), cboMRU_Selector);
        lay->addLayout(form);
        QToolBar* bar = newToolBar("tbMRU", nullptr);
        addCommandButtons(bar,
                          {{"btnMRU_Add", "Add", "list-add"}, {"btnMRU_Edit", "Edit", "document-edit"},
                           {"btnMRU_Delete", "Delete", "list-remove"}, {"btnMRU_Clear", "Clear", "edit-clear-all"},
                           {"btnMRU_Check", "Check", "checkmark"}},
                          &TframeSettings::mruCommand);
        lay->addWidget(bar);
        lvMRU = newListView("lvMRU", {QStringLiteral("Filename")}, nullptr);
        lvMRU->setSortingEnabled(true);  // for display; the list keeps its newest-first order
        lvMRU->sortByColumn(0, Qt::AscendingOrder);
        lay->addWidget(lvMRU, 1);
        auto* opts = newForm();
        check(opts, "chkGeneral_TidyMRU", QStringLiteral("Tidy Most Recently Used Lists on Start and Exit ?"),
              [&po] { return po.TidyMRUS; }, [&po](bool v) { po.TidyMRUS = v; });
        spin(opts, "seMRU_Limit", QStringLiteral("Most Recently Used Limit : "), 10, 100,
             [] { return mainWindow()->Settings.MRULimit; }, [](int v) { mainWindow()->Settings.MRULimit = v; });
        lay->addLayout(opts);
        // LoadSettingsToControls sets the box to the first list and shows it itself; the flag
        // keeps this from loading the list twice.
        connect(cboMRU_Selector, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (!m_loading)
                showRecentList(i);
        });
    }
    // 17 Folder browser
    {
        QVBoxLayout* lay = newPage(17, "pgIB", QStringLiteral("Image/Directory Browser"));
        QFormLayout* g = group(lay, QStringLiteral("Browsing"));
        check(g, "chkIB_KeepIBDir", QStringLiteral("Keep a Directory File in Each Folder ?"),
              [&o] { return o.IB_EnableDirectoryFiles; }, [&o](bool v) { o.IB_EnableDirectoryFiles = v; });
        check(g, "chkIB_SingleInstance", QStringLiteral("Use One Browser Tab ?"), [&o] { return o.IB_OneInstance; },
              [&o](bool v) { o.IB_OneInstance = v; });
        auto* view = new QComboBox;
        view->setObjectName(QStringLiteral("cboIB_View"));
        view->addItems({QStringLiteral("Image View"), QStringLiteral("Thumbnail View"), QStringLiteral("List View")});
        g->addRow(QStringLiteral("Default View : "), view);
        // A stored view outside 0 to 2 is shown as 0, the image view. The corrected number also
        // becomes the loaded value, so the option itself changes only when the user picks another
        // view.
        bind([&o] { return QVariant(o.IB_DefaultView >= 0 && o.IB_DefaultView <= 2 ? o.IB_DefaultView : 0); },
             [&o](const QVariant& v) { o.IB_DefaultView = v.toInt(); }, [view] { return QVariant(view->currentIndex()); },
             [view](const QVariant& v) { view->setCurrentIndex(v.toInt()); });
        connect(view, &QComboBox::currentIndexChanged, this, store);
        check(g, "chkIB_MonitorDir", QStringLiteral("Monitor the Folder for Changes ?"), [&o] { return o.IB_MonitorDir; },
              [&o](bool v) { o.IB_MonitorDir = v; });
        check(g, "chkIB_ReloadDIr", QStringLiteral("Reload a Changed Folder ?"), [&o] { return o.IB_ReloadOnChange; },
              [&o](bool v) { o.IB_ReloadOnChange = v; });
        check(g, "chkIB_AskToReload", QStringLiteral("Ask Before Reloading ?"), [&o] { return o.IB_AskToReload; },
              [&o](bool v) { o.IB_AskToReload = v; });
        QFormLayout* t = group(lay, QStringLiteral("Thumbnails"));
        spin(t, "seIB_ThumbWidth", QStringLiteral("Width : "), 75, 512, [&o] { return o.IB_ThumbWidth; },
             [&o](int v) { o.IB_ThumbWidth = v; });
        spin(t, "seIB_ThumbHeight", QStringLiteral("Height : "), 75, 512, [&o] { return o.IB_ThumbHeight; },
             [&o](int v) { o.IB_ThumbHeight = v; });
        colour(t, "cbIB_ThumbBGColor", QStringLiteral("Background Colour"), [&o] { return o.IB_ThumbBackColor; },
               [&o](TColor c) { o.IB_ThumbBackColor = c; });
        colour(t, "cbIB_ThumbFGColor", QStringLiteral("Caption Colour"), [&o] { return o.IB_ThumbFontColor; },
               [&o](TColor c) { o.IB_ThumbFontColor = c; });
        check(t, "chkIB_Thumb_DisplayInfo", QStringLiteral("Show Captions ?"), [&o] { return o.IB_InfoShow; },
              [&o](bool v) { o.IB_InfoShow = v; });
        auto* info = new QComboBox;
        info->setObjectName(QStringLiteral("cboIB_ThumbInfoText"));
        info->addItems({QStringLiteral("Filename - (Width x Height)"), QStringLiteral("Filename - (Width x Height) - MD5"),
                        QStringLiteral("Filename - (Width x Height) - CRC32"),
                        QStringLiteral("Filename - (Width x Height) - SHA1")});
        t->addRow(QStringLiteral("Caption : "), info);
        // Here an out-of-range value goes to the nearest end: 7 is shown as 3, -1 as 0.
        bind([&o] { return QVariant(std::clamp(o.IB_InfoType, 0, 3)); }, [&o](const QVariant& v) { o.IB_InfoType = v.toInt(); },
             [info] { return QVariant(info->currentIndex()); }, [info](const QVariant& v) { info->setCurrentIndex(v.toInt()); });
        connect(info, &QComboBox::currentIndexChanged, this, store);
        grid(lay, "chkIB_ViewGrid", "seIB_GridSize", "cbIB_GridLight", "cbIB_GridDark", &o.IB_GridDisplay,
             &o.IB_GridCellSize, &o.IB_GridLight, &o.IB_GridDark);
        lay->addStretch(1);
    }
    // 18 Folders and files
    {
        QVBoxLayout* lay = newPage(18, "pgDirFiles", QStringLiteral("Directories/Files"));
        QFormLayout* g = group(lay, QStringLiteral("Directories"));
        folder(g, "deDir_Document", QStringLiteral("Document Directory : "), QStringLiteral("Select Document Directory"),
               &d.LastDocumentDir);
        folder(g, "deDir_Wallpaper", QStringLiteral("Wallpaper Directory : "), QStringLiteral("Select Wallpaper Directory"),
               &d.WallpaperDir);
        folder(g, "deDir_Export", QStringLiteral("Export Directory : "), QStringLiteral("Select Export Directory"),
               &d.LastExportDir);
        folder(g, "deDir_Import", QStringLiteral("Import Directory : "), QStringLiteral("Select Import Directory"),
               &d.LastImportDir);
        folder(g, "deDir_Template", QStringLiteral("Template Directory : "), QStringLiteral("Select Template Directory"),
               &d.TemplateDir);
        folder(g, "deDir_IVList", QStringLiteral(".ivList Directory : "), QStringLiteral("Select .ivList Document Directory"),
               &d.LastIVListDir);
        folder(g, "deDir_LastDirBrowse", QStringLiteral("Browse Directory : "), QStringLiteral("Select Directory To Browse"),
               &d.LastBrowseDir);
        folder(g, "deDir_Desktop", QStringLiteral("Desktop Directory : "), QStringLiteral("Select Desktop Directory"),
               &d.DesktopDir);
        folder(g, "deDir_Collection", QStringLiteral("Collection Directory : "),
               QStringLiteral("Select Collection Directory"), &d.LastCollectionDir);
        folder(g, "deDir_Downloads", QStringLiteral("Download Directory : "), QStringLiteral("Select Collection Directory"),
               &d.DownloadDir);
        QFormLayout* f = group(lay, QStringLiteral("Files"));
        // The empty setter is a placeholder. The real one needs the edit, which exists only once
        // path() has returned, and is put into m_bindings.back(). That is this binding only while
        // no other control is made between the two statements.
        auto* repo = path(f, "feFiles_CollectionRepo", QStringLiteral("Collection Repository : "),
                          fileReq(QStringLiteral("Browse for Collection Repository"), QStringLiteral("Collection Repository|*.vtcr")),
                          [&o] { return o.RepoFile; }, [](const QString&) {});
        // The repository's folder must exist or be made; otherwise the old file stays.
        m_bindings.back().store = [this, &o, repo](const QVariant& v) {
            const QString file = v.toString();
            // mkpath also succeeds when the folder is already there. On failure the edit is set
            // back before the message appears, so the user sees the file that stays in use.
            if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath())) {
                repo->setText(o.RepoFile);
                m_services.WarnTitled(QStringLiteral("Settings"),
                                      QStringLiteral("Unable to create directory for Collection Repository, file remains unchanged!"));
                return;
            }
            o.RepoFile = file;
        };
        path(f, "feFiles_Home", QStringLiteral("Home Page : "), fileReq(QStringLiteral("Browse for Home Page"), kKnownFormats),
             [&o] { return o.Home; }, [&o](const QString& v) { o.Home = v; });
        // A name that is no existing file clears this option, and StoreSettings then shows the
        // edit empty. The hex and text editors below take what is typed without such a test.
        auto* image = path(f, "feFiles_ExternalImage", QStringLiteral("External Image Editor : "),
                           fileReq(QStringLiteral("Browse for External Image Editor"), QStringLiteral("Application Files|*")),
                           [&po] { return po.ExternalEXEImage; },
                           [&po](const QString& v) { po.ExternalEXEImage = QFileInfo(v).isFile() ? v : QString(); });
        Q_UNUSED(image);
        path(f, "feFiles_ExternalHex", QStringLiteral("External Hex Editor : "),
             fileReq(QStringLiteral("Browse for External Image Editor"), QStringLiteral("Application Files|*")),
             [&po] { return po.ExternalEXEHex; }, [&po](const QString& v) { po.ExternalEXEHex = v; });
        path(f, "feFiles_ExternalText", QStringLiteral("External Text Editor : "),
             fileReq(QStringLiteral("Browse for External Image Editor"), QStringLiteral("Application Files|*")),
             [&po] { return po.ExternalEXEText; }, [&po](const QString& v) { po.ExternalEXEText = v; });
        lay->addStretch(1);
    }
    // The manager file edits: choosing another file switches the manager to it.
    for (TPathEdit* e : {feFiles_CategoryFile, feFiles_BookmarkFile, feFiles_TaggedFiles}) {
        // Typing a name and browsing for one both end in store; storeManagerFiles does the
        // switching.
        e->EditingDone = store;
        TSettingsFileRequest r;
        r.Save = true;  // a new file may be named
        if (e == feFiles_CategoryFile)
            r = fileReq(QStringLiteral("Browse for Category List File"), QStringLiteral("Vistrel Category List|*.lst"));
        else if (e == feFiles_BookmarkFile)
            r = fileReq(QStringLiteral("Browse for Bookmark File"), QStringLiteral("Vistrel Bookmark Files|*.vtbf"),
                        QStringLiteral("vtbf"));
        else
            r = fileReq(QStringLiteral("Browse for Tagged Files File"), QStringLiteral("Vistrel Tagged Files Files|*.lst"),
                        QStringLiteral("lst"));
        // Each assignment above replaced the whole request, so the flag is set once more. It makes
        // askFiles use the save dialog, where a name that does not exist yet is allowed.
        r.Save = true;
        e->Browse = [this, e, r, store] {
            // A copy, because start folder and preset depend on what the edit holds at the moment
            // of the click.
            TSettingsFileRequest req = r;
            req.StartFolder = folderOf(e->text());
            req.Preset = e->text();
            const QString chosen = askFile(req);
            if (chosen.isEmpty())
                return;
            e->setText(chosen);
            store();
        };
    }
}

// ---------------------------------------------------------------------------------------------
// Loading and storing

void TframeSettings::LoadSettingsToControls()
{
    // Leaves before the flag is set; a return further down would leave the page muted for good.
    if (!mainWindow())
        return;
    // From here on the change signals of the controls are ignored. Without that, the first control
    // filled would start a store while the others still hold their initial values, and on the
    // first load these would be written over the options.
    m_loading = true;
    SetPagePath(kAddress);
    SetCaption(QStringLiteral("Settings"));
    // With no folder remembered, loadBookmarks opens the first one.
    m_selectedFolder = -1;
    status(QStringLiteral("Loading Settings..."), true);
    for (Binding& b : m_bindings) {
        // The loaded value comes from the option, not from the control, so a value the control
        // cannot show is noticed by the next store.
        b.loaded = b.option();
        b.show(b.loaded);
    }
    const recOptions& o = options();
    // These three edits have no binding and are filled by hand.
    feFiles_CategoryFile->setText(o.CategoryFile);
    feFiles_BookmarkFile->setText(o.BookmarkFile);
    feFiles_TaggedFiles->setText(o.TaggedFiles);
    loadCategories();
    loadRecentCategories();
    loadTaggedFiles();
    loadBookmarks();
    loadSizePresets();
    loadDirRepo();
    m_shownRecentList = -1;
    cboMRU_Selector->setCurrentIndex(0);
    // The signal of the box is muted, and the box may stand at 0 already, so the list is loaded by
    // a direct call.
    showRecentList(0);
    loadAssociations();
    // SelectPage stores the settings when it runs unmuted, so it is called before the flag is
    // cleared.
    SelectPage(0);
    status(kIdle, false);
    m_loading = false;
}

void TframeSettings::StoreSettings()
{
    TfrmMain* w = mainWindow();
    // Some stores run commands or set controls whose signals lead back here; the flag ends such a
    // nested call at once. A store asked for while the page is loading is dropped too.
    if (m_loading || !w)
        return;
    m_loading = true;  // the stores below fire change events of their own
    w->SetBusy(true);
    SetPagePath(kAddress);
    status(QStringLiteral("Saving Settings..."), true);
    // Only what the user changed here is copied back: options that changed elsewhere since
    // the page was filled (a last-used folder, a menu toggle) are not written over.
    for (Binding& b : m_bindings) {
        const QVariant v = b.control();
        // Suppose the user raises a cell size from 8 to 12. Only that binding differs, so 12 is
        // written; a folder option that changed elsewhere meanwhile still shows its loaded text
        // here and is skipped.
        if (v == b.loaded)
            continue;
        b.store(v);
        // Read back, because a setter may complete the value, as the folders do, or refuse it, as
        // the archive library does. The control is then shown what the option really holds, and
        // the next store finds no difference.
        b.loaded = b.option();
        if (b.control() != b.loaded)
            b.show(b.loaded);
    }
    // The manager files are switched first, so their new names are in the options when
    // applyToWindow and SaveSettings run.
    storeManagerFiles();
    applyToWindow();
    status(QStringLiteral("Saving Settings to Configuration File..."), true);
    w->SaveSettings();
    status(kIdle, false);
    w->SetBusy(false);
    // Cleared last; there is no return between setting the flag and this line.
    m_loading = false;
}

void TframeSettings::storeManagerFiles()
{
    recOptions& o = options();
    const QString cats = feFiles_CategoryFile->text();
    // An emptied edit does not switch the manager; the old file stays in use.
    if (!cats.isEmpty() && cats != o.CategoryFile) {
        // A new name list starts as a copy of the names shown; an existing one is shown as it is.
        if (!QFileInfo::exists(cats))
            WriteTextList(cats, ReadTextList(o.CategoryFile));
        // The option changes only after the names were copied from the old file, and before
        // loadCategories, which reads the file the option names.
        o.CategoryFile = cats;
        loadCategories();
        mainWindow()->RebuildMenus();
    }
    const QString bms = feFiles_BookmarkFile->text();
    if (!bms.isEmpty() && bms != o.BookmarkFile) {
        // Created before the option points to it, so loadBookmarks finds a file to read. The
        // folder that was open is searched by its key in the new file; if it is not there, the
        // first folder opens.
        TBookmarkFileStore(bms).CreateIfMissing();
        o.BookmarkFile = bms;
        loadBookmarks();
        mainWindow()->RebuildMenus();
    }
    const QString tags = feFiles_TaggedFiles->text();
    if (!tags.isEmpty() && tags != o.TaggedFiles) {
        // Unlike the category names, a new tagged list starts empty. No menu is rebuilt here.
        if (!QFileInfo::exists(tags))
            WriteTextList(tags, {});
        o.TaggedFiles = tags;
        loadTaggedFiles();
    }
}

void TframeSettings::applyToWindow()
{
    TfrmMain* w = mainWindow();
    const recOptions& o = options();
    const recPelarOptions& p = o.PelarOptions;
    // Options set on this page also show as check marks on the window's actions. setChecked emits
    // toggled but not triggered, so the marks move without running the commands as a click would.
    const std::pair<const char*, bool> marks[] = {
        {"actSettingsDrawGrid", o.IV_DrawGrid}, {"actSettingsCollectData", o.Coll_CollectData},
        {"actSettingsDisplayWhileCollecting", o.Coll_DisplayWhileCollecting},
        {"actSettingsDesktopAutoSave", p.DesktopAutoSave}, {"actSettingsClearHistory", p.ClearHistory},
        {"actSettingsClearRecentlyClosed", p.ClearRecentlyClosed}, {"actSettingsInfoPanel", p.InfoPanel},
        {"actSettingsOpenHome", p.OpenHome}, {"actSettingsOpenTabs", p.OpenTabs},
        {"actSettingsRemoveAfterBrowse", p.RemoveAfterBrowse}, {"actSettingsMinimizeToTray", p.MinimizeToTray}};
    for (const auto& [name, on] : marks)
        if (QAction* a = w->Action(QString::fromLatin1(name)))
            a->setChecked(on);
    w->SetAddressBarVisible(p.ShowAddressBar);
    // Open tabs pick up the information panel, list monitoring and grid settings.
    static const QList<int> infoKinds = {1, 2, 3, 6, 8, 9, 11};
    for (int i = 0; i < w->TabCount(); ++i) {
        TframePage* page = w->Page(i);
        if (!page)
            continue;
        // Panel and action are found by object name, and a page that lacks them is passed over.
        // The panel follows the option at once, without the page being reopened.
        if (infoKinds.contains(page->PageKind()))
            if (auto* info = page->findChild<QWidget*>(QStringLiteral("pnlInfo")))
                info->setVisible(p.InfoPanel);
        if (page->PageKind() == PageKind::ListTabular)
            if (auto* a = page->findChild<QAction*>(QStringLiteral("actSettingsMonitorChanges")))
                a->setChecked(o.IVList_MonitorChanges);
        // Schedules a repaint, in which a changed grid can show.
        if (infoKinds.contains(page->PageKind()))
            page->update();
    }
}

void TframeSettings::ShowPage(int index)
{
    status(QStringLiteral("Loading Settings..."), true);
    // Reloads all controls and lands on page 0; the wanted page is selected afterwards, once the
    // flag is clear again. That second selection therefore goes through tvSelectorClick, which
    // handles the bookmark page's need for an open folder and stores.
    LoadSettingsToControls();
    status(QStringLiteral("Setting to Page [") + QString::number(index) + QStringLiteral("]..."), true);
    // An index without a page leaves page 0 showing.
    if (index >= 0 && index < nbSelector->count())
        SelectPage(index);
    status(kIdle, false);
}

void TframeSettings::SelectPage(int index)
{
    // Looks the node up by its stored page number; a number no node carries changes nothing.
    for (QTreeWidgetItemIterator it(tvSelector); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == index) {
            {
                // Blocked, because the change of node would call tvSelectorClick through the
                // signal, and the line further down would call it once more.
                const QSignalBlocker quiet(tvSelector);
                tvSelector->setCurrentItem(*it);
            }
            // Set here as well, since tvSelectorClick does not run while loading.
            nbSelector->setCurrentIndex(index);
            if (!m_loading)
                tvSelectorClick();
            return;
        }
}

int TframeSettings::CurrentPageIndex() const { return nbSelector->currentIndex(); }

void TframeSettings::tvSelectorClick()
{
    QTreeWidgetItem* node = tvSelector->currentItem();
    if (!node)
        return;
    // "Managers" is the node with -1; the stack keeps its page until the redirection below.
    const int page = node->data(0, Qt::UserRole).toInt();
    if (page >= 0)
        nbSelector->setCurrentIndex(page);
    // loadBookmarks opens a folder whenever there is one, so the index stays negative when the
    // bookmark file has none. The user is then taken to the folder prompt, because the commands
    // that add, edit or import bookmarks need an open folder.
    if (page == 6 && m_selectedFolder < 0) {
        if (!m_folders.isEmpty()) {
            openFolder(0);
        } else {
            m_services.WarnTitled(kBMTitle, QStringLiteral("You have no folders!\nYou must have at least one folder to "
                                                           "add/edit/manage bookmarks!\nInvoking Folder Addition."));
            bookmarkCommand(QStringLiteral("btnBM_AddFolder"));
        }
    }
    // SelectPage(4) calls this method again for the category page, and that call does the storing;
    // hence the return.
    if (page < 0) {
        SelectPage(4);
        return;
    }
    StoreSettings();
}

// ---------------------------------------------------------------------------------------------
// Prompts

std::optional<QString> TframeSettings::input(const QString& caption, const QString& prompt, const QString& def)
{
    // The override answers in place of the dialog. No value stands for a cancelled prompt and an
    // empty text for one accepted without input; the callers test for both.
    if (InputOverride)
        return InputOverride(caption, prompt, def);
    return TryInputText(caption, prompt, def);
}

QStringList TframeSettings::askFiles(const TSettingsFileRequest& r)
{
    // A preset file name is selected in its folder.
    const QString start = r.Preset.isEmpty() ? r.StartFolder : r.Preset;
    QString chosen;
    // The first flag that is set wins, in the order Folder, Multi, Save; with none set an existing
    // file is asked for. The folder dialog starts at StartFolder, the others at the preset if
    // there is one. Multi returns its list directly, as the rest deliver a single name.
    if (r.Folder)
        chosen = m_services.ChooseFolder(r.Title, r.StartFolder);
    else if (r.Multi)
        return m_services.ChooseOpenFiles(r.Title, r.Filter, start);
    else if (r.Save)
        chosen = m_services.ChooseSaveFile(
            r.Title, r.Filter, start, true,
            r.DefaultSuffix.startsWith(QLatin1Char('.')) ? r.DefaultSuffix.mid(1) : r.DefaultSuffix);
    else
        chosen = m_services.ChooseOpenFile(r.Title, r.Filter, start);
    // An empty list means the user cancelled; callers stop on it.
    return chosen.isEmpty() ? QStringList() : QStringList{chosen};
}

void TframeSettings::openExternal(const QString& file)
{
    if (OpenExternalOverride)
        OpenExternalOverride(file);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// The file on disk decides, not the result of the packing. The question has to begin with the
// bracket that closes the name, as in "] - Created. View now?", because only the opening one is
// added here. A missing archive is reported under the caller's title.
void TframeSettings::viewArchive(const QString& archive, const QString& question, const QString& warnTitle)
{
    if (QFileInfo::exists(archive)) {
        if (m_services.Ask(QStringLiteral("[") + QFileInfo(archive).fileName() + question).IsYes())
            openExternal(archive);
    } else {
        m_services.WarnTitled(warnTitle, QStringLiteral("[") + archive + QStringLiteral("] - Not Created!"));
    }
}

// ---------------------------------------------------------------------------------------------
// Manager lists

QStringList TframeSettings::selectedTexts(QTreeWidget* view, int column) const
{
    // Walks the rows from top to bottom instead of using selectedItems(), whose order is not
    // promised. Callers take first() as the topmost selected row.
    QStringList out;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->isSelected())
            out << view->topLevelItem(i)->text(column);
    return out;
}

void TframeSettings::fillView(QTreeWidget* view, const QStringList& entries, bool kindIcons)
{
    const bool sorting = view->isSortingEnabled();
    // With sorting on, each added row would be put in its place at once, and the list would be
    // sorted over and over. Switching it back on sorts once, by the column chosen before.
    view->setSortingEnabled(false);
    view->clear();
    for (const QString& e : entries) {
        auto* item = new QTreeWidgetItem(view, {e});
        item->setIcon(0, kindIcons ? FileKindIcon(FileKindOf(e)) : themeIcon("tag"));
    }
    view->setSortingEnabled(sorting);
}

// The three names come from the options, not from the edits: a command works on the file in use
// even when another name is being typed.
QString TframeSettings::categoryFileEdit() const { return options().CategoryFile; }
QString TframeSettings::bookmarkFile() const { return options().BookmarkFile; }
QString TframeSettings::taggedFile() const { return options().TaggedFiles; }

void TframeSettings::loadCategories() { fillView(lvCats, ReadTextList(categoryFileEdit()), false); }

void TframeSettings::loadRecentCategories()
{
    fillView(lvRecent, ReadNumberedSection(configFile(), QStringLiteral("RecentCats")), false);
}

void TframeSettings::loadTaggedFiles() { fillView(lvTaggedFiles, ReadTextList(taggedFile()), true); }

void TframeSettings::loadBookmarks()
{
    // Remembered by key, because the position of a folder changes when folders are moved, added or
    // deleted. This has to be read before m_folders is replaced.
    const QString openKey = m_selectedFolder >= 0 && m_selectedFolder < m_folders.size() ? m_folders[m_selectedFolder].Key
                                                                                         : QString();
    m_folders = TBookmarkFileStore(bookmarkFile()).Folders();
    lvBM_Folders->clear();
    for (const TBookmarkFolder& f : m_folders) {
        auto* item = new QTreeWidgetItem(lvBM_Folders, {f.Title, IntToStrThousands(f.Count), f.Key});
        item->setIcon(0, themeIcon("folder-bookmark"));
    }
    // A folder moved from index 2 to 1 is found again at 1. If the key is gone the first folder
    // opens; with no folders the value stays -1.
    int open = -1;
    for (int i = 0; i < m_folders.size(); ++i)
        if (m_folders[i].Key == openKey)
            open = i;
    if (open < 0 && !m_folders.isEmpty())
        open = 0;
    // The old index no longer holds; openFolder sets the new one, or leaves -1 and an empty list.
    m_selectedFolder = -1;
    openFolder(open);
}

void TframeSettings::openFolder(int index)
{
    lvBM_Contents->clear();
    if (index < 0 || index >= m_folders.size()) {
        m_selectedFolder = -1;
        return;
    }
    m_selectedFolder = index;
    // Rows and m_folders have to run in step, as one index serves both.
    lvBM_Folders->setCurrentItem(lvBM_Folders->topLevelItem(index));
    const QList<TBookmarkEntry> entries = TBookmarkFileStore(bookmarkFile()).Bookmarks(m_folders[index].Key);
    for (const TBookmarkEntry& e : entries) {
        auto* item = new QTreeWidgetItem(lvBM_Contents, {e.Title, e.Contents});
        item->setIcon(0, themeIcon("bookmarks"));
    }
    // The count column is brought up to date from the entries just read, which may differ from the
    // count taken when the folders were listed.
    lvBM_Folders->topLevelItem(index)->setText(1, IntToStrThousands(entries.size()));
}

void TframeSettings::loadSizePresets()
{
    lbSizePresets->clear();
    lbSizePresets->addItems(ReadSizePresetTitles(configFile()));
}

void TframeSettings::loadDirRepo()
{
    lbDirRepo->clear();
    lbDirRepo->addItems(ReadNumberedSection(options().DirRepositoryFile, QStringLiteral("Index")));
}

void TframeSettings::showRecentList(int index)
{
    const QString section = RecentListSection(index);
    // A number without a section empties the view and is recorded as -1.
    m_shownRecentList = section.isEmpty() ? -1 : index;
    fillView(lvMRU, section.isEmpty() ? QStringList() : ReadNumberedSection(configFile(), section), true);
}

void TframeSettings::loadAssociations()
{
    // Restored rather than cleared: during LoadSettingsToControls the flag is already set and must
    // stay so after this call.
    const bool was = m_loading;
    m_loading = true;
    for (int i = 0; i < lbAssoc->count(); ++i)
        lbAssoc->item(i)->setCheckState(AssociationRegistered(i) ? Qt::Checked : Qt::Unchecked);
    m_loading = was;
}

// ---------------------------------------------------------------------------------------------
// Category manager

void TframeSettings::categoryCommand(const QString& n)
{
    TfrmMain* w = mainWindow();
    const QString file = categoryFileEdit();
    // Taken before anything changes, since finish() clears the view and its rows.
    const QStringList selected = selectedTexts(lvCats);
    // Rereads the names file, so the view shows what was really written, and then lets the window
    // rebuild its menus.
    auto finish = [&] {
        loadCategories();
        w->RebuildMenus();
    };
    // Returns true when the name must not be used, after telling the user why. The check for
    // stored names comes first and its message wins; the category rules are asked only when it has
    // no objection.
    auto refuse = [this](const QString& name) {
        QString problem = StoredNameProblem(name);
        if (problem.isEmpty() && !ValidateCategoryName(name).Ok())
            problem = ValidateCategoryName(name).Message;
        if (!problem.isEmpty())
            m_services.WarnTitled(kCatTitle, problem);
        return !problem.isEmpty();
    };
    if (n == QLatin1String("btnCat_Add")) {
        const std::optional<QString> answer = input(kCatTitle, QStringLiteral("Enter Name : "), QString());
        if (!answer || answer->isEmpty())
            return;
        const QString name = StripInvalidFileChars(*answer).trimmed();
        if (refuse(name))
            return;
        const ListFileResult r = AddCategory(file, name);
        if (r.Status == ListFileStatus::AlreadyExists)
            m_services.WarnTitled(kCatTitle, QStringLiteral("That Category already exists, cannot have duplicate names!"));
        else if (!r.Ok())
            m_services.WarnTitled(kCatTitle, r.Message);
        // Reached after a failure as well, so the view matches the file in either case.
        finish();
    } else if (n == QLatin1String("btnCat_Edit")) {
        if (selected.isEmpty())
            return;
        const QString old = selected.first();
        const std::optional<QString> answer = input(kCatTitle, QStringLiteral("Enter Name : "), old);
        if (!answer || answer->trimmed().isEmpty())
            return;
        const QString name = StripInvalidFileChars(*answer).trimmed();
        // Keeping the name ends the command without a warning; the file of that name exists and
        // would otherwise be reported as being in the way.
        if (name == old || refuse(name))
            return;
        const QString from = categoryListFile(old);
        const QString to = CategoryFileName(name).FileName;
        if (!QFileInfo::exists(from)) {
            m_services.WarnTitled(kCatTitle, QStringLiteral("[") + from + QStringLiteral("] - Doesn't Exist! Cannot Rename!"));
        } else if (QFileInfo::exists(to) || !QFile::rename(from, to)) {
            // An existing list of the new name is never replaced.
            m_services.WarnTitled(kCatTitle, QStringLiteral("Unable to rename to [") + to + QStringLiteral("]!"));
        } else {
            // The list file has been renamed by now, and only then does the names file follow; a
            // failed rename leaves both as they were. The name is replaced in its place, so the
            // order is kept.
            QStringList names = ReadTextList(file);
            const int at = int(names.indexOf(old));
            if (at >= 0)
                names[at] = name;
            WriteTextList(file, names);
        }
        finish();
    } else if (n == QLatin1String("btnCat_Delete") || n == QLatin1String("btnCat_Clear") ||
               n == QLatin1String("btnCat_Check")) {
        if (selected.isEmpty())
            return;
        if (!m_services.Ask(QStringLiteral("There is no undo for this action, okay to continue?")).IsYes())
            return;
        const bool check = n == QLatin1String("btnCat_Check");
        // Delete works on the selection, Clear and Check on all names in the file.
        const QStringList targets = n == QLatin1String("btnCat_Delete") ? selected : ReadTextList(file);
        QStringList removed;
        for (const QString& name : targets) {
            const QString list = categoryListFile(name);
            const bool missing = !QFileInfo::exists(list);
            // A name is dropped when its list file is missing, which is all that Check looks for.
            // Delete and Clear also drop it once the file has been deleted; if the deletion fails
            // the name stays, so no existing list loses its entry.
            if (missing || (!check && ShellDeleteFile(list, true).ok()))
                removed << name;
        }
        QStringList names = ReadTextList(file);
        names.removeIf([&](const QString& s) { return removed.contains(s); });
        WriteTextList(file, names);
        if (check && !removed.isEmpty())
            m_services.InformTitled(kCatTitle, QStringLiteral("Deleted [") + IntToStrThousands(removed.size()) +
                                                     QStringLiteral("] - Files!"));
        finish();
    } else if (n == QLatin1String("btnCat_Sort")) {
        if (!m_services.Ask(QStringLiteral("Okay to sort Categories?")).IsYes())
            return;
        QStringList names = ReadTextList(file);
        names.sort(Qt::CaseInsensitive);
        WriteTextList(file, names);
        finish();
    } else if (n == QLatin1String("btnCats_MoveUp") || n == QLatin1String("btnCats_MoveDown")) {
        if (selected.isEmpty())
            return;
        QStringList names = ReadTextList(file);
        // Only the topmost selected name moves. For the first of three names Up gives to = -1, for
        // the last Down gives 3; both end the command. A name that is no longer in the file gives
        // at = -1 and ends it too.
        const int at = int(names.indexOf(selected.first()));
        const int to = at + (n == QLatin1String("btnCats_MoveUp") ? -1 : 1);
        if (at < 0 || to < 0 || to >= names.size())
            return;
        names.swapItemsAt(at, to);
        WriteTextList(file, names);
        finish();
        // finish() made new rows, so the selection is set again. The view is not sorted, hence row
        // and file position agree, and repeated clicks move the same name on.
        for (int i = 0; i < lvCats->topLevelItemCount(); ++i)
            lvCats->topLevelItem(i)->setSelected(i == to);
    } else if (n == QLatin1String("btnCat_Open") || n == QLatin1String("lvCatsDblClick")) {
        // A double-click passes one name at most; mid() on an empty selection gives an empty list.
        openCategories(selected.mid(0, n == QLatin1String("lvCatsDblClick") ? 1 : selected.size()), false);
    } else if (n == QLatin1String("btnCat_OpenAll")) {
        if (m_services.Ask(QStringLiteral("Are you sure, this could take a moment?")).IsYes())
            openCategories(ReadTextList(file), false, true);
    } else if (n == QLatin1String("btnCat_Backup")) {
        TSettingsFileRequest r;
        r.Title = QStringLiteral("Select Zip File...");
        r.Filter = kZipFilter;
        r.DefaultSuffix = QStringLiteral("zip");
        r.StartFolder = options().Dirs.LastZipDir;
        r.Save = true;
        const QString archive = askFile(r);
        if (archive.isEmpty())
            return;
        options().Dirs.LastZipDir = folderOf(archive);
        // The archive gets the names file and the list files it mentions, packed with AppDir as
        // the base folder. The view is disabled while the packing runs.
        QStringList files{file};
        for (const QString& name : ReadTextList(file))
            files << categoryListFile(name);
        lvCats->setEnabled(false);
        const ZipResult z = ZipFilesRelative(archive, options().Dirs.AppDir, files);
        lvCats->setEnabled(true);
        // Packing that failed may leave its partial file beside the archive.
        if (!z.ok)
            QFile::remove(archive + QStringLiteral(".part"));
        viewArchive(archive, QStringLiteral("] - Created. View now?"), kCatTitle);
    } else if (n == QLatin1String("btnCat_ExportToIVList")) {
        if (selected.isEmpty()) {
            m_services.WarnTitled(kCatTitle, QStringLiteral("Nothing Selected To Export!"));
            return;
        }
        const QString name = selected.first();
        TSettingsFileRequest r;
        r.Title = QStringLiteral("Export [") + name + QStringLiteral("] To IVList...");
        r.Filter = kIVListFilter;
        r.DefaultSuffix = QStringLiteral("ivList");
        r.StartFolder = options().Dirs.LastIVListDir;
        r.Save = true;
        const QString target = askFile(r);
        if (target.isEmpty())
            return;
        options().Dirs.LastIVListDir = folderOf(target);
        // Loaded and saved rather than copied: the entries are stored relative to the list's
        // own folder, so a copied file would point elsewhere.
        QStringList entries;
        // If the list cannot be loaded, replaceFile is not called and an existing target stays as
        // it was.
        const bool ok = LoadListFile(categoryListFile(name), entries).Ok() &&
                        replaceFile(target, [&](const QString& temp) { return SaveListFile(temp, entries).Ok(); });
        if (ok)
            m_services.InformTitled(kCatTitle, QStringLiteral("[") + name + QStringLiteral("] Exported To [") +
                                                     QFileInfo(target).fileName());
        else
            m_services.WarnTitled(kCatTitle, QStringLiteral("Unable to Export File"));
    }
    // Branches that reach this point may have changed a last-used folder in the options;
    // StoreSettings saves it with the rest.
    StoreSettings();
}

// The flags decide what the status line says. With all set, missing lists are named and the loop
// goes on; a missing recent category is passed over without a word; otherwise it is reported.
// OpenPath is called only for files that exist.
void TframeSettings::openCategories(const QStringList& names, bool recent, bool all)
{
    TfrmMain* w = mainWindow();
    // Disabled while the lists open, so a second double-click cannot start another round.
    lvCats->setEnabled(false);
    for (const QString& name : names) {
        const QString list = categoryListFile(name);
        if (all) {
            const QString listName = QFileInfo(list).fileName();
            w->ShowStatus(QStringLiteral("Opening ... [") + listName + QStringLiteral("]..."));
            if (QFileInfo::exists(list))
                w->OpenPath(list);
            else
                w->ShowStatus(QStringLiteral("Missing ... [") + listName + QStringLiteral("]!"));
        } else if (QFileInfo::exists(list)) {
            w->ShowStatus(QStringLiteral("Opening Category - [") + name + QStringLiteral("]..."));
            w->OpenPath(list);
            if (recent)
                w->ShowStatus(QStringLiteral("Loaded Category - [") + name + QStringLiteral("]..."));
        } else if (!recent) {
            w->ShowStatus(QStringLiteral("Category File Missing [") + list + QLatin1Char(']'));
        }
    }
    if (!recent)
        w->ShowStatus(QStringLiteral("Finished Open Job..."));
    lvCats->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Recent-category manager

namespace {
// The category picker: the category names, several of which can be chosen.
QStringList pickCategories(const QStringList& names)
{
    QDialog dlg(DialogParent());
    dlg.setObjectName(QStringLiteral("frmDLGCategorySelect"));
    dlg.setWindowTitle(QStringLiteral("Select Categories"));
    auto* lay = new QVBoxLayout(&dlg);
    auto* hint = new QLabel(QStringLiteral("CTRL + L.Click to Multi-Select\nSHIFT + L.Click to Select Series"), &dlg);
    auto* list = new QListWidget(&dlg);
    list->addItems(names);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lay->addWidget(hint);
    lay->addWidget(list, 1);
    lay->addWidget(MakeOkCancelPanel(&dlg));
    // Cancelling gives the same empty list as choosing nothing, and the caller treats both alike.
    // The dialog lives on the stack and takes its child widgets with it.
    if (dlg.exec() != mrOK)
        return {};
    QStringList out;
    for (QListWidgetItem* i : list->selectedItems())
        out << i->text();
    return out;
}
}  // namespace

void TframeSettings::recentCategoryCommand(const QString& n)
{
    const QString cfg = configFile();
    const QString section = QStringLiteral("RecentCats");
    const QStringList selected = selectedTexts(lvRecent);
    const int count = lvRecent->topLevelItemCount();
    if (n == QLatin1String("btnRecent_Add")) {
        const QStringList names = ReadTextList(categoryFileEdit());
        // The override takes the place of the dialog. The chosen names are appended to the section
        // as it stands in the file, not as the view shows it.
        const QStringList chosen = CategoryPickOverride ? CategoryPickOverride(names) : pickCategories(names);
        if (!chosen.isEmpty()) {
            QStringList list = ReadNumberedSection(cfg, section);
            list << chosen;
            WriteNumberedSection(cfg, section, list);
        }
    } else if (n == QLatin1String("btnRecent_Delete")) {
        if (selected.isEmpty() || !m_services.Ask(QStringLiteral("Okay to delete [") +
                                                          QString::number(selected.size()) + QStringLiteral("] items?")).IsYes())
            return;
        RemoveFromNumberedSection(cfg, section, selected);
    } else if (n == QLatin1String("btnRecent_Clear")) {
        if (!m_services.Ask(QStringLiteral("Okay to delete [") + QString::number(count) + QStringLiteral("] items?")).IsYes())
            return;
        ClearNumberedSection(cfg, section);
    } else if (n == QLatin1String("btnRecent_Sort")) {
        if (!m_services.Ask(QStringLiteral("Okay to Sort Recent Categories?")).IsYes())
            return;
        // This view is not sorted for display, so sorting means changing the order in the
        // configuration file itself.
        QStringList list = ReadNumberedSection(cfg, section);
        list.sort(Qt::CaseInsensitive);
        WriteNumberedSection(cfg, section, list);
    } else if (n == QLatin1String("btnRecent_Open") || n == QLatin1String("btnRecent_OpenAll")) {
        const bool all = n == QLatin1String("btnRecent_OpenAll");
        const QStringList names = all ? ReadNumberedSection(cfg, section) : selected;
        if (!m_services.Ask(QStringLiteral("Open [") + QString::number(names.size()) + QStringLiteral("] items?")).IsYes())
            return;
        openCategories(names, true);
        // The open commands return before the reload and store below, as they edit no entry.
        return;
    } else if (n == QLatin1String("lbRecentDblClick")) {
        openCategories(selected.mid(0, 1), true);
        return;
    }
    loadRecentCategories();
    StoreSettings();
}

// ---------------------------------------------------------------------------------------------
// Tagged-file manager

void TframeSettings::taggedCommand(const QString& n)
{
    const QString file = taggedFile();
    const QStringList selected = selectedTexts(lvTaggedFiles);
    // The file's own order, whereas the view is sorted for display. Changes are therefore made by
    // text, never by row number.
    QStringList list = ReadTextList(file);
    auto write = [&] {
        if (!WriteTextList(file, list))
            m_services.WarnTitled(kTagTitle, QStringLiteral("Unable to write [") + file + QLatin1Char(']'));
    };
    if (n == QLatin1String("btnTag_Add")) {
        TSettingsFileRequest r;
        r.Title = QStringLiteral("Add files to tagged files list...");
        r.Filter = kKnownFormats;
        r.StartFolder = options().Dirs.DocumentDir;
        r.Multi = true;
        const QStringList chosen = askFiles(r);
        if (chosen.isEmpty())
            return;
        // Names already listed, in whatever upper and lower case, are not added twice; this also
        // holds among the chosen files, as the list grows during the loop.
        for (const QString& f : chosen)
            if (indexOfNoCase(list, f) < 0)
                list << f;
        write();
    } else if (n == QLatin1String("btnTag_Edit")) {
        if (selected.isEmpty())
            return;
        TSettingsFileRequest r;
        r.Title = QStringLiteral("Edit files from tagged files list...");
        r.Filter = kKnownFormats;
        r.StartFolder = folderOf(selected.first());
        r.Preset = selected.first();
        const QString chosen = askFile(r);
        // Searched by exact text after the dialog has closed; the entry keeps its place in the
        // file.
        const int at = int(list.indexOf(selected.first()));
        if (chosen.isEmpty() || at < 0)
            return;
        list[at] = chosen;
        write();
    } else if (n == QLatin1String("btnTag_Delete")) {
        if (selected.isEmpty() || !m_services.Ask(QStringLiteral("Remove [") + QString::number(selected.size()) +
                                                          QStringLiteral(" - Files?")).IsYes())
            return;
        // selected holds texts, so an entry listed twice goes completely.
        list.removeIf([&](const QString& s) { return selected.contains(s); });
        write();
    } else if (n == QLatin1String("btnTag_Clear")) {
        if (!m_services.Ask(QStringLiteral("Remove [") + QString::number(lvTaggedFiles->topLevelItemCount()) +
                                     QStringLiteral(" - Files?")).IsYes())
            return;
        list.clear();
        write();
    } else if (n == QLatin1String("btnTag_Check")) {
        if (!m_services.Ask(QStringLiteral("This may clear multiple entries, okay to continue?")).IsYes())
            return;
        // Tests for existence alone; a listed folder stays.
        list.removeIf([](const QString& s) { return !QFileInfo::exists(s); });
        write();
    } else if (n == QLatin1String("btnTag_Backup")) {
        TSettingsFileRequest r;
        r.Title = QStringLiteral("Backup Tagged Files File to Zip...");
        r.Filter = kZipFilter;
        r.DefaultSuffix = QStringLiteral("zip");
        r.StartFolder = options().Dirs.LastZipDir;
        r.Save = true;
        const QString archive = askFile(r);
        if (archive.isEmpty())
            return;
        options().Dirs.LastZipDir = folderOf(archive);
        // The file's own folder is the base here, not AppDir as for the categories.
        ZipFilesRelative(archive, folderOf(file), {file});
        viewArchive(archive, QStringLiteral("] - Created. View Now?"), kTagTitle);
    } else if (n == QLatin1String("btnTag_SaveToIVL")) {
        TSettingsFileRequest r;
        r.Title = QStringLiteral("Save Selected Files To IVList...");
        r.Filter = kIVListFilter;
        r.DefaultSuffix = QStringLiteral("ivList");
        r.StartFolder = options().Dirs.LastExportDir;
        r.Save = true;
        const QString target = askFile(r);
        if (target.isEmpty())
            return;
        options().Dirs.LastExportDir = folderOf(target);
        QStringList entries = selected;
        if (entries.isEmpty() && m_services.Ask(QStringLiteral("Nothing is selected, add all files?")).IsYes())
            entries = list;
        // Missing files are left out before saving, so the number reported can be smaller than the
        // selection.
        entries.removeIf([](const QString& s) { return !QFileInfo::exists(s); });
        int written = 0;
        // replaceFile only says yes or no, so the number of entries written is handed out through
        // the captured variable.
        const bool saved = replaceFile(target, [&](const QString& temp) {
            const ListFileResult res = SaveListFile(temp, entries);
            written = res.Written;
            return res.Ok();
        });
        if (!saved)
            m_services.WarnTitled(kTagTitle, QStringLiteral("Unable to write [") + target + QLatin1Char(']'));
        if (saved) {
            m_services.InformTitled(kTagTitle, QStringLiteral("[") + QString::number(written) +
                                                     QStringLiteral("] - File(s) Saved to [") + QFileInfo(target).fileName());
            if (m_services.Ask(QStringLiteral("Would you like to open [") + QFileInfo(target).fileName() +
                                  QStringLiteral("] now?")).IsYes())
                mainWindow()->OpenPath(target);
        }
        // The tagged list itself is unchanged, so there is nothing to reload.
        return;
    } else if (n == QLatin1String("lbTaggedFilesDblClick")) {
        if (!selected.isEmpty() && QFileInfo::exists(selected.first()))
            mainWindow()->OpenPath(selected.first());
        return;
    }
    loadTaggedFiles();
    StoreSettings();
}

// ---------------------------------------------------------------------------------------------
// Bookmark manager

namespace {
// The bookmark dialog with the open folder selected and fixed; the bookmark stays there.
std::optional<TBookmarkEntry> editBookmark(const QString& caption, const TBookmarkEntry& start, const QString& folder)
{
    TfrmMain* w = mainWindow();
    if (!w)
        return std::nullopt;
    // The dialog edits these copies; the caller's entry stays as it was.
    QString key, title = start.Title, contents = start.Contents;
    if (!ShowBookmarkEdit(*w, key, caption, title, contents, folder))
        return std::nullopt;
    return TBookmarkEntry{title, contents};
}
}  // namespace

void TframeSettings::bookmarkCommand(const QString& n)
{
    TfrmMain* w = mainWindow();
    // The lists are reloaded once the command is done, not after each change it saves.
    struct Guard {
        bool& flag;
        bool was;
        // The destructor restores the earlier value, not false, so a command started inside
        // another would not unmute the outer one. It also covers the early returns below.
        explicit Guard(bool& f) : flag(f), was(f) { flag = true; }
        ~Guard() { flag = was; }
    } guard(m_bookmarkCommand);
    TBookmarkFileStore store(bookmarkFile());
    // An empty key means no folder is open; commands that work inside a folder stop on it.
    const QString key = m_selectedFolder >= 0 && m_selectedFolder < m_folders.size() ? m_folders[m_selectedFolder].Key
                                                                                     : QString();
    const QStringList selected = selectedTexts(lvBM_Contents);
    auto report = [this](const BookmarkResult& r, const QString& title) {
        // A failure without a message is passed over in silence.
        if (!r.Ok() && !r.Message.isEmpty())
            m_services.WarnTitled(title, r.Message);
    };
    // The override gets the caption and the start entry only; the real dialog also receives the
    // open folder's title.
    auto ask = [&](const TBookmarkEntry& start) {
        return BookmarkEditOverride ? BookmarkEditOverride(QStringLiteral("Bookmark Edit"), start)
                                    : editBookmark(QStringLiteral("Bookmark Edit"), start,
                                                    m_selectedFolder >= 0 && m_selectedFolder < m_folders.size()
                                                        ? m_folders[m_selectedFolder].Title
                                                        : QString());
    };
    if (n == QLatin1String("btnBM_AddFolder")) {
        const std::optional<QString> t = input(kBMTitle, QStringLiteral("Enter Title : "), QString());
        if (!t || t->trimmed().isEmpty())
            return;
        const BookmarkResult r = store.AddFolder(*t);
        report(r, QStringLiteral("Bookmarks Manager"));
        if (r.Ok()) {
            // loadBookmarks looks up the open folder's key through m_folders, so the list has to
            // hold the new folder before its index is set; otherwise the old folder would be
            // opened again.
            m_folders = store.Folders();
            for (int i = 0; i < m_folders.size(); ++i)
                if (m_folders[i].Key == r.Key)
                    m_selectedFolder = i;
        }
    } else if (n == QLatin1String("btnBM_EditFolder")) {
        if (key.isEmpty())
            return;
        const std::optional<QString> t =
            input(QStringLiteral("Bookmarks Manager"), QStringLiteral("Enter New Title : "), m_folders[m_selectedFolder].Title);
        if (!t || t->trimmed().isEmpty())
            return;
        report(store.RenameFolder(key, *t), QStringLiteral("Bookmarks Manager"));
    } else if (n == QLatin1String("btnBM_DeleteFolder")) {
        if (key.isEmpty() || !m_services.Ask(QStringLiteral("Are you sure, there is no undo for this action?")).IsYes())
            return;
        store.DeleteFolder(key);
        // m_folders still holds the old list, so this picks the folder above the deleted one:
        // after deleting index 3, the key of index 2 is looked up. For index 0 the key is that of
        // the deleted folder itself, which is not found, and loadBookmarks opens the first one
        // left.
        m_selectedFolder = std::max(0, m_selectedFolder - 1);
    } else if (n == QLatin1String("btnBM_FolderUp") || n == QLatin1String("btnBM_FolderDown")) {
        if (key.isEmpty())
            return;
        // The index is not adjusted, since loadBookmarks follows the key to the new place.
        store.MoveFolder(key, n == QLatin1String("btnBM_FolderUp") ? -1 : 1);
    } else if (n == QLatin1String("btnBM_AddBookmark")) {
        if (key.isEmpty())
            return;
        const std::optional<TBookmarkEntry> e = ask({});
        if (!e)
            return;
        report(store.AddBookmark(key, e->Title, e->Contents), kBMTitle);
    } else if (n == QLatin1String("btnBM_EditBookmark")) {
        QTreeWidgetItem* item = lvBM_Contents->currentItem();
        if (key.isEmpty() || !item)
            return;
        const std::optional<TBookmarkEntry> e = ask({item->text(0), item->text(1)});
        if (!e)
            return;
        // The old title names the entry to change. The row is still valid after the dialog because
        // m_bookmarkCommand keeps the changed signal from reloading the list, which would free its
        // rows.
        report(store.EditBookmark(key, item->text(0), e->Title, e->Contents), kBMTitle);
    } else if (n == QLatin1String("btnBM_DeleteBookmark")) {
        if (key.isEmpty() || selected.isEmpty() ||
            !m_services.Ask(QStringLiteral("Okay to delete [") + QString::number(selected.size()) +
                                     QStringLiteral("] items?\nThere is no undo!")).IsYes())
            return;
        store.DeleteBookmarks(key, selected);
    } else if (n == QLatin1String("btnBM_ClearBookmarks")) {
        if (key.isEmpty() || !m_services.Ask(QStringLiteral("Okay to delete [") +
                                                      QString::number(lvBM_Contents->topLevelItemCount()) +
                                                      QStringLiteral("] items?\nThere is no undo!")).IsYes())
            return;
        store.ClearFolder(key);
    } else if (n == QLatin1String("btnBM_ContentUp") || n == QLatin1String("btnBM_ContentDown")) {
        QTreeWidgetItem* item = lvBM_Contents->currentItem();
        if (key.isEmpty() || !item)
            return;
        // Copied, because the reload below frees the row.
        const QString title = item->text(0);
        store.MoveBookmark(key, title, n == QLatin1String("btnBM_ContentUp") ? -1 : 1);
        // Moving reloads here and returns, so the moved bookmark can be made current again and Up
        // or Down pressed repeatedly. The common ending would reload once more and lose that row.
        loadBookmarks();
        const auto found = lvBM_Contents->findItems(title, Qt::MatchExactly);
        if (!found.isEmpty())
            lvBM_Contents->setCurrentItem(found.first());
        StoreSettings();
        return;
    } else if (n == QLatin1String("btnBM_Backup")) {
        TSettingsFileRequest r;
        r.Title = QStringLiteral("Backup Bookmarks File...");
        r.Filter = kZipFilter;
        r.DefaultSuffix = QStringLiteral("zip");
        r.StartFolder = options().Dirs.LastZipDir;
        r.Save = true;
        const QString archive = askFile(r);
        // A cancelled dialog falls through to the common reload and store.
        if (!archive.isEmpty()) {
            options().Dirs.LastZipDir = folderOf(archive);
            ZipFilesRelative(archive, folderOf(bookmarkFile()), {bookmarkFile()});
            viewArchive(archive, QStringLiteral("] - Created! View Now?"), QStringLiteral("Bookmarks Manager"));
        }
    } else if (n == QLatin1String("btnBM_Export")) {
        m_services.InformTitled(QStringLiteral("Vistrel"),
                                  QStringLiteral("Work in Progress - Will be able to export to a HTML File Soon!"));
    } else if (n == QLatin1String("btnBM_Import")) {
        if (key.isEmpty()) {
            m_services.WarnTitled(kBMTitle, QStringLiteral("Please select a folder to import old Bookmarks into!"));
            return;
        }
        int added = 0, failed = 0;
        // The import is given the configuration file, so it has to run before a yes removes the
        // old section from it.
        store.ImportLegacy(key, configFile(), &added, &failed);
        if (m_services.Ask(QStringLiteral("Remove old Bookmarks Section from Config File?")).IsYes()) {
            TSettingsFile iniStore(configFile());
            TBigIniFile& ini = iniStore.Ini();
            ini.EraseSection(QStringLiteral("Bookmarks"));
            iniStore.Save();
        }
        m_services.InformTitled(kBMTitle, QStringLiteral("[") + IntToStrThousands(added) +
                                                QStringLiteral("] - Bookmarks Added.\n[") + IntToStrThousands(failed) +
                                                QStringLiteral("] - Bookmarks Failed To Add, Existing!"));
    }
    loadBookmarks();
    StoreSettings();
    w->RebuildMenus();
}

// ---------------------------------------------------------------------------------------------
// Size-preset manager

void TframeSettings::presetCommand(const QString& n)
{
    const QString cfg = configFile();
    auto* title = findChild<QLineEdit*>(QStringLiteral("txtSize_Title"));
    auto* width = findChild<QSpinBox*>(QStringLiteral("seSize_Width"));
    auto* height = findChild<QSpinBox*>(QStringLiteral("seSize_Height"));
    auto* dir = findChild<QLineEdit*>(QStringLiteral("txtSize_Dir"));
    QListWidgetItem* current = lbSizePresets->currentItem();
    // A list can have a current row that is not selected. Such a row counts as no preset.
    const QString selectedTitle = current && current->isSelected() ? current->text() : QString();
    // Besides emptying the editors this drops the current row, so the next Save or Delete needs a
    // new choice.
    auto clearEditors = [&] {
        title->clear();
        width->setValue(0);
        height->setValue(0);
        dir->clear();
        lbSizePresets->clearSelection();
        lbSizePresets->setCurrentItem(nullptr);
    };
    auto edited = [&] {
        TSizePreset p;
        p.Title = title->text().trimmed();
        p.Width = width->value();
        p.Height = height->value();
        p.Dir = dir->text();
        return p;
    };
    // Exists is left to the caller, and Save warns about it itself.
    auto report = [this](const PresetResult& r) {
        if (r.Status == PresetStatus::Invalid || r.Status == PresetStatus::WriteFailed)
            m_services.WarnTitled(QStringLiteral("Size Presets"), r.Message);
    };
    if (n == QLatin1String("btnSize_Add")) {
        const TSizePreset p = edited();
        if (p.Title.isEmpty())
            return;
        const PresetResult r = AddSizePreset(cfg, p);
        report(r);
        // The editors are emptied only on success, so a refused preset can be corrected without
        // typing it again.
        if (r.Ok()) {
            loadSizePresets();
            clearEditors();
        }
    } else if (n == QLatin1String("btnSize_Edit")) {
        if (selectedTitle.isEmpty())
            return;
        const TSizePreset p = ReadSizePreset(cfg, selectedTitle);
        title->setText(p.Title);
        width->setValue(p.Width);
        height->setValue(p.Height);
        dir->setText(p.Dir);
        m_selectedPreset = selectedTitle;
        // Filling the editors changes no setting, so nothing is stored.
        return;
    } else if (n == QLatin1String("btnSize_Save")) {
        const TSizePreset p = edited();
        if (selectedTitle.isEmpty() || p.Title.isEmpty())
            return;
        // The preset is found by the title selected in the list, while p may carry a new one; this
        // is how a preset is renamed.
        const PresetResult r = SaveSizePreset(cfg, selectedTitle, p);
        report(r);
        if (r.Status == PresetStatus::Exists)
            m_services.WarnTitled(QStringLiteral("Size Presets"), r.Message);
        if (r.Ok()) {
            loadSizePresets();
            clearEditors();
        }
    } else if (n == QLatin1String("btnSize_Delete")) {
        if (selectedTitle.isEmpty() ||
            !m_services.Ask(QStringLiteral("Are you sure you want to delete [") + selectedTitle + QStringLiteral("]?")).IsYes())
            return;
        report(DeleteSizePreset(cfg, selectedTitle));
        loadSizePresets();
        clearEditors();
    } else if (n == QLatin1String("btnSize_Clear")) {
        if (selectedTitle.isEmpty() ||
            !m_services.Ask(QStringLiteral("Are you sure you want to Cleaer these presets?\nThere is no undo for this action!")).IsYes())
            return;
        clearEditors();
        report(ClearSizePresets(cfg));
        loadSizePresets();
    } else if (n == QLatin1String("btnSize_Export") || n == QLatin1String("btnSize_Import")) {
        const bool exporting = n == QLatin1String("btnSize_Export");
        TSettingsFileRequest r;
        // The import dialog carries the same title as the export one.
        r.Title = QStringLiteral("Export Size Presets...");
        r.Filter = kPresetFilter;
        r.DefaultSuffix = QStringLiteral("vtSp");
        r.StartFolder = options().Dirs.LastExportDir;
        // Exporting names a new file, importing picks an existing one; the flag selects the
        // dialog.
        r.Save = exporting;
        const QString file = askFile(r);
        if (file.isEmpty())
            return;
        options().Dirs.LastExportDir = folderOf(file);
        report(exporting ? ExportSizePresets(cfg, file) : ImportSizePresets(cfg, file));
        loadSizePresets();
    }
    StoreSettings();
}

// ---------------------------------------------------------------------------------------------
// Folder-repository manager

void TframeSettings::dirRepoCommand(const QString& n)
{
    // Clear collects all rows, the other commands the selected ones. The texts are copied, since
    // the view is refilled at the end.
    QStringList targets;
    for (int i = 0; i < lbDirRepo->count(); ++i)
        if (n == QLatin1String("btnDir_Clear") || lbDirRepo->item(i)->isSelected())
            targets << lbDirRepo->item(i)->text();
    if (n == QLatin1String("lbDirRepoDblClick")) {
        // With several rows selected the topmost is opened. A folder that no longer exists is
        // ignored.
        if (!targets.isEmpty() && QFileInfo(EnsureTrailingBackslash(targets.first())).isDir())
            mainWindow()->OpenPath(EnsureTrailingBackslash(targets.first()));
        return;
    }
    if (n == QLatin1String("btnDir_Tidy")) {
        // Tidy neither asks nor looks at the selection.
        TidyDirectoryRepository();
    } else {
        if (targets.isEmpty() || !m_services.Ask(QStringLiteral("Okay to delele [") +
                                                          QString::number(targets.size()) + QStringLiteral(" items?")).IsYes())
            return;
        // Removed one at a time through the repository's own function; the view is then read from
        // the file again.
        for (const QString& folder : targets)
            RemoveDirectoryFromRepository(folder);
    }
    loadDirRepo();
    StoreSettings();
}

// ---------------------------------------------------------------------------------------------
// Recent-list manager

void TframeSettings::mruCommand(const QString& n)
{
    const QString cfg = configFile();
    // The commands act on the list in view. Without a section there is nothing to edit.
    const QString section = RecentListSection(m_shownRecentList);
    if (section.isEmpty())
        return;
    // The view is sorted while the section keeps its own order, so entries are passed on as texts,
    // not as row numbers.
    const QStringList selected = selectedTexts(lvMRU);
    if (n == QLatin1String("btnMRU_Add")) {
        TSettingsFileRequest r;
        r.Title = QStringLiteral("Add File(s)...");
        r.Filter = kKnownFormats;
        r.StartFolder = options().Dirs.LastDocumentDir;
        r.Multi = true;
        const QStringList chosen = askFiles(r);
        if (chosen.isEmpty())
            return;
        // The next dialog starts where the last chosen file lies.
        options().Dirs.LastDocumentDir = folderOf(chosen.last());
        AppendToNumberedSection(cfg, section, chosen);
    } else if (n == QLatin1String("btnMRU_Edit")) {
        if (selected.isEmpty())
            return;
        TSettingsFileRequest r;
        r.Title = QStringLiteral("Edit File [") + QFileInfo(selected.first()).fileName() + QStringLiteral("]...");
        r.Filter = kKnownFormats;
        r.StartFolder = folderOf(selected.first());
        r.Preset = selected.first();
        const QString chosen = askFile(r);
        if (chosen.isEmpty())
            return;
        options().Dirs.LastDocumentDir = folderOf(chosen);
        ReplaceInNumberedSection(cfg, section, selected.first(), chosen);
    } else if (n == QLatin1String("btnMRU_Delete")) {
        if (selected.isEmpty() || !m_services.Ask(QStringLiteral("Okay to delete [") +
                                                          QString::number(selected.size()) + QStringLiteral("] entries?")).IsYes())
            return;
        RemoveFromNumberedSection(cfg, section, selected);
    } else if (n == QLatin1String("btnMRU_Clear")) {
        if (!m_services.Ask(QStringLiteral("Okay to clear [") + QString::number(lvMRU->topLevelItemCount()) +
                                     QStringLiteral("] entries?")).IsYes())
            return;
        ClearNumberedSection(cfg, section);
    } else if (n == QLatin1String("btnMRU_Check")) {
        if (!m_services.Ask(QStringLiteral("This may delete multiple entries, okay to continu?")).IsYes())
            return;
        CheckRecentSection(cfg, section);
    }
    // A cancelled or refused command has returned before this point, so the reload and the menus
    // follow a real request.
    showRecentList(m_shownRecentList);
    mainWindow()->RebuildMenus();
    StoreSettings();
}

void TframeSettings::btnClearMRUsClick()
{
    if (!m_services.Ask(QStringLiteral("This will clear all MRU's, are you sure?")).IsYes())
        return;
    ClearAllRecentLists(configFile());
    // The [Desktops] section also held the auto-save switch: written again at once.
    mainWindow()->SaveSettings();
    // With no list in view the first one is shown.
    showRecentList(m_shownRecentList < 0 ? 0 : m_shownRecentList);
    mainWindow()->RebuildMenus();
    m_services.InformTitled(QStringLiteral("Vistrel Settings"), QStringLiteral("Most Recent List's Cleared!"));
}

// ---------------------------------------------------------------------------------------------
// File associations and the desktop launcher

void TframeSettings::lbAssocClickCheck(int row)
{
    QListWidgetItem* item = lbAssoc->item(row);
    if (!item)
        return;
    if (item->checkState() == Qt::Checked) {
        // The association is to start the program that is running now, hence its own path.
        const TShellResult r = RegisterAssociation(row, QCoreApplication::applicationFilePath());
        if (!r)
            status(QStringLiteral("Could not register ") + item->text() + QStringLiteral(": ") + r.message, false);
        else
            status(item->text() + QStringLiteral(" - Registered."), false);
    }
    // The marks show what the desktop holds now: a failed registration, or an unticked type
    // that is still ours, shows as it really is.
    loadAssociations();
}

void TframeSettings::chkSettings_DesktopIconClick()
{
    const TShellResult r = CreateDesktopIcon(QCoreApplication::applicationFilePath());
    // Success needs both the result and the file really being there.
    if (r && QFileInfo::exists(r.path))
        m_services.InformTitled(QStringLiteral("Vistrel"), QStringLiteral("Icon Created On The Desktop"));
    else
        m_services.InformTitled(QStringLiteral("Vistrel"), QStringLiteral("Failed to Create Icon On Desktop!"));
}

void RegisterSettingsPage()
{
    // CreatePage gives nullptr for the settings kind until this has run. The new page is still
    // empty; OpenDocument fills it.
    RegisterPageKind(PageKind::Settings, [](IVistrelServices& services) { return new TframeSettings(services); });
}

// Gives a whole toolbar one handler: the clicked button's name is passed on, and the handler
// compares it with the names it knows. The spelling in the button table therefore has to match the
// one in the handler.
void TframeSettings::addCommandButtons(QToolBar* bar, std::initializer_list<TCommandButton> buttons,
                                       void (TframeSettings::*handler)(const QString&))
{
    for (const TCommandButton& b : buttons) {
        // The name becomes a QString held by the lambda, as the table passed in ends with the
        // call.
        const QString name = QString::fromLatin1(b.Name);
        connect(toolButton(bar, b.Name, QString::fromLatin1(b.Caption), b.Icon), &QToolButton::clicked, this,
                [this, handler, name] { (this->*handler)(name); });
    }
}
