/*
 * Edits a comma-separated text as a list of rows and joins the rows again on OK. SetText splits
 * the text into the list widget, which is the only store of entries; the buttons, Enter and
 * double-click change its rows, and JoinedText reads them back. EditTags and EditWords differ only
 * in the mode they pass to runEditor, which decides the captions and whether text is lower-cased.
 */
#include "uDLGTagEdit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "uAsk.h"
#include "uDLGInputTXT.h"
#include "uDialogUtil.h"
#include "uTextUtils.h"

namespace {
QToolButton* toolButton(QToolBar* bar, const char* icon, const QString& hint)
{
    auto* b = new QToolButton(bar);
    b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
    b->setToolTip(hint);
    // The hint doubles as the button's text, which a tool button shows when the icon theme has no
    // such icon.
    b->setText(hint);
    bar->addWidget(b);
    return b;
}
}

TfrmDLGTagEdit::TfrmDLGTagEdit(Mode mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_mode(mode)
{
    const bool tags = mode == Tags;
    setWindowTitle(tags ? QStringLiteral("Tag Editor") : QStringLiteral("Word Field Editor"));
    resize(450, 345);

    stTag = new QLabel(tags ? QStringLiteral("Tag : ") : QStringLiteral("Word : "), this);
    QFont bf = stTag->font();
    bf.setBold(true);
    stTag->setFont(bf);
    txtTag = new QPlainTextEdit(this);
    txtTag->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control, so it does not put a tab character into the entry.
    txtTag->setTabChangesFocus(true);
    txtTag->setFixedHeight(txtTag->fontMetrics().lineSpacing() * 3 + 12);
    txtTag->installEventFilter(this);
    btnAddTagsEdit = new QToolButton(this);
    btnAddTagsEdit->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    btnAddTagsEdit->setText(QStringLiteral("+"));
    btnAddTagsEdit->setAutoRaise(true);
    btnAddTagsEdit->setToolTip(tags ? QStringLiteral("Add Tag") : QStringLiteral("Add Word"));
    connect(btnAddTagsEdit, &QToolButton::clicked, this, &TfrmDLGTagEdit::btnAddClick);

    tbTags = new QToolBar(this);
    tbTags->setIconSize(QSize(16, 16));
    btnAdd = toolButton(tbTags, "list-add", QStringLiteral("Add"));
    btnLoadTagList = toolButton(tbTags, "list-remove", QStringLiteral("Delete"));
    btnEdit = toolButton(tbTags, "document-edit", QStringLiteral("Edit"));
    connect(btnAdd, &QToolButton::clicked, this, &TfrmDLGTagEdit::btnAddClick);
    connect(btnLoadTagList, &QToolButton::clicked, this, &TfrmDLGTagEdit::btnDeleteClick);
    connect(btnEdit, &QToolButton::clicked, this, &TfrmDLGTagEdit::btnEditClick);

    lbTags = new QListWidget(this);
    lbTags->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(lbTags, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // btnEditClick works on the current row, so the double-clicked one is made current first.
        lbTags->setCurrentItem(item);
        btnEditClick();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(stTag, 0, Qt::AlignTop);
    top->addWidget(txtTag, 1);
    top->addWidget(btnAddTagsEdit, 0, Qt::AlignTop);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(tbTags);
    root->addWidget(lbTags, 1);
    auto* panel = MakeOkCancelPanel(this);
    // Enter in the entry box adds an entry; it must never press OK.
    for (auto* b : panel->buttons())
        if (auto* pb = qobject_cast<QPushButton*>(b))
            pb->setAutoDefault(false);
    root->addWidget(panel);
    txtTag->setFocus();
}

QString TfrmDLGTagEdit::CleanEntry(const QString& entry) const
{
    QString s = m_mode == Tags ? entry.toLower() : entry;
    // Outer white space goes first, then inner breaks and tabs are dropped without leaving a
    // space. In tag mode " New\nYork " becomes "newyork", in word mode "NewYork".
    s = s.trimmed();
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\t'));
    return s;
}

void TfrmDLGTagEdit::SetText(const QString& text)
{
    lbTags->clear();
    QStringList pieces;
    SplitByChar(pieces, text, QLatin1Char(','));
    // Trimming lets "Sky, Sea" give the same rows as "Sky,Sea". Unlike btnAddClick this makes no
    // duplicate check, so repeated entries in the given text can stay.
    for (const QString& p : pieces)
        lbTags->addItem(m_mode == Tags ? p.toLower().trimmed() : p.trimmed());
}

QString TfrmDLGTagEdit::JoinedText() const
{
    QStringList out;
    for (int i = 0; i < lbTags->count(); ++i) {
        const QString t = lbTags->item(i)->text().trimmed();
        // Blank rows are skipped so that no empty entry gets between two commas: rows "a", "" and
        // "b" give "a,b". A list without usable rows gives an empty text.
        if (!t.isEmpty())
            out << t;
    }
    const QString joined = out.join(QLatin1Char(','));
    return m_mode == Tags ? joined.toLower() : joined;
}

void TfrmDLGTagEdit::btnAddClick()
{
    const QString raw = txtTag->toPlainText();
    if (raw.isEmpty())
        return;
    const QString entry = CleanEntry(raw);
    for (int i = 0; i < lbTags->count(); ++i)
        if (QString::compare(lbTags->item(i)->text(), entry, Qt::CaseInsensitive) == 0)
            return;
    lbTags->addItem(entry);
    txtTag->clear();
}

void TfrmDLGTagEdit::btnDeleteClick()
{
    // The selection is tested first, so no question appears when there is nothing to delete.
    if (lbTags->selectedItems().isEmpty() || AskQuestion(QStringLiteral("Are you sure?")).IsNo())
        return;
    // Runs backwards because takeItem shifts the later rows up: going forwards with rows 1 and 2
    // selected, removing row 1 would move the other into its place and the loop would skip it.
    // takeItem also passes ownership to the caller, hence the delete.
    for (int i = lbTags->count() - 1; i >= 0; --i)
        if (lbTags->item(i)->isSelected())
            delete lbTags->takeItem(i);
}

void TfrmDLGTagEdit::btnEditClick()
{
    QListWidgetItem* item = lbTags->currentItem();
    // The current row is null in an empty list and, with extended selection, can be current
    // without being selected. When several rows are selected, just the current one is edited.
    if (!item || !item->isSelected())
        return;
    const QString answer = InputText(windowTitle(), QStringLiteral("Edit Tag:"), CleanEntry(item->text()));
    // InputText returns an empty text both for Cancel and for an emptied field, so either leaves
    // the row as it was; removing a row is left to btnDeleteClick.
    if (!answer.isEmpty())
        item->setText(CleanEntry(answer));
}

bool TfrmDLGTagEdit::eventFilter(QObject* obj, QEvent* e)
{
    if (obj == txtTag) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                btnAddClick();
                // Consuming the key keeps the memo from adding a line break after the entry was
                // taken.
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            const QString raw = txtTag->toPlainText();
            // Shows the cleaned form once the user leaves the box. The text is replaced only when
            // cleaning changes it, since setPlainText resets the caret and the undo history. The
            // event then goes on, so the memo still handles its loss of focus.
            if (!raw.trimmed().isEmpty() && CleanEntry(raw) != raw)
                txtTag->setPlainText(CleanEntry(raw));
        }
    }
    return QDialog::eventFilter(obj, e);
}

namespace {
QString runEditor(TfrmDLGTagEdit::Mode mode, const QString& text)
{
    TfrmDLGTagEdit dlg(mode, DialogParent());
    dlg.SetText(text);
    if (dlg.exec() != mrOK)
        return text;
    return dlg.JoinedText();
}
}

QString EditTags(const QString& text)
{
    return runEditor(TfrmDLGTagEdit::Tags, text);
}

QString EditWords(const QString& text)
{
    return runEditor(TfrmDLGTagEdit::Words, text);
}
