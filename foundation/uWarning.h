#pragma once
// Warning and information boxes. The form stays on top, raises itself when shown and once
// more a second later, because these boxes are often raised from long work or while another
// program has the focus.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TfrmDLGWarning : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Warning, Information };
    explicit TfrmDLGWarning(QWidget* parent = nullptr);
    void Setup(Kind kind, const QString& title, const QString& message, bool showNotAgain);

    QLabel* imgWarning;
    QLabel* stTitle;
    QPlainTextEdit* memMSG;
    QCheckBox* chkNotAgain;
    QPushButton* btnClose;
    QTimer* tmrBringToFront;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void bringToFront();
};

void ShowWarning(const QString& title, const QString& message);
void ShowInformation(const QString& title, const QString& message);
// True when the user left "Don't Show Again ? " unticked.
bool ShowInformationNotAgain(const QString& title, const QString& message);
// The usual use of the box above: skipped when the key of the INI file's section holds 1;
// otherwise shown, and 1 (ticked) or 0 stored under the key and the file saved.
// Returns true when the box was shown.
bool ShowInformationNotAgainStored(const QString& iniFile, const QString& section, const QString& key,
                                   const QString& title, const QString& message);

// Makes the image loaders' user messages appear as warning dialogs, always on the GUI
// thread. Both programs call this once at start-up.
void InstallImageWarningDialogs();
