#pragma once
// The file list of the selection (a CSV file of chosen columns) and the ZIP archive of the
// selection: the dialog of the one and the commands of both.
#include <QDialog>

#include <functional>

#include "uFileListCsv.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class IVistrelServices;

class TfrmDLGFileList : public QDialog {
    Q_OBJECT
public:
    TfrmDLGFileList(IVistrelServices& services, QWidget* parent = nullptr);

    void SetOptions(const TFileListOptions& o);
    TFileListOptions Options() const;
    // OK is enabled when a file name is given and one of the output items is ticked.
    bool InputsComplete() const;

    QListWidget* lbHeader = nullptr;
    QListWidget* lbFilenames = nullptr;
    QListWidget* lbSize = nullptr;
    QListWidget* lbFileType = nullptr;
    QListWidget* lbDates = nullptr;
    QListWidget* lbHashes = nullptr;
    QListWidget* lbCopyToClipboard = nullptr;
    QLineEdit* feFilename = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* sysUpdate = nullptr;

private:
    IVistrelServices& m_services;
    QString m_initialDir;
};

// Opens a file or folder with the desktop's program for it; tests replace it.
inline std::function<void(const QString& path)> OpenWithDesktop;

void actGenerateFileListExecute(IVistrelServices& w);
void actGenerateArchiveExecute(IVistrelServices& w);
// The archive name proposed for a page path: its file name with ".zip" for its extension.
QString ProposedArchiveName(const QString& pagePath);
