// The new-image dialog shares the size presets with the batch resize window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "TestServices.h"
#include "TestUtil.h"
#include "batch/uDLGBatchResize.h"
#include "foundation/uBigIni.h"
#include "foundation/uHost.h"
#include "foundation/uSizePresets.h"
#include "shell/uDLGNewImage.h"

namespace {
// Each test gets a new fixture, but the ini file on disk is the same one for all, so presets and
// remembered values would pass from test to test if SetUp did not remove them.
struct NewImageDialog : ::testing::Test {
    void SetUp() override
    {
        s.Options.ConfigFile = Host().MainIniFile();
        QDir().mkpath(QFileInfo(s.Options.ConfigFile).absolutePath());
        s.Options.Dirs.LastDocumentDir = TestUtil::freshDir("nid") + "/";
        ClearSizePresets(s.Options.ConfigFile);
        for (const QString& n : ReadImagePresetNames(s.Options.ConfigFile))
            DeleteImagePreset(s.Options.ConfigFile, n);
        TBigIniFile ini(s.Options.ConfigFile);
        // The dialog keeps its last values in this section; left in place, they would fill the
        // fields of the next test's dialog.
        ini.EraseSection("Dialogs");
        ini.UpdateFile();
    }
    TTestServices s;
};
}  // namespace

TEST_F(NewImageDialog, ASizePresetDeletedHereIsGoneForTheBatchResizeWindow)
{
    const QString cfg = s.Options.ConfigFile;
    ASSERT_TRUE(SetSizePreset(cfg, {"Web", 800, 600, "web"}).Ok());
    ASSERT_TRUE(SetSizePreset(cfg, {"Thumb", 150, 150, ""}).Ok());
    // Stays open while the other dialog changes the presets, so it shows the change only after
    // RefreshPresets reads them again.
    auto* batch = new TfrmDLGBatchResize(s);
    batch->RefreshPresets();
    ASSERT_EQ(batch->cboPresets->count(), 2);
    {
        TfrmDLGNewImage d(s);
        ASSERT_EQ(d.cboSizes->count(), 2);
        d.cboSizes->setCurrentIndex(0);
        // Deletes the selected size, which is Web at index 0.
        d.btnSizeEditor1Click();
        // Adding from here writes the size only and keeps one entry per name in any case.
        d.AskText = [](const QString&, const QString&, const QString&) { return QString("THUMB"); };
        d.seWidth->setValue(64);
        // The name typed is "THUMB", which matches the stored "Thumb". That entry gets the width
        // 64 and keeps its spelling, so the count below is 1 and not 2.
        d.btnSizeEditorClick();
        d.reject();
    }
    batch->RefreshPresets();
    ASSERT_EQ(batch->cboPresets->count(), 1);
    EXPECT_EQ(batch->cboPresets->itemText(0), "Thumb");
    EXPECT_EQ(ReadSizePreset(cfg, "Thumb").Width, 64);
    EXPECT_FALSE(TBigIniFile(cfg).SectionExists("SizePreset_Web"));
    delete batch;
}

TEST_F(NewImageDialog, RememberedValuesWinOverPresetsAndImagePresetsRoundTrip)
{
    const QString cfg = s.Options.ConfigFile;
    ASSERT_TRUE(SetImagePreset(cfg, {"Banner", 1500, 500, "$00FF0000", false}).Ok());
    {
        TBigIniFile ini(cfg);
        // Unlike the preset's 1500 x 500, so the value in the field tells which source won.
        ini.WriteInteger("Dialogs", "NewImage_Width", 321);
        ini.WriteInteger("Dialogs", "NewImage_Height", 123);
        ini.WriteString("Dialogs", "NewImage_BGColor", "clBlack");
        ini.WriteInteger("Dialogs", "NewImage_PresetIndex", 0);
        ini.WriteInteger("Dialogs", "NewImage_SizeIndex", 5);  // beyond the list
        ini.UpdateFile();
    }
    TfrmDLGNewImage d(s);
    EXPECT_EQ(d.seWidth->value(), 321);
    EXPECT_EQ(d.Background(), QColor(Qt::black));
    // SetUp removed the size presets, so the remembered 5 points at nothing and no entry is
    // selected.
    EXPECT_EQ(d.cboSizes->currentIndex(), -1);
    EXPECT_EQ(d.cboPresets->currentIndex(), 0);
    // Index 0 is already current, and a combo box signals no change when it is set again, so the
    // handler is called directly.
    d.cboPresetsChange();  // choosing the preset applies it
    EXPECT_EQ(d.seWidth->value(), 1500);
    EXPECT_EQ(d.Background(), QColor(0, 0, 255));  // "$00FF0000" is blue in the stored BGR order

    // OK needs a name and both sides above 0.
    d.tmrUpdateTimer();
    // The timer's handler sets the button's state; calling it by hand saves waiting for the timer.
    // The name is still empty here.
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.feFilename->setText("/tmp/x.png");
    d.seHeight->setValue(0);
    d.tmrUpdateTimer();
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.seHeight->setValue(10);
    d.tmrUpdateTimer();
    EXPECT_TRUE(d.btnOK->isEnabled());

    // Transparent disables the colour row; the colour still goes with the preset.
    d.chkTransparent->setChecked(true);
    EXPECT_FALSE(d.pnlBackground->isEnabled());
    d.AskText = [](const QString&, const QString&, const QString&) { return QString("banner"); };
    d.btnAddPresetClick();
    EXPECT_EQ(ReadImagePresetNames(cfg), QStringList{"Banner"});
    const TImagePreset p = ReadImagePreset(cfg, "Banner");
    EXPECT_TRUE(p.Transparent);
    // The height comes from the field as last edited, not from the 500 the preset held before.
    EXPECT_EQ(p.Height, 10);
    EXPECT_EQ(p.BGColor, "clBlue");  // a colour with a name is stored by its name

    // An existing file answered No leaves no name.
    const QString existing = TestUtil::writeFile(TestUtil::freshDir("nid") + "/old.png", "x");
    s.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return existing; };
    s.AskAnswer = [](const QString&) { return 7; };
    d.feFilenameBrowse();
    // The field still held /tmp/x.png, so the refused choice has to clear it, not merely leave it
    // alone.
    EXPECT_TRUE(d.feFilename->text().isEmpty());
    EXPECT_EQ(s.Questions.value(0), "That file exist's, is that okay?");

    d.btnDeletePresetClick();
    EXPECT_TRUE(ReadImagePresetNames(cfg).isEmpty());
    d.seWidth->setValue(777);
    d.reject();
    // Cancelling stores the fields as well. The file is opened anew, and the default of 0 would
    // show a missing value.
    EXPECT_EQ(TBigIniFile(cfg).ReadInteger("Dialogs", "NewImage_Width", 0), 777);
}
