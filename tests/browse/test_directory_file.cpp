/*
 * Exercises the per-folder record file through real files on disk: properties are written for an
 * image name, read back, and sometimes compared with the raw text. The refresh tests seed a record
 * file, change the folder around it and check which sections and list entries remain. The filter
 * and tag tests pass a list of paths and rely on the stored records alone. Most tests work in a
 * fresh folder of their own; the one on the user's named folders uses the standard locations and
 * so has to clear what an earlier run left there.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "TestUtil.h"
#include "browse/uDirectoryFile.h"
#include "foundation/uBigIni.h"

using namespace TestUtil;

TEST(DirectoryFile, PropertiesRoundTripWithMultiLineDescription)
{
    const QString dir = freshDir(QStringLiteral("props"));
    writeFile(dir + QStringLiteral("/a.png"), "x");
    TFileProperties p;
    p.Caption = QStringLiteral("Harbour at dusk");
    p.Rating = 7;
    // Each part could break storage of one value per line: a bare LF, a CR LF pair, an equals sign
    // inside the value, and a path whose backslash is followed by n, which would come back as a
    // line break if backslashes were not escaped too.
    p.Description = QStringLiteral("First line\nSecond line with C:\\new\\path\r\nThird = line");
    p.Tags = QStringLiteral("sea, boats");
    p.Width = 640;
    p.Height = 480;
    p.ColorTag = 3;
    p.MD5 = QStringLiteral("0123abcd");
    ASSERT_TRUE(WriteFileProperties(dir, QStringLiteral("a.png"), p));

    const TFileProperties back = ReadFileProperties(dir, QStringLiteral("a.png"));
    EXPECT_EQ(back.Caption, p.Caption);
    EXPECT_EQ(back.Rating, 7);
    EXPECT_EQ(back.Description, p.Description);
    EXPECT_EQ(back.Tags, p.Tags);
    EXPECT_EQ(back.Width, 640);
    EXPECT_EQ(back.Height, 480);
    EXPECT_EQ(back.ColorTag, 3);
    EXPECT_EQ(back.MD5, p.MD5);
    // The stored file keeps every value on one line.
    const QString text = QString::fromUtf8(readFile(dir + QStringLiteral("/directory.vtdir")));
    // Read past the C++ quoting: the LF is stored as backslash and n, the CR LF as two such pairs,
    // and each backslash of the path is doubled. The later equals sign stays as it is, so a reader
    // must split the line at the first one only.
    EXPECT_TRUE(text.contains(QStringLiteral("Description=First line\\nSecond line with C:\\\\new\\\\path\\r\\nThird = line")));

    // A file without a section reads as defaults.
    const TFileProperties none = ReadFileProperties(dir, QStringLiteral("b.png"));
    EXPECT_TRUE(none.Caption.isEmpty());
    EXPECT_EQ(none.Rating, 0);
    // An unset colour tag is -1 while an unset rating is 0, so a record-free file is told apart
    // from one tagged 0.
    EXPECT_EQ(none.ColorTag, -1);
}

TEST(DirectoryFile, EscapeTable)
{
    // The third case holds a real backslash and the letter n, not a line break: it escapes to two
    // backslashes and n, and must not come back as LF. The lone and the trailing backslash check
    // that the end of the text is handled when nothing follows the backslash.
    const QString cases[] = {QString(), QStringLiteral("plain"), QStringLiteral("a\\nb"), QStringLiteral("\\"),
                             QStringLiteral("\n\n"), QStringLiteral("end\\")};
    for (const QString& c : cases) {
        EXPECT_FALSE(EscapeLineBreaks(c).contains(QLatin1Char('\n')));
        EXPECT_EQ(UnescapeLineBreaks(EscapeLineBreaks(c)), c) << c.toStdString();
    }
    // A value written before escaping existed (no backslashes) reads back unchanged.
    EXPECT_EQ(UnescapeLineBreaks(QStringLiteral("old value")), QStringLiteral("old value"));
}

TEST(DirectoryFile, UpdatePrunesVanishedFilesAndWritesOnlyOnChange)
{
    const QString dir = freshDir(QStringLiteral("prune")) + QLatin1Char('/');
    writeFile(dir + QStringLiteral("a.png"), "x");
    writeFile(dir + QStringLiteral("b.png"), "x");
    writeFile(dir + QStringLiteral("notes.txt"), "x");
    {
        // The block destroys this object before the update opens the same file, so two objects
        // never work on it at once.
        TBigIniFile ini(dir + DirectoryFileName);
        ini.WriteNumberedList(QStringLiteral("Files"), {dir + "a.png", dir + "b.png"});
        ini.WriteString(QStringLiteral("a.png"), QStringLiteral("Caption"), QStringLiteral("kept"));
        ini.WriteString(QStringLiteral("b.png"), QStringLiteral("Caption"), QStringLiteral("gone"));
        ini.WriteString(QStringLiteral("Browsing"), QStringLiteral("LastUsedCategory"), QStringLiteral("Boats"));
    }
    QFile::remove(dir + QStringLiteral("b.png"));
    // The upper-case extension checks that images are recognised whatever the case, and that the
    // name is listed with its own spelling.
    writeFile(dir + QStringLiteral("c.JPG"), "x");

    // The category passed in loses to the one already stored under Browsing, so Boats comes back
    // rather than Other.
    const TDirectoryRefresh r = UpdateDirectoryFile(dir, QStringLiteral("Other"));
    EXPECT_TRUE(r.Written);
    EXPECT_EQ(r.LastUsedCategory, QStringLiteral("Boats"));
    {
        TBigIniFile ini(dir + DirectoryFileName);
        QStringList files;
        ini.ReadNumberedList(QStringLiteral("Files"), files);
        // The new image is added, the vanished one leaves no gap, and notes.txt stays out because
        // it is no image.
        EXPECT_EQ(files, (QStringList{dir + "a.png", dir + "c.JPG"}));
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("b.png")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("a.png"), QStringLiteral("Caption"), {}), QStringLiteral("kept"));
    }
    // Nothing changed since: the file is left alone.
    const QDateTime before = QFileInfo(dir + DirectoryFileName).lastModified();
    // The empty category passed here must not count as a change either.
    EXPECT_FALSE(UpdateDirectoryFile(dir, QString()).Written);
    EXPECT_EQ(QFileInfo(dir + DirectoryFileName).lastModified(), before);
}

TEST(DirectoryFile, NeverCreatedByTheScanInTheUsersNamedFolders)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    for (const QString& folder : {pictures, documents, documents + QStringLiteral("/Screenshots"),
                                  QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)}) {
        QDir().mkpath(folder);
        // The last part of this test leaves a record file in the pictures folder, so without this
        // removal the existence check below would fail on a second run.
        QFile::remove(folder + QStringLiteral("/directory.vtdir"));
        // Gives the scan an image to record, so that a skip comes from the folder's place and not
        // from its being empty.
        writeFile(folder + QStringLiteral("/p.png"), "x");
        EXPECT_TRUE(IsExcludedDirectoryFolder(folder + QLatin1Char('/'))) << folder.toStdString();
        // The folder is passed without its closing slash here and with it above; both forms must
        // be recognised.
        EXPECT_TRUE(UpdateDirectoryFile(folder, QString()).Skipped);
        SaveDirectoryFile(folder, QStringLiteral("Cat"));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/directory.vtdir"))) << folder.toStdString();
    }
    // The exclusion covers the named folder itself and does not extend to its subfolders.
    EXPECT_FALSE(IsExcludedDirectoryFolder(pictures + QStringLiteral("/Holiday/")));
    // A user's own edit there is still kept.
    TFileProperties p;
    p.Caption = QStringLiteral("mine");
    EXPECT_TRUE(WriteFileProperties(pictures, QStringLiteral("p.png"), p));
    EXPECT_EQ(ReadFileProperties(pictures, QStringLiteral("p.png")).Caption, QStringLiteral("mine"));
}

TEST(DirectoryFile, TagsAndFilters)
{
    const QString dir = freshDir(QStringLiteral("tags")) + QLatin1Char('/');
    // None of these paths exists on disk, and the last two have no record: the functions must cope
    // with an unrecorded file and with a folder entry.
    const QStringList files{dir + "one.png", dir + "two.png", dir + "three.png", dir + "Sub/"};
    TFileProperties p;
    // Uneven spacing and a repeated tag: the names are trimmed and sea is collected once.
    p.Tags = QStringLiteral("sea, Sun,sea");
    p.Rating = 4;
    p.ColorTag = 2;
    WriteFileProperties(dir, QStringLiteral("one.png"), p);
    // Differs from Sun only in case, so it adds no third tag; the collected list keeps the
    // spelling Sun.
    p.Tags = QStringLiteral("sun");
    p.Rating = 9;
    p.ColorTag = -1;
    WriteFileProperties(dir, QStringLiteral("two.png"), p);

    EXPECT_EQ(CollectFolderTags(dir, files), (QStringList{"sea", "Sun"}));
    EXPECT_EQ(FilterFolderFiles(dir, files, FilterKind::Tag, 0, QStringLiteral("SUN")),
              (QStringList{dir + "one.png", dir + "two.png"}));
    // Ratings match exactly: 9 leaves out the file rated 4, and the query for 0 below finds
    // neither 4 nor 9.
    EXPECT_EQ(FilterFolderFiles(dir, files, FilterKind::Rating, 9, {}), QStringList{dir + "two.png"});
    EXPECT_EQ(FilterFolderFiles(dir, files, FilterKind::ColorTag, 2, {}), QStringList{dir + "one.png"});
    EXPECT_TRUE(FilterFolderFiles(dir, files, FilterKind::Rating, 0, {}).isEmpty());  // no section, no match
}

// Text written by another program is read as it stands; only what this program escaped (and
// marked) is unescaped, and one-line text is stored unescaped.
TEST(DirectoryFile, DescriptionsOfOtherProgramsReadAsTheyStand)
{
    const QString dir = freshDir(QStringLiteral("foreign-desc"));
    writeFile(dir + QStringLiteral("/a.png"), "x");
    writeFile(dir + QStringLiteral("/b.png"), "x");
    writeFile(dir + QStringLiteral("/c.png"), "x");
    writeFile(dir + QStringLiteral("/directory.vtdir"),
              "[a.png]\r\nDescription=D:\\raw\\new\\n1.cr2\r\n\r\n"
              // The marker no longer matches: the description was rewritten elsewhere.
              "[b.png]\r\nDescription=C:\\new\r\nEscapedDescription=x\\ny\r\n\r\n");
    // Unescaping this path would turn its backslash-r and backslash-n pairs into line breaks.
    EXPECT_EQ(ReadFileProperties(dir, QStringLiteral("a.png")).Description, QStringLiteral("D:\\raw\\new\\n1.cr2"));
    EXPECT_EQ(ReadFileProperties(dir, QStringLiteral("b.png")).Description, QStringLiteral("C:\\new"));

    // The cases overwrite one record in turn, so a marker left by a multi-line text must not
    // affect the next value; the final empty text must also replace the one before it.
    const QString cases[] = {QStringLiteral("D:\\raw\\new\\n1.cr2"), QStringLiteral("two\nlines \\n here"),
                             QStringLiteral("cr\r\nlf\\"), QString()};
    for (const QString& c : cases) {
        TFileProperties p;
        p.Description = c;
        ASSERT_TRUE(WriteFileProperties(dir, QStringLiteral("c.png"), p));
        EXPECT_EQ(ReadFileProperties(dir, QStringLiteral("c.png")).Description, c) << c.toStdString();
    }
    TFileProperties one;
    one.Description = QStringLiteral("D:\\raw\\new");
    ASSERT_TRUE(WriteFileProperties(dir, QStringLiteral("c.png"), one));
    const QString text = QString::fromUtf8(readFile(dir + QStringLiteral("/directory.vtdir")));
    // The stored path keeps single backslashes, and the line ends in CR LF.
    EXPECT_TRUE(text.contains(QStringLiteral("Description=D:\\raw\\new\r\n"))) << text.toStdString();
}

// Names that differ only in case are two files with two records; a record stored under a
// name of another case is still found while no file has that exact name.
TEST(DirectoryFile, NamesDifferingInCaseKeepTheirOwnRecords)
{
    // Needs a file system that tells case apart; elsewhere the second write would replace the
    // first file.
    const QString dir = freshDir(QStringLiteral("case-names"));
    writeFile(dir + QStringLiteral("/A.png"), "x");
    writeFile(dir + QStringLiteral("/a.png"), "y");
    TFileProperties upper, lower;
    upper.Caption = QStringLiteral("upper");
    upper.Rating = 9;
    upper.Tags = QStringLiteral("big");
    lower.Caption = QStringLiteral("lower");
    lower.Rating = 2;
    lower.Tags = QStringLiteral("small");
    ASSERT_TRUE(WriteFileProperties(dir, QStringLiteral("A.png"), upper));
    ASSERT_TRUE(WriteFileProperties(dir, QStringLiteral("a.png"), lower));
    EXPECT_EQ(ReadFileProperties(dir, QStringLiteral("A.png")).Caption, QStringLiteral("upper"));
    EXPECT_EQ(ReadFileProperties(dir, QStringLiteral("a.png")).Caption, QStringLiteral("lower"));
    const QStringList files{dir + QStringLiteral("/A.png"), dir + QStringLiteral("/a.png")};
    EXPECT_EQ(FilterFolderFiles(dir, files, FilterKind::Rating, 9, QString()), QStringList{files[0]});
    EXPECT_EQ(CollectFolderTags(dir, files), (QStringList{QStringLiteral("big"), QStringLiteral("small")}));

    // Both records survive a folder refresh; deleting one file drops only its record.
    UpdateDirectoryFile(dir, QString());
    // With a.png gone, its name must not fall back to the record of A.png, which belongs to a file
    // that still exists.
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/a.png")));
    UpdateDirectoryFile(dir, QString());
    EXPECT_EQ(ReadFileProperties(dir, QStringLiteral("A.png")).Caption, QStringLiteral("upper"));
    EXPECT_TRUE(ReadFileProperties(dir, QStringLiteral("a.png")).Caption.isEmpty());

    // A record under another case with no file of that name belongs to the file.
    writeFile(dir + QStringLiteral("/photo.jpg"), "z");
    // Replaces the whole record file, so the only section left is the one in upper case.
    writeFile(dir + QStringLiteral("/directory.vtdir"), "[PHOTO.JPG]\r\nCaption=from elsewhere\r\n\r\n");
    EXPECT_EQ(ReadFileProperties(dir, QStringLiteral("photo.jpg")).Caption, QStringLiteral("from elsewhere"));
    TFileProperties edited;
    edited.Caption = QStringLiteral("edited");
    // Saving moves the record to the file's own spelling instead of adding a second section beside
    // the old one.
    ASSERT_TRUE(WriteFileProperties(dir, QStringLiteral("photo.jpg"), edited));
    const QString text = QString::fromUtf8(readFile(dir + QStringLiteral("/directory.vtdir")));
    EXPECT_TRUE(text.contains(QStringLiteral("[photo.jpg]")));
    EXPECT_FALSE(text.contains(QStringLiteral("[PHOTO.JPG]")));
}
