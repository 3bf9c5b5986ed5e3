/*
 * Reads a CSV file on a worker thread into an editable grid and writes the grid back as CSV or as
 * an .xlsx workbook. The model holds the table: edits enter it through setData, and saving and
 * exporting read it from there. LoadFromFile returns before the data is there; the result comes
 * back later in the dialog's own thread and is announced by loadFinished. m_generation numbers the
 * loads, so that a result overtaken by a newer load or by New is dropped. m_fileName follows
 * successful loads and saves and is the target of a plain Save.
 */
#include "uDLGCSVViewer.h"

#include <QAction>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "uDialogUtil.h"
#include "uHost.h"

namespace {
const QString kCSVFilter = QStringLiteral("Comma Serperated Values|*.csv");
const QString kXlsxFilter = QStringLiteral("Excel Spreadsheet|*.xlsx");
}  // namespace

// Base 26 without a zero digit, built from the last letter forwards, hence the n - 1 in both
// places. Index 27 starts with n = 28: 27 % 26 = 1 gives B, then n = 27 / 26 = 1 puts A in front,
// so AB. Index 25 gives Z and stops, since 25 / 26 is 0. A negative index gives an empty name.
QString SpreadsheetColumnName(int index)
{
    QString name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// ---------------------------------------------------------------------------------------------
// Model

void TCSVTableModel::SetTable(TCSVTable table)
{
    beginResetModel();
    m_table = std::move(table);
    // Must come before the reset ends: data() indexes a row by any column below Columns without
    // looking at that row's own length.
    m_table.Widen();
    endResetModel();
}

void TCSVTableModel::Clear() { SetTable({}); }

int TCSVTableModel::rowCount(const QModelIndex& parent) const
{
    // The extra 1 is the spare row, so an empty table still has a cell to type in. Cells have no
    // children, so a valid parent counts none.
    return parent.isValid() ? 0 : m_table.RowCount() + 1;
}

int TCSVTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.Columns + 1;
}

QVariant TCSVTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    const int r = index.row(), c = index.column();
    if (r >= m_table.RowCount() || c >= m_table.Columns)
        return role == Qt::ToolTipRole ? QVariant() : QVariant(QString());
    const QString& text = m_table.Rows[size_t(r)][c];
    if (role == Qt::ToolTipRole)
        return text.size() > 20 || text.contains(QLatin1Char('\n')) ? QVariant(text) : QVariant();
    return text;
}

bool TCSVTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const QString text = value.toString();
    const int r = index.row(), c = index.column();
    const bool grows = r >= m_table.RowCount() || c >= m_table.Columns;
    // Leaving the editor of a spare cell empty must not extend the table. An empty text in an
    // existing cell passes on and clears it.
    if (grows && text.isEmpty())
        return false;
    if (r >= m_table.RowCount()) {
        // The row typed in is already on view as the spare one, so what the views see inserted is
        // the new spare below it. With 3 rows the spare is row 3: row 4 is announced, Rows grows
        // to 4 and rowCount() to 5. Columns grow the same way.
        beginInsertRows({}, r + 1, r + 1);
        m_table.Rows.resize(size_t(r) + 1);
        m_table.Widen();
        endInsertRows();
    }
    // The corner cell takes both branches; the row is added first, so the Widen() after the column
    // count has risen sees it too.
    if (c >= m_table.Columns) {
        beginInsertColumns({}, c + 1, c + 1);
        m_table.Columns = c + 1;
        m_table.Widen();
        endInsertColumns();
    }
    m_table.Rows[size_t(r)][c] = text;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TCSVTableModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant TCSVTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? QVariant(SpreadsheetColumnName(section)) : QVariant(section + 1);
}

// ---------------------------------------------------------------------------------------------
// Dialog

