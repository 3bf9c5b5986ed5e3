// The collection file: what a file written elsewhere opens as, what the document writes back
// and when, and what the wallpaper changer reads of a file saved here.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLocale>

#include "TestUtil.h"
#include "changer/uChangerSources.h"
#include "collections/uCollectionDocument.h"
#include "foundation/uBigIni.h"
#include "foundation/uCollectionFile.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// Both keys serve as ini section names and as prefixes for related ones: kKeyA alone holds a
// section's own values, kKeyA + "_Contents" its image list, and kKeyA + "_a.jpg" the properties of
// one image. The tests build the same names when they look into the file.
const char* kKeyA = "{0A1B2C3D-0000-4000-8000-00000000000A}";
const char* kKeyB = "{0A1B2C3D-0000-4000-8000-00000000000B}";

// A collection as the Windows program lays it out: CR LF, backslash paths (relative and
// absolute), keys missing here and there, and a Latin-1 byte in a caption.
QByteArray windowsCollection()
{
    QByteArray t;
    t += "[Properties]\r\nGUID={11111111-2222-4333-8444-555555555555}\r\nTitle=Trips\r\nAuthor=ann\r\n"
         "CreatedOn=16/12/2026\r\nNSFW=1\r\nTags=cats, dogs\r\n\r\n";
    t += "[Properties_Notes]\r\nCount=2\r\n1=first line\r\n2=second line\r\n\r\n";
    t += "[Options]\r\nPanelWidth=320\r\nLastSection=1\r\n\r\n";
    // Lists are stored as Count followed by entries numbered from 1. Here the entries are section
    // keys, and their order is the order in which the document numbers the sections from 0.
    t += "[Sections]\r\nCount=2\r\n1=" + QByteArray(kKeyA) + "\r\n2=" + QByteArray(kKeyB) + "\r\n\r\n";
    t += "[" + QByteArray(kKeyA) + "]\r\nName=Beach\r\nImageIndex=1\r\nTags=sea\r\nLastIndex=1\r\n\r\n";
    t += "[" + QByteArray(kKeyA) + "_Contents]\r\nCount=3\r\n1=images\\a.jpg\r\n2=D:\\pics\\b.jpg\r\n3=c.png\r\n\r\n";
    // The space after \xe9 ends the hex escape; a hex digit there would be read as part of it. The
    // lone byte E9 is not valid UTF-8, so it shows whether undecodable text survives. Width=0 and
    // the blank MD5 stand for values still to be measured.
    t += "[" + QByteArray(kKeyA) + "_a.jpg]\r\nCaption=Caf\xe9 view\r\nRating=7\r\nWidth=0\r\nHeight=600\r\nColorTag=3\r\n"
         "MD5= \r\nDescription=long day\r\nTags=SUN\r\n\r\n";
    // This section has no Name and no LastIndex, which covers a section that must be listed
    // although it has nothing to show as a title.
    t += "[" + QByteArray(kKeyB) + "]\r\nImageIndex=2\r\n\r\n";
    t += "[" + QByteArray(kKeyB) + "_Contents]\r\nCount=1\r\n1=/abs/d.jpg\r\n\r\n";
    return t;
}
}  // namespace

