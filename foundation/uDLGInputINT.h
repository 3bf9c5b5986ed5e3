#pragma once
// Integer input on a scroll bar; the label follows the bar's position.
#include <QDialog>
#include <optional>

class QLabel;
class QScrollBar;

class TfrmDLGInputINT : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGInputINT(QWidget* parent = nullptr);
    void SetPrompt(const QString& prompt);
    // Shows the prompt (or "Value :") followed by " (position) : ".
    void updateLabel();
    QLabel* stLabel;
    QScrollBar* sbValue;

private:
    QString m_prompt;
};

// The position on OK; no value on Cancel.
std::optional<int> TryGetIntegerValue(const QString& caption, const QString& prompt, int minimum, int maximum,
                                      int position);
// As above with -1 for Cancel.
int GetIntegerValue(const QString& caption, const QString& prompt, int minimum, int maximum, int position);
