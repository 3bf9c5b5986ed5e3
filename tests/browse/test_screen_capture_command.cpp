// The screen-capture dialog as the main window's capture command shows it: filled from the
// main settings store, written back only on OK.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include "DialogDriver.h"
#include "browse/uDLGScreenCapture.h"
#include "foundation/uBigIni.h"
#include "shell/uToolsCommands.h"

// With nothing stored, the dialog offers hiding, waiting and 5 seconds, and OK puts these into the
// request and the settings.
TEST(ScreenCaptureCommand, FirstUseOffersTheDefaultsAndOkWritesThem)
{
    // Registering fills the hook through which the tools commands open the dialog; without it
    // there would be nothing to call.
    RegisterScreenCaptureDialog();
    ASSERT_TRUE(TToolsCommands::ScreenCaptureDialog);
    TBigIniFile ini;
    TScreenCaptureRequest r;
    // A value other than the expected 0, so the check below proves that the dialog set it.
    r.CaptureWhat = 9;
    bool hide = false, wait = false;
    int seconds = 0;
    // Prepared before the call, because the call does not return until the dialog has been closed.
    WhenModal<TfrmDLGScreenCapture>([&](TfrmDLGScreenCapture* d) {
        hide = d->chkHide->isChecked();
        wait = d->chkWait->isChecked();
        seconds = d->seWait->value();
        d->accept();
    });
    ASSERT_TRUE(TToolsCommands::ScreenCaptureDialog(nullptr, ini, r));
    EXPECT_TRUE(hide);
    EXPECT_TRUE(wait);
    EXPECT_EQ(seconds, 5);
    EXPECT_EQ(r.CaptureWhat, 0) << "Whole Screen";
    // The fallback values here differ from the expected ones, so a key that was not written fails
    // the check.
    EXPECT_EQ(ini.ReadInteger("Dialogs", "ScreenCapture_CaptureWhat", -1), 0);
    EXPECT_TRUE(ini.ReadBool("Dialogs", "ScreenCapture_Hide", false));
    EXPECT_EQ(ini.ReadInteger("Dialogs", "ScreenCapture_WaitInt", -1), 5);
}

TEST(ScreenCaptureCommand, CancelWritesNothing)
{
    RegisterScreenCaptureDialog();
    TBigIniFile ini;
    ini.WriteInteger("Dialogs", "ScreenCapture_CaptureWhat", 2);
    TScreenCaptureRequest r;
    WhenModal<TfrmDLGScreenCapture>([](TfrmDLGScreenCapture* d) {
        // Changes the choice before cancelling, so the stored 2 would become 1 if cancelling wrote
        // anything.
        d->cboCapture->setCurrentIndex(1);
        d->reject();
    });
    EXPECT_FALSE(TToolsCommands::ScreenCaptureDialog(nullptr, ini, r));
    EXPECT_EQ(ini.ReadInteger("Dialogs", "ScreenCapture_CaptureWhat", -1), 2);
    EXPECT_FALSE(ini.ValueExists("Dialogs", "ScreenCapture_Hide"));
}
