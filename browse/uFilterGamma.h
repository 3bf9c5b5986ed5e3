#pragma once
// Gamma correction, previewed at most every 5 seconds; a gamma of 0 previews nothing. The
// value is kept in the main INI file.
#include "uFilterDialog.h"

class QDoubleSpinBox;

class TfrmFilterGamma : public TfrmFilterDialog {
    Q_OBJECT
public:
    explicit TfrmFilterGamma(QWidget* parent = nullptr);
    QDoubleSpinBox* fseGamma;
    void LoadSettings() override;
    void StoreSettings() override;
    QImage Filter(const QImage& source) const override;

protected:
    bool PreviewUseful() const override;
};
