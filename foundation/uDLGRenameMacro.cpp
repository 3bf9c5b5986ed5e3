/*
 * Edits a file-name pattern in a small dialog whose drop-down menu inserts macro tokens.
 * RenameMacroMenu turns the token tables into groups, the constructor turns the groups into menu
 * entries bound to InsertMacro, and ShowRenameMacroEditor joins the two, seeds the memo and reads
 * it back after OK.
 */
#include "uDLGRenameMacro.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "uAsk.h"
#include "uDialogUtil.h"
#include "uMacros.h"

QList<TMacroMenuGroup> RenameMacroMenu()
{
    // The contact-sheet page tokens in a sub-menu, then the file macros in their groups.
    QList<TMacroMenuGroup> groups;
    // The non-empty title is what makes the constructor build a sub-menu for this group; the
    // groups added below have none and land in the menu itself.
    TMacroMenuGroup pages{QStringLiteral("&Contact Sheets (Only)"), {}};
    for (const TMacroToken& t : ContactSheetPageTokens())
        pages.Macros << QString::fromLatin1(t.Token);
    groups << pages;
    int group = -1;
    bool first = true;
    for (const TMacroToken& t : FileMacroTokens()) {
        // A group opens whenever the number differs from the previous token's, so tokens of one
        // group must be adjacent: 1, 1, 2, 1 gives three groups. The first flag forces a group
        // even if the first number is -1; without it that token would join the contact-sheet
        // pages.
        if (first || t.Group != group)
            groups << TMacroMenuGroup{};
        first = false;
        group = t.Group;
        groups.last().Macros << QString::fromLatin1(t.Token);
    }
    return groups;
}

TfrmDLGRenameMacro::TfrmDLGRenameMacro(const QList<TMacroMenuGroup>& groups, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Macro Editor (Use Menu for Macros)"));
    setStyleSheet(QStringLiteral("TfrmDLGRenameMacro { background: #1E1E1E; } QLabel { color: white; }"));
    setFixedWidth(520);

    auto* lbl = new QLabel(QStringLiteral("Macro Text : "), this);
    QFont bf = lbl->font();
    bf.setBold(true);
    lbl->setFont(bf);
    memMacroText = new QPlainTextEdit(this);
    memMacroText->setFrameShape(QFrame::NoFrame);
    memMacroText->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }"));
    QFont mf = memMacroText->font();
    mf.setPixelSize(13);
    memMacroText->setFont(mf);
    memMacroText->setTabChangesFocus(true);
    // Room for three text lines plus 12 pixels. The font has to be set before this, since the line
    // spacing is read from it.
    memMacroText->setFixedHeight(memMacroText->fontMetrics().lineSpacing() * 3 + 12);
    memMacroText->installEventFilter(this);

    btnMacroDropper = new QToolButton(this);
    btnMacroDropper->setIcon(QIcon::fromTheme(QStringLiteral("go-down")));
    btnMacroDropper->setText(QStringLiteral("Macros"));
    btnMacroDropper->setAutoRaise(true);
    btnMacroDropper->setToolTip(QStringLiteral("Click for drop down list of available macros"));
    btnClear = new QToolButton(this);
    btnClear->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear")));
    btnClear->setText(QStringLiteral("Clear"));
    btnClear->setAutoRaise(true);
    btnClear->setToolTip(QStringLiteral("Click to clear rename macro text"));

    // Light faces so the dark icons stand out on the dark form.
    for (QToolButton* b : {btnMacroDropper, btnClear})
        b->setStyleSheet(QStringLiteral("QToolButton { background: #E0E0E0; border-radius: 3px; padding: 2px; }"));

    popMacros = new QMenu(this);
    bool first = true;
    for (const auto& g : groups) {
        QMenu* target = popMacros;
        // A titled group becomes a sub-menu; an untitled one goes into the main menu behind a
        // separator, unless it is the very first. One titled and two untitled groups give a
        // sub-menu, a separator, entries, a separator and entries.
        if (!g.Title.isEmpty()) {
            target = popMacros->addMenu(g.Title);
        } else if (!first) {
            popMacros->addSeparator();
        }
        for (const QString& m : g.Macros) {
            QAction* a = target->addAction(m);
            // The text is captured by value because the groups belong to the caller and may be
            // gone when the entry is clicked.
            connect(a, &QAction::triggered, this, [this, m] { InsertMacro(m); });
        }
        first = false;
    }
    connect(btnMacroDropper, &QToolButton::clicked, this, [this] { popMacros->popup(QCursor::pos()); });
    connect(btnClear, &QToolButton::clicked, this, &TfrmDLGRenameMacro::btnClearClick);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnMacroDropper);
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(lbl, 0, Qt::AlignTop);
    row->addWidget(memMacroText, 1);
    row->addLayout(buttons);
    auto* root = new QVBoxLayout(this);
    root->addLayout(row);
    root->addWidget(MakeOkCancelPanel(this));
    memMacroText->setFocus();
}

void TfrmDLGRenameMacro::InsertMacro(const QString& macro)
{
    // textCursor() returns a copy, but inserting through it edits the memo's document and the
    // visible caret moves along, so macros picked one after another line up in order.
    memMacroText->textCursor().insertText(macro);
}

void TfrmDLGRenameMacro::btnClearClick()
{
    if (AskQuestion(QStringLiteral("Are you sure?")).IsYes())
        memMacroText->clear();
}

bool TfrmDLGRenameMacro::eventFilter(QObject* obj, QEvent* e)
{
    // A pattern is one line: Enter never inserts a line break (it presses OK).
    if (obj == memMacroText && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true keeps the
        // memo from handling the key as well.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            done(mrOK);
            return true;
        }
    }
    return QDialog::eventFilter(obj, e);
}

QString ShowRenameMacroEditor(const QString& caption, const QString& pattern)
{
    TfrmDLGRenameMacro dlg(RenameMacroMenu(), DialogParent());
    if (!caption.trimmed().isEmpty())
        dlg.setWindowTitle(caption);
    dlg.memMacroText->setPlainText(pattern);
    // setPlainText leaves the caret at the start; moving it to the end makes a picked macro extend
    // the pattern instead of preceding it.
    dlg.memMacroText->moveCursor(QTextCursor::End);
    // Cancel and OK on an empty memo both give an empty text, so callers cannot tell them apart.
    if (dlg.exec() != mrOK)
        return QString();
    return dlg.memMacroText->toPlainText();
}
