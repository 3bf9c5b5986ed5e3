#pragma once
// The ASCII art dialog: pictures to text ("#" for black pixels) and text to transparent
// pictures, and text rendered in a font first. Its settings live in the main settings file.
#include <QDialog>
#include <functional>

#include "uASCIIArt.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

// One file question of the dialog. The filter is in the stored form "Name|*.ext".
struct TAsciiFileQuestion {
    bool Save = false;
    QString Title, StartFolder, Filter, DefaultExt;
};

class TfrmDLGASCIIText : public QDialog {
    Q_OBJECT
public:
    TfrmDLGASCIIText(QWidget* parent, const QString& iniFile);
    TAsciiTextParams Params() const;
    QStringList Lines() const;

    QComboBox* cboFont;
    QSpinBox* seFontSize;
    QCheckBox* chkItalic;
    QCheckBox* chkBold;
    QCheckBox* chkUnderline;
    QCheckBox* chkCenter;
    QPlainTextEdit* memText;
    QCheckBox* chkCrop;

public slots:
    void done(int r) override;

private:
    void seFontSizeChange();
    void cboFontChange();
    QString m_iniFile;
};

class IVistrelServices;

class TfrmDLGASCII : public QDialog {
    Q_OBJECT
public:
    // Settings and questions are given before the remembered work is redone, so the
    // constructor takes the questions too (empty functions: the real dialogs).
    struct Hooks {
        std::function<int(QDialog&)> ExecDialog;
    };
    TfrmDLGASCII(IVistrelServices& services, QWidget* parent, const QString& iniFile, Hooks hooks = {});

    QTabWidget* PageControl1;
    // Graphic - ASCII
    QLabel* imgPreview;
    QLineEdit* feToASCII;
    QPlainTextEdit* memToASCII;
    QToolButton* btnToASCIICopy;
    QToolButton* btnToAsciiClear;
    QToolButton* btnToASCIISave;
    QToolButton* btnMakeFromText;
    QToolButton* btnSendToExternalTEXT;
    QPushButton* SpeedButton1;
    // ASCII - Graphic
    QPlainTextEdit* memFromASCII;
    QToolButton* btnFromASCIIPaste;
    QToolButton* btnFromASCIIClear;
    QToolButton* btnFromASCIIOpen;
    QLabel* imgOutput;
    QLineEdit* feFromASCII;
    QPushButton* SpeedButton2;

    void btnToASCIIClick();
    void btnFromASCIIClick();
    void btnToASCIICopyClick();
    void btnToASCIISaveClick();
    void btnSendToExternalTEXTClick();
    void btnMakeFromTextClick();
    void btnFromASCIIOpenClick();
    void btnFromASCIIPasteClick();
    void feToASCIIAcceptFileName(const QString& file);
    void imgPreviewClick();
    // The last picture made from text (null before).
    const QImage& Output() const { return m_output; }

public slots:
    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    IVistrelServices& m_services;
    QString chooseFile(const TAsciiFileQuestion& q);
    // Writes the result text to a file chosen by the user; the name, empty when none.
    QString saveTextAs();
    void showPreview(QLabel* label, const QImage& image);
    QString m_iniFile;
    Hooks m_hooks;
    QImage m_output;
};
