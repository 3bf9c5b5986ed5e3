/*
 * Builds the settings dialog and turns recent lists and category files into its quick-link menus.
 * Free functions read those files into plain link groups without touching a widget, and addGroups
 * makes menu actions of them when a link button is clicked. A picked link, a browse button or
 * typing all end in the line edits of the content pages. FillFrom loads a settings record into the
 * controls and StoreTo copies them back, so the record stays as it was until the caller stores.
 * Combo indexes, page indexes and the stored numbers are the same values, which ties the order of
 * entries to the order of pages.
 */
#include "uDLGSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#include "foundation/uBigIni.h"
#include "foundation/uHost.h"
#include "foundation/uSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"
#include "uChangerSources.h"

namespace murl {

namespace {

// Keeps the entries whose lower-cased extension equals ext, in their original order. Because only
// the entry's side is lowered, ext itself must be given in lower case or nothing matches. The
// caption is cut to 50 by ShortenPath, while Path keeps the full entry for the click.
QList<TQuickLink> filterLinks(const QStringList& entries, const QString& ext)
{
    QList<TQuickLink> out;
    for (const QString& e : entries)
        if (LowerFileExt(e) == ext)
            out.append({ShortenPath(e, 50), e});
    return out;
}

// Reads a numbered list from one INI section. The file check comes first, so a program that has
// not written its settings yet simply yields an empty list and no store is opened for it.
QStringList readNumbered(const QString& iniFile, const QString& section)
{
    QStringList list;
    if (!QFileInfo(iniFile).isFile())
        return list;
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    ini.ReadNumberedList(section, list);
    return list;
}

// Names of a category name list; names that would leave the categories folder are skipped.
QStringList safeCategoryNames(const QString& file)
{
    QStringList names;
    if (!QFileInfo(file).isFile())
        return names;
    // The names become parts of file paths in ImageListMenuGroups, so each one is validated here
    // before any path is built from it. A rejected name is skipped and the rest of the list still
    // counts.
    for (const QString& n : ReadCategoryNames(file))
        if (ValidateCategoryName(n).Ok())
            names << n;
    return names;
}

TQuickLinkGroup group(const QString& caption, const char* icon, QList<TQuickLink> items)
{
    TQuickLinkGroup g;
    g.Caption = caption;
    g.Icon = QString::fromLatin1(icon);
    g.Items = std::move(items);
    return g;
}

// Makes a group with exactly one link. addGroups takes Items.first() of a Single group without
// checking, so a group marked Single must not be empty.
TQuickLinkGroup single(const QString& caption, const char* icon, const QString& path)
{
    TQuickLinkGroup g = group(caption, icon, {{caption, path}});
    g.Single = true;
    return g;
}

}  // namespace

// Derives both folders from the shared one. For example /data/Tamrindo is cleaned and given its
// trailing separator, then one step up gives /data, and the sibling folder becomes /data/Arvo/.
// The menu functions append file names directly to Shared and Arvo, so both must keep that
// trailing separator.
TQuickLinkFolders QuickLinkFoldersFor(const QString& sharedFolder, const QString& favFile)
{
    TQuickLinkFolders f;
    f.Shared = EnsureTrailingBackslash(QDir::cleanPath(sharedFolder));
    QDir up(f.Shared);
    up.cdUp();
    f.Arvo = EnsureTrailingBackslash(up.absolutePath()) + QStringLiteral("Arvo/");
    f.FavFile = favFile;
    return f;
}

QList<TQuickLink> QuickLinksFromIni(const QString& iniFile, const QString& section, const QString& ext)
{
    return filterLinks(readNumbered(iniFile, section), ext);
}

// Combines recent lists from two settings files, all filtered to the collection extension. Lists
// that turn out empty stay in the result, and addGroups shows them as disabled submenus, so the
// menu keeps the same shape whatever files exist.
QList<TQuickLinkGroup> CollectionMenuGroups(const TQuickLinkFolders& f)
{
    const QString ext = QStringLiteral(".pzcollection");
    const QString cfg = f.Shared + QStringLiteral("Tamrindo.cfg");
    const QString arvo = f.Arvo + QStringLiteral("arvoPelar.cfg");
    QList<TQuickLinkGroup> groups{
        group(QStringLiteral("Recently Used"), "document-open-recent", QuickLinksFromIni(cfg, QStringLiteral("mxMRU"), ext)),
        group(QStringLiteral("arvoPelar - Collections Recently Used"), "folder-pictures",
              QuickLinksFromIni(arvo, QStringLiteral("CollectionMRU"), ext)),
        group(QStringLiteral("arvoPelar - Recently Used"), "folder-pictures", QuickLinksFromIni(arvo, QStringLiteral("MRU"), ext)),
        group(QStringLiteral("Vistrel - Recently Used"), "view-history", QuickLinksFromIni(cfg, QStringLiteral("History"), ext)),
        group(QStringLiteral("Vistrel - Recently Opened"), "view-history", QuickLinksFromIni(cfg, QStringLiteral("MRU"), ext)),
    };
    groups.first().SeparatorBefore = true;
    return groups;
}

// Adds category files and three fixed list files to the recent lists. The results differ in how a
// missing file is handled: links of the sibling program's categories are listed unchecked, own
// categories are left out, and the single items are disabled by addGroups.
QList<TQuickLinkGroup> ImageListMenuGroups(const TQuickLinkFolders& f)
{
    const QString ext = QStringLiteral(".ivlist");
    const QString cfg = f.Shared + QStringLiteral("Tamrindo.cfg");
    const QString arvo = f.Arvo + QStringLiteral("arvoPelar.cfg");

    QList<TQuickLink> arvoCats;
    for (const QString& n : safeCategoryNames(f.Arvo + QStringLiteral("Categories.lst")))
        arvoCats.append({QStringLiteral("arvoPelar - ") + n, f.Arvo + QStringLiteral("Categories/") + n + QStringLiteral(".ivList")});
    QList<TQuickLink> ownCats;
    for (const QString& n : safeCategoryNames(f.Shared + QStringLiteral("Categories.lst"))) {
        const QString base = f.Shared + QStringLiteral("Categories/") + n;
        // An own category may be stored under either extension, and the .ivList file wins when
        // both exist. The .lst path is just the fallback, so the next check drops the category
        // when neither file is there.
        const QString path = QFileInfo(base + QStringLiteral(".ivList")).isFile() ? base + QStringLiteral(".ivList")
                                                                                   : base + QStringLiteral(".lst");
        if (QFileInfo(path).isFile())
            ownCats.append({QStringLiteral("Tamrindo - ") + n, path});
    }

    QList<TQuickLinkGroup> groups{
        group(QStringLiteral("&arvoPelar Categories"), "folder-pictures", arvoCats),
        group(QStringLiteral("&Vistrel Categories"), "view-history", ownCats),
        group(QStringLiteral("Recently Used"), "document-open-recent", QuickLinksFromIni(cfg, QStringLiteral("mxMRU"), ext)),
        group(QStringLiteral("arvoPelar - Recently Used"), "folder-pictures", QuickLinksFromIni(arvo, QStringLiteral("MRU"), ext)),
        group(QStringLiteral("arvoPelar - IVList Recently Used"), "folder-pictures", QuickLinksFromIni(arvo, QStringLiteral("IVL"), ext)),
        group(QStringLiteral("Vistrel - Recently Used"), "view-history", QuickLinksFromIni(cfg, QStringLiteral("History"), ext)),
        group(QStringLiteral("Vistrel - Recently Opened"), "view-history", QuickLinksFromIni(cfg, QStringLiteral("MRU"), ext)),
        single(QStringLiteral("arvoPelar - Tagged Files"), "tag", f.Arvo + QStringLiteral("Tag.ivList")),
        single(QStringLiteral("Vistrel - Tagged Files"), "tag", f.Shared + QStringLiteral("TaggedFiles.lst")),
        single(QStringLiteral("&Murafin Favorites List"), "emblem-favorite", f.FavFile),
    };
    // The separators are set by position: index 2 is the first recent list after the two category
    // groups, and index 7 is the first of the three single items. Inserting or removing a group
    // above shifts them, so these numbers must change with the list.
    groups[2].SeparatorBefore = true;
    groups[7].SeparatorBefore = true;
    return groups;
}

// Merges two lists into one flat menu. Entries of Recent come first in their own order, and an MRU
// entry is added just when no earlier entry equals it regardless of case. With Recent holding A
// and B and MRU holding b and C, the result is A, B, C before the extension filter.
QList<TQuickLink> WallpaperListMenuLinks(const TQuickLinkFolders& f)
{
    const QString cfg = f.Shared + QStringLiteral("Tamrindo.cfg");
    QStringList entries = readNumbered(cfg, QStringLiteral("Recent"));
    for (const QString& e : readNumbered(cfg, QStringLiteral("MRU")))
        if (!entries.contains(e, Qt::CaseInsensitive))
            entries << e;
    return filterLinks(entries, QStringLiteral(".mxfile"));
}

// ---- The dialog ----------------------------------------------------------------------------

namespace {
QLineEdit* fileEdit(QWidget* parent, const QString& hint)
{
    auto* e = new QLineEdit(parent);
    e->setToolTip(hint);
    return e;
}
// The parent is also the context object of the connection, so the callback is dropped when that
// parent is destroyed. The constructor passes the dialog, which the callbacks capture, and row()
// later moves the button into its own container through the layout.
QToolButton* browseButton(QWidget* parent, const std::function<void()>& onClick)
{
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("..."));
    QObject::connect(b, &QToolButton::clicked, parent, onClick);
    return b;
}
QToolButton* linkButton(QWidget* parent, const QString& hint, const char* icon)
{
    auto* b = new QToolButton(parent);
    b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    b->setText(QStringLiteral("\u2026"));
    b->setToolTip(hint);
    return b;
}
// Lays widgets side by side without margins. The first one gets stretch 1 and the others 0, so the
// edit takes the spare width and the buttons keep their size; the edit must therefore be first in
// the list.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : widgets)
        l->addWidget(c, c == *widgets.begin() ? 1 : 0);
    return w;
}
QLabel* banner(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    // Scales relative to the inherited font, so a 10 point font gives a 13 point banner.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    return l;
}
}  // namespace

