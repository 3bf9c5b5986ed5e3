/*
 * Asks for a whole number within a range by means of a scroll bar, with its position shown in the
 * label above. Each change of the bar's value runs updateLabel, which rebuilds the text from
 * m_prompt and the value, so the prompt is set before the bar. TryGetIntegerValue reads the bar on
 * OK.
 */
#include "uDLGInputINT.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "uDialogUtil.h"

TfrmDLGInputINT::TfrmDLGInputINT(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Input INT SB"));
    stLabel = new QLabel(this);
    QFont f = stLabel->font();
    f.setBold(true);
    f.setPixelSize(11);
    stLabel->setFont(f);
    sbValue = new QScrollBar(Qt::Horizontal, this);
    sbValue->setCursor(Qt::PointingHandCursor);
    sbValue->setMinimumWidth(340);
    connect(sbValue, &QScrollBar::valueChanged, this, &TfrmDLGInputINT::updateLabel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(stLabel);
    root->addWidget(sbValue);
    root->addWidget(MakeOkCancelPanel(this));
    root->setSizeConstraint(QLayout::SetFixedSize);
    sbValue->setFocus();
}

void TfrmDLGInputINT::SetPrompt(const QString& prompt)
{
    m_prompt = prompt;
    stLabel->setText(prompt);
}

void TfrmDLGInputINT::updateLabel()
{
    const QString p = m_prompt.isEmpty() ? QStringLiteral("Value :") : m_prompt;
    // The prompt Size at position 5 reads "Size (5) : ".
    stLabel->setText(QStringLiteral("%1 (%2) : ").arg(p).arg(sbValue->value()));
}

std::optional<int> TryGetIntegerValue(const QString& caption, const QString& prompt, int minimum, int maximum,
                                      int position)
{
    TfrmDLGInputINT dlg(DialogParent());
    dlg.setWindowTitle(caption);
    dlg.SetPrompt(prompt);
    // The range comes before the position because the bar clamps to its current limits: with the
    // default 0 to 99, a position of 150 would end as 99.
    dlg.sbValue->setMinimum(minimum);
    dlg.sbValue->setMaximum(maximum);
    dlg.sbValue->setValue(position);
    // The label carries the position from the start, also when setting it moved nothing.
    dlg.updateLabel();
    if (dlg.exec() != mrOK)
        return std::nullopt;
    return dlg.sbValue->value();
}

int GetIntegerValue(const QString& caption, const QString& prompt, int minimum, int maximum, int position)
{
    // With a minimum below 0, -1 may also be a chosen value; TryGetIntegerValue keeps that apart
    // from Cancel.
    return TryGetIntegerValue(caption, prompt, minimum, maximum, position).value_or(-1);
}
