/*
 * Asks for a slide-show interval in a modal dialog with one spin box. The caller's seconds seed
 * the box, OK returns its value, and Cancel becomes an empty optional or, through
 * AskSlideShowInterval, -1.
 */
#include "uDLGQSlideshow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "uDialogUtil.h"

TfrmDLGQSlideshow::TfrmDLGQSlideshow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Quick Slide Show Setup"));
    setStyleSheet(QStringLiteral("TfrmDLGQSlideshow { background: #696969; } QLabel { color: white; }"));
    auto* lbl = new QLabel(QStringLiteral("Interval (Seconds) : "), this);
    QFont bf = lbl->font();
    bf.setBold(true);
    lbl->setFont(bf);
    seInterval = new QSpinBox(this);
    // The spin box enforces this range on typed and preset values alike: a caller's 0 is shown as
    // 1 and 1000 as 360.
    seInterval->setRange(1, 360);
    seInterval->setValue(1);
    QFont sf = seInterval->font();
    sf.setBold(true);
    sf.setItalic(true);
    seInterval->setFont(sf);
    seInterval->setMinimumWidth(100);
    auto* row = new QHBoxLayout;
    row->addWidget(lbl);
    row->addWidget(seInterval, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(row);
    root->addWidget(MakeOkCancelPanel(this));
    root->setSizeConstraint(QLayout::SetFixedSize);
    seInterval->setFocus();
}

std::optional<int> TryAskSlideShowInterval(int seconds)
{
    TfrmDLGQSlideshow dlg(DialogParent());
    dlg.seInterval->setValue(seconds);
    if (dlg.exec() != mrOK)
        return std::nullopt;
    return dlg.seInterval->value();
}

int AskSlideShowInterval(int seconds)
{
    // The range starts at 1, so -1 can never be mistaken for an accepted interval.
    return TryAskSlideShowInterval(seconds).value_or(-1);
}
