// The collection's CSV export, reports and shareable archive.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "TestUtil.h"
#include "collections/uCollectionReports.h"
#include "foundation/uBigIni.h"
#include "foundation/uCollectionFile.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// Writes a red PNG, six pixels high, and returns its path so that calls can be nested in other
// expressions. A different width gives different file bytes, which lets a test tell two pictures
// of the same name apart.
QString image(const QString& path, int w = 8)
{
    // QImage::save does not create missing folders, so the parent folder has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(w, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}
}  // namespace

TEST(CollectionReports, HtmlHoldsUserTextsAsText)
{
    const QString dir = freshDir("rep");
    // The markup is also put into the file name, because paths end up in the reports just as
    // titles and names do.
    const QString pic = image(dir + "/<script>x.png");
    const QString file = writeFile(dir + "/c.pzCollection",
                                   "[Properties]\r\nTitle=<script>alert(1)</script>\r\n\r\n[Properties_Notes]\r\nCount=1\r\n1=a & <b>\r\n\r\n"
                                   "[Sections]\r\nCount=1\r\n1={A}\r\n\r\n[{A}]\r\nName=<script>s</script>\r\n\r\n"
                                   "[{A}_Contents]\r\nCount=1\r\n1=" + pic.toUtf8() + "\r\n\r\n");
    const QString html = ContentsReportHtml(file).join("\n");
    // The title, the note and the section name all hold markup. The raw tag must not appear, and
    // the escaped form must, which rules out passing by leaving the text out.
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_TRUE(html.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_TRUE(html.contains("a &amp; &lt;b&gt;"));
    EXPECT_TRUE(html.contains("charset=\"utf-8\""));
    // The resulting check carries the picture's path into the integrity report, so the escaping of
    // file names is tested there along with the two title texts.
    TImageCheck c = CheckImage(file, "{A}", pic, true);
    EXPECT_TRUE(c.Exists);
    EXPECT_FALSE(c.Passes);  // nothing stored
    const QString integrity = IntegrityReportHtml("<script>t", "<script>s", {c}).join("\n");
    EXPECT_FALSE(integrity.contains("<script>"));
    EXPECT_TRUE(integrity.contains("&lt;script&gt;x.png"));
}

TEST(CollectionReports, CsvFieldsParseBackToTheSameValues)
{
    const QString dir = freshDir("csv");
    // The name holds quotes and a comma, the characters that break a CSV field unless it is quoted
    // and its inner quotes are doubled.
    const QString odd = image(dir + "/say \"hi\", twice.png");
    TImageCheck c;
    c.Path = odd;
    c.Size = "10";
    c.Width = "8";
    c.Height = "6";
    c.MD5 = "abc";
    const QStringList fields = ParseCsvLine(SectionCsvLines({c}).first());
    EXPECT_EQ(fields, (QStringList{odd, "10", "8", "6", "abc"}));

    const QString file = writeFile(dir + "/c.pzCollection", "[Sections]\r\nCount=1\r\n1={A}\r\n\r\n[{A}]\r\nName=Trip, \"day\"\r\n\r\n"
                                                            "[{A}_Contents]\r\nCount=1\r\n1=" + odd.toUtf8() + "\r\n\r\n");
    const QStringList lines = CollectionCsvLines(file);
    // One header line and one line for the single image. SectionCsvLines above, in contrast, gave
    // a data row as its first line.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "\"Filename\", \"Width\", \"Height\", \"Size\", \"MD5\"");
    const QStringList f = ParseCsvLine(lines[1]);
    ASSERT_EQ(f.size(), 5);
    // The first field joins the section name and the file name with a backslash. Parsing must
    // still find five fields although both parts contain commas and quotes.
    EXPECT_TRUE(f[0].startsWith("Trip")) << f[0].toStdString();
    EXPECT_TRUE(f[0].endsWith("\\say \"hi\", twice.png")) << f[0].toStdString();
    EXPECT_EQ(f[1], "8");  // measured: nothing was stored
    EXPECT_EQ(f[2], "6");
    // An MD5 sum written in hexadecimal has 32 characters, so this one was calculated from the
    // file.
    EXPECT_EQ(f[4].size(), 32);
    ASSERT_TRUE(WriteReportLines(dir + "/out.csv", lines).ok());
    EXPECT_TRUE(readFile(dir + "/out.csv").endsWith("\r\n"));
}

TEST(CollectionReports, ShareableArchiveExtractsInsideItsFolder)
{
    if (QStandardPaths::findExecutable("bsdtar").isEmpty())
        GTEST_SKIP() << "bsdtar is not installed";
    const QString dir = freshDir("zip");
    const QString outside1 = image(dir + "/elsewhere/one/a.png", 8);
    const QString outside2 = image(dir + "/elsewhere/two/a.png", 9);  // same name, another picture
    const QString inside = image(dir + "/coll/pics/b.png");
    // The section names ".." and "../../evil" would lead out of the target folder if they were
    // used as folder names unchanged. The entries mix absolute paths with a relative one, and {B}
    // repeats an image of {A}.
    const QString file = writeFile(dir + "/coll/c.pzCollection",
                                   "[Sections]\r\nCount=2\r\n1={A}\r\n2={B}\r\n\r\n[{A}]\r\nName=..\r\n\r\n"
                                   "[{A}_Contents]\r\nCount=3\r\n1=" + outside1.toUtf8() + "\r\n2=" + outside2.toUtf8() + "\r\n3=pics\\b.png\r\n\r\n"
                                   "[{A}_a.png]\r\nRating=4\r\n\r\n"
                                   "[{B}]\r\nName=../../evil\r\n\r\n[{B}_Contents]\r\nCount=1\r\n1=" + outside1.toUtf8() + "\r\n\r\n");
    const QString zip = dir + "/out/share.zip";
    QDir().mkpath(dir + "/out");
    const TShareableZipResult r = BuildShareableZip(file, zip);
    ASSERT_TRUE(r.Status.ok()) << r.Status.message.toStdString();
    // Three entries in {A} and one in {B} give 4: the picture used by both sections is counted
    // once for each.
    EXPECT_EQ(r.Images, 4);
    QProcess list;
    list.start("bsdtar", {"-tf", zip});
    ASSERT_TRUE(list.waitForFinished());
    const QStringList names = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& n : names) {
        EXPECT_FALSE(n.startsWith('/')) << n.toStdString();
        // Whole path parts are compared, so a file name that merely contains two dots would still
        // be accepted.
        EXPECT_FALSE(n.split('/').contains("..")) << n.toStdString();
    }
    const QString target = dir + "/x";
    QDir().mkpath(target);
    QProcess ex;
    ex.start("bsdtar", {"-xf", zip, "-C", target});
    ASSERT_TRUE(ex.waitForFinished());
    EXPECT_EQ(ex.exitCode(), 0);
    int count = 0;
    // The walk starts above the target folder, so a file unpacked next to it would be noticed. The
    // source and output folders are left out because they hold files from the setup.
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.startsWith(dir + "/elsewhere") && !f.startsWith(dir + "/coll") && !f.startsWith(dir + "/out"))
            EXPECT_TRUE(f.startsWith(target + "/")) << f.toStdString();
        ++count;
    }
    // Both same-named pictures are kept, and the packed copy names them by their archive paths.
    TBigIniFile packed(target + "/c.pzCollection");
    QStringList a;
    packed.ReadNumberedList("{A}_Contents", a);
    ASSERT_EQ(a.size(), 3);
    EXPECT_NE(a[0], a[1]);
    for (const QString& e : a)
        EXPECT_TRUE(QFile::exists(target + "/" + e)) << e.toStdString();
    // Different names would not be enough if both entries held the same picture, so the contents
    // are compared as well.
    EXPECT_NE(readFile(target + "/" + a[0]), readFile(target + "/" + a[1]));
    // Entries in the packed copy are relative, so they resolve against the folder it was unpacked
    // into. value(2) gives an empty string for a short list instead of reading past its end.
    EXPECT_EQ(ReadCollectionContents(packed, target + "/c.pzCollection", "{A}").value(2), target + "/" + a[2]);
    // Properties are stored by file name, so both a.png entries shared one section with Rating=4.
    // The second picture must still find that rating under its name in the archive.
    EXPECT_EQ(packed.ReadInteger(ImagePropertiesSection("{A}", a[1]), "Rating", 0), 4);
}

