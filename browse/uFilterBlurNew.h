#pragma once
// Motion blur parameters: distance, angle and oriented, previewed at most every 5 seconds.
#include "uFilterDialog.h"

class QCheckBox;
class QDoubleSpinBox;

class TfrmFilterRadialBlur : public TfrmFilterDialog {
    Q_OBJECT
public:
    explicit TfrmFilterRadialBlur(QWidget* parent = nullptr);
    QDoubleSpinBox* fseDistance;
    QDoubleSpinBox* fseAngle;
    QCheckBox* chkOri;
    QImage Filter(const QImage& source) const override;
};
