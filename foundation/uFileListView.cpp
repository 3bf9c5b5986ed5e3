/*
 * Shows a file-list model as a flat tree view and turns row numbers into the indexes Qt's
 * selection works with. The rows live in the model alone; the view adds only the current row and
 * the selection. Both constructors end in the same setup, and duplicates are filtered here before
 * paths reach the model.
 */
#include "uFileListView.h"

#include <QSet>

#include <algorithm>

#include "foundation/uWaitUntil.h"

TFileListView::TFileListView(const QList<TFileListColumn>& columns, QWidget* parent, TWorkPool* pool)
    : QTreeView(parent), m_model(new TFileListModel(this, pool))
{
    // The options come before any row is added, because they steer how rows are taken in.
    m_model->SetColumns(columns);
    m_model->SetKeepMissing(true);
    m_model->SetMarkMissing(false);
    m_model->SetReadAll(true);
    setUp();
}

TFileListView::TFileListView(TFileListModel* model, QWidget* parent) : QTreeView(parent), m_model(model)
{
    setUp();
}

void TFileListView::setUp()
{
    setModel(m_model);
    setRootIsDecorated(false);
    // Lets the view measure one row for all, which holds only while every row has the same height.
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
}

int TFileListView::AddFiles(const QStringList& paths)
{
    QStringList fresh;
    // IsListed knows only rows already in the model, so repeats within this call need their own
    // set: with a listed, {a, b, b} adds one row.
    QSet<QString> seen;
    for (const QString& p : paths) {
        if (p.isEmpty() || IsListed(p) || seen.contains(p))
            continue;
        seen.insert(p);
        fresh << p;
    }
    const int before = Count();
    m_model->AppendEntries(fresh);
    return Count() - before;
}

// A cell out of range gives an empty string.
QString TFileListView::Cell(int row, int column) const { return m_model->index(row, column).data().toString(); }

QList<int> TFileListView::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    // The selection model promises no row order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList TFileListView::SelectedFiles() const
{
    QStringList out;
    for (int r : SelectedRows())
        out << m_model->PathAt(r);
    return out;
}

int TFileListView::CurrentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFileListView::SetRowSelected(int row, bool selected)
{
    const QModelIndex i = m_model->index(row, 0);
    if (!i.isValid())
        return;
    selectionModel()->select(i, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                    | QItemSelectionModel::Rows);
}

void TFileListView::SetCurrentRow(int row)
{
    // NoUpdate leaves the selection as it is.
    selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

bool TFileListView::MoveRow(int from, int to)
{
    // A refused move returns before the selection is touched.
    if (from == to || !m_model->MoveRow(from, to))
        return false;
    clearSelection();
    selectionModel()->setCurrentIndex(m_model->index(to, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool TFileListView::WaitForProperties(int timeoutMs)
{
    return WaitUntil([this] { return !m_model->IsWorking(); }, timeoutMs);
}
