#pragma once
// Text input whose drop-down offers earlier entries.
#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;

class TfrmDLGInputMRU : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGInputMRU(QWidget* parent = nullptr);
    QLabel* stPrompt;
    QComboBox* txtInput;
};

// The text as typed on OK, no value on Cancel. On OK a text that is not blank and not yet
// listed (exact match) is added to the list, which is then sorted. Nothing is stored.
std::optional<QString> TryGetTextWithMRU(QStringList& entries, const QString& caption, const QString& prompt,
                                         const QString& def);
// As above with an empty text for Cancel.
QString GetTextWithMRU(QStringList& entries, const QString& caption, const QString& prompt, const QString& def);