// Creates the pages first, then the connections, then selects the start pages. Widgets and menus
// get a parent here and are freed with the dialog. No settings are read yet, so FillFrom has to
// run before the controls mean anything to StoreTo.
TfrmDLGSettings::TfrmDLGSettings(IHost& host, const QString& sharedFolder, const QString& favFile, QWidget* parent)
    : QDialog(parent), m_host(host), m_folders(QuickLinkFoldersFor(sharedFolder, favFile))
{
    setWindowTitle(QStringLiteral("Murafin :: Settings"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(banner(QStringLiteral("  Murafin Settings"), this));
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    tvSelector = new QTreeWidget(this);
    tvSelector->setHeaderHidden(true);
    tvSelector->setRootIsDecorated(false);
    tvSelector->setMaximumWidth(160);
    // The position of an item here is the index of its page in nbSelector, so General and Content
    // must be added to both in the same order.
    for (const char* n : {"General", "Content"})
        tvSelector->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(n)}));
    body->addWidget(tvSelector);
    nbSelector = new QStackedWidget(this);
    body->addWidget(nbSelector, 1);

    // General page.
    auto* general = new QWidget(nbSelector);
    auto* gl = new QVBoxLayout(general);
    gl->addWidget(banner(QStringLiteral("  General Settings"), general));
    auto* timer = new QGroupBox(QStringLiteral("Timer"), general);
    auto* tf = new QFormLayout(timer);
    seInterval = new QSpinBox(timer);
    // The lower bound keeps the interval from becoming zero, and the spin box pulls values set
    // from outside into this range.
    seInterval->setRange(1, 360);
    auto* minutes = new QWidget(timer);
    auto* ml = new QHBoxLayout(minutes);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(seInterval);
    ml->addWidget(new QLabel(QStringLiteral(": Minutes"), minutes));
    ml->addStretch(1);
    tf->addRow(QStringLiteral("Interval : "), minutes);
    cboStyle = new QComboBox(timer);
    // The index is stored as the Style number: 0 for randomized, 1 for sequential.
    cboStyle->addItems({QStringLiteral("Randomized"), QStringLiteral("Sequential")});
    tf->addRow(QStringLiteral("Sequence Type : "), cboStyle);
    gl->addWidget(timer);
    auto* other = new QGroupBox(QStringLiteral("Other"), general);
    auto* of = new QFormLayout(other);
    chkNote = new QCheckBox(QStringLiteral("Show Tray Notifications ? "), other);
    of->addRow(QStringLiteral("Nofitifers : "), chkNote);
    chkClear = new QCheckBox(QStringLiteral("Clear Wallpaper on Exit ? "), other);
    of->addRow(QStringLiteral("Clear On Exit : "), chkClear);
    gl->addWidget(other);
    auto* mon = new QGroupBox(QStringLiteral("Monitoring"), general);
    auto* mf = new QFormLayout(mon);
    chkMonitor = new QCheckBox(QStringLiteral("Monitor Wallpaper Changes ? "), mon);
    mf->addRow(QStringLiteral("Monitor : "), chkMonitor);
    cboMonitor = new QComboBox(mon);
    // The index is stored as MonitorStyle, so new entries belong at the end to keep saved numbers
    // valid.
    cboMonitor->addItems({QStringLiteral("Do Nothing"), QStringLiteral("Change Back"), QStringLiteral("Ask")});
    mf->addRow(QStringLiteral("On Change : "), cboMonitor);
    gl->addWidget(mon);
    gl->addStretch(1);
    nbSelector->addWidget(general);

    // Content page.
    auto* content = new QWidget(nbSelector);
    auto* cl = new QVBoxLayout(content);
    cl->addWidget(banner(QStringLiteral("  Screensaver Content Settings"), content));
    auto* typeForm = new QFormLayout;
    cboContentType = new QComboBox(content);
    // These four entries follow the order in which the pages are added to nbContent below, and the
    // index is also the stored Type. Index 2, for example, is both the Directory entry and the
    // page with deDirectory.
    cboContentType->addItems({QStringLiteral("IVList"), QStringLiteral("arvoPelar Collection"),
                              QStringLiteral("Directory"), QStringLiteral("Murafin File")});
    typeForm->addRow(QStringLiteral("Select Type : "), cboContentType);
    cl->addLayout(typeForm);
    nbContent = new QStackedWidget(content);
    cl->addWidget(nbContent);
    cl->addStretch(1);
    nbSelector->addWidget(content);

    // The menus stay empty until their button is clicked, since their contents come from files
    // that other programs may rewrite while the dialog is open.
    popArvoPelar = new QMenu(this);
    popCollMRU = new QMenu(this);
    popMFile = new QMenu(this);

    // Image list.
    auto* pgList = new QWidget(nbContent);
    auto* lf = new QFormLayout(pgList);
    feFilename = fileEdit(pgList, QStringLiteral("Enter filename, or use button to select"));
    btnarvoPelar = linkButton(pgList, QStringLiteral("Click for Quick Links to arvoPelar and Tamrindo Category Files"),
                              "folder-favorites");
    lf->addRow(QStringLiteral("IVList Filename : "),
               row(pgList, {feFilename, browseButton(this, [this] {
                                const QString f = m_host.ChooseOpenFile(QStringLiteral("Select IV List for Wallpaper"),
                                    QStringLiteral("IVList Files (*.ivList)"), feFilename->text());
                                // An empty result means nothing was chosen, and the text already
                                // in the edit is kept.
                                if (!f.isEmpty())
                                    feFilename->setText(f);
                            }), btnarvoPelar}));
    nbContent->addWidget(pgList);

    // Collection.
    auto* pgColl = new QWidget(nbContent);
    auto* colf = new QFormLayout(pgColl);
    feCollection = fileEdit(pgColl, QString());
    btnCollections = linkButton(pgColl, QStringLiteral("Load Sections from Collection File"), "view-refresh");
    btnCollMRU = linkButton(pgColl, QStringLiteral("Click for links to arvoPelar and Vistrel"), "document-open-recent");
    colf->addRow(QStringLiteral("Collection Filename : "),
                 row(pgColl, {feCollection, browseButton(this, [this] {
                                  const QString f = m_host.ChooseOpenFile(QStringLiteral("Select pzCollection for Wallpaper"),
                                      QStringLiteral("arvoPelar Collections (*.pzCollection)"), feCollection->text());
                                  if (!f.isEmpty() && QFileInfo(f).isFile()) {
                                      feCollection->setText(f);
                                      // Setting the text reloads the sections through textChanged,
                                      // but that signal is not sent when the same file is picked
                                      // again. This call covers that case and picks up sections
                                      // changed in the file since.
                                      btnCollectionsClick();
                                  }
                              }), btnCollections, btnCollMRU}));
    pnlSection = new QWidget(pgColl);
    auto* sl = new QFormLayout(pnlSection);
    sl->setContentsMargins(0, 0, 0, 0);
    cboSection = new QComboBox(pnlSection);
    sl->addRow(QStringLiteral("Section : "), cboSection);
    colf->addRow(pnlSection);
    chkRandomSection = new QCheckBox(QStringLiteral("Use Random Section ? "), pgColl);
    colf->addRow(QStringLiteral("Random Section : "), chkRandomSection);
    nbContent->addWidget(pgColl);

    // Folder.
    auto* pgDir = new QWidget(nbContent);
    auto* df = new QFormLayout(pgDir);
    deDirectory = fileEdit(pgDir, QStringLiteral("Enter directory or use button to browse"));
    df->addRow(QStringLiteral("Directory : "), row(pgDir, {deDirectory, browseButton(this, [this] {
                                                    const QString d = m_host.ChooseFolder(QString(), deDirectory->text());
                                                    if (!d.isEmpty())
                                                        deDirectory->setText(EnsureTrailingBackslash(d));
                                                })}));
    nbContent->addWidget(pgDir);

    // Wallpaper list.
    auto* pgM = new QWidget(nbContent);
    auto* mff = new QFormLayout(pgM);
    feMFile = fileEdit(pgM, QString());
    btnMFile = linkButton(pgM, QStringLiteral("Click for Quick Links to Recent Vistrel Files"), "document-open-recent");
    mff->addRow(QStringLiteral("Murafin File : "),
                row(pgM, {feMFile, browseButton(this, [this] {
                              const QString f = m_host.ChooseOpenFile(QStringLiteral("Select Murafin File For Wallpaper"),
                                  QStringLiteral("Murafin Files (*.mxFile)"), feMFile->text());
                              if (!f.isEmpty())
                                  feMFile->setText(f);
                          }), btnMFile}));
    nbContent->addWidget(pgM);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The item can be null when the tree has no current item, and the page shown then stays.
    connect(tvSelector, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            nbSelector->setCurrentIndex(tvSelector->indexOfTopLevelItem(item));
    });
    connect(cboContentType, &QComboBox::currentIndexChanged, nbContent, &QStackedWidget::setCurrentIndex);
    connect(chkRandomSection, &QCheckBox::toggled, this, &TfrmDLGSettings::chkRandomSectionChange);
    connect(btnCollections, &QToolButton::clicked, this, &TfrmDLGSettings::btnCollectionsClick);
    // Runs on every change of the text, including single keystrokes. The file check means sections
    // are read just when the text names an existing file; an unfinished path leaves the section
    // list as it was.
    connect(feCollection, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (QFileInfo(t).isFile())
            btnCollectionsClick();
    });
    // The menu is rebuilt before it is shown, so it reflects the lists and files as they are at
    // the click. The two other link buttons work the same way.
    connect(btnarvoPelar, &QToolButton::clicked, this, [this] {
        popArvoPelarPopup();
        popArvoPelar->popup(QCursor::pos());
    });
    connect(btnCollMRU, &QToolButton::clicked, this, [this] {
        popCollMRUPopup();
        popCollMRU->popup(QCursor::pos());
    });
    connect(btnMFile, &QToolButton::clicked, this, [this] {
        popMFilePopup();
        popMFile->popup(QCursor::pos());
    });

    tvSelector->setCurrentItem(tvSelector->topLevelItem(0));
    nbSelector->setCurrentIndex(0);
    cboContentType->setCurrentIndex(0);
    nbContent->setCurrentIndex(0);
    resize(640, 420);
}

