#pragma once
// The "Size Preset Manager" window: picks a size preset, shows its width, height and
// sub-folder, and adds, saves or deletes presets in the main settings file at once (through
// foundation/uSizePresets.h). OK and Cancel only close it.
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

class TfrmDLGSizePreset : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGSizePreset(const QString& iniFile, QWidget* parent = nullptr);

    QComboBox* cboSizes = nullptr;
    QToolButton* btnAdd = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnSave = nullptr;
    QSpinBox* seWidth = nullptr;
    QSpinBox* seHeight = nullptr;
    QLineEdit* txtDir = nullptr;

    void FormCreate();
    void cboSizesChange();
    void btnAddClick();
    void btnSaveClick();
    void btnDeleteClick();

    // The name question and the refusal message; tests replace them.
    std::function<QString(const QString& caption, const QString& prompt, const QString& def)> AskText;
    std::function<void(const QString& message)> Warn;

private:
    QString m_iniFile;
};

// Shows the editor modally over the main settings file (or the given one); callers read the
// presets again afterwards.
void ShowSizePresetEditor(QWidget* parent = nullptr, const QString& iniFile = QString());
