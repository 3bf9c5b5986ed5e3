#include "uDLGAddToCategory.h"

#include <QDialogButtonBox>
#include <QFileInfo>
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

#include "uDLGInputTXT.h"
#include "uFileKinds.h"
#include "uFileUtils.h"
#include "uListFiles.h"
#include "uTextUtils.h"

namespace {
const QString kTitle = QStringLiteral("Category Add Dialog");

QListWidget* checkList(const char* name)
{
    auto* l = new QListWidget;
    l->setObjectName(QString::fromLatin1(name));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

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

TfrmDLGAddToCategory::TfrmDLGAddToCategory(const QString& categoryFile, const QString& categoriesDir, QWidget* parent)
    : QDialog(parent), m_categoryFile(categoryFile), m_categoriesDir(categoriesDir)
{
    setObjectName(QStringLiteral("frmDLGAddToCategory"));
    resize(905, 581);
    setStyleSheet(QStringLiteral("QDialog#frmDLGAddToCategory { background: #1E1E1E; } "
                                 "QDialog#frmDLGAddToCategory > QLabel { color: white; }"));
    auto* lay = new QVBoxLayout(this);
    auto* header = new QWidget;
    header->setStyleSheet(QStringLiteral("background: white;"));
    auto* hl = new QHBoxLayout(header);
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
    tbCats->addAction(QIcon::fromTheme(QStringLiteral("edit-select-all")), QStringLiteral("Select - &All"), this,
                      &TfrmDLGAddToCategory::actSelectAllExecute);
    tbCats->addAction(QIcon::fromTheme(QStringLiteral("edit-select-none")), QStringLiteral("Select - &None"), this,
                      &TfrmDLGAddToCategory::actSelectNoneExecute);
    tbCats->addAction(QIcon::fromTheme(QStringLiteral("edit-select-invert")), QStringLiteral("Select - &Invert"), this,
                      &TfrmDLGAddToCategory::actSelectInvertExecute);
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
    connect(txtFilter, &QLineEdit::textChanged, this, &TfrmDLGAddToCategory::ApplyFilter);
    // A filtered row passes its check on to the "All" row of the same name.
    connect(lvFilter, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        for (int i = 0; i < lvCats->count(); ++i)
            if (lvCats->item(i)->text().compare(item->text(), Qt::CaseInsensitive) == 0)
                lvCats->item(i)->setCheckState(item->checkState());
    });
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
    lvFiles = new QListWidget;
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFiles->setSortingEnabled(true);
    fl->addWidget(lvFiles, 1);
    split->addWidget(pnlFiles);
    split->setSizes({460, 444});

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->setStyleSheet(QStringLiteral("background: palette(window);"));
    lay->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmDLGAddToCategory::SetMode(const QString& title, bool deleting, bool showFiles)
{
    setWindowTitle(title);
    lblTitle->setText(title);
    lblTitle->setProperty("deleting", deleting);
    pnlFiles->setVisible(showFiles);
}

void TfrmDLGAddToCategory::warn(const QString& text)
{
    m_warnings << text;
    if (Warn)
        Warn(text);
    else
        QMessageBox::warning(this, kTitle, text);
}

void TfrmDLGAddToCategory::LoadCategories(const QStringList& recent)
{
    lvCats->clear();
    lvRecent->clear();
    QStringList refused;
    for (const QString& n : ReadValidCategoryNames(m_categoryFile, &refused))
        addCheckRow(lvCats, n, false);
    for (const QString& n : refused)
        m_warnings << QStringLiteral("[%1] - Not a category name, skipped!").arg(n);
    for (const QString& n : recent)
        if (ValidateCategoryName(n).Ok())
            addCheckRow(lvRecent, n, false);
    pcCats->setCurrentIndex(0);
}

void TfrmDLGAddToCategory::SetChecked(const QStringList& names)
{
    for (int i = 0; i < lvCats->count(); ++i)
        lvCats->item(i)->setCheckState(names.contains(lvCats->item(i)->text(), Qt::CaseInsensitive) ? Qt::Checked
                                                                                                   : Qt::Unchecked);
}

void TfrmDLGAddToCategory::SetFiles(const QStringList& files)
{
    QStringList seen;
    for (const QString& f : files) {
        if (f.trimmed().isEmpty() || seen.contains(f, Qt::CaseInsensitive))
            continue;
        seen << f;
        new QListWidgetItem(FileKindIcon(FileKindOf(f)), f, lvFiles);
    }
}

QStringList TfrmDLGAddToCategory::Files() const
{
    QStringList out;
    for (int i = 0; i < lvFiles->count(); ++i)
        out << lvFiles->item(i)->text();
    return out;
}

QListWidget* TfrmDLGAddToCategory::shownList() const
{
    if (pcCats->currentIndex() == 1)
        return lvRecent;
    return nbAll->currentIndex() == 1 ? lvFilter : lvCats;
}

QStringList TfrmDLGAddToCategory::CheckedNames() const
{
    return pcCats->currentIndex() == 1 ? checkedOf(lvRecent) : checkedOf(lvCats);
}

QStringList TfrmDLGAddToCategory::CheckedAllNames() const { return checkedOf(lvCats); }

int TfrmDLGAddToCategory::CatPage() const { return pcCats->currentIndex(); }

void TfrmDLGAddToCategory::SetCatPage(int page) { pcCats->setCurrentIndex(page == 1 ? 1 : 0); }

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
    ApplyFilter(txtFilter->text());
}

void TfrmDLGAddToCategory::actCatDeleteExecute()
{
    QListWidgetItem* item = nbAll->currentIndex() == 1 ? lvFilter->currentItem() : lvCats->currentItem();
    if (!item)
        return;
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

void TfrmDLGAddToCategory::ApplyFilter(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty()) {
        nbAll->setCurrentIndex(0);
        return;
    }
    lvFilter->blockSignals(true);
    lvFilter->clear();
    for (int i = 0; i < lvCats->count(); ++i)
        if (lvCats->item(i)->text().toLower().contains(t))
            addCheckRow(lvFilter, lvCats->item(i)->text(), lvCats->item(i)->checkState() == Qt::Checked);
    lvFilter->blockSignals(false);
    nbAll->setCurrentIndex(1);
}

std::optional<QStringList> RunCategoryDialog(const TCategoryDialogRequest& r, QWidget* parent,
                                             const std::function<int(QDialog&)>& exec)
{
    TfrmDLGAddToCategory dlg(r.CategoryFile, r.CategoriesDir, parent);
    dlg.SetMode(r.Title, r.Deleting, r.Files.size() > 1 || r.Deleting);
    dlg.LoadCategories(r.Recent);
    dlg.SetChecked(r.Checked);
    dlg.SetFiles(r.Files);
    const int result = exec ? exec(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return dlg.CheckedNames();
}
