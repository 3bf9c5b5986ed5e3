/*
 * Asks for a real number with a spin box. GetFloatValue sets texts, limits and start value on a
 * fresh dialog, and returns the box's value only after OK.
 */
#include "uDLGSetFloat.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "uDialogUtil.h"

TfrmDLGSetFloat::TfrmDLGSetFloat(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Set Gamma"));
    setStyleSheet(QStringLiteral("TfrmDLGSetFloat { background: #808080; }"));
    stPrompt = new QLabel(this);
    QFont f = stPrompt->font();
    f.setBold(true);
    stPrompt->setFont(f);
    feValue = new QDoubleSpinBox(this);
    // The box rounds what it holds to two decimals, so a start of 1.234 comes back as 1.23 even
    // when the user changes nothing.
    feValue->setDecimals(2);
    feValue->setSingleStep(0.1);
    feValue->setMinimumWidth(120);
    auto* row = new QHBoxLayout;
    row->addWidget(stPrompt);
    row->addWidget(feValue, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(row);
    root->addWidget(MakeOkCancelPanel(this));
    root->setSizeConstraint(QLayout::SetFixedSize);
    feValue->setFocus();
}

std::optional<double> GetFloatValue(const QString& caption, const QString& prompt, double minimum, double maximum,
                                    double start)
{
    TfrmDLGSetFloat dlg(DialogParent());
    dlg.setWindowTitle(caption);
    dlg.stPrompt->setText(prompt);
    // The limits must precede the value: the box starts with a range of 0 to 99.99, which would
    // cut a start of 150 to 99.99. If minimum exceeds maximum, setMinimum raises the upper limit
    // to match.
    dlg.feValue->setMaximum(maximum);
    dlg.feValue->setMinimum(minimum);
    dlg.feValue->setValue(start);
    if (dlg.exec() != mrOK)
        return std::nullopt;
    return dlg.feValue->value();
}
