/*
 * Shows the modal find and replace dialogs and moves their state to and from a THexSearchData
 * record. A caller fills the controls with SetData, runs the dialog, and reads the choices back
 * with GetData unless the result is mrCancel. The replace dialog is the find dialog with widgets
 * added to the grid and button row its base class built. Search histories live only in the combo
 * boxes, so they last as long as the shared instances do.
 */
#include "uHexSearchForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kHistory = 20;

// The box becomes the parent of both widgets. Radio buttons exclude each other among siblings, so
// each pair needs a box of its own.
QGroupBox* group(const QString& title, QWidget* a, QWidget* b)
{
    auto* g = new QGroupBox(title);
    auto* l = new QVBoxLayout(g);
    l->addWidget(a);
    l->addWidget(b);
    return g;
}

QComboBox* textCombo()
{
    auto* c = new QComboBox;
    c->setEditable(true);
    // Enter must not add entries by itself; remember() alone maintains the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(260);
    return c;
}
}

TSearchForm::TSearchForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find Text"));
    setModal(true);
    cbTextToFind = textCombo();
    chkMatchCase = new QCheckBox(QStringLiteral("&Case sensitive"));
    chkHexaSearch = new QCheckBox(QStringLiteral("As he&xadecimal digits"));
    rbForward = new QRadioButton(QStringLiteral("Forwar&d"));
    rbBackward = new QRadioButton(QStringLiteral("&Backward"));
    rbGlobal = new QRadioButton(QStringLiteral("&Global"));
    rbSelectedOnly = new QRadioButton(QStringLiteral("&Selected only"));
    rbFromCursor = new QRadioButton(QStringLiteral("Fro&m cursor"));
    rbEntireScope = new QRadioButton(QStringLiteral("&Entire scope"));
    // The three defaults can be checked together because the buttons have no common parent yet.
    rbForward->setChecked(true);
    rbGlobal->setChecked(true);
    rbFromCursor->setChecked(true);
    btnFind = new QPushButton(QStringLiteral("&Find"));
    btnFind->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));

    auto* lay = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    auto* lbl = new QLabel(QStringLiteral("&Text to find:"));
    lbl->setBuddy(cbTextToFind);
    m_grid->addWidget(lbl, 0, 0);
    m_grid->addWidget(cbTextToFind, 0, 1);
    lay->addLayout(m_grid);
    auto* groups = new QGridLayout;
    groups->addWidget(group(QStringLiteral("Options"), chkMatchCase, chkHexaSearch), 0, 0);
    groups->addWidget(group(QStringLiteral("Direction"), rbForward, rbBackward), 0, 1);
    groups->addWidget(group(QStringLiteral("Scope"), rbGlobal, rbSelectedOnly), 1, 0);
    groups->addWidget(group(QStringLiteral("Origin"), rbFromCursor, rbEntireScope), 1, 1);
    lay->addLayout(groups);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    m_buttons->addWidget(btnFind);
    m_buttons->addWidget(btnCancel);
    lay->addLayout(m_buttons);
    connect(btnFind, &QPushButton::clicked, this, [this] {
        remember(cbTextToFind);
        done(mrFind);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Moves the current text to the top of the list and drops the oldest entries: a new text in a full
// list makes 21 entries, and the last one goes. Empty text is not stored.
void TSearchForm::remember(QComboBox* combo)
{
    const QString t = combo->currentText();
    if (t.isEmpty())
        return;
    // Case matters here, so "ab" and "AB" remain separate entries.
    const int at = combo->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        combo->removeItem(at);
    combo->insertItem(0, t);
    while (combo->count() > kHistory)
        combo->removeItem(combo->count() - 1);
    // Removing an entry can change the edit field, so the stored text is selected again.
    combo->setCurrentIndex(0);
}

// An empty TextToFind leaves the text of the previous use in place.
void TSearchForm::SetData(const THexSearchData& data, bool selAvail)
{
    if (!data.TextToFind.isEmpty())
        cbTextToFind->setEditText(data.TextToFind);
    chkMatchCase->setChecked(data.Has(THexSearchData::esoMatchCase));
    chkHexaSearch->setChecked(data.Has(THexSearchData::esoTreatAsDigits));
    (data.Has(THexSearchData::esoBackwards) ? rbBackward : rbForward)->setChecked(true);
    // Without a selection the scope falls back to global, even if the record asks for the
    // selection.
    rbSelectedOnly->setEnabled(selAvail);
    (selAvail && data.Has(THexSearchData::esoSelectedOnly) ? rbSelectedOnly : rbGlobal)->setChecked(true);
    (data.Has(THexSearchData::esoEntireScope) ? rbEntireScope : rbFromCursor)->setChecked(true);
    cbTextToFind->setFocus();
    cbTextToFind->lineEdit()->selectAll();
}

// Each option is set or cleared on its own bit. With Options 0x41 and every control at its
// default, the result is 0x40: match case goes, esoFirstSearch stays.
void TSearchForm::GetData(THexSearchData& data) const
{
    data.TextToFind = cbTextToFind->currentText();
    data.Set(THexSearchData::esoMatchCase, chkMatchCase->isChecked());
    data.Set(THexSearchData::esoTreatAsDigits, chkHexaSearch->isChecked());
    data.Set(THexSearchData::esoBackwards, rbBackward->isChecked());
    data.Set(THexSearchData::esoSelectedOnly, rbSelectedOnly->isChecked() && rbSelectedOnly->isEnabled());
    data.Set(THexSearchData::esoEntireScope, rbEntireScope->isChecked());
}

TReplaceForm::TReplaceForm(QWidget* parent) : TSearchForm(parent)
{
    setWindowTitle(QStringLiteral("Replace Text"));
    btnFind->setText(QStringLiteral("&Replace"));
    cbTextToReplace = textCombo();
    auto* lbl = new QLabel(QStringLiteral("Rep&lace with:"));
    lbl->setBuddy(cbTextToReplace);
    m_grid->addWidget(lbl, 1, 0);
    m_grid->addWidget(cbTextToReplace, 1, 1);
    chkPromptOnReplace = new QCheckBox(QStringLiteral("&Prompt on replace"));
    chkPromptOnReplace->setChecked(true);
    m_grid->addWidget(chkPromptOnReplace, 2, 1);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"));
    // The row holds the stretch at 0, Find at 1 and Cancel at 2, so index 2 puts the button before
    // Cancel.
    m_buttons->insertWidget(2, btnReplaceAll);
    // This runs after the base class handler on the same button. That one has already called
    // done(), which hides the dialog but does not delete it, so the controls can still be read.
    connect(btnFind, &QPushButton::clicked, this, [this] { remember(cbTextToReplace); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] {
        remember(cbTextToFind);
        remember(cbTextToReplace);
        done(mrReplaceAll);
    });
}

// The prompt option is not taken from the record; its check box keeps the state of the last use.
void TReplaceForm::SetData(const THexSearchData& data, bool selAvail)
{
    TSearchForm::SetData(data, selAvail);
    if (!data.TextToReplace.isEmpty())
        cbTextToReplace->setEditText(data.TextToReplace);
}

// esoAll is not set here: Replace All shows only in the dialog's result code, mrReplaceAll.
void TReplaceForm::GetData(THexSearchData& data) const
{
    TSearchForm::GetData(data);
    data.TextToReplace = cbTextToReplace->currentText();
    data.Set(THexSearchData::esoPrompt, chkPromptOnReplace->isChecked());
}

// The shared dialogs have no owner window: they serve every hex tab for the whole run.
TSearchForm* SearchForm()
{
    // QPointer becomes null if the form is deleted, and the next call then makes a new one.
    static QPointer<TSearchForm> form;
    if (!form)
        form = new TSearchForm;
    return form;
}

TReplaceForm* ReplaceForm()
{
    static QPointer<TReplaceForm> form;
    if (!form)
        form = new TReplaceForm;
    return form;
}
