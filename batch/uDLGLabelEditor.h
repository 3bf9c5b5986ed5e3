#pragma once
// The two label editors of the header/footer stamper: the text label editor and the image
// label editor. Each remembers part of its last state in the "Dialogs" section of the main
// settings file, read when it is made and written whenever it closes, OK or Cancel.
#include <QDialog>
#include <QPushButton>

#include "foundation/uColorText.h"
#include "uFooterGenLabels.h"

class IHost;
class QComboBox;
class QDialogButtonBox;
class QFontComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QScrollBar;
class QSpinBox;
class QTimer;

// A button showing a colour; clicking it asks for another.
class TLabelColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit TLabelColorButton(QWidget* parent = nullptr);
    TColor Color() const { return m_color; }
    void SetColor(TColor c);

private:
    TColor m_color = 0;
};

class TfrmDLGLabelEditor : public QDialog {
    Q_OBJECT
public:
    TfrmDLGLabelEditor(QWidget* parent, const QString& iniFile);
    // Fills every control from the label (editing), values clamped to the controls' ranges.
    void SetLabel(const recLabel& label);
    // A text label from the controls: the memo's text without line breaks.
    recLabel Label() const;
    // Whether OK may be pressed now (what the update timer applies).
    bool CanAccept() const;

    QComboBox* cboPosition;
    QFontComboBox* cboFontFace;
    QSpinBox* seFontSize;
    TLabelColorButton* cbFontColor;
    QScrollBar* sbAlpha;
    QListWidget* lbAttributes;
    QPlainTextEdit* memText;
    TLabelColorButton* cbOutlineColor;
    TLabelColorButton* cbShadowColor;
    QListWidget* lbEffects;
    QSpinBox* seOffsetX;
    QSpinBox* seOffsetY;
    QDialogButtonBox* buttons;
    QTimer* tmrUpdate;

public slots:
    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void tmrUpdateTimer();
    void memTextEditingDone();
    void readSettings();
    void writeSettings();
    QString m_iniFile;
};

class TfrmDLGImageLabel : public QDialog {
    Q_OBJECT
public:
    // startFolder: where the browse button starts (the last document folder); host: the
    // program's services (the file picker).
    TfrmDLGImageLabel(IHost& host, QWidget* parent, const QString& iniFile, const QString& startFolder);
    void SetLabel(const recLabel& label);
    // An image label from the controls (fixed values for the rest).
    recLabel Label() const;
    bool CanAccept() const;
    // The folder of the last file chosen through the browse button (empty when none).
    QString ChosenFolder() const { return m_chosenFolder; }

    QComboBox* cboPosition;
    QLineEdit* feFilename;
    QPushButton* btnBrowse;
    QSpinBox* seOffsetX;
    QSpinBox* seOffsetY;
    QScrollBar* sbAlpha;
    QDialogButtonBox* buttons;
    QTimer* tmrUpdate;

public slots:
    void done(int r) override;

private:
    void tmrUpdateTimer();
    IHost& m_host;
    QString m_iniFile, m_startFolder, m_chosenFolder;
};
