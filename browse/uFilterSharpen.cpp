/*
 * Edits a sharpening amount and filters again on each change of it. LoadSettings takes the stored
 * amount from the INI file and makes sure one preview runs, while StoreSettings writes the current
 * amount back. SetSource has to come first, since loading already filters the picture.
 */
#include "uFilterSharpen.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSignalBlocker>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uHost.h"
#include "uFilters.h"

TfrmFilterSharpen::TfrmFilterSharpen(QWidget* parent) : TfrmFilterDialog(QStringLiteral("Colorize Image"), true, parent)
{
    fseSharpen = new QDoubleSpinBox(this);
    fseSharpen->setObjectName(QStringLiteral("fseSharpen"));
    fseSharpen->setRange(0, 20);
    fseSharpen->setDecimals(2);
    fseSharpen->setSingleStep(0.1);
    m_rows->addRow(QStringLiteral("<b>How Much : </b>"), fseSharpen);
    connect(fseSharpen, &QDoubleSpinBox::valueChanged, this, [this] { ApplyPreview(); });
}

void TfrmFilterSharpen::LoadSettings()
{
    TSettingsFile iniStore(Host().MainIniFile());
    TBigIniFile& ini = iniStore.Ini();
    const double v = ini.ReadString(QStringLiteral("Filter"), QStringLiteral("Sharpen_Value"), QStringLiteral("0.0")).toDouble();
    // setValue emits valueChanged only when the value differs, so a stored 0 meeting the initial 0
    // needs its own preview call. A value above the range, such as 25, is cut to 20 by the spin
    // box.
    if (v == fseSharpen->value())
        ApplyPreview();
    else
        fseSharpen->setValue(v);  // previews through the change
}

void TfrmFilterSharpen::StoreSettings()
{
    TSettingsFile iniStore(Host().MainIniFile());
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteString(QStringLiteral("Filter"), QStringLiteral("Sharpen_Value"), QString::number(fseSharpen->value()));
    iniStore.Save();
}

QImage TfrmFilterSharpen::Filter(const QImage& source) const { return Filters::Sharpen(source, fseSharpen->value()); }