TfrmDLGCSVViewer::TfrmDLGCSVViewer(IHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("frmDLGCSVViewer"));
    setWindowTitle(QStringLiteral("Table Viewer"));
    setSizeGripEnabled(true);
    resize(900, 600);
    auto* lay = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("CSV/Table Viewer"), this);
    QFont f = header->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    header->setFont(f);
    lay->addWidget(header);

    tbCSV = new QToolBar(this);
    tbCSV->setObjectName(QStringLiteral("tbCSV"));
    tbCSV->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [this](const char* name, const QString& text, const char* icon, const QKeySequence& key,
                         void (TfrmDLGCSVViewer::*fn)()) {
        auto* a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, fn);
        tbCSV->addAction(a);
        // The shortcut context needs the focus inside a widget that holds the action. With the
        // action on the toolbar alone, the keys would not work from the grid.
        addAction(a);
        return a;
    };
    actFileNew = action("actFileNew", QStringLiteral("&New"), "document-new", QKeySequence(QStringLiteral("Ctrl+N")),
                        &TfrmDLGCSVViewer::actFileNewExecute);
    actFileOpen = action("actFileOpen", QStringLiteral("&Open"), "document-open", QKeySequence(QStringLiteral("Ctrl+O")),
                         &TfrmDLGCSVViewer::actFileOpenExecute);
    actFileSave = action("actFileSave", QStringLiteral("&Save"), "document-save", QKeySequence(QStringLiteral("Ctrl+S")),
                         &TfrmDLGCSVViewer::actFileSaveExecute);
    actFileSaveAs = action("actFileSaveAs", QStringLiteral("Save &As..."), "document-save-as",
                           QKeySequence(QStringLiteral("F12")), &TfrmDLGCSVViewer::actFileSaveAsExecute);
    actFileExport = action("actFileExport", QStringLiteral("Export to..."), "document-export",
                           QKeySequence(QStringLiteral("Ctrl+F12")), &TfrmDLGCSVViewer::actFileExportExecute);
    lay->addWidget(tbCSV);

    m_model = new TCSVTableModel(this);
    wsSheet = new QTableView(this);
    wsSheet->setObjectName(QStringLiteral("wsSheet"));
    wsSheet->setModel(m_model);
    wsSheet->setSelectionMode(QAbstractItemView::ContiguousSelection);
    wsSheet->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    wsSheet->setWordWrap(false);
    wsSheet->horizontalHeader()->setDefaultSectionSize(110);
    wsSheet->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    wsSheet->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    wsSheet->verticalHeader()->setDefaultSectionSize(wsSheet->fontMetrics().height() + 6);
    lay->addWidget(wsSheet, 1);
    // Enter after an edit moves to the cell below, as in a spreadsheet (past the last row the
    // spare row takes the next entry).
    connect(wsSheet->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Enter closes the editor with SubmitModelCache, Tab and Escape with other hints,
                // so those do not move down here. The value is in the model by now: text typed in
                // the spare row has grown the table and a row below exists; an empty entry there
                // has not, and the cursor stays.
                const QModelIndex i = wsSheet->currentIndex();
                if (hint == QAbstractItemDelegate::SubmitModelCache && i.isValid() && i.row() + 1 < m_model->rowCount())
                    wsSheet->setCurrentIndex(m_model->index(i.row() + 1, i.column()));
            });

    pbar = new QProgressBar(this);
    pbar->setObjectName(QStringLiteral("pbar"));
    pbar->setRange(0, 0);
    pbar->setVisible(false);
    lay->addWidget(pbar);
}

TfrmDLGCSVViewer::~TfrmDLGCSVViewer() = default;

void TfrmDLGCSVViewer::setLoading(bool on)
{
    m_loading = on;
    pbar->setVisible(on);
    tbCSV->setEnabled(!on);
    wsSheet->setEnabled(!on);
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TfrmDLGCSVViewer::LoadFromFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        m_host.Warn(QStringLiteral("That file cannot be loaded, it doesn't exist!"));
        emit loadFinished(false);
        return;
    }
    // Raised after the check above, so a missing file does not cancel a load still running.
    const quint64 generation = ++m_generation;
    setLoading(true);
    // As a child of the dialog the watcher goes with it, and so does the callback; the worker
    // holds just its own copy of the path.
    auto* watcher = new QFutureWatcher<CSVLoadResult>(this);
    connect(watcher, &QFutureWatcher<CSVLoadResult>::finished, this, [this, watcher, generation, path] {
        watcher->deleteLater();
        // An overtaken load ends without loadFinished and leaves the busy state to the newer one:
        // after two quick loads the first comes back with 1 while m_generation is 2.
        if (generation != m_generation)
            return;  // a later load replaced this one
        CSVLoadResult r = watcher->result();
        setLoading(false);
        if (!r.Ok()) {
            m_host.Warn(r.Message);
            emit loadFinished(false);
            return;
        }
        // Name and table change together and after the error check, so a failed load leaves the
        // old pair in place for Save.
        m_fileName = path;
        m_model->SetTable(std::move(r.Table));
        emit loadFinished(true);
    });
    // Set after the connection is made, so that a load that ends at once is still noticed.
    watcher->setFuture(QtConcurrent::run([path] { return LoadCSVFile(path); }));
}

