/*
 * Checks how the main settings get their program paths, are loaded from a configuration file and
 * are written back to it. The cases that use files set the paths first, then load, and only then
 * change or save anything, working in a new directory. Loading also repairs values, so a saved
 * file can differ from the one read, but a second load and save must leave it unchanged. One case
 * needs no files and walks the option table itself, looking for keys or save positions used twice.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "uOptions.h"

namespace {
// The paths are set before anything is loaded because defaults such as the wallpaper folder are
// built on them.
TMainSettings freshSettings(const QString& root)
{
    TMainSettings s;
    SetProgramPaths(s, root + "/appdata/", root + "/prog/");
    return s;
}
}

TEST(Options, ProgramPathsAndDefaults)
{
    const QString root = TestUtil::freshDir("opt");
    TMainSettings s = freshSettings(root);
    const QString app = root + "/appdata/Tamrindo/";
    EXPECT_EQ(s.Options.Dirs.AppDir, app);
    EXPECT_EQ(s.Options.ConfigFile, app + "Tamrindo.cfg");
    EXPECT_EQ(s.Options.PelarOptions.FavouritesFile, app + "Fav.ivList");
    // Checked before the load, so creating these folders is the work of SetProgramPaths.
    for (const char* sub : {"Desktops/", "Categories/", "Wallpapers/", "Templates/"})
        EXPECT_TRUE(QFileInfo(app + sub).isDir()) << sub;

    // This file was never written, so the values checked after the load are defaults.
    TBigIniFile empty(root + "/none.cfg");
    LoadMainSettings(s, empty);
    EXPECT_EQ(s.MRULimit, 50);
    EXPECT_EQ(s.Options.IV_SSInt, 5000);
    EXPECT_EQ(s.Options.IV_GridDark, 0x808080);
    EXPECT_EQ(s.Options.IV_GridLight, 0xC0C0C0);
    EXPECT_EQ(s.Options.IB_ThumbBackColor, 0x1E1E1E);
    EXPECT_EQ(s.Options.IB_ThumbWidth, 150);
    EXPECT_TRUE(s.Options.PelarOptions.ClearRecentlyClosed);
    EXPECT_TRUE(s.Controls.Unique);
    EXPECT_EQ(s.Options.Dirs.WallpaperDir, app + "Wallpapers/");
    EXPECT_EQ(s.Options.RepoFile, app + "CollectionRepo.vtcr");
}

TEST(Options, LoadSaveRoundTripKeepsForeignSectionsAndMendsValues)
{
    const QString root = TestUtil::freshDir("opt");
    const QString exe = TestUtil::writeFile(root + "/bin/editor", "#!/bin/sh\n");
    const QString cfg = TestUtil::writeFile(root + "/Tamrindo.cfg",
        "[Properties]\r\nGUID={ABC}\r\n\r\n"
        "[Murafin]\r\nInterval=300\r\nSource=/x/list.ivList\r\n\r\n"
        "[imageviewer]\r\nSSInt=0\r\nGridDark=$00123456\r\nCellSize=33\r\nForeignKey=keep me\r\n\r\n"
        "[ComicViewer]\r\nssInt=3000\r\n\r\n"
        "[Dirs]\r\nLastZipDir=/pics/zips\r\n\r\n"
        "[PelarOptions]\r\nDesktopAutoSave=0\r\nExternalEXEHex=/deleted/hexer\r\nExternalEXEImage=" + exe.toUtf8() +
        "\r\nMRULimit=abc\r\n\r\n"
        "[Desktops]\r\nAutoSave=1\r\nCount=1\r\n1=/d/one.vtDesk\r\n\r\n"
        "[Privacy]\r\nRememberLastDesktop=0\r\n\r\n"
        "[Main]\r\nLastDesktop=/d/one.vtDesk\r\n\r\n"
        "[ImageBrowser]\r\nThumb_Width=-7\r\nThumb_BackColor=clRed\r\n\r\n");

    TMainSettings s = freshSettings(root);
    {
        // The scope ends this reader before the same file is opened again for saving.
        TBigIniFile ini(cfg);
        LoadMainSettings(s, ini);
    }
    EXPECT_EQ(s.Options.IV_SSInt, 5000);  // 0 is never an interval
    EXPECT_EQ(s.Options.Comic_SSInt, 3000);
    EXPECT_EQ(s.Options.IV_GridDark, 0x123456);
    // Without grid keys of its own the comic viewer takes the image viewer's.
    EXPECT_EQ(s.Options.Comic_GridDark, 0x123456);
    EXPECT_EQ(s.Options.Comic_CellSize, 33);
    EXPECT_EQ(s.Options.Dirs.LastZipDir, "/pics/zips/");
    // The path of an external program is kept only if the file exists: the hex editor's is missing
    // and becomes empty, while the image editor's was created above.
    EXPECT_EQ(s.Options.PelarOptions.ExternalEXEHex, "");
    EXPECT_EQ(s.Options.PelarOptions.ExternalEXEImage, exe);
    // The two sections disagree, 0 in PelarOptions and 1 in Desktops, and the value from Desktops
    // counts.
    EXPECT_TRUE(s.Options.PelarOptions.DesktopAutoSave);
    // RememberLastDesktop is 0, so the path under Main is dropped on load, and the save below
    // writes it back empty.
    EXPECT_EQ(s.DesktopFile, "");
    EXPECT_EQ(s.MRULimit, 50);  // not a number: default
    // Not every odd number is mended: a negative width is kept as it is.
    EXPECT_EQ(s.Options.IB_ThumbWidth, -7);
    // Red sits in the lowest byte of these colour numbers, so clRed reads as 0x0000FF.
    EXPECT_EQ(s.Options.IB_ThumbBackColor, 0x0000FF);

    {
        TBigIniFile ini(cfg);
        SaveMainSettings(s, ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TBigIniFile after(cfg);
    EXPECT_EQ(after.ReadString("Murafin", "Source", ""), "/x/list.ivList");
    // The file spells this section imageviewer, so finding the key depends on section names being
    // compared without regard to case.
    EXPECT_EQ(after.ReadString("ImageViewer", "ForeignKey", ""), "keep me");
    EXPECT_EQ(after.ReadString("Properties", "GUID", ""), "{ABC}");
    EXPECT_EQ(after.ReadString("ImageViewer", "SSInt", ""), "5000");
    EXPECT_EQ(after.ReadString("ComicViewer", "ssInt", ""), "3000");
    EXPECT_EQ(after.ReadString("Dirs", "LastZipDir", ""), "/pics/zips/");
    EXPECT_EQ(after.ReadString("PelarOptions", "ExternalEXEHex", "x"), "");
    EXPECT_EQ(after.ReadString("PelarOptions", "DesktopAutoSave", ""), "0");  // never written
    EXPECT_EQ(after.ReadString("Desktops", "AutoSave", ""), "1");
    EXPECT_EQ(after.ReadString("Desktops", "1", ""), "/d/one.vtDesk");
    EXPECT_EQ(after.ReadString("Main", "LastDesktop", "x"), "");
    EXPECT_EQ(after.ReadString("ImageViewer", "GridDark", ""), "$00123456");
    EXPECT_EQ(after.ReadString("ImageBrowser", "Thumb_BackColor", ""), "clRed");
    EXPECT_EQ(after.ReadString("Options", "Unique", ""), "1");

    // A second load and save changes nothing more.
    const QByteArray first = TestUtil::readFile(cfg);
    TMainSettings again = freshSettings(root);
    {
        TBigIniFile ini(cfg);
        LoadMainSettings(again, ini);
        SaveMainSettings(again, ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // Compared byte by byte, so the order of keys and the line endings must hold still too.
    EXPECT_EQ(TestUtil::readFile(cfg), first);
}

TEST(Options, EverySavedKeyHasOneDistinctSavePosition)
{
    QSet<int> seen;
    QSet<QString> keys;
    for (const OptionRow& r : MainOptionRows()) {
        // Both parts are lowered so that two rows differing only in case, such as SSInt and ssInt
        // in one section, count as the same key.
        const QString id = QString(r.Section).toLower() + "/" + QString(r.Key).toLower();
        EXPECT_FALSE(keys.contains(id)) << id.toStdString();
        keys.insert(id);
        // Position 0 marks a row that is not saved, so several rows may share it, though their
        // keys must still be distinct.
        if (r.SaveOrder == 0)
            continue;
        EXPECT_FALSE(seen.contains(r.SaveOrder)) << id.toStdString();
        seen.insert(r.SaveOrder);
    }
}

TEST(Options, RememberedDesktopIsReadAndWrittenWhileRemembering)
{
    const QString root = TestUtil::freshDir("opt");
    const QString cfg = TestUtil::writeFile(root + "/T.cfg", "[Main]\r\nLastDesktop=/d/a.vtDesk\r\n");
    TMainSettings s = freshSettings(root);
    TBigIniFile ini(cfg);
    LoadMainSettings(s, ini);
    // The file has no Privacy section, so remembering the desktop is the default.
    EXPECT_EQ(s.DesktopFile, "/d/a.vtDesk");
    // Reading the path only remembers the desktop; it does not make it active.
    EXPECT_FALSE(s.DesktopActive);
    s.DesktopFile = "/d/b.vtDesk";
    SaveMainSettings(s, ini);
    EXPECT_EQ(ini.ReadString("Main", "LastDesktop", ""), "/d/b.vtDesk");
}
