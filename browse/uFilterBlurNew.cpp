/*
 * Collects distance, angle and orientation for a motion blur and passes them to
 * Filters::MotionBlur. Changing a value filters nothing by itself; it only marks the preview
 * stale. The base dialog's timer, Refresh or OK then calls Filter, which reads the controls at
 * that moment.
 */
#include "uFilterBlurNew.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

#include "uFilters.h"

TfrmFilterRadialBlur::TfrmFilterRadialBlur(QWidget* parent) : TfrmFilterDialog(QStringLiteral("Colorize Image"), true, parent)
{
    fseDistance = new QDoubleSpinBox(this);
    fseDistance->setObjectName(QStringLiteral("fseDistance"));
    // MotionBlur returns the picture unblurred below a distance of 1, so the initial 0 changes
    // nothing.
    fseDistance->setRange(0, 500);
    fseAngle = new QDoubleSpinBox(this);
    fseAngle->setObjectName(QStringLiteral("fseAngle"));
    // Both signs are accepted; -90 and 270 describe the same direction.
    fseAngle->setRange(-360, 360);
    chkOri = new QCheckBox(QStringLiteral("Oriented ? "), this);
    chkOri->setObjectName(QStringLiteral("chkOri"));
    m_rows->addRow(QStringLiteral("<b>Distance : </b>"), fseDistance);
    m_rows->addRow(QStringLiteral("<b>Angle : </b>"), fseAngle);
    m_rows->addRow(QStringLiteral("<b>Oriented : </b>"), chkOri);
    connect(fseDistance, &QDoubleSpinBox::valueChanged, this, [this] { MarkStale(); });
    connect(fseAngle, &QDoubleSpinBox::valueChanged, this, [this] { MarkStale(); });
    connect(chkOri, &QCheckBox::toggled, this, [this] { MarkStale(); });
}

QImage TfrmFilterRadialBlur::Filter(const QImage& source) const
{
    return Filters::MotionBlur(source, fseDistance->value(), fseAngle->value(), chkOri->isChecked());
}