// Opens the sample and compares the document with it, both for stored values and for the defaults
// that fill in missing keys. The ASSERT lines stop the test where later lines would index sections
// that might not be there.
TEST(CollectionFile, WindowsFileOpensWithEverySectionImageAndProperty)
{
    const QString dir = freshDir("coll");
    const QString file = writeFile(dir + "/x.pzCollection", windowsCollection());
    TCollectionDocument doc;
    const CollectionOpenResult r = doc.Open(file);
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_FALSE(r.GuidAssigned);
    EXPECT_EQ(doc.Properties().Title, "Trips");
    EXPECT_EQ(doc.Properties().Author, "ann");
    EXPECT_TRUE(doc.Properties().NSFW);
    // The stored text 16/12/2026 is day first. Since 16 cannot be a month, reading it month first
    // could not give this date.
    EXPECT_EQ(doc.Properties().CreatedOn, QDate(2026, 12, 16));
    EXPECT_EQ(doc.Properties().ModifiedOn, QDate(1990, 1, 1));  // missing: the fixed default
    EXPECT_EQ(doc.Properties().Website, "http://");
    EXPECT_EQ(doc.Notes(), (QStringList{"first line", "second line"}));
    EXPECT_EQ(doc.PanelWidth(), 320);
    EXPECT_EQ(doc.LastSection(), 1);
    ASSERT_EQ(doc.SectionCount(), 2);
    EXPECT_EQ(doc.Section(0).Name, "Beach");
    // The stored ImageIndex is the numeric value of the marker: 1 reads as smFavourite here and 2
    // as smNSFW for the next section.
    EXPECT_EQ(doc.Section(0).ImageIndex, smFavourite);
    EXPECT_EQ(doc.Section(0).LastIndex, 1);
    EXPECT_EQ(doc.Section(1).Name, "");  // nameless, still listed
    EXPECT_EQ(doc.Section(1).ImageIndex, smNSFW);
    // Three entries under the first key plus one under the second give 4.
    EXPECT_EQ(doc.TotalImageCount(), 4);
    // Relative entries are resolved against the collection's own folder, and backslashes become
    // slashes. D:\pics\b.jpg counts as absolute because of its drive letter, so it must not get
    // the folder put in front, whatever system the test runs on.
    EXPECT_EQ(doc.Contents(0), (QStringList{dir + "/images/a.jpg", "D:/pics/b.jpg", dir + "/c.png"}));
    const recImageProperties a = doc.ImageProperties(0, dir + "/images/a.jpg");
    // The byte E9 comes in as the lone surrogate 0xDC00 + 0xE9 = 0xDCE9. Unlike a replacement
    // character, this still tells which byte was there, so saving can restore it.
    EXPECT_EQ(a.Caption, QString::fromUtf8("Caf") + QChar(0xDCE9) + " view");  // the raw byte, kept
    EXPECT_EQ(a.Rating, 7);
    EXPECT_EQ(a.Width, 0);  // stored 0: measure
    EXPECT_EQ(a.Height, 600);
    EXPECT_EQ(a.ColorTag, 3);
    EXPECT_EQ(a.MD5, "");   // blank: measure
    EXPECT_EQ(a.Tags, "SUN");
    // c.png is in the list but has no properties section. Its caption then comes from the file
    // name without the extension, and its colour tag is -1.
    const recImageProperties c = doc.ImageProperties(0, dir + "/c.png");
    EXPECT_EQ(c.Caption, "c");
    EXPECT_EQ(c.ColorTag, -1);
}

TEST(CollectionFile, NothingChangedLeavesTheFileByteForByte)
{
    const QString file = writeFile(freshDir("coll") + "/x.pzCollection", windowsCollection());
    const QByteArray before = readFile(file);
    TCollectionDocument doc;
    ASSERT_TRUE(doc.Open(file).ok());
    // Reading a list, with its paths turned absolute in memory, must not count as a change;
    // otherwise the calls below would rewrite the file.
    doc.Contents(0);
    EXPECT_TRUE(doc.Save().ok());
    EXPECT_TRUE(doc.Flush().ok());
    EXPECT_TRUE(doc.Close().ok());
    EXPECT_EQ(readFile(file), before);
    // Equal bytes alone would not rule out a rewrite with the same content, so the write counter
    // is checked too.
    EXPECT_EQ(doc.WriteCount(), 0);
}

