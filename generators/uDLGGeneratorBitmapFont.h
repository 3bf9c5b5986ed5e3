#pragma once
// The "Bitmap Font Generator" dialog and the main window's command that draws the sheet
// (uBitmapFont.h) and shows it in a new viewer tab. The dialog keeps its values in [Dialogs]
// ("BitmapFontGen_...") whenever it closes.
#include <QColor>
#include <QDialog>
#include <functional>

#include "uBitmapFont.h"

class IVistrelServices;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

class TfrmDLGGeneratorBitmapFont : public QDialog {
    Q_OBJECT
public:
    TfrmDLGGeneratorBitmapFont(const QString& iniFile, QWidget* parent = nullptr);

    QComboBox* cboCharacters = nullptr;
    QComboBox* cboFontFace = nullptr;
    QSpinBox* seFontSize = nullptr;
    QToolButton* cbFontColor = nullptr;
    QCheckBox* chkBold = nullptr;
    QCheckBox* chkItalic = nullptr;
    QCheckBox* chkUnderline = nullptr;
    QWidget* pnlBG = nullptr;
    QToolButton* cbBackground = nullptr;
    QCheckBox* chkTransparent = nullptr;
    QCheckBox* chkEmbossed = nullptr;
    QCheckBox* chkOutlined = nullptr;
    QCheckBox* chkShadowed = nullptr;
    QToolButton* cbShadow = nullptr;
    QToolButton* cbOutline = nullptr;
    QSpinBox* seCellMargin = nullptr;
    QSpinBox* seCols = nullptr;
    QLabel* lblPreview = nullptr;
    QPushButton* btnOK = nullptr;

    // The options the dialog describes.
    TBitmapFontOptions Options() const;
    void tmrUpdateTimer();
    void cboCharactersExit();
    void cboFontFaceChange();

    // The colour question; tests replace it.
    std::function<QColor(const QColor& start)> AskColor;

protected:
    void done(int result) override;

private:
    QColor colorOf(const QToolButton* b) const;
    void setColor(QToolButton* b, const QColor& c);
    QString m_iniFile;
};

class TBitmapFontCommand : public QObject {
    Q_OBJECT
public:
    explicit TBitmapFontCommand(IVistrelServices& services);
    void actGeneratorBitmapFontExecute();
    // Shows the modal dialog (filled) and returns its result; tests replace it.
    std::function<int(QDialog& dialog)> ExecDialog;

private:
    IVistrelServices& m_services;
};

// Connects the glyph maker, the icon generator dialog and the bitmap font generator to every
// main window made from now on; called once at start-up.
void RegisterGlyphIconFontGenerators();
