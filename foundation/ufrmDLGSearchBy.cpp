/*
 * Asks for a search term and a case switch, starting from the values stored last time. AskSelectBy
 * fills the dialog, runs it and writes the answer back when it is accepted. While the dialog is
 * open, a timer polls the term and decides whether OK can be pressed.
 */
#include "ufrmDLGSearchBy.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "uBigIni.h"
#include "uSettings.h"
#include "uDialogUtil.h"
#include "uHost.h"

TfrmDLGSelectBy::TfrmDLGSelectBy(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Select Filename By : "));
    setStyleSheet(QStringLiteral("TfrmDLGSelectBy { background: #1E1E1E; } QLabel, QCheckBox { color: white; }"));
    txtSearchTerm = new QLineEdit(this);
    txtSearchTerm->setToolTip(QStringLiteral("Enter term to search filename by..."));
    txtSearchTerm->setPlaceholderText(QStringLiteral("Enter term to search filename by..."));
    txtSearchTerm->setMinimumWidth(280);
    chkCaseSensitive = new QCheckBox(QStringLiteral("Case Sensitive ? "), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Search Term : "), txtSearchTerm);
    form->addRow(QStringLiteral("Case Sensitive : "), chkCaseSensitive);
    auto* panel = MakeOkCancelPanel(this);
    btnOK = panel->button(QDialogButtonBox::Ok);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(panel);
    // Ties the window to its layout's size hint, so the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmDLGSelectBy::tmrUpdateTimer);
    tmrUpdate->start();
    txtSearchTerm->setFocus();
}

void TfrmDLGSelectBy::tmrUpdateTimer()
{
    // Trimming serves this test alone: three blanks keep OK disabled, but " cat" is returned and
    // stored with its leading blank.
    btnOK->setEnabled(!txtSearchTerm->text().trimmed().isEmpty());
}

std::optional<TSelectByChoice> AskSelectBy()
{
    const QString section = QStringLiteral("SelectByDialog");
    TfrmDLGSelectBy dlg(DialogParent());
    {
        // The block ends this settings object before exec(), so it is not held while the dialog
        // waits for the user; saving opens a new one.
        TSettingsFile iniStore(Host().MainIniFile());
        TBigIniFile& ini = iniStore.Ini();
        dlg.txtSearchTerm->setText(ini.ReadString(section, QStringLiteral("SearchTerm"), QString()));
        dlg.chkCaseSensitive->setChecked(ini.ReadBool(section, QStringLiteral("CaseSensitive"), false));
    }
    // The timer's first tick comes 250 ms later, so OK is matched to the loaded term by hand.
    dlg.tmrUpdateTimer();
    if (dlg.exec() != mrOK)
        return std::nullopt;
    TSelectByChoice choice{dlg.txtSearchTerm->text(), dlg.chkCaseSensitive->isChecked()};
    TSettingsFile iniStore(Host().MainIniFile());
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteString(section, QStringLiteral("SearchTerm"), choice.SearchTerm);
    ini.WriteBool(section, QStringLiteral("CaseSensitive"), choice.CaseSensitive);
    iniStore.Save();
    return choice;
}