TEST(CollectionFile, LeavingASectionWritesItsListAbsoluteAndKeepsOtherBytes)
{
    const QString dir = freshDir("coll");
    const QString file = writeFile(dir + "/x.pzCollection", windowsCollection());
    TCollectionDocument doc;
    ASSERT_TRUE(doc.Open(file).ok());
    // Section 0 has to be the selected one before the edits, because selecting another section
    // afterwards is what triggers the write.
    ASSERT_TRUE(doc.SelectSection(0).ok());
    // The edit works on the absolute paths that Contents returned, and the new list replaces the
    // old one as a whole. That is why the relative entries a.jpg and c.png are absolute in the
    // file afterwards.
    QStringList paths = doc.Contents(0);
    paths << dir + "/new.jpg";
    doc.SetContents(0, paths);
    recImageProperties p = doc.ImageProperties(0, dir + "/c.png");
    p.Rating = 9;
    // An ini value ends at the line break, so the text cannot be stored as it is. The CR LF pair
    // becomes one space: "two\r\nlines" is read back below as "two lines".
    p.Description = "two\r\nlines";
    doc.SetImageProperties(0, dir + "/c.png", p);
    EXPECT_EQ(doc.WriteCount(), 0);  // collected, not written yet
    ASSERT_TRUE(doc.SelectSection(1).ok());
    // The new list and the image properties go out together, so two kinds of change add 1 to the
    // counter.
    EXPECT_EQ(doc.WriteCount(), 1);

    TBigIniFile ini(file);
    QStringList stored;
    ini.ReadNumberedList(QString(kKeyA) + "_Contents", stored);
    EXPECT_EQ(stored, (QStringList{dir + "/images/a.jpg", "D:/pics/b.jpg", dir + "/c.png", dir + "/new.jpg"}));
    EXPECT_EQ(ini.ReadString(QString(kKeyA) + "_c.png", "Description", ""), "two lines");
    EXPECT_EQ(ini.ReadInteger(QString(kKeyA) + "_c.png", "Rating", 0), 9);
    // The caption with the Latin-1 byte is written back as that same byte.
    EXPECT_TRUE(readFile(file).contains("Caption=Caf\xe9 view\r\n"));
}

TEST(CollectionFile, FileWithoutPropertiesGetsDefaultsAndAGuidAtOnce)
{
    const QString dir = freshDir("coll");
    // There is no [Properties] section, so the document must supply the GUID and all other
    // properties itself.
    const QString file = writeFile(dir + "/bare.pzCollection", "[Sections]\r\nCount=0\r\n\r\n");
    const QString repo = dir + "/CollectionRepo.vtcr";
    // The repository lists this collection under its path in capitals. Finding the registered GUID
    // therefore depends on a comparison that ignores case.
    writeFile(repo, "[Repository]\r\nCount=1\r\n1={AAAAAAAA-0000-4000-8000-000000000001}\r\n\r\n"
                    "[{AAAAAAAA-0000-4000-8000-000000000001}]\r\nGUID={AAAAAAAA-0000-4000-8000-000000000001}\r\nFilename="
                    + file.toUpper().toUtf8() + "\r\n\r\n");
    TCollectionDocument doc;
    const CollectionOpenResult r = doc.Open(file, repo);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.GuidAssigned);
    EXPECT_EQ(doc.Properties().GUID, "{AAAAAAAA-0000-4000-8000-000000000001}");  // the registered one
    // A separate reader looks at the disk without any Save or Flush before it, so the GUID must
    // have been written by Open itself.
    EXPECT_EQ(TBigIniFile(file).ReadString("Properties", "GUID", ""), doc.Properties().GUID);
    EXPECT_EQ(doc.Properties().Copyright, QString::fromUtf8("Copyright © 202X, Original Owners"));
    EXPECT_TRUE(doc.Properties().EMail.endsWith("@<Your Server>.com"));

    // This file is not in the repository, so a new GUID is made: 36 characters plus two braces
    // give 38. It must also differ from the registered one.
    const QString other = writeFile(dir + "/other.pzCollection", "");
    TCollectionDocument doc2;
    ASSERT_TRUE(doc2.Open(other, repo).ok());
    EXPECT_EQ(doc2.Properties().GUID.size(), 38);
    EXPECT_NE(doc2.Properties().GUID, doc.Properties().GUID);
}

