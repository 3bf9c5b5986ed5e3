#pragma once
// One-line text and number input.
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

class TfrmDLGInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGInput(QWidget* parent = nullptr);
    QLabel* StaticText1;
    QLineEdit* txtInput;
};

// The text on OK; no value on Cancel.
std::optional<QString> TryInputText(const QString& caption, const QString& prompt, const QString& def);
// The text on OK; an empty text on Cancel.
QString InputText(const QString& caption, const QString& prompt, const QString& def);
// The number on OK; no value on Cancel or when the field holds no number that fits 32 bits.
std::optional<int> InputNumber(const QString& caption, const QString& prompt, const QString& def);
