/*
 * Sets angle, strength and two check options for the emboss filter and previews without a timer.
 * Each signal connected in the constructor calls ApplyPreview, which calls Filter with the
 * controls' current state. The connections are made after the initial values are set, so building
 * the dialog filters nothing.
 */
#include "uFilterEmbossNew.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QListWidget>
#include <QScrollBar>

#include "uFilters.h"

TfrmFilterEmbossNew::TfrmFilterEmbossNew(QWidget* parent) : TfrmFilterDialog(QStringLiteral("Fitler: Emboss"), false, parent)
{
    fseAngle = new QDoubleSpinBox(this);
    fseAngle->setObjectName(QStringLiteral("fseAngle"));
    fseAngle->setRange(-360, 360);
    sbStrength = new QScrollBar(Qt::Horizontal, this);
    sbStrength->setObjectName(QStringLiteral("sbStrength"));
    sbStrength->setRange(0, 255);
    // Filters::Emboss divides the strength by 64, so this start value gives a gain of exactly 1.
    sbStrength->setValue(64);
    lbOptions = new QListWidget(this);
    lbOptions->setObjectName(QStringLiteral("lbOptions"));
    for (const char* o : {"Transparent", "Preserve Hue"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(o), lbOptions);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    lbOptions->setMaximumHeight(48);
    m_rows->addRow(QStringLiteral("<b>Angle : </b>"), fseAngle);
    m_rows->addRow(QStringLiteral("<b>Strength : </b>"), sbStrength);
    m_rows->addRow(QStringLiteral("<b>Options : </b>"), lbOptions);
    // Waits for Enter or loss of focus, so half-typed angles are not filtered.
    connect(fseAngle, &QDoubleSpinBox::editingFinished, this, [this] { ApplyPreview(); });
    connect(sbStrength, &QScrollBar::valueChanged, this, [this] { ApplyPreview(); });
    connect(lbOptions, &QListWidget::itemChanged, this, [this] { ApplyPreview(); });
}

QImage TfrmFilterEmbossNew::Filter(const QImage& source) const
{
    // The options are found by row, so their order in the constructor must stay: row 0 is
    // transparency, row 1 hue.
    return Filters::Emboss(source, fseAngle->value(), sbStrength->value(), lbOptions->item(0)->checkState() == Qt::Checked,
                           lbOptions->item(1)->checkState() == Qt::Checked);
}
