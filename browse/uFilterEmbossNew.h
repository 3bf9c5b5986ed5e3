#pragma once
// Emboss by angle and strength, transparent and hue-preserving options; previewed on every
// change and once before the dialog shows.
#include "uFilterDialog.h"

class QDoubleSpinBox;
class QListWidget;
class QScrollBar;

class TfrmFilterEmbossNew : public TfrmFilterDialog {
    Q_OBJECT
public:
    explicit TfrmFilterEmbossNew(QWidget* parent = nullptr);
    QDoubleSpinBox* fseAngle;
    QScrollBar* sbStrength;
    QListWidget* lbOptions;  // "Transparent", "Preserve Hue"
    void LoadSettings() override { ApplyPreview(); }
    QImage Filter(const QImage& source) const override;
};
