/*
 * Edits a single gamma value that is read from and written to the "Filters" section of the main
 * INI file. Changes mark the preview stale and leave the filtering to the base dialog.
 * PreviewUseful holds the filter back while the value is 0.
 */
#include "uFilterGamma.h"

#include <QDoubleSpinBox>
#include <QFormLayout>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uHost.h"
#include "uFilters.h"

TfrmFilterGamma::TfrmFilterGamma(QWidget* parent) : TfrmFilterDialog(QStringLiteral("Correct Gamma"), true, parent)
{
    fseGamma = new QDoubleSpinBox(this);
    fseGamma->setObjectName(QStringLiteral("fseGamma"));
    fseGamma->setRange(0, 10);
    fseGamma->setDecimals(2);
    fseGamma->setSingleStep(0.1);
    m_rows->addRow(QStringLiteral("<b>Gamma : </b>"), fseGamma);
    connect(fseGamma, &QDoubleSpinBox::valueChanged, this, [this] { MarkStale(); });
}

void TfrmFilterGamma::LoadSettings()
{
    TSettingsFile iniStore(Host().MainIniFile());
    TBigIniFile& ini = iniStore.Ini();
    // Text that is not a number becomes 0, and the spin box holds the value within 0 to 10.
    fseGamma->setValue(ini.ReadString(QStringLiteral("Filters"), QStringLiteral("Gamma_Value"), QStringLiteral("0.0")).toDouble());
    // setValue has just marked the preview stale through valueChanged; clearing the mark means
    // loading alone triggers no filtering.
    PreviewStale = false;
}

void TfrmFilterGamma::StoreSettings()
{
    TSettingsFile iniStore(Host().MainIniFile());
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteString(QStringLiteral("Filters"), QStringLiteral("Gamma_Value"), QString::number(fseGamma->value()));
    iniStore.Save();
}

bool TfrmFilterGamma::PreviewUseful() const { return fseGamma->value() != 0; }

QImage TfrmFilterGamma::Filter(const QImage& source) const { return Filters::Gamma(source, fseGamma->value()); }
