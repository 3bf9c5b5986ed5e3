#pragma once
// The resize dialog of the image viewer: a size preset, by size (with the proportion
// helpers) or by percent, and the resample filter.
#include <QDialog>
#include <functional>

#include "shell/uDLGSizePresets.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QStackedWidget;
class QToolButton;

class TfrmDLGImageResize : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGImageResize(QWidget* parent = nullptr);

    QComboBox* cboPreset;
    QToolButton* btnEditPresets;
    QComboBox* cboType;
    QStackedWidget* nbType;
    QSpinBox* seWidth;
    QSpinBox* seHeight;
    QToolButton* SpeedButton1;  // height from width
    QToolButton* SpeedButton2;  // width from height
    QCheckBox* chkProportional;
    QSpinBox* sePercent;
    QComboBox* cboResampleFilter;

    int StartWidth = 0, StartHeight = 0;
    bool UpdatingValues = false;

    void FormCreate();  // (re)reads the preset names
    void cboPresetChange();
    void cboTypeChange();
    void seWidthChange();
    void seHeightChange();
    void sePercentChange();
    void btnEditPresetsClick();

    // The size-preset editor, provided by the batch tools at start-up; the edit button is
    // hidden while none is registered.
    static inline std::function<void()> SizePresetEditor = [] { ShowSizePresetEditor(); };
};

// The proportion rule of the "..." buttons: the other side from the given one with the
// starting ratio, truncated; nullopt-like -1 when nothing can be computed.
int ProportionalOtherSide(int startGiven, int startOther, int given);