TEST(CollectionReports, AFailedArchiveLeavesThePreviousOneInPlace)
{
    const QString dir = freshDir("zipfail");
    const QString pic = image(dir + "/coll/a.png");
    // Two sections leave work to do after the first progress report, so the stop request arrives
    // before the archive is complete.
    const QString file = writeFile(dir + "/coll/c.pzCollection", "[Sections]\r\nCount=2\r\n1={A}\r\n2={B}\r\n\r\n[{A}]\r\nName=A\r\n\r\n"
                                                                 "[{A}_Contents]\r\nCount=1\r\n1=a.png\r\n\r\n[{B}]\r\nName=B\r\n\r\n");
    const QString zip = writeFile(dir + "/share.zip", "previous archive");
    std::atomic_bool stop{false};
    // The callback sets the flag that was passed in by pointer, which ends the run midway. The
    // result must be marked as stopped, and the old archive must still be there.
    const TShareableZipResult r = BuildShareableZip(file, zip, &stop, [&](int done, int) {
        if (done == 1)
            stop = true;
    });
    EXPECT_FALSE(r.Status.ok());
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(readFile(zip), "previous archive");

    TestUtil::SmallDisk disk(256 * 1024);
    // A plain return is used instead of a skip because the stopping half of the test has already
    // run.
    if (!disk.ok())
        return;
    const QString big = dir + "/coll/big.png";
    QImage noise(300, 300, QImage::Format_RGB32);
    // A picture in one colour would compress to almost nothing. These changing pixel values keep
    // the PNG too large for the 8 KiB left free.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x + y * 31) % 256));
    ASSERT_TRUE(noise.save(big, "PNG"));
    const QString file2 = writeFile(dir + "/coll/d.pzCollection", "[Sections]\r\nCount=1\r\n1={A}\r\n\r\n[{A}]\r\nName=A\r\n\r\n"
                                                                  "[{A}_Contents]\r\nCount=1\r\n1=big.png\r\n\r\n");
    const QString zip2 = writeFile(disk.path() + "/share.zip", "previous archive");
    // The old archive is written before the disk is filled, so running out of space can only hit
    // the new one.
    disk.leaveFree(8 * 1024);
    const TShareableZipResult r2 = BuildShareableZip(file2, zip2);
    EXPECT_FALSE(r2.Status.ok());
    EXPECT_EQ(readFile(zip2), "previous archive");
}
