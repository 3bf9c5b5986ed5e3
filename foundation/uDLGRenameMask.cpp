/*
 * Asks for a rename mask below a read-only list of help lines. TryGetRenameMask seeds the field,
 * runs the dialog and returns the text exactly as entered, without checking it against the listed
 * macros. GetRenameMask adds only the conversion of Cancel to an empty text.
 */
#include "uDLGRenameMask.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "uDialogUtil.h"
#include "uMacros.h"


TfrmDLGRenameMask::TfrmDLGRenameMask(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Rename Files With Mask"));
    setStyleSheet(QStringLiteral("TfrmDLGRenameMask { background: #1E1E1E; } QLabel { color: white; }"));
    resize(560, 520);

    memMacros = new QPlainTextEdit(this);
    // Read-only still allows selecting and copying, so a placeholder can be pasted into the mask
    // field.
    memMacros->setReadOnly(true);
    memMacros->setFrameShape(QFrame::NoFrame);
    memMacros->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #1E1E1E; color: white; }"));
    QFont mf = memMacros->font();
    mf.setPixelSize(13);
    memMacros->setFont(mf);
    memMacros->setPlainText(RenameMaskHelpLines().join(QLatin1Char('\n')));

    auto* lbl = new QLabel(QStringLiteral("Mask : "), this);
    QFont bf = lbl->font();
    bf.setBold(true);
    lbl->setFont(bf);
    txtMask = new QLineEdit(this);
    txtMask->setToolTip(QStringLiteral("Enter file mask (See above for macros)"));
    txtMask->setPlaceholderText(QStringLiteral("Enter file mask (See above for macros)"));

    auto* row = new QHBoxLayout;
    row->addWidget(lbl);
    row->addWidget(txtMask, 1);
    auto* root = new QVBoxLayout(this);
    // The stretch of 1 gives the help text the extra height when the window is enlarged; the mask
    // row keeps its own.
    root->addWidget(memMacros, 1);
    root->addLayout(row);
    root->addWidget(MakeOkCancelPanel(this));
    txtMask->setFocus();
}

std::optional<QString> TryGetRenameMask(const QString& mask)
{
    TfrmDLGRenameMask dlg(DialogParent());
    dlg.txtMask->setText(mask);
    // OK on an empty field returns a present but empty text, which only callers of this form can
    // tell from Cancel.
    if (dlg.exec() != mrOK)
        return std::nullopt;
    return dlg.txtMask->text();
}

QString GetRenameMask(const QString& mask)
{
    return TryGetRenameMask(mask).value_or(QString());
}
