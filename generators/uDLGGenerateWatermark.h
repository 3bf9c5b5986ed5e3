#pragma once
// The watermark dialog and its command: the file list, the watermark picture and opacity,
// the placement, the output format and folder.
#include <QDialog>

#include "uWatermark.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class TBigIniFile;
class TGeneratorFileList;
class IVistrelServices;

class TfrmDLGWatermark : public QDialog {
    Q_OBJECT
public:
    TfrmDLGWatermark(IVistrelServices& services, TBigIniFile& ini, QWidget* parent = nullptr);

    void AddFile(const QString& path);
    bool IsListed(const QString& path) const;
    QStringList Files() const;
    TWatermarkSettings Settings() const;
    // The watermark file and the output folder exist (an empty list does not matter).
    bool InputsComplete() const;

    TGeneratorFileList* FileList = nullptr;
    QLineEdit* feWatermark = nullptr;
    QScrollBar* sbAlpha = nullptr;
    QLabel* lblAlpha = nullptr;
    QComboBox* cboPosition = nullptr;
    QComboBox* cboType = nullptr;
    QLineEdit* deOutput = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* tmrUpdate = nullptr;

protected:
    void done(int result) override;

private:
    IVistrelServices& m_services;
    TBigIniFile& m_ini;
};

// The main window's command: the dialog filled with the active page's selection, then the run
// with progress and Stop (busy meanwhile) and a report of what failed.
void actGeneratorWatermarkExecute(IVistrelServices& w);
