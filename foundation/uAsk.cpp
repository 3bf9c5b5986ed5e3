/*
 * Asks a yes/no question in a modal dialog and returns the result as a TAnswer. AskQuestion
 * creates the dialog, fills in the text and blocks in exec() until a button or reject() calls
 * done() with a code. DefaultAsker wraps that call as a function object for code that is handed
 * its asker.
 */
#include "uAsk.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QTextEdit>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "uDialogUtil.h"

TfrmAsk::TfrmAsk(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Question"));
    resize(457, 122);

    Memo1 = new QTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps keyboard focus on the buttons, so the text cannot swallow Enter or Tab.
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setAcceptRichText(false);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    Memo1->setFont(f);
    Memo1->setStyleSheet(QStringLiteral("QTextEdit { background: palette(base); }"));

    BitBtn1 = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-ok")), QStringLiteral("&Yes"), this);
    BitBtn2 = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-cancel")), QStringLiteral("&No"), this);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrNo); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    auto* root = new QVBoxLayout(this);
    root->addWidget(Memo1, 1);
    root->addLayout(buttons);

    tmrBringtoFront = new QTimer(this);
    tmrBringtoFront->setSingleShot(true);
    tmrBringtoFront->setInterval(1000);
    connect(tmrBringtoFront, &QTimer::timeout, this, [this] {
        raise();
        activateWindow();
    });
    // Counts from construction, not from showing: one second later the dialog is raised once more,
    // in case another window has covered it.
    tmrBringtoFront->start();
}

void TfrmAsk::reject()
{
    // Escape and the close box both land here: they answer No.
    done(mrNo);
}

void TfrmAsk::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    raise();
    activateWindow();
    BitBtn1->setFocus();
}

TAnswer AskQuestion(const QString& message)
{
    TfrmAsk dlg(DialogParent());
    dlg.Memo1->setPlainText(message);
    // Centre every paragraph of the message.
    QTextCursor c(dlg.Memo1->document());
    // The merge below reaches only selected paragraphs, so the whole document is selected, after
    // the text is set.
    c.select(QTextCursor::Document);
    QTextBlockFormat bf;
    bf.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(bf);
    return TAnswer(dlg.exec());
}

TAsker DefaultAsker()
{
    // The lambda captures nothing, so it can be stored and called at any later time.
    return [](const QString& q) { return AskQuestion(q); };
}