// Loads the controls in an order that matters: the collection path comes before its sections, and
// the sections before the selected one. Numbers outside a combo's range fall back to a valid entry
// instead of leaving it blank, except for the section, where -1 means none.
void TfrmDLGSettings::FillFrom(const recChangerSettings& s)
{
    // Integer division drops the part of a minute: 90000 gives 1. A value of 30000 gives 0, which
    // the spin box raises to its minimum of 1.
    seInterval->setValue(s.Interval / 60000);
    feFilename->setText(s.Filename);
    cboStyle->setCurrentIndex(s.Style == 1 ? 1 : 0);
    chkNote->setChecked(s.DoNotifiers);
    chkClear->setChecked(s.ClearOnExit);
    const int type = (s.Type >= 0 && s.Type < 4) ? s.Type : 0;
    cboContentType->setCurrentIndex(type);
    // The combo's signal switches the page only when its index changes, so the page is also set
    // directly to keep both in step.
    nbContent->setCurrentIndex(type);
    deDirectory->setText(s.Directory);
    feCollection->setText(s.Collection);
    chkRandomSection->setChecked(s.RandomSection);
    // Called even though setting the path may have loaded the sections already, because an
    // unchanged path sends no signal and a missing file is not loaded by it.
    btnCollectionsClick();
    chkRandomSectionChange();
    feMFile->setText(s.MFilename);
    // Must follow the loading of the sections, which resets the selection to -1 and decides the
    // valid range. With three sections, a stored 2 selects the last one and a stored 3 selects
    // none.
    cboSection->setCurrentIndex(s.LastSection >= 0 && s.LastSection < cboSection->count() ? s.LastSection : -1);
    chkMonitor->setChecked(s.Monitor);
    cboMonitor->setCurrentIndex(s.MonitorStyle >= 0 && s.MonitorStyle <= 2 ? s.MonitorStyle : 0);
}

