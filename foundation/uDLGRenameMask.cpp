#include "uDLGRenameMask.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "uDialogUtil.h"

namespace {
const char* const kMacroHelp[] = {
    "#DAY# - The current day (With Leading Zero)",
    "#MONTH# - The current month Number (With Leading Zero)",
    "#YEAR# - The current year",
    "#HOUR# - The current hour (With Leading Zero)",
    "#MINUTE#- The current minute (With Leading Zero)",
    "#SECOND# - The current second (With Leading Zero)",
    "",
    "#FILEPART# - The Filename part with extension",
    "#FILEPARTNOEXT# - The filename part minus extension",
    "#PATHPART# - The path of the filename",
    "#EXTPART# - The file extension",
    "#DRIVEPART# - The files drive",
    "#PATHCURRENT# - Just the name of the current directory with no other path details",
    "#PARTPARENT# - The Parent of the current files path",
    "",
    "#INDEX# - The file index position in file list",
    "#INDEXCOMMA# - The file index position with comma's",
    "",
    "#MD5# - The file's MD5 checksum",
    "#SHA1# - The files SHA1 checksum",
    "#CRC32# - The files CRC32 checksum",
    "",
    "#SIZE# - The file size in bytes",
    "#SIZECOMMA# - The file size in bytes with comma's",
    "",
    "#WIDTH# - The image width",
    "#WIDTHCOMMA# - The image width with comma's",
    "#HEIGHT# - The image height",
    "#HEIGHTCOMMA# - The image height with comma's",
};
}

TfrmDLGRenameMask::TfrmDLGRenameMask(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Rename Files With Mask"));
    setStyleSheet(QStringLiteral("TfrmDLGRenameMask { background: #1E1E1E; } QLabel { color: white; }"));
    resize(560, 520);

    memMacros = new QPlainTextEdit(this);
    memMacros->setReadOnly(true);
    memMacros->setFrameShape(QFrame::NoFrame);
    memMacros->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #1E1E1E; color: white; }"));
    QFont mf = memMacros->font();
    mf.setPixelSize(13);
    memMacros->setFont(mf);
    QStringList lines;
    for (const char* l : kMacroHelp)
        lines << QString::fromLatin1(l);
    memMacros->setPlainText(lines.join(QLatin1Char('\n')));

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
    root->addWidget(memMacros, 1);
    root->addLayout(row);
    root->addWidget(MakeOkCancelPanel(this));
    txtMask->setFocus();
}

std::optional<QString> TryGetRenameMask(const QString& mask)
{
    TfrmDLGRenameMask dlg(DialogParent());
    dlg.txtMask->setText(mask);
    if (dlg.exec() != mrOK)
        return std::nullopt;
    return dlg.txtMask->text();
}

QString GetRenameMask(const QString& mask)
{
    return TryGetRenameMask(mask).value_or(QString());
}
