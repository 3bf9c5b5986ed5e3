#include "uDLGFavEditor.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/uAsk.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"
#include "foundation/uImageProperties.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "foundation/uTextUtils.h"
#include "foundation/uWarning.h"

namespace murl {

namespace {

struct Column {
    const char* caption;
    int width;
};
const Column kColumns[] = {
    {"Filename", 450}, {"Size", 150}, {"Width", 125}, {"Height", 125}, {"MD5", 250}, {"Mega-Pixels", 125},
    {"File Type", 150}, {"Date Created", 125}, {"Date Modified", 125}, {"EXIF - Comments", 450},
    {"EXIF - Camera", 150}, {"EXIF - Artist", 125}, {"EXIF - Copyright", 150}, {"EXIF - GPS Longtitude", 150},
    {"EXIF - GPS Latitude", 150},
};

QString dateText(const QDateTime& d)
{
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

}  // namespace

TfrmDLGFavorites::TfrmDLGFavorites(IHost& host, const QString& favFile, QStringList* favList, QWidget* parent)
    : QDialog(parent), m_host(host), m_favFile(favFile), m_favList(favList)
{
    Ask = [](const QString& q) { return AskQuestion(q); };
    setWindowTitle(QStringLiteral("Murafin :: Favorite Editor"));
    auto* root = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    root->setMenuBar(menus);
    auto* header = new QLabel(QStringLiteral("  Murafin :: Favorites Editor"), this);
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    root->addWidget(header);
    auto* toolbar = new QToolBar(this);
    root->addWidget(toolbar);

    lvListView = new QTreeWidget(this);
    lvListView->setRootIsDecorated(false);
    lvListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvListView->setColumnCount(int(std::size(kColumns)));
    QStringList captions;
    for (const Column& c : kColumns)
        captions << QString::fromLatin1(c.caption);
    lvListView->setHeaderLabels(captions);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        lvListView->setColumnWidth(i, kColumns[i].width);
    lvListView->setSortingEnabled(true);
    lvListView->sortByColumn(0, Qt::AscendingOrder);
    lvListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvListView->viewport()->installEventFilter(this);
    root->addWidget(lvListView, 1);
    root->addWidget(new QLabel(QStringLiteral("ALT+Click to quick view\r\nCTRL+Click, SHIFT+Click to select"), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QAction* add = addAction(QStringLiteral("&Add"), QKeySequence(Qt::CTRL | Qt::Key_A), "list-add", [this] { actContentAddExecute(); });
    QAction* addDir = addAction(QStringLiteral("Add &Directory"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), "folder-new",
                                [this] { actContentAddDirExecute(); });
    QAction* edit = addAction(QStringLiteral("&Edit"), QKeySequence(Qt::CTRL | Qt::Key_E), "document-edit", [this] { actContentEditExecute(); });
    QAction* imp = addAction(QStringLiteral("&Import"), QKeySequence(Qt::CTRL | Qt::Key_O), "document-import",
                             [this] { actContentImportExecute(); });
    QAction* exp = addAction(QStringLiteral("E&xport"), QKeySequence(Qt::Key_F12), "document-export", [this] { actContentExportExecute(); });
    QAction* del = addAction(QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete), "list-remove",
                             [this] { actContentDeleteExecute(); });
    QAction* clear = addAction(QStringLiteral("C&lear"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), "edit-clear-all",
                               [this] { actContentClearExecute(); });
    QAction* check = addAction(QStringLiteral("&Check"), QKeySequence(Qt::ALT | Qt::Key_C), "edit-find", [this] {
        const int n = actContentCheckExecute();
        if (n > 0)
            ShowInformation(windowTitle(), IntToStrThousands(n) + QStringLiteral(" - Items Selected That Are Missing!"));
    });
    QAction* reload = addAction(QStringLiteral("&Reload"), QKeySequence(Qt::Key_F5), "view-refresh", [this] { LoadList(); });
    QAction* save = addAction(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), "document-save", [this] { SaveList(); });
    QAction* close = addAction(QStringLiteral("Save and C&lose"), QKeySequence(Qt::CTRL | Qt::Key_F4), "document-save-as",
                               [this] { accept(); });
    QAction* about = addAction(QStringLiteral("&About"), QKeySequence(Qt::CTRL | Qt::Key_F1), "help-about", [this] {
        if (OnAbout)
            OnAbout();
    });

    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    file->addActions({reload, save});
    file->addSeparator();
    file->addAction(close);
    QMenu* content = menus->addMenu(QStringLiteral("&Content"));
    content->addActions({add, addDir});
    content->addSeparator();
    content->addAction(edit);
    content->addSeparator();
    content->addActions({del, check});
    content->addSeparator();
    content->addAction(clear);
    menus->addMenu(QStringLiteral("&Import/Export"))->addActions({imp, exp});
    menus->addMenu(QStringLiteral("&Help"))->addAction(about);

    auto sep = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    lvListView->addActions({add, addDir, sep(), edit, sep(), del, clear, sep(), check, sep(), imp, exp});
    toolbar->addActions({reload, save, close});
    toolbar->addSeparator();
    toolbar->addActions({add, addDir, edit, del, check, clear});
    toolbar->addSeparator();
    toolbar->addActions({imp, exp, about});

    connect(lvListView, &QTreeWidget::itemDoubleClicked, this, [this] { actContentEditExecute(); });
    resize(900, 560);
}

QAction* TfrmDLGFavorites::addAction(const QString& caption, const QKeySequence& key, const char* icon,
                                     const std::function<void()>& run)
{
    auto* a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), caption, this);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QWidget::addAction(a);
    connect(a, &QAction::triggered, this, run);
    return a;
}