// Copies raw indexes back without further checks, relying on the controls to hold valid values.
// Rounding done by FillFrom sticks: an interval of 90000 is shown as 1 minute and stored as 60000.
// LastSection becomes -1 when no section is selected.
void TfrmDLGSettings::StoreTo(recChangerSettings& s) const
{
    s.Interval = seInterval->value() * 60000;
    s.Filename = feFilename->text();
    s.Style = cboStyle->currentIndex();
    s.DoNotifiers = chkNote->isChecked();
    s.ClearOnExit = chkClear->isChecked();
    s.Type = cboContentType->currentIndex();
    s.Directory = deDirectory->text();
    s.Collection = feCollection->text();
    s.RandomSection = chkRandomSection->isChecked();
    s.LastSection = cboSection->currentIndex();
    s.Monitor = chkMonitor->isChecked();
    s.MonitorStyle = cboMonitor->currentIndex();
    s.MFilename = feMFile->text();
}

// Reads the section keys first and then the names for exactly those keys, so entry i of cboSection
// belongs to lbGUID[i]. The selection is cleared because an old index would point at a section of
// another file; a caller that wants one selected sets it afterwards.
void TfrmDLGSettings::btnCollectionsClick()
{
    const QString file = feCollection->text();
    cboSection->clear();
    lbGUID = ReadCollectionSectionKeys(file);
    cboSection->addItems(ReadCollectionSectionNames(file, lbGUID));
    cboSection->setCurrentIndex(-1);
}

