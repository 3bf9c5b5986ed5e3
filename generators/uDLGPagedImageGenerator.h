#pragma once
// The paged image dialog and its command: an ordered file list written as one multi-page TIFF
// or one looping animated GIF.
#include <QDialog>

#include "uPagedImage.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TBigIniFile;
class TGeneratorFileList;
class IVistrelServices;

class TfrmDLGPagedImageGenerator : public QDialog {
    Q_OBJECT
public:
    TfrmDLGPagedImageGenerator(IVistrelServices& services, TBigIniFile& ini, QWidget* parent = nullptr);

    void AddFile(const QString& path);
    bool IsListed(const QString& path) const;
    QStringList Files() const;
    // The output filter follows the type, and a typed name takes the type's extension.
    void cboTypeChange();
    QString OutputFilter() const { return m_filter; }

    TGeneratorFileList* FileList = nullptr;
    QComboBox* cboType = nullptr;
    QLineEdit* feOutput = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void done(int result) override;

private:
    IVistrelServices& m_services;
    TBigIniFile& m_ini;
    QString m_filter;
};

void actGeneratorPagedImageExecute(IVistrelServices& w);
