#pragma once
// Select-by dialog: a search term and a case switch with which a frame selects entries
// whose file names contain the term.
#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;

class TfrmDLGSelectBy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGSelectBy(QWidget* parent = nullptr);
    QLineEdit* txtSearchTerm;
    QCheckBox* chkCaseSensitive;
    QPushButton* btnOK;
    QTimer* tmrUpdate;

public slots:
    // Enables OK exactly when the trimmed search term is not empty.
    void tmrUpdateTimer();
};

struct TSelectByChoice {
    QString SearchTerm;
    bool CaseSensitive = false;
};

// The usual use: fills the dialog from the main INI file's "SelectByDialog" section, shows it
// and on OK stores both values back. No value on Cancel.
std::optional<TSelectByChoice> AskSelectBy();