// With a random section in use the fixed choice has no effect on the picture, so its panel is
// disabled; the selected index is kept and still stored.
void TfrmDLGSettings::chkRandomSectionChange()
{
    pnlSection->setEnabled(!chkRandomSection->isChecked());
}

// Adds a group as one action when it is Single, otherwise as a submenu. The groups are temporaries
// of the popup methods and are gone by the time an action is triggered, so each callback captures
// its own copy of the path.
void TfrmDLGSettings::addGroups(QMenu* menu, const QList<TQuickLinkGroup>& groups)
{
    for (const TQuickLinkGroup& g : groups) {
        if (g.SeparatorBefore)
            menu->addSeparator();
        if (g.Single) {
            QAction* a = menu->addAction(QIcon::fromTheme(g.Icon), g.Caption);
            const QString path = g.Items.first().Path;
            a->setToolTip(path);
            a->setEnabled(QFileInfo(path).isFile());
            connect(a, &QAction::triggered, this, [this, path] { mnuCatItemClick(path); });
            continue;
        }
        QMenu* sub = menu->addMenu(QIcon::fromTheme(g.Icon), g.Caption);
        for (const TQuickLink& l : g.Items) {
            QAction* a = sub->addAction(l.Caption);
            a->setToolTip(l.Path);
            connect(a, &QAction::triggered, this, [this, p = l.Path] { mnuCatItemClick(p); });
        }
        // An empty list stays visible but cannot be opened.
        sub->setEnabled(!g.Items.isEmpty());
    }
}

