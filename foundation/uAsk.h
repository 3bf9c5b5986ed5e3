#pragma once
// The yes/no question box. Yes ends it with 6; No, Escape and the window's close box all
// end it with 7, so a question that is dismissed never counts as agreement.
#include <QDialog>

#include "uFileOperations.h"

class QTextEdit;
class QPushButton;
class QTimer;

class TfrmAsk : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAsk(QWidget* parent = nullptr);

    QTextEdit* Memo1;
    QPushButton* BitBtn1;  // Yes
    QPushButton* BitBtn2;  // No
    QTimer* tmrBringtoFront;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
};

// Yes, or No (also Escape and the close box).
TAnswer AskQuestion(const QString& message);

// The production asker of the file operations: the question box above.
TAsker DefaultAsker();
