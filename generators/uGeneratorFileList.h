#pragma once
// The file-list panel of the generator dialogs: one "Filename" column of full paths in the
// order added or moved, with eight file commands on a button row, a toolbar and the list's
// pop-up menu (add files, add a folder, delete, clear, move up and down, import and export
// an image list).
#include <QStringList>
#include <QWidget>

class QAction;
class TFileListView;
class IVistrelServices;

class TGeneratorFileList : public QWidget {
    Q_OBJECT
public:
    explicit TGeneratorFileList(IVistrelServices& services, QWidget* parent = nullptr);

    // Adds a row unless the path is listed already.
    void AddFile(const QString& path);
    // Adds rows for the paths not listed yet, in their order (the list signals one change).
    void AddFiles(const QStringList& paths);
    bool IsListed(const QString& path) const;
    // The paths in list order.
    QStringList Files() const;
    int Count() const;

    TFileListView* lvFiles = nullptr;
    QAction* actFileAdd = nullptr;
    QAction* actFileAddDir = nullptr;
    QAction* actFileDelete = nullptr;
    QAction* actFileClear = nullptr;
    QAction* actFileMoveUp = nullptr;
    QAction* actFileMoveDown = nullptr;
    QAction* actFileImport = nullptr;
    QAction* actFileExport = nullptr;

    void actFileAddExecute();
    void actFileAddDirExecute();
    void actFileDeleteExecute();
    void actFileClearExecute();
    void actFileMoveUpExecute();
    void actFileMoveDownExecute();
    void actFileImportExecute();
    void actFileExportExecute();

signals:
    void changed();

private:
    IVistrelServices& m_services;
    void moveSelected(int delta);
};