bool TfrmDLGCSVViewer::SaveToFile(const QString& path)
{
    const CSVResult r = SaveCSVFile(path, m_model->Table());
    if (!r.Ok()) {
        m_host.Warn(QStringLiteral("Unable to save [") + path + QStringLiteral("]\n") + r.Message);
        return false;
    }
    m_fileName = path;
    return true;
}

bool TfrmDLGCSVViewer::ExportToFile(const QString& path)
{
    // m_fileName stays as it is, so a later Save still goes to the CSV file and not to the
    // workbook.
    const CSVResult r = ExportXlsxFile(path, m_model->Table());
    if (!r.Ok()) {
        m_host.Warn(QStringLiteral("Unable to export [") + path + QStringLiteral("]\n") + r.Message);
        return false;
    }
    return true;
}

void TfrmDLGCSVViewer::actFileNewExecute()
{
    if (m_host.Ask(QStringLiteral("Are you sure?")) == mrNo)
        return;
    // A running load is not stopped; the new number makes its callback return early. That callback
    // then skips setLoading(false), so the busy state is ended here. The shortcuts can lead here
    // during a load because setLoading disables the toolbar and the grid, not the actions.
    ++m_generation;
    if (m_loading)
        setLoading(false);
    m_model->Clear();
    m_fileName.clear();
}

void TfrmDLGCSVViewer::actFileOpenExecute()
{
    const QString file = m_host.ChooseOpenFile(QStringLiteral("Open"), kCSVFilter, QFileInfo(m_fileName).absolutePath());
    if (!file.isEmpty())
        LoadFromFile(file);
}

void TfrmDLGCSVViewer::actFileSaveExecute()
{
    if (m_fileName.trimmed().isEmpty())
        actFileSaveAsExecute();
    else
        SaveToFile(m_fileName);
}

void TfrmDLGCSVViewer::actFileSaveAsExecute()
{
    QString file = m_host.ChooseSaveFile(QStringLiteral("Save As"), kCSVFilter, m_fileName, true);
    if (file.isEmpty())
        return;
    // A missing suffix is filled in and another one kept: data becomes data.csv, data.txt stays.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    setCursor(Qt::WaitCursor);
    SaveToFile(file);
    unsetCursor();
}

void TfrmDLGCSVViewer::actFileExportExecute()
{
    QString proposed = m_fileName;
    if (!proposed.isEmpty())
        proposed = QFileInfo(proposed).path() + QLatin1Char('/') + QFileInfo(proposed).completeBaseName()
            + QStringLiteral(".xlsx");
    QString file = m_host.ChooseSaveFile(QStringLiteral("Export to..."), kXlsxFilter, proposed, true);
    if (file.isEmpty())
        return;
    // A different suffix is kept and the right one added: report.csv becomes report.csv.xlsx,
    // while REPORT.XLSX stays.
    if (QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".xlsx");
    ExportToFile(file);
}

void ShowCSVViewer(IHost& host, const QString& caption, const QString& file)
{
    TfrmDLGCSVViewer dlg(host, host.ParentWidget());
    dlg.setWindowTitle(caption);
    // This just starts the load; the result is delivered while the dialog runs. For a missing file
    // the warning comes first and the grid then opens empty.
    dlg.LoadFromFile(file);
    host.ExecDialog(dlg);
}

void ShowCSVViewer(const QString& caption, const QString& file) { ShowCSVViewer(Host(), caption, file); }
