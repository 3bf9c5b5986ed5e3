/*
 * Tests size presets kept in a configuration file, first through the free functions and then
 * through the editor dialog. A preset lives in two places: a numbered entry under SizePresets,
 * which gives its title and position, and a section named after the title, which holds width,
 * height and directory. The tests change one file and read it back to see that both places agree
 * and that titles match regardless of case.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uSizePresets.h"
#include "uDLGSizePresets.h"

TEST(SizePresets, AFileLaidOutOnWindowsLoadsAndTheLayoutRoundTrips)
{
    const QString dir = TestUtil::freshDir("sp");
    // The sample mixes CRLF line ends, backslashes, a section name in another case and a listed
    // title that has no section.
    const QString cfg = TestUtil::writeFile(dir + "/Tamrindo.cfg",
                                            "[SizePresets]\r\nCount=3\r\n1=Thumb\r\n2=Web Large\r\n3=Broken\r\n\r\n"
                                            "[SizePreset_Thumb]\r\nWidth=150\r\nHeight=150\r\nDir=Thumbs\\\r\n\r\n"
                                            "[sizepreset_web large]\r\nWidth=1920\r\nHeight=1080\r\nDir=web\\big\\\r\n\r\n");
    EXPECT_EQ(ReadSizePresetTitles(cfg), (QStringList{"Thumb", "Web Large", "Broken"}));
    const TSizePreset thumb = ReadSizePreset(cfg, "THUMB");
    EXPECT_EQ(thumb.Width, 150);
    EXPECT_EQ(thumb.Dir, "Thumbs/");
    EXPECT_EQ(ReadSizePreset(cfg, "Web Large").Dir, "web/big/");
    // A listed name without its section: each reader's own defaults.
    const TSizePreset broken = ReadSizePreset(cfg, "Broken", -1, -1, QString());
    EXPECT_EQ(broken.Width, -1);
    // Without a default from the caller, the directory falls back to the title plus a slash.
    EXPECT_EQ(ReadSizePreset(cfg, "Broken").Dir, "Broken/");

    // Export and import keep the layout; names differing only in case stay one preset.
    const QString file = dir + "/presets.vtSp";
    ASSERT_TRUE(ExportSizePresets(cfg, file).Ok());
    TBigIniFile exported(file);
    QStringList names;
    exported.ReadNumberedList("SizePresets", names);
    EXPECT_EQ(names, (QStringList{"Thumb", "Web Large", "Broken"}));
    EXPECT_EQ(exported.ReadInteger("SizePreset_Web Large", "Height", 0), 1080);
    const QString other = dir + "/other.cfg";
    ASSERT_TRUE(SetSizePreset(other, {"thumb", 1, 1, ""}).Ok());
    int imported = 0;
    ASSERT_TRUE(ImportSizePresets(other, file, &imported).Ok());
    // The count includes the overwritten preset as well as the two new ones. The entry already
    // there keeps its spelling "thumb" and its place, while its width goes from 1 to 150.
    EXPECT_EQ(imported, 3);
    EXPECT_EQ(ReadSizePresetTitles(other), (QStringList{"thumb", "Web Large", "Broken"}));
    EXPECT_EQ(ReadSizePreset(other, "Thumb").Width, 150);
}

TEST(SizePresets, SetAddsOrOverwritesIgnoringCaseAndRefusesBadNames)
{
    const QString cfg = TestUtil::freshDir("sp") + "/Tamrindo.cfg";
    ASSERT_TRUE(SetSizePreset(cfg, {"Phone", 1080, 1920, "phone"}).Ok());
    ASSERT_TRUE(SetSizePreset(cfg, {"PHONE", 720, 1280, ""}, false).Ok());
    EXPECT_EQ(ReadSizePresetTitles(cfg), QStringList{"Phone"});
    const TSizePreset p = ReadSizePreset(cfg, "phone");
    EXPECT_EQ(p.Width, 720);
    EXPECT_EQ(p.Dir, "phone/");  // withDir false left it
    // A title becomes part of a section header line, which brackets or a line break would spoil,
    // and it can also serve as a directory name, as the default for "Broken" shows.
    for (const char* bad : {"[x", "a]", "two\nlines", "..", "a/b"})
        EXPECT_EQ(SetSizePreset(cfg, {bad, 1, 1, ""}).Status, PresetStatus::Invalid) << bad;
    EXPECT_EQ(ReadSizePresetTitles(cfg), QStringList{"Phone"});
}

TEST(SizePresetEditor, AddSaveDeleteWriteAtOnce)
{
    const QString cfg = TestUtil::freshDir("spe") + "/Tamrindo.cfg";
    ASSERT_TRUE(SetSizePreset(cfg, {"Web", 800, 600, ""}).Ok());
    TfrmDLGSizePreset d(cfg);
    QString answer;
    QStringList warnings;
    d.AskText = [&](const QString&, const QString&, const QString&) { return answer; };
    d.Warn = [&](const QString& m) { warnings << m; };
    EXPECT_EQ(d.cboSizes->count(), 1);
    EXPECT_EQ(d.cboSizes->currentIndex(), -1);

    // Save and Delete need a selection.
    d.btnSaveClick();
    d.btnDeleteClick();
    EXPECT_EQ(ReadSizePresetTitles(cfg), QStringList{"Web"});

    answer = "Icon";
    d.seWidth->setValue(64);
    d.seHeight->setValue(64);
    d.txtDir->setText("icons");
    d.btnAddClick();
    EXPECT_EQ(ReadSizePreset(cfg, "Icon").Dir, "icons/");
    // The directory is shown in the form it was stored in, with the slash added.
    EXPECT_EQ(d.txtDir->text(), "icons/");
    // The same name in another case overwrites the values, one entry stays.
    answer = "ICON";
    d.seWidth->setValue(48);
    d.btnAddClick();
    EXPECT_EQ(ReadSizePresetTitles(cfg), (QStringList{"Web", "Icon"}));
    EXPECT_EQ(ReadSizePreset(cfg, "Icon").Width, 48);
    answer = "bad]name";
    d.btnAddClick();
    // The count runs from the start of the test, so it also shows that overwriting "Icon" and the
    // clicks without a selection raised no warning.
    EXPECT_EQ(warnings.size(), 1);
    d.reject();  // Cancel undoes nothing
    EXPECT_EQ(ReadSizePresetTitles(cfg), (QStringList{"Web", "Icon"}));

    d.cboSizes->setCurrentIndex(0);
    // The handler is called directly; it has to replace the 48 left in the width field with the
    // 800 stored for "Web".
    d.cboSizesChange();
    EXPECT_EQ(d.seWidth->value(), 800);
    d.btnDeleteClick();
    EXPECT_EQ(ReadSizePresetTitles(cfg), QStringList{"Icon"});
    // List entry and section are checked separately, since a title can be listed without having a
    // section.
    EXPECT_FALSE(TBigIniFile(cfg).SectionExists("SizePreset_Web"));
}
