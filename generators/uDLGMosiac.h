#pragma once
// The mosaic dialog and its command: the source and strip files, the cell size, the pixel
// skip and the cell order, with the resulting size shown before the run.
#include <QDialog>

#include "uMosaic.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TBigIniFile;
class IVistrelServices;

class TfrmDLGMosiac : public QDialog {
    Q_OBJECT
public:
    // ini: the main settings file, read now and written whenever the dialog closes.
    TfrmDLGMosiac(IVistrelServices& services, TBigIniFile& ini, QWidget* parent = nullptr);

    TMosaicSettings Settings() const;
    // Whether both files are named and exist (the OK button follows this every 250 ms).
    bool InputsComplete() const;
    void UpdateStats();

    QLineEdit* feSource = nullptr;
    QLineEdit* feStrip = nullptr;
    QSpinBox* seStrip_Width = nullptr;
    QSpinBox* seStrip_Height = nullptr;
    QSpinBox* sePixel_Skip = nullptr;
    QCheckBox* chkIncrement = nullptr;
    QPlainTextEdit* memStats = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* tmrUpdate = nullptr;

protected:
    void done(int result) override;

private:
    void browse(QLineEdit* edit);
    IVistrelServices& m_services;
    TBigIniFile& m_ini;
};

// The main window's command: the memory warning, the dialog (the active page's current image
// offered as the source), the run with progress and Stop, the result in a new viewer tab.
void actGeneratorMosiacExecute(IVistrelServices& w);