void TfrmDLGSettings::popArvoPelarPopup()
{
    popArvoPelar->clear();
    addGroups(popArvoPelar, ImageListMenuGroups(m_folders));
}

void TfrmDLGSettings::popCollMRUPopup()
{
    popCollMRU->clear();
    addGroups(popCollMRU, CollectionMenuGroups(m_folders));
}

// Builds a flat menu from links instead of groups. Its actions write to feMFile directly, which is
// why mnuCatItemClick has no case for that page.
void TfrmDLGSettings::popMFilePopup()
{
    popMFile->clear();
    for (const TQuickLink& l : WallpaperListMenuLinks(m_folders)) {
        QAction* a = popMFile->addAction(QIcon::fromTheme(QStringLiteral("view-list-details")), l.Caption);
        a->setToolTip(l.Path);
        connect(a, &QAction::triggered, this, [this, p = l.Path] { feMFile->setText(p); });
    }
}

void TfrmDLGSettings::mnuCatItemClick(const QString& path)
{
    // The page shown at the click decides the target, not the menu the link came from. Index 3
    // falls to the default and changes nothing.
    switch (nbContent->currentIndex()) {
    case 0: feFilename->setText(path); break;
    case 1:
        feCollection->setText(path);
        // Repeats the load for a link equal to the current text, for which setText sends no
        // signal. A path without a file leaves the listed sections alone.
        if (QFileInfo(path).isFile())
            btnCollectionsClick();
        break;
    case 2: deDirectory->setText(path); break;
    default: break;
    }
}

}  // namespace murl
