#pragma once
// Sharpen by an amount, previewed on every change; the amount is kept in the main INI file.
#include "uFilterDialog.h"

class QDoubleSpinBox;

class TfrmFilterSharpen : public TfrmFilterDialog {
    Q_OBJECT
public:
    explicit TfrmFilterSharpen(QWidget* parent = nullptr);
    QDoubleSpinBox* fseSharpen;
    void LoadSettings() override;
    void StoreSettings() override;
    QImage Filter(const QImage& source) const override;
};
