#pragma once
// The table viewer for CSV files: a grid with a header row of column letters and a column of
// row numbers, cells edited in place, New / Open / Save / Save As / Export (an .xlsx workbook).
// Files are read on a worker thread and the grid is filled in one step; the toolbar is off and
// a progress bar runs meanwhile. A file that cannot be read or written is reported and the grid
// keeps what it shows.
#include <QAbstractTableModel>
#include <QDialog>

#include "uCSVTable.h"

class IHost;
class QAction;
class QLabel;
class QProgressBar;
class QTableView;
class QToolBar;

// The grid's data: the table plus one spare row and column past its end, so typing there
// extends the table. Cells are plain text.
class TCSVTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetTable(TCSVTable table);
    const TCSVTable& Table() const { return m_table; }
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TCSVTable m_table;
};

// The column name of a 0-based index as spreadsheets show it: A..Z, AA, AB...
QString SpreadsheetColumnName(int index);

class TfrmDLGCSVViewer : public QDialog {
    Q_OBJECT
public:
    TfrmDLGCSVViewer(IHost& host, QWidget* parent = nullptr);
    ~TfrmDLGCSVViewer() override;

    // Starts loading the file (a missing file is reported at once and changes nothing).
    void LoadFromFile(const QString& path);
    bool Loading() const { return m_loading; }
    // Saves the grid; false (reported) when the file could not be written.
    bool SaveToFile(const QString& path);
    bool ExportToFile(const QString& path);
    QString FileName() const { return m_fileName; }
    TCSVTableModel* Model() const { return m_model; }

    QToolBar* tbCSV = nullptr;
    QTableView* wsSheet = nullptr;
    QProgressBar* pbar = nullptr;
    QAction* actFileNew = nullptr;
    QAction* actFileOpen = nullptr;
    QAction* actFileSave = nullptr;
    QAction* actFileSaveAs = nullptr;
    QAction* actFileExport = nullptr;

    void actFileNewExecute();
    void actFileOpenExecute();
    void actFileSaveExecute();
    void actFileSaveAsExecute();
    void actFileExportExecute();

signals:
    // A load ended (ok false: reported, the grid unchanged).
    void loadFinished(bool ok);

private:
    void setLoading(bool on);
    IHost& m_host;
    TCSVTableModel* m_model = nullptr;
    QString m_fileName;
    bool m_loading = false;
    quint64 m_generation = 0;
};

// Shows the viewer modally with the caption and the file loaded.
void ShowCSVViewer(IHost& host, const QString& caption, const QString& file);
void ShowCSVViewer(const QString& caption, const QString& file);
