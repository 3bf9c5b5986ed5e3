/*
 * Asks for one line of text or a whole number in a modal dialog. The public functions all go
 * through runInput, which builds the dialog, fills it, runs it and reads the field only after OK.
 * Cancel travels as an empty optional, so TryInputText can tell it from OK on an empty field,
 * while InputText merges the two.
 */
#include "uDLGInputTXT.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "uDialogUtil.h"
#include "uHost.h"

TfrmDLGInput::TfrmDLGInput(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Input"));
    StaticText1 = new QLabel(this);
    QFont f = StaticText1->font();
    f.setBold(true);
    StaticText1->setFont(f);
    txtInput = new QLineEdit(this);
    txtInput->setMinimumWidth(280);
    auto* row = new QHBoxLayout;
    row->addWidget(StaticText1);
    row->addWidget(txtInput, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(row);
    root->addWidget(MakeOkCancelPanel(this));
    // Ties the window to the layout's size hint, so it grows when runInput sets a longer prompt
    // after construction.
    root->setSizeConstraint(QLayout::SetFixedSize);
    txtInput->setFocus();
}

namespace {
std::optional<QString> runInput(const QString& caption, const QString& prompt, const QString& def,
                                const QString& emptyPrompt, bool digitsOnly)
{
    TfrmDLGInput dlg(DialogParent());
    dlg.setWindowTitle(caption.isEmpty() ? Host().ApplicationTitle() : caption);
    dlg.StaticText1->setText(prompt.isEmpty() ? emptyPrompt : QStringLiteral(" ") + prompt + QStringLiteral("  "));
    // The validator filters the user's edits, so no sign or letter can be typed, but setText does
    // not enforce it and a non-numeric default still appears.
    if (digitsOnly)
        dlg.txtInput->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), dlg.txtInput));
    dlg.txtInput->setText(def);
    dlg.txtInput->selectAll();
    if (dlg.exec() != mrOK)
        return std::nullopt;
    return dlg.txtInput->text();
}
}

std::optional<QString> TryInputText(const QString& caption, const QString& prompt, const QString& def)
{
    return runInput(caption, prompt, def, QStringLiteral(" Enter Text:   "), false);
}

QString InputText(const QString& caption, const QString& prompt, const QString& def)
{
    return TryInputText(caption, prompt, def).value_or(QString());
}

std::optional<int> InputNumber(const QString& caption, const QString& prompt, const QString& def)
{
    const auto text = runInput(caption, prompt, def, QStringLiteral(" Enter Number :   "), true);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Digits alone can still fail: an empty field and 2147483648, one above the int maximum, both
    // clear ok, while 007 gives 7.
    const int n = text->trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}
