/*
 * Asks for a text with an editable combo box that offers the caller's earlier entries. The entries
 * list is both input and output: it fills the drop-down before the dialog runs and may gain the
 * accepted text afterwards. Cancel leaves it untouched.
 */
#include "uDLGInputTXTMRU.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "uDialogUtil.h"

TfrmDLGInputMRU::TfrmDLGInputMRU(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Input TXT With MRU"));
    setStyleSheet(QStringLiteral("TfrmDLGInputMRU { background: #808080; }"));
    stPrompt = new QLabel(this);
    stPrompt->setTextFormat(Qt::PlainText);
    QFont f = stPrompt->font();
    f.setBold(true);
    stPrompt->setFont(f);
    stPrompt->setStyleSheet(QStringLiteral("color: white;"));
    txtInput = new QComboBox(this);
    txtInput->setEditable(true);
    // Keeps Enter from adding the typed text to the combo box; new entries are taken up only by
    // TryGetTextWithMRU after OK.
    txtInput->setInsertPolicy(QComboBox::NoInsert);
    txtInput->setMaxVisibleItems(25);
    txtInput->setMinimumWidth(300);
    txtInput->setToolTip(QStringLiteral("Enter or select from drop down list"));
    // The completer exists only because setEditable(true) ran above; on a combo box that is not
    // editable this pointer is null.
    txtInput->completer()->setCompletionMode(QCompleter::PopupCompletion);
    txtInput->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    auto* row = new QHBoxLayout;
    row->addWidget(stPrompt);
    row->addWidget(txtInput, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(row);
    root->addWidget(MakeOkCancelPanel(this));
    root->setSizeConstraint(QLayout::SetFixedSize);
    txtInput->setFocus();
}

std::optional<QString> TryGetTextWithMRU(QStringList& entries, const QString& caption, const QString& prompt,
                                         const QString& def)
{
    TfrmDLGInputMRU dlg(DialogParent());
    dlg.txtInput->addItems(entries);
    dlg.setWindowTitle(caption);
    dlg.stPrompt->setText(prompt);
    // Must follow addItems, because filling an empty combo box selects its first row and puts that
    // text in the edit field.
    dlg.txtInput->setEditText(def);
    if (dlg.exec() != mrOK)
        return std::nullopt;
    const QString text = dlg.txtInput->currentText();
    // Trimming serves the blank test only, so outer spaces are stored as typed. With "Cat" listed,
    // "cat" is added too, and the sort then treats them as equal, so their order is unspecified.
    if (!text.trimmed().isEmpty() && !entries.contains(text, Qt::CaseSensitive)) {
        entries.append(text);
        std::sort(entries.begin(), entries.end(),
                  [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    }
    return text;
}

QString GetTextWithMRU(QStringList& entries, const QString& caption, const QString& prompt, const QString& def)
{
    return TryGetTextWithMRU(entries, caption, prompt, def).value_or(QString());
}
