/*
 * Expands literal templates with the rename, file, comic and text macro functions and compares
 * each whole result with the expected string. Photos come from makePhoto, which writes a JPEG of
 * known size and EXIF, and fixedEnv pins the clock, locale and tick count so that dates and
 * numbers come out the same on each run. Expected hashes and sizes are computed here from the
 * bytes on disk, not taken from the code under test. The last test walks the token tables
 * themselves, where a token without a binding would come back unchanged.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

#include <exiv2/exiv2.hpp>
#include <zlib.h>

#include "TestUtil.h"
#include "uFileUtils.h"
#include "uMacros.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// Tuesday 5 March 2024, 14:07:09, in US English.
TMacroEnvironment fixedEnv()
{
    TMacroEnvironment env;
    // Day and month have one digit, so a lost or added leading zero shows, and the hour is past
    // noon, so 14 and 2 PM can be told apart.
    env.Now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    env.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // This number becomes the file name that {tempfile} is expected to give, 42.tmp.
    env.TickCount = 42;
    return env;
}

// A 640 x 480 JPEG with EXIF written by exiv2, in <dir>/Photos/2020/<name>.
QString makePhoto(const QString& name)
{
    // Two named levels let the path tokens differ: #PathCurrent# must give 2020, while
    // #PathParent# must give the folder ending in /Photos/.
    const QString dir = freshDir(QStringLiteral("m")) + QStringLiteral("/Photos/2020");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    // The JPEG has to be on disk before exiv2 can open it. ASSERT_TRUE would not compile here,
    // because it returns without a value from a function that returns a QString.
    EXPECT_TRUE(img.save(path, "JPG"));
    auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Artist"] = "Ann";
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "EOS R";
    exif["Exif.Image.Copyright"] = "(c) Ann";
    // "charset=Ascii" is exiv2's way to name the encoding and is not part of the comment. The JPEG
    // comment set below holds the same path-like text.
    exif["Exif.Photo.UserComment"] = "charset=Ascii ../../evil";
    exif["Exif.Photo.DateTimeOriginal"] = "2021:07:04 09:08:07";
    image->setComment("../../evil");
    image->writeMetadata();
    return path;
}

// toHex gives lower-case digits, so the tests also fix the letter case of the MD5 and SHA-1
// tokens.
QString hex(QCryptographicHash::Algorithm a, const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, a).toHex());
}

QString crcText(const QByteArray& bytes)
{
    // The inner call with Z_NULL returns zlib's starting value, which the outer call then runs
    // over the bytes.
    const uLong c = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    // Pads to eight hex digits in upper case, so a checksum of 0xbeef would read #0000BEEF.
    return QStringLiteral("#%1").arg(quint32(c), 8, 16, QLatin1Char('0')).toUpper();
}

struct Case {
    QString mask;
    int index;
    QString expected;
};
}

TEST(RenameMask, TokensOnAFixtureJpeg)
{
    const QString path = makePhoto(QStringLiteral("a.JPG"));
    const QByteArray bytes = readFile(path);
    const QString folder = QFileInfo(path).absolutePath();
    // Token names match in any letter case. With index 1234, #Index# stays 1234 while #IndexComma#
    // takes the locale's grouping and gives 1,234. Date and time parts are padded to two digits,
    // and an unknown token stays as written.
    const Case cases[] = {
        {QStringLiteral("#FILEPARTNOEXT# - #WIDTH# x #HEIGHT##EXTPART#"), 0, QStringLiteral("a - 640 x 480.JPG")},
        {QStringLiteral("#Index#/#IndexComma#"), 1234, QStringLiteral("1234/1,234")},
        {QStringLiteral("#Day#-#month#-#YEAR# #hour##Minute##Second#"), 0, QStringLiteral("05-03-2024 140709")},
        {QStringLiteral("#PathCurrent#|#PathPart#|#PathParent#"), 0,
            QStringLiteral("2020|") + folder + QStringLiteral("/|") + QFileInfo(folder).absolutePath() + QLatin1Char('/')},
        {QStringLiteral("#Size#"), 0, QString::number(bytes.size())},
        {QStringLiteral("#MD5# #SHA1#"), 0, hex(QCryptographicHash::Md5, bytes) + QLatin1Char(' ') + hex(QCryptographicHash::Sha1, bytes)},
        // The "#" a CRC-32 starts with is not read again as the start of another token.
        {QStringLiteral("#CRC32#Day#"), 0, crcText(bytes) + QStringLiteral("Day#")},
        {QStringLiteral("#Unknown# stays"), 0, QStringLiteral("#Unknown# stays")},
    };
    // The mask comes first and the file second, the reverse of ExpandFileMacros and
    // ExpandComicMacros. All are QStrings, so the compiler would not notice a swap.
    for (const Case& c : cases)
        EXPECT_EQ(ExpandRenameMask(c.mask, path, QStringLiteral("a.JPG"), c.index, fixedEnv()), c.expected) << c.mask.toStdString();

    EXPECT_TRUE(path.startsWith(ExpandRenameMask(QStringLiteral("#DrivePart#"), path, QStringLiteral("a.JPG"), 0)));
    // A name handed in with separators stays one component.
    EXPECT_EQ(ExpandRenameMask(QStringLiteral("#FilePart#"), path, QStringLiteral("../x/a.JPG"), 0), QStringLiteral("..xa.JPG"));
}

TEST(RenameMask, MissingFileGivesEmptyAndZeroValues)
{
    // #FilePart# comes out empty although a name is handed in, but #ExtPart# still gives .png, as
    // it needs no file on disk. Numbers fall back to 0, hashes to nothing, and a negative index
    // passes through.
    EXPECT_EQ(ExpandRenameMask(QStringLiteral("#FilePart#|#Size#|#Width#|#MD5#|#CRC32#|#DrivePart#|#ExtPart#|#Index#"),
                  QStringLiteral("/no/such/x.png"), QStringLiteral("x.png"), -1, fixedEnv()),
        QStringLiteral("|0|0||||.png|-1"));
}

TEST(FileMacros, TokensOnAFixtureJpeg)
{
    const QString path = makePhoto(QStringLiteral("a.JPG"));
    const QByteArray bytes = readFile(path);
    // Padding sets a least width and never cuts: 7 becomes 07 or 007, and 123 stays 123. Unlike
    // #Index#, {index} is grouped, so it equals {commaindex}. {timestamp} starts from 3/5/24
    // 2:07:09 PM and drops both separators, giving 3524 20709 PM.
    const Case cases[] = {
        {QStringLiteral("{leadzero}"), 7, QStringLiteral("07")},
        {QStringLiteral("{leadzero}"), 123, QStringLiteral("123")},
        {QStringLiteral("{leadHundred}"), 7, QStringLiteral("007")},
        {QStringLiteral("{LEADHUNDRED}"), 42, QStringLiteral("042")},
        {QStringLiteral("{index} {commaindex}"), 1234, QStringLiteral("1,234 1,234")},
        {QStringLiteral("{filenamepart}{FILENAMEEXT}"), 0, QStringLiteral("a.JPG")},
        {QStringLiteral("{filename}"), 0, path},
        {QStringLiteral("{filenamepath}"), 0, QFileInfo(path).absolutePath() + QLatin1Char('/')},
        {QStringLiteral("{imagewidth}x{imageheight} {filesize}"), 0, QStringLiteral("640x480 ") + QString::number(bytes.size())},
        {QStringLiteral("{MD5}{sha1}{crc32}"), 0,
            hex(QCryptographicHash::Md5, bytes) + hex(QCryptographicHash::Sha1, bytes) + crcText(bytes)},
        {QStringLiteral("{exifartist}, {exifcameramake} {exifcameramodel}, {exifcopyright}"), 0,
            QStringLiteral("Ann, Canon EOS R, (c) Ann")},
        // Locale date-times: "/" and ":" removed for file times; EXIF dates lose their "/".
        {QStringLiteral("{timestamp}"), 0, QStringLiteral("3524 20709 PM")},
        {QStringLiteral("{exifdateoriginal}"), 0, QStringLiteral("7421 9:08:07 AM")},
        {QStringLiteral("{no such macro} {HASH}"), 0, QStringLiteral("{no such macro} {HASH}")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandFileMacros(path, c.mask, c.index, fixedEnv()), c.expected) << c.mask.toStdString();
}

TEST(FileMacros, OutsideTextCannotLeaveTheFolderAndIsNotExpandedAgain)
{
    const QString photo = makePhoto(QStringLiteral("a.jpg"));
    // Only the slashes are removed from ../../evil. The four dots stay, but without a separator
    // they are part of a plain file name.
    const QString comment = ExpandFileMacros(photo, QStringLiteral("{exifcomment}"), 0);
    EXPECT_EQ(comment, QStringLiteral("....evil"));

    // The file's own name contains a macro. A second pass over the result would turn
    // x{index}-5.jpg into x5-5.jpg.
    const QString tricky = makePhoto(QStringLiteral("x{index}.jpg"));
    EXPECT_EQ(ExpandFileMacros(tricky, QStringLiteral("{filenamepart}-{index}{filenameext}"), 5), QStringLiteral("x{index}-5.jpg"));

    // For a file that does not exist the macro stays as written, whereas #FilePart# in a rename
    // mask becomes empty.
    const QString missing = QStringLiteral("/no/such/file.jpg");
    EXPECT_EQ(ExpandFileMacros(missing, QStringLiteral("{filenamepart}"), 1), QStringLiteral("{filenamepart}"));
}

TEST(ComicMacros, PathPartsCountsAndFormat)
{
    const QString root = freshDir(QStringLiteral("c"));
    // Both files hold the same five bytes and are no real archives, so the differing {format}
    // texts can only come from the extension. The upper-case CBZ also shows that {ext} is given in
    // lower case.
    const QString cbz = writeFile(root + QStringLiteral("/Comics/Series/a.CBZ"), "comic");
    const QString cpub = writeFile(root + QStringLiteral("/Comics/Series/b.cpub"), "comic");
    const auto expand = [](const QString& file, const QString& mask, const QString& series = QString()) {
        return ExpandComicMacros(file, mask, series, 1234, 2, fixedEnv());
    };
    EXPECT_EQ(expand(cbz, QStringLiteral("{pathparent}")), root + QStringLiteral("/Comics/"));
    // Here {filename} is the bare name without extension, while in ExpandFileMacros it is the full
    // path.
    EXPECT_EQ(expand(cbz, QStringLiteral("{parentname}/{pathname}/{filename}{ext}")), QStringLiteral("Comics/Series/a.cbz"));
    EXPECT_EQ(expand(cbz, QStringLiteral("{path}")), root + QStringLiteral("/Comics/Series/"));
    EXPECT_EQ(expand(cbz, QStringLiteral("{pages} {pagescomma} v{volume}")), QStringLiteral("1234 1,234 v2"));
    // The slash goes, so a series name cannot add a folder level, but the trailing dots are kept.
    EXPECT_EQ(expand(cbz, QStringLiteral("{series}"), QStringLiteral("Bat/man..")), QStringLiteral("Batman.."));
    EXPECT_EQ(expand(cbz, QStringLiteral("{FORMAT}")), QStringLiteral("Comic Book - Zip"));
    EXPECT_EQ(expand(cpub, QStringLiteral("{format}")), QStringLiteral("Comic Book  - eBook"));
    EXPECT_EQ(expand(cbz, QStringLiteral("{md5}")), hex(QCryptographicHash::Md5, "comic"));
}

TEST(TextMacros, CharactersDatesAndFolders)
{
    const QString home = QDir::homePath();
    // Has to be written before the table below is expanded, since {mypictures} and {templates} are
    // expected to follow these two entries, with $HOME replaced by the home folder.
    const QString userDirs = writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
    // {stamp} turns the separators of 3/5/24 2:07:09 PM into dashes, unlike {timestamp}, which
    // drops them. Folder macros end in a slash, so a file name can follow directly.
    const struct {
        QString text, expected;
    } cases[] = {
        {QStringLiteral("{HASH}{perc}"), QStringLiteral("#%")},
        {QStringLiteral("{comma}{semicolon}{at}"), QStringLiteral(",;@")},
        {QStringLiteral("{windir}|{SysDrive}|{sd}"), QStringLiteral("/|/|/")},
        {QStringLiteral("{day}{month}{year} {yearmonthday} {daymonthyear}"), QStringLiteral("05032024 20240305 05032024")},
        {QStringLiteral("{hour}:{minute}:{second} {hourmin} {hourminute}"), QStringLiteral("14:07:09 1407 1407")},
        {QStringLiteral("{date} {time} {dayofweek}"), QStringLiteral("3/5/24 2:07:09 PM Tuesday")},
        {QStringLiteral("{datetime}"), QStringLiteral("3/5/24 2:07:09 PM")},
        {QStringLiteral("{stamp}"), QStringLiteral("3-5-24 2-07-09 PM")},
        {QStringLiteral("{mypictures}"), home + QStringLiteral("/Bilder/")},
        {QStringLiteral("{templates}"), home + QStringLiteral("/Vorlagen/")},
        {QStringLiteral("{history}{sendto}"), home + QStringLiteral("/") + home + QStringLiteral("/")},
        {QStringLiteral("{appdata}"), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/")},
        {QStringLiteral("{tempfile}"), GetTempFolder() + QStringLiteral("42.tmp")},
        {QStringLiteral("{nothing}"), QStringLiteral("{nothing}")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandTextMacros(c.text, fixedEnv()), c.expected) << c.text.toStdString();
    // Removed so that tests run later do not pick up these folders.
    QFile::remove(userDirs);
    // The user name depends on the machine, so the test asks only that the macro was replaced by
    // some text.
    const QString user = ExpandTextMacros(QStringLiteral("{user}"));
    EXPECT_FALSE(user.isEmpty());
    EXPECT_NE(user, QStringLiteral("{user}"));
}

TEST(MacroTables, HelpLinesAndEveryTokenExpands)
{
    const QStringList help = RenameMaskHelpLines();
    EXPECT_EQ(help.first(), QStringLiteral("#DAY# - The current day (With Leading Zero)"));
    EXPECT_EQ(help.last(), QStringLiteral("#HEIGHTCOMMA# - The image height with comma's"));
    EXPECT_EQ(help.count(QString()), 5);

    // Every listed token is bound: none comes back as written.
    const QString photo = makePhoto(QStringLiteral("t.jpg"));
    for (const TMacroToken& t : FileMacroTokens()) {
        const QString tok = QString::fromLatin1(t.Token);
        // The EXIF macros are left out because the photo carries only the few tags that makePhoto
        // writes.
        if (!tok.startsWith(QLatin1String("{exif")))
            EXPECT_NE(ExpandFileMacros(photo, tok, 1), tok);
    }
    for (const TMacroToken& t : TextMacroTokens())
        EXPECT_NE(ExpandTextMacros(QString::fromLatin1(t.Token)), QString::fromLatin1(t.Token));
    for (const TMacroToken& t : ComicMacroTokens())
        EXPECT_NE(ExpandComicMacros(photo, QString::fromLatin1(t.Token), QStringLiteral("S"), 1, 1), QString::fromLatin1(t.Token));
    for (const TMacroToken& t : RenameMaskTokens())
        EXPECT_NE(ExpandRenameMask(QString::fromLatin1(t.Token), photo, QStringLiteral("t.jpg"), 1), QString::fromLatin1(t.Token));
}
