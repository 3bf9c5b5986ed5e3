#pragma once
// The options of the screen-capture command: wait, hide the interface, what to capture,
// the rectangle and copying to the clipboard. The values live in section "Dialogs".
#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;
class TBigIniFile;

class TfrmDLGScreenCapture : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGScreenCapture(QWidget* parent = nullptr);
    QSpinBox* seWait;
    QCheckBox* chkWait;
    QCheckBox* chkHide;
    QComboBox* cboCapture;  // "Whole Screen", "Primary Monitor", "Rectangle"
    QWidget* pnlRect;
    QSpinBox *seTop, *seLeft, *seBottom, *seRight;
    QCheckBox* chkClipboard;
    // Enables the rectangle fields exactly when "Rectangle" is chosen.
    void cboCaptureChange();
    // Fills the controls from the nine "ScreenCapture_" keys and runs cboCaptureChange.
    void ReadSettings(const TBigIniFile& ini);
    void WriteSettings(TBigIniFile& ini) const;
};

// Makes this dialog the one the main window's screen-capture command shows; called once at
// start-up.
void RegisterScreenCaptureDialog();
