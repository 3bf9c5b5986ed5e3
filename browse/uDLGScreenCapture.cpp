/*
 * Shows the screen-capture options, keeps them in an ini object between uses and hands the
 * accepted values to the capture command. RegisterScreenCaptureDialog installs a handler in
 * TToolsCommands that builds a fresh dialog per call, loads it with ReadSettings, runs it and, on
 * OK, stores the values with WriteSettings and copies them into the request. The controls are the
 * only state in between, and cboCaptureChange keeps the rectangle fields in step with the chosen
 * kind.
 */
#include "uDLGScreenCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uDialogUtil.h"
#include "shell/uToolsCommands.h"

namespace {
const QString kSection = QStringLiteral("Dialogs");
}

TfrmDLGScreenCapture::TfrmDLGScreenCapture(QWidget* parent) : QDialog(parent ? parent : DialogParent())
{
    setWindowTitle(QStringLiteral("Screen Capture"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    seWait = new QSpinBox(this);
    seWait->setRange(0, 3600);
    seWait->setValue(5);
    chkWait = new QCheckBox(this);
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(seWait, 1);
    waitRow->addWidget(chkWait);
    form->addRow(QStringLiteral("Wait (Seconds) : "), waitRow);
    chkHide = new QCheckBox(QStringLiteral("&Hide Interface ? "), this);
    form->addRow(QStringLiteral("Hide : "), chkHide);
    cboCapture = new QComboBox(this);
    // The order is fixed: cboCaptureChange tests for index 2, and the index itself is stored in
    // the settings and passed on in the request.
    cboCapture->addItems({QStringLiteral("Whole Screen"), QStringLiteral("Primary Monitor"), QStringLiteral("Rectangle")});
    form->addRow(QStringLiteral("Capture : "), cboCapture);
    pnlRect = new QWidget(this);
    auto* rect = new QHBoxLayout(pnlRect);
    rect->setContentsMargins(0, 0, 0, 0);
    for (QSpinBox** b : {&seTop, &seLeft, &seBottom, &seRight}) {
        *b = new QSpinBox(pnlRect);
        (*b)->setRange(0, 65535);
        rect->addWidget(*b);
    }
    pnlRect->setEnabled(false);
    form->addRow(QStringLiteral("Rectangle(T,L,B,R) : "), pnlRect);
    chkClipboard = new QCheckBox(QStringLiteral("&Copy to Clipboard ? "), this);
    form->addRow(QStringLiteral("Clipboard : "), chkClipboard);
    lay->addLayout(form);
    lay->addWidget(MakeOkCancelPanel(this));
    connect(cboCapture, &QComboBox::currentIndexChanged, this, [this] { cboCaptureChange(); });
    seWait->setFocus();
}

void TfrmDLGScreenCapture::cboCaptureChange() { pnlRect->setEnabled(cboCapture->currentIndex() == 2); }

void TfrmDLGScreenCapture::ReadSettings(const TBigIniFile& ini)
{
    chkHide->setChecked(ini.ReadBool(kSection, QStringLiteral("ScreenCapture_Hide"), true));
    chkWait->setChecked(ini.ReadBool(kSection, QStringLiteral("ScreenCapture_Wait"), true));
    // The box limits the stored number to its range, so 5000 becomes 3600 seconds.
    seWait->setValue(ini.ReadInteger(kSection, QStringLiteral("ScreenCapture_WaitInt"), 5));
    // The default 5 lies outside the three items, so a missing key is treated like a stored kind
    // that is out of range.
    const int what = ini.ReadInteger(kSection, QStringLiteral("ScreenCapture_CaptureWhat"), 5);
    // A stored kind outside the list leaves the choice as it stands (the first item at first).
    if (what >= 0 && what < cboCapture->count())
        cboCapture->setCurrentIndex(what);
    seTop->setValue(ini.ReadInteger(kSection, QStringLiteral("ScreenCapture_Top"), 0));
    seLeft->setValue(ini.ReadInteger(kSection, QStringLiteral("ScreenCapture_Left"), 0));
    seBottom->setValue(ini.ReadInteger(kSection, QStringLiteral("ScreenCapture_Bottom"), 0));
    seRight->setValue(ini.ReadInteger(kSection, QStringLiteral("ScreenCapture_Right"), 0));
    chkClipboard->setChecked(ini.ReadBool(kSection, QStringLiteral("ScreenCapture_CopyToClipboard"), false));
    // Needed even after setCurrentIndex, because currentIndexChanged stays silent when the index
    // does not change.
    cboCaptureChange();
}

// The rectangle is written even while its fields are disabled, so its numbers survive a capture of
// another kind. The values go into the ini object only; this method does not call UpdateFile.
void TfrmDLGScreenCapture::WriteSettings(TBigIniFile& ini) const
{
    ini.WriteBool(kSection, QStringLiteral("ScreenCapture_Hide"), chkHide->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ScreenCapture_Wait"), chkWait->isChecked());
    ini.WriteInteger(kSection, QStringLiteral("ScreenCapture_WaitInt"), seWait->value());
    ini.WriteInteger(kSection, QStringLiteral("ScreenCapture_CaptureWhat"), cboCapture->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("ScreenCapture_Top"), seTop->value());
    ini.WriteInteger(kSection, QStringLiteral("ScreenCapture_Left"), seLeft->value());
    ini.WriteInteger(kSection, QStringLiteral("ScreenCapture_Bottom"), seBottom->value());
    ini.WriteInteger(kSection, QStringLiteral("ScreenCapture_Right"), seRight->value());
    ini.WriteBool(kSection, QStringLiteral("ScreenCapture_CopyToClipboard"), chkClipboard->isChecked());
}

void RegisterScreenCaptureDialog()
{
    TToolsCommands::ScreenCaptureDialog = [](QWidget* parent, TBigIniFile& ini, TScreenCaptureRequest& r) {
        TfrmDLGScreenCapture dlg(parent);
        dlg.ReadSettings(ini);
        // Cancelling returns before anything is written, so both the ini settings and the request
        // keep their old values.
        if (dlg.exec() != QDialog::Accepted)
            return false;
        dlg.WriteSettings(ini);
        r.Hide = dlg.chkHide->isChecked();
        r.Wait = dlg.chkWait->isChecked();
        r.WaitSeconds = dlg.seWait->value();
        r.CaptureWhat = dlg.cboCapture->currentIndex();
        // The four sides are copied whatever the kind; CaptureWhat tells whether Rectangle was
        // chosen.
        r.Top = dlg.seTop->value();
        r.Left = dlg.seLeft->value();
        r.Bottom = dlg.seBottom->value();
        r.Right = dlg.seRight->value();
        r.CopyToClipboard = dlg.chkClipboard->isChecked();
        return true;
    };
}
