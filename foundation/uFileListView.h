#pragma once
// A list view of files over the shared file-list model: rows in the order added (each path
// once, compared exactly), the columns its owner chooses, costly columns read in the
// background for every row. The commands of the lists that show files (add, delete, clear,
// move, drop missing, sort once) work on it by row.
#include <QTreeView>

#include "foundation/uFileListModel.h"

class TFileListView : public QTreeView {
    Q_OBJECT
public:
    explicit TFileListView(const QList<TFileListColumn>& columns, QWidget* parent = nullptr, TWorkPool* pool = nullptr);
    // A view of a model its owner keeps (a document whose rows it is).
    explicit TFileListView(TFileListModel* model, QWidget* parent = nullptr);

    TFileListModel* Model() const { return m_model; }

    // Adds rows for the paths not listed yet, in their order; returns how many were added.
    int AddFiles(const QStringList& paths);
    bool AddFile(const QString& path) { return AddFiles({path}) == 1; }
    bool IsListed(const QString& path) const { return m_model->RowOf(path) >= 0; }
    // The paths in list order.
    QStringList Files() const { return m_model->Paths(); }
    int Count() const { return m_model->rowCount(); }
    // The text a cell shows.
    QString Cell(int row, int column) const;

    // Selected rows in list order, and their paths.
    QList<int> SelectedRows() const;
    QStringList SelectedFiles() const;
    // The current row; -1 when none.
    int CurrentRow() const;
    void SetRowSelected(int row, bool selected);
    void SetCurrentRow(int row);

    void RemoveRows(const QList<int>& rows) { m_model->RemoveRows(rows); }
    void Clear() { m_model->Clear(); }
    // Removes the rows whose file is not there; returns how many went.
    int RemoveMissing() { return m_model->RemoveMissingRows(); }
    // Moves one row; it stays the current, selected row. False when it cannot move.
    bool MoveRow(int from, int to);
    // Sorts the rows once by a column's text; rows added or moved later keep their place.
    void SortOnce(int column, Qt::SortOrder order) { m_model->SortRows(column, order); }

    // Waits until every costly column asked for is read (tests).
    bool WaitForProperties(int timeoutMs);

private:
    void setUp();
    TFileListModel* m_model;
};
