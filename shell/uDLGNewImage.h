#pragma once
// The "New Image" dialog: file name, size and background (a colour or transparent) of a new
// picture, with named image presets (size plus background) and the shared size presets, both
// edited here at once in the main settings file. It creates no picture itself; the caller reads
// the values after OK. Its own last values are kept in [Dialogs] whenever it closes.
#include <QColor>
#include <QDialog>
#include <functional>

class IVistrelServices;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QWidget;

class TfrmDLGNewImage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGNewImage(IVistrelServices& services, QWidget* parent = nullptr);

    // The filter of the file-name edit's save question ("Name|*.a;*.b").
    QString Filter;
    QColor Background() const { return m_background; }
    void SetBackground(const QColor& c);

    QComboBox* cboPresets = nullptr;
    QToolButton* btnAddPreset = nullptr;
    QToolButton* btnDeletePreset = nullptr;
    QToolButton* btnSavePreset = nullptr;
    QLineEdit* feFilename = nullptr;
    QToolButton* btnBrowse = nullptr;
    QComboBox* cboSizes = nullptr;
    QToolButton* btnSizeEditor = nullptr;
    QToolButton* btnSizeEditor1 = nullptr;
    QSpinBox* seWidth = nullptr;
    QSpinBox* seHeight = nullptr;
    QWidget* pnlBackground = nullptr;
    QToolButton* cbBackground = nullptr;
    QToolButton* btnNewPicker = nullptr;
    QCheckBox* chkTransparent = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* tmrUpdate = nullptr;

    void tmrUpdateTimer();
    void feFilenameBrowse();
    void cboPresetsChange();
    void cboSizesChange();
    void btnAddPresetClick();
    void btnSavePresetClick();
    void btnDeletePresetClick();
    void btnSizeEditorClick();
    void btnSizeEditor1Click();

    // Questions; tests replace them.
    std::function<QString(const QString& caption, const QString& prompt, const QString& def)> AskText;
    std::function<QColor(const QColor& start)> AskColor;

protected:
    void done(int result) override;

private:
    QString iniFile() const;
    void fillCombos();
    IVistrelServices& m_services;
    QColor m_background = Qt::white;
    QString m_startFolder;
};
