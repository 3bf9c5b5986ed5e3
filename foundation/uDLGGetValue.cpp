/*
 * Asks for a yes/no or a number with one form whose stacked pages hold the controls for each
 * question. The TryAsk functions build a fresh form, choose the page, set the captions and start
 * value, run it modally and read the control before the form goes. AskBoolean and
 * AskScrollBarValue wrap them and fold Cancel into an ordinary return value.
 */
#include "uDLGGetValue.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "uDialogUtil.h"
#include "uTextUtils.h"

namespace {
QLabel* boldLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
}

TfrmDLGGetValue::TfrmDLGGetValue(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Get Value"));
    nbSelector = new QStackedWidget(this);
    // The empty pages hold places 0 and 2, so that the tick box stays page 1 and the scroll bar
    // page 3, the numbers the functions below select.
    nbSelector->addWidget(new QWidget(nbSelector));  // page 0: unused

    auto* pgBool = new QWidget(nbSelector);
    lblValue1 = boldLabel(pgBool);
    chkValue = new QCheckBox(pgBool);
    auto* l1 = new QHBoxLayout(pgBool);
    l1->addWidget(lblValue1);
    l1->addWidget(chkValue, 1);
    nbSelector->addWidget(pgBool);

    nbSelector->addWidget(new QWidget(nbSelector));  // page 2: unused

    auto* pgScroll = new QWidget(nbSelector);
    lblValue3 = boldLabel(pgScroll);
    stValue = new QLabel(QStringLiteral("000"), pgScroll);
    stValue->setFrameShape(QFrame::Panel);
    stValue->setFrameShadow(QFrame::Sunken);
    stValue->setAlignment(Qt::AlignCenter);
    stValue->setMinimumWidth(80);
    sbValue = new QScrollBar(Qt::Horizontal, pgScroll);
    sbValue->setRange(0, 100);
    sbValue->setValue(0);
    sbValue->setMinimumWidth(260);
    auto* l3 = new QHBoxLayout(pgScroll);
    l3->addWidget(lblValue3);
    l3->addWidget(stValue);
    l3->addWidget(sbValue, 1);
    nbSelector->addWidget(pgScroll);
    connect(sbValue, &QScrollBar::valueChanged, this, [this](int v) { stValue->setText(IntToStrThousands(v)); });

    auto* root = new QVBoxLayout(this);
    root->addWidget(nbSelector);
    root->addWidget(MakeOkCancelPanel(this));
    // The form follows the size of its contents, so captions set after construction still fit, and
    // the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<bool> TryAskBoolean(const QString& caption, const QString& checkText)
{
    TfrmDLGGetValue dlg(DialogParent());
    dlg.nbSelector->setCurrentIndex(1);
    dlg.setWindowTitle(caption);
    dlg.lblValue1->setText(caption + QStringLiteral(" : "));
    dlg.chkValue->setText(checkText);
    dlg.chkValue->setChecked(false);
    dlg.chkValue->setFocus();
    if (dlg.exec() != mrOK)
        return std::nullopt;
    return dlg.chkValue->isChecked();
}

bool AskBoolean(const QString& caption, const QString& checkText)
{
    // Cancel and an unticked box both give false here; TryAskBoolean tells them apart.
    return TryAskBoolean(caption, checkText).value_or(false);
}

std::optional<int> TryAskScrollBarValue(const QString& caption, int maximum)
{
    TfrmDLGGetValue dlg(DialogParent());
    dlg.nbSelector->setCurrentIndex(3);
    dlg.setWindowTitle(caption);
    dlg.lblValue3->setText(caption + QStringLiteral(" : "));
    // A negative maximum is raised to 0, which leaves 0 as the one possible answer.
    dlg.sbValue->setRange(0, qMax(0, maximum));
    dlg.sbValue->setValue(0);
    dlg.sbValue->setFocus();
    if (dlg.exec() != mrOK)
        return std::nullopt;
    return dlg.sbValue->value();
}

int AskScrollBarValue(const QString& caption, int maximum)
{
    // -1 cannot be mistaken for a position, as the range starts at 0.
    return TryAskScrollBarValue(caption, maximum).value_or(-1);
}
