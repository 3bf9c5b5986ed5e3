#pragma once
// Real-number input with a spin edit.
#include <QDialog>
#include <optional>

class QDoubleSpinBox;
class QLabel;

class TfrmDLGSetFloat : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGSetFloat(QWidget* parent = nullptr);
    QLabel* stPrompt;
    QDoubleSpinBox* feValue;
};

// The value on OK; no value on Cancel (never 0 in its place).
std::optional<double> GetFloatValue(const QString& caption, const QString& prompt, double minimum, double maximum,
                                    double start);
