/*
 * Builds the resize dialog in code and fills its width and height boxes from one of three sources:
 * a stored preset, the starting ratio or a percentage of the starting size. The last two depend on
 * StartWidth and StartHeight, which stay 0 until the code that opens the dialog sets them.
 * Whatever the source, the result ends up in seWidth and seHeight; the type box only switches the
 * visible page. Preset names come from the main ini file and are read again after the preset
 * editor has run.
 */
#include "uDLGImageResize.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uSizePresets.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uHost.h"
#include "foundation/uResample.h"
#include "foundation/uWarning.h"

// The ratio is taken in double and the product cut to a whole number: from 1600 x 1200 a given
// width of 800 yields 0.75 * 800 = 600. A very flat image can yield 0, as 1000 x 1 does at 500, so
// callers must test for a negative result and not for zero.
int ProportionalOtherSide(int startGiven, int startOther, int given)
{
    if (startGiven <= 0 || startOther <= 0 || given <= 0)
        return -1;
    return int(double(startOther) / double(startGiven) * given);
}

TfrmDLGImageResize::TfrmDLGImageResize(QWidget* parent) : QDialog(parent ? parent : DialogParent())
{
    setWindowTitle(QStringLiteral("Image Resize"));
    setObjectName(QStringLiteral("frmDLGImageResize"));
    setStyleSheet(QStringLiteral("QDialog { background: #1E1E1E; } QLabel, QCheckBox { color: white; }"));
    auto* lay = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("Image Resize"), this);
    header->setStyleSheet(QStringLiteral("background: white; color: navy; font-family: Calibri; font-size: 32px; padding: 6px;"));
    lay->addWidget(header);
    auto* form = new QFormLayout;
    cboPreset = new QComboBox(this);
    btnEditPresets = new QToolButton(this);
    btnEditPresets->setText(QStringLiteral("..."));
    btnEditPresets->setToolTip(QStringLiteral("Edit Preset Sizes"));
    btnEditPresets->setVisible(bool(SizePresetEditor));
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(cboPreset, 1);
    presetRow->addWidget(btnEditPresets);
    form->addRow(QStringLiteral("<b>Preset : </b>"), presetRow);
    cboType = new QComboBox(this);
    cboType->addItems({QStringLiteral("By Size"), QStringLiteral("By Percent")});
    form->addRow(QStringLiteral("<b>Type : </b>"), cboType);

    nbType = new QStackedWidget(this);
    auto* bySize = new QWidget(nbType);
    auto* sizeForm = new QFormLayout(bySize);
    // Creates one number box with its button, stores both through the references and returns their
    // row, which the form takes over in addRow.
    auto side = [this](QSpinBox*& box, QToolButton*& btn) {
        box = new QSpinBox(this);
        box->setRange(0, 65535);
        btn = new QToolButton(this);
        btn->setText(QStringLiteral("..."));
        auto* row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(btn);
        return row;
    };
    sizeForm->addRow(QStringLiteral("<b>Width : </b>"), side(seWidth, SpeedButton1));
    sizeForm->addRow(QStringLiteral("<b>Height : </b>"), side(seHeight, SpeedButton2));
    chkProportional = new QCheckBox(QStringLiteral("&Proportionally Fit ? "), bySize);
    sizeForm->addRow(QStringLiteral("<b>Proportionally Fit : </b>"), chkProportional);
    auto* byPercent = new QWidget(nbType);
    auto* pctForm = new QFormLayout(byPercent);
    sePercent = new QSpinBox(byPercent);
    sePercent->setRange(1, 10000);
    sePercent->setValue(100);
    pctForm->addRow(QStringLiteral("<b>Percent : </b>"), sePercent);
    // Pages must be added in the order of the cboType items, because cboTypeChange uses the item
    // index as the page index.
    nbType->addWidget(bySize);
    nbType->addWidget(byPercent);
    form->addRow(nbType);
    cboResampleFilter = new QComboBox(this);
    cboResampleFilter->addItems(ResampleFilterCaptions());
    cboResampleFilter->setCurrentIndex(rfBestQuality);
    form->addRow(QStringLiteral("<b>Resample Quality : </b>"), cboResampleFilter);
    lay->addLayout(form);
    lay->addWidget(MakeOkCancelPanel(this));

    // QComboBox::activated fires on a user's choice only, so refilling the list in FormCreate
    // applies no preset.
    connect(cboPreset, &QComboBox::activated, this, [this] { cboPresetChange(); });
    connect(cboType, &QComboBox::currentIndexChanged, this, [this] { cboTypeChange(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { seWidthChange(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { seHeightChange(); });
    connect(sePercent, &QSpinBox::editingFinished, this, [this] { sePercentChange(); });
    connect(btnEditPresets, &QToolButton::clicked, this, [this] { btnEditPresetsClick(); });
    FormCreate();
}

void TfrmDLGImageResize::FormCreate()
{
    cboPreset->clear();
    cboPreset->addItems(ReadSizePresetTitles(Host().MainIniFile()));
    // Qt selects the first item when an empty combo box is filled; -1 undoes that, so no preset
    // appears chosen before the user picks one.
    cboPreset->setCurrentIndex(-1);
}

void TfrmDLGImageResize::cboPresetChange()
{
    const QString name = cboPreset->currentText();
    if (cboPreset->currentIndex() < 0 || name.isEmpty())
        return;
    const TSizePreset preset = ReadSizePreset(Host().MainIniFile(), name);
    UpdatingValues = true;
    seWidth->setValue(preset.Width);
    seHeight->setValue(preset.Height);
    UpdatingValues = false;
    cboType->setCurrentIndex(0);
    nbType->setCurrentIndex(0);
}

void TfrmDLGImageResize::cboTypeChange()
{
    if (cboType->currentIndex() >= 0)
        nbType->setCurrentIndex(cboType->currentIndex());
}

void TfrmDLGImageResize::seWidthChange()
{
    if (UpdatingValues)
        return;
    const int h = ProportionalOtherSide(StartWidth, StartHeight, seWidth->value());
    if (h < 0)
        return;
    UpdatingValues = true;
    seHeight->setValue(h);
    UpdatingValues = false;
}

void TfrmDLGImageResize::seHeightChange()
{
    // Same rule with the sides swapped: starting from 1000 x 500, a height of 250 gives 2 * 250 =
    // 500.
    const int w = ProportionalOtherSide(StartHeight, StartWidth, seHeight->value());
    if (w < 0)
        return;
    UpdatingValues = true;
    seWidth->setValue(w);
    UpdatingValues = false;
}

void TfrmDLGImageResize::sePercentChange()
{
    if (StartWidth == 0 || StartHeight == 0) {
        ShowInformation(QStringLiteral("Image Resize"), QStringLiteral("No image sizes copied from original image!"));
        return;
    }
    UpdatingValues = true;
    // The product is formed in 64 bits because a large side times up to 10000 percent may not fit
    // an int. The division drops the fraction, so 1921 at 50 percent becomes 960, and the box caps
    // results at 65535.
    seWidth->setValue(int(qint64(StartWidth) * sePercent->value() / 100));
    seHeight->setValue(int(qint64(StartHeight) * sePercent->value() / 100));
    UpdatingValues = false;
}

void TfrmDLGImageResize::btnEditPresetsClick()
{
    if (!SizePresetEditor)
        return;
    SizePresetEditor();
    FormCreate();
}