TEST(CollectionFile, DatesReadBackUnderAnotherLocale)
{
    // A default-constructed QLocale is a copy of the current default. setDefault acts on the whole
    // process, so the copy is put back after the loops to keep other tests unaffected.
    const QLocale saved;
    struct Case {
        QLocale::Language lang;
        QLocale::Territory territory;
    };
    const QDate when(2026, 12, 16);
    // Each of the three locales writes the date and each of the three reads it, which makes nine
    // combinations, such as text written under the United States and read under Germany.
    for (const Case w : {Case{QLocale::English, QLocale::UnitedKingdom}, Case{QLocale::English, QLocale::UnitedStates},
                         Case{QLocale::German, QLocale::Germany}}) {
        QLocale::setDefault(QLocale(w.lang, w.territory));
        const QString text = CollectionDateText(when);
        EXPECT_TRUE(text.contains("2026")) << text.toStdString();  // four-digit year
        for (const Case r : {Case{QLocale::English, QLocale::UnitedKingdom}, Case{QLocale::English, QLocale::UnitedStates},
                             Case{QLocale::German, QLocale::Germany}}) {
            QLocale::setDefault(QLocale(r.lang, r.territory));
            // The fallback is an invalid date, so text that cannot be parsed cannot pass as a
            // match by accident.
            EXPECT_EQ(ParseCollectionDate(text, QDate()), when) << text.toStdString();
        }
    }
    QLocale::setDefault(saved);
    EXPECT_EQ(ParseCollectionDate("01/01/1990", QDate()), QDate(1990, 1, 1));
    EXPECT_EQ(ParseCollectionDate("not a date", QDate(2000, 2, 3)), QDate(2000, 2, 3));
}

TEST(CollectionFile, NamesThatCannotLiveInAnIniFile)
{
    const QString dir = freshDir("coll");
    const QString file = writeFile(dir + "/n.pzCollection", "");
    TCollectionDocument doc;
    ASSERT_TRUE(doc.Open(file).ok());
    // A line break in a name would split the ini line, so the section is refused and the result is
    // empty. RenameSection refuses a carriage return in the same way, by returning false.
    EXPECT_FALSE(doc.AddSection("two\nlines").has_value());
    // Brackets are allowed here because the name is stored as a value, while the section header is
    // made from the key.
    const auto s = doc.AddSection("Fine [1]");
    ASSERT_TRUE(s.has_value());
    EXPECT_FALSE(doc.RenameSection(*s, "a\rb"));
    // An image whose name holds "]" cannot name its properties section: skipped, nothing else hurt.
    const QString odd = dir + "/odd]name.jpg";
    doc.SetContents(*s, {odd});
    recImageProperties p;
    p.Rating = 5;
    doc.SetImageProperties(*s, odd, p);
    ASSERT_TRUE(doc.Flush().ok());
    TBigIniFile ini(file);
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& name : sections)
        EXPECT_FALSE(name.contains("odd")) << name.toStdString();
    // The path itself is a plain value in the contents list, so the image stays in the collection
    // even though it has no properties section.
    EXPECT_EQ(ReadCollectionContents(ini, file, doc.Section(*s).Key), QStringList{odd});
    EXPECT_EQ(CollectionSectionName(ini, doc.Section(*s).Key), "Fine [1]");
}

TEST(CollectionFile, StructureChangesWriteSectionsSoAReopenShowsThemNamed)
{
    const QString file = writeFile(freshDir("coll") + "/s.pzCollection", windowsCollection());
    {
        TCollectionDocument doc;
        ASSERT_TRUE(doc.Open(file).ok());
        ASSERT_TRUE(doc.AddSection("One").has_value());
        ASSERT_TRUE(doc.AddSection("Two").has_value());
        // The names go from Beach, "", One, Two to "", One, Two after the delete. Moving index 2
        // to 0 then gives Two, "", One, the order expected after reopening.
        doc.DeleteSection(0);
        doc.MoveSection(2, 0);
        // No Save: the structure is on disk already.
    }
    TCollectionDocument doc;
    ASSERT_TRUE(doc.Open(file).ok());
    QStringList names;
    for (int i = 0; i < doc.SectionCount(); ++i)
        names << doc.Section(i).Name;
    EXPECT_EQ(names, (QStringList{"Two", "", "One"}));
    TBigIniFile ini(file);
    // Deleting a section also has to remove the sections that carry its key as a prefix, or the
    // properties of its images would stay behind in the file.
    EXPECT_FALSE(ini.SectionExists(QString(kKeyA)));
    EXPECT_FALSE(ini.SectionExists(QString(kKeyA) + "_a.jpg"));
}

