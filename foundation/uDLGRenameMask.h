#pragma once
// Rename-mask input with the list of "#...#" placeholders above it.
#include <QDialog>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

class TfrmDLGRenameMask : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGRenameMask(QWidget* parent = nullptr);
    QPlainTextEdit* memMacros;
    QLineEdit* txtMask;
};

// The mask on OK; no value on Cancel.
std::optional<QString> TryGetRenameMask(const QString& mask);
// As above with an empty text for Cancel.
QString GetRenameMask(const QString& mask);