bool TfrmDLGFavorites::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvListView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::AltModifier)) {
            QTreeWidgetItem* item = lvListView->itemAt(me->position().toPoint());
            if (item && item->isSelected() && IsImageFile(item->text(0)))
                ShowQuickView(item->text(0));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDLGFavorites::LoadList()
{
    lvListView->clear();
    m_favList->clear();
    if (QFileInfo::exists(m_favFile))
        LoadListFile(m_favFile, *m_favList);
    for (const QString& p : *m_favList)
        AddFavouriteRow(p);
}

QStringList TfrmDLGFavorites::RowPaths() const
{
    QStringList paths;
    for (int i = 0; i < lvListView->topLevelItemCount(); ++i)
        paths << lvListView->topLevelItem(i)->text(0);
    return paths;
}

void TfrmDLGFavorites::SaveList()
{
    SaveListFile(m_favFile, RowPaths());
    m_favList->clear();
    LoadListFile(m_favFile, *m_favList);
}

bool TfrmDLGFavorites::IsListed(const QString& path) const
{
    for (int i = 0; i < lvListView->topLevelItemCount(); ++i)
        if (lvListView->topLevelItem(i)->text(0) == path)
            return true;
    return false;
}

bool TfrmDLGFavorites::AddFavouriteRow(const QString& path)
{
    if (!QFileInfo(path).isFile() || IsListed(path) || !IsImageFile(path))
        return false;
    FImageProperty p;
    GetImageProperties(path, p);
    auto* item = new QTreeWidgetItem;
    item->setText(0, path);
    item->setText(1, FormatByteSize(quint64(p.FileSize)));
    item->setText(2, IntToStrThousands(p.Width));
    item->setText(3, IntToStrThousands(p.Height));
    item->setText(4, p.MD5);
    item->setText(5, p.MegaPixels.isEmpty() ? QStringLiteral("0 mp") : p.MegaPixels);
    item->setText(6, p.TypeDescription);
    item->setText(7, dateText(p.Created));
    item->setText(8, dateText(p.Modified));
    item->setText(9, p.Comment + QStringLiteral(" - ") + p.UserComment + QStringLiteral(" - ") + p.ImageDescription);
    item->setText(10, p.CameraMake + QStringLiteral(" - ") + p.CameraModel);
    item->setText(11, p.Artist);
    item->setText(12, p.Copyright);
    item->setText(13, p.GPSLongitude);
    item->setText(14, p.GPSLatitude);
    item->setIcon(0, FileKindIcon(FileKindOf(path)));
    lvListView->addTopLevelItem(item);
    return true;
}

void TfrmDLGFavorites::actContentAddExecute()
{
    const QStringList files = m_host.ChooseOpenFiles(QStringLiteral("Add Existing Files"),
        QString(KnownFormatsFilter).replace(QLatin1Char('|'), QStringLiteral(" (")).replace(QLatin1Char(';'), QLatin1Char(' '))
            + QLatin1Char(')'), QString());
    for (const QString& f : files)
        AddFavouriteRow(f);
}

void TfrmDLGFavorites::actContentAddDirExecute()
{
    const QString dir = m_host.ChooseFolder(QStringLiteral("Add from Directory..."), QString());
    if (dir.isEmpty())
        return;
    const bool recurse = Ask(QStringLiteral("Recursively Search Directory?")).IsYes();
    QStringList files;
    FindFiles(dir, files, ImageExtensionList, recurse);
    for (const QString& f : files)
        AddFavouriteRow(f);
}

void TfrmDLGFavorites::actContentEditExecute()
{
    QTreeWidgetItem* item = lvListView->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString f = m_host.ChooseOpenFile(QStringLiteral("Add Existing Files"), QString(), item->text(0));
    if (!f.isEmpty())
        item->setText(0, f);
}

void TfrmDLGFavorites::actContentImportExecute()
{
    const QString f = m_host.ChooseOpenFile(QStringLiteral("Import IVList File..."), QStringLiteral("IVList Files (*.ivList)"),
                                            QString());
    if (f.isEmpty())
        return;
    QStringList list;
    LoadListFile(f, list);
    for (const QString& p : list)
        AddFavouriteRow(p);
}

void TfrmDLGFavorites::ExportTo(const QString& file)
{
    QStringList list;
    if (QFileInfo::exists(file) && Ask(QStringLiteral("Merge Into Existing File?")).IsYes()) {
        LoadListFile(file, list);
        for (const QString& p : RowPaths())
            if (!list.contains(p))
                list << p;
    } else {
        list = RowPaths();
    }
    const ListFileResult r = SaveListFile(file, list);
    if (!r.Ok())
        ShowWarning(windowTitle(), r.Message);
}

void TfrmDLGFavorites::actContentExportExecute()
{
    // The merge question below asks about an existing file.
    const QString file = m_host.ChooseSaveFile(QStringLiteral("Export to IVList File..."),
                                               QStringLiteral("IVList Files (*.ivList)"), QString(), false,
                                               QStringLiteral("ivList"));
    if (!file.isEmpty())
        ExportTo(file);
}

void TfrmDLGFavorites::actContentDeleteExecute()
{
    const QList<QTreeWidgetItem*> selected = lvListView->selectedItems();
    if (selected.isEmpty())
        return;
    if (Ask(QStringLiteral("This will delete [") + IntToStrThousands(selected.size())
            + QStringLiteral("] items, is it okay to continue?")).IsNo())
        return;
    qDeleteAll(selected);
}

void TfrmDLGFavorites::actContentClearExecute()
{
    if (Ask(QStringLiteral("This will clear the favorites list [") + IntToStrThousands(lvListView->topLevelItemCount())
            + QStringLiteral("] items, is it okay to continue?")).IsNo())
        return;
    lvListView->clear();
}

int TfrmDLGFavorites::actContentCheckExecute()
{
    lvListView->clearSelection();
    int n = 0;
    for (int i = 0; i < lvListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvListView->topLevelItem(i);
        if (!QFileInfo::exists(item->text(0))) {
            item->setSelected(true);
            ++n;
        }
    }
    lvListView->setFocus();
    return n;
}

}  // namespace murl