TEST(CollectionFile, ManyImageChangesInASectionGiveOneWrite)
{
    const QString dir = freshDir("coll");
    const QString file = writeFile(dir + "/m.pzCollection", "");
    TCollectionDocument doc;
    ASSERT_TRUE(doc.Open(file).ok());
    const int s = *doc.AddSection("Big");
    const int t = *doc.AddSection("Other");
    // Adding sections writes to disk at once, so the counter is not zero here. The later checks
    // compare with this value.
    const int before = doc.WriteCount();
    ASSERT_TRUE(doc.SelectSection(s).ok());
    QStringList paths;
    for (int i = 0; i < 2000; ++i)
        paths << dir + QStringLiteral("/img%1.jpg").arg(i);
    doc.SetContents(s, paths);
    for (int i = 0; i < 2000; ++i) {
        recImageProperties p;
        p.Rating = i % 11;
        doc.SetImageProperties(s, paths[i], p);
        // Each call overwrites the previous index, so the last one, 1999, is what reaches the
        // file.
        doc.SetLastIndex(s, i);
    }
    EXPECT_EQ(doc.WriteCount(), before);
    ASSERT_TRUE(doc.SelectSection(t).ok());
    // One list, 2000 property records and 2000 index changes, 4001 calls in all, must end up in a
    // single write.
    EXPECT_EQ(doc.WriteCount(), before + 1);
    TBigIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger(doc.Section(s).Key + "_Contents", "Count", 0), 2000);
    // 1999 % 11 is 8. The default of -1 lies outside the 0 to 10 that the loop stores, so a
    // missing key cannot look like a rating.
    EXPECT_EQ(ini.ReadInteger(doc.Section(s).Key + "_img1999.jpg", "Rating", -1), 1999 % 11);
    EXPECT_EQ(ini.ReadInteger(doc.Section(s).Key, "LastIndex", -2), 1999);
}

TEST(CollectionFile, MurlShowsImagesOfACollectionSavedHere)
{
    const QString dir = freshDir("coll");
    const QString img = writeFile(dir + "/pics/one.jpg", "x");
    const QString file = writeFile(dir + "/c.pzCollection", "");
    {
        TCollectionDocument doc;
        ASSERT_TRUE(doc.Open(file).ok());
        const int s = *doc.AddSection("Walls");
        doc.SetContents(s, {img});
        // The added section is never left, so the image list needs this Save before the changer's
        // functions read the file from disk.
        ASSERT_TRUE(doc.Save().ok());
        ASSERT_TRUE(doc.Close().ok());
    }
    // The reader works in steps: first the section keys, then the names for those keys, then the
    // images under one key. The size check protects keys[0].
    const QStringList keys = murl::ReadCollectionSectionKeys(file);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(murl::ReadCollectionSectionNames(file, keys), QStringList{"Walls"});
    EXPECT_EQ(murl::ReadCollectionSection(file, keys[0]), QStringList{img});
}

TEST(CollectionFile, SavingOnANearlyFullDiskKeepsTheOldFile)
{
    TestUtil::SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a small disk here";
    const QString file = writeFile(disk.path() + "/full.pzCollection", windowsCollection());
    const QByteArray before = readFile(file);
    TCollectionDocument doc;
    ASSERT_TRUE(doc.Open(file).ok());
    ASSERT_TRUE(doc.SelectSection(0).ok());
    QStringList paths;
    // Each path is longer than 56 characters, so 3000 of them need well over 160,000 bytes, far
    // more than the 16 KiB left free.
    for (int i = 0; i < 3000; ++i)
        paths << QStringLiteral("/a/rather/long/folder/name/for/the/pictures/picture-%1.jpg").arg(i);
    doc.SetContents(0, paths);
    // The space is taken away after the collection is in place and open, so the failure falls on
    // the write in Flush and not on the setup.
    disk.leaveFree(16 * 1024);
    const WriteResult w = doc.Flush();
    EXPECT_FALSE(w.ok());
    EXPECT_FALSE(w.message.isEmpty());
    EXPECT_EQ(readFile(file), before);
}
