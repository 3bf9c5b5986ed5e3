// Text reports over a file list: the exact text written for two files, the definition file
// sections, unreadable files reported while the rest is written, and existing output kept
// unless replacing was agreed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "TestServices.h"
#include "BatchFixtures.h"
#include "DialogDriver.h"
#include "batch/uDLGOutputToText.h"
#include "batch/uOutputToText.h"
#include "foundation/uAsk.h"
#include "foundation/uBigIni.h"

using namespace BatchFixtures;

namespace {
// Plain bitwise CRC-32 (reflected, 0xEDB88320), independent of the code under test.
QString crcOf(const QString& path)
{
    // The expected value is computed from the bytes on disk, so it follows whatever the image
    // encoder happened to write.
    const QByteArray data = TestUtil::readFile(path);
    // CRC-32 starts from all ones and is inverted again at the end. Without the starting value,
    // leading zero bytes would not change the result.
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        // The cast matters where char is signed: a byte of 0x89 would otherwise be extended to
        // 0xFFFFFF89 and disturb the upper 24 bits.
        crc ^= quint8(ch);
        // One round per bit. Subtracting the low bit from zero gives all ones or all zeros, so the
        // polynomial is mixed in only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // Padded to eight digits, so 0x1a2b becomes #00001A2B. QString::arg writes hex digits in lower
    // case, hence the toUpper.
    return QStringLiteral("#%1").arg(crc ^ 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper();
}

// The folder is kept without a trailing slash, so users of it add the slash themselves.
struct Images {
    QString dir, a, b;
};

// The two pictures differ in both dimensions, and tests below spell these out as 4x3 and 7x5.
// Changing a size here means changing those expected texts too.
Images twoImages()
{
    Images im;
    im.dir = TestUtil::freshDir(QStringLiteral("shots"));
    im.a = writeImage(im.dir + QStringLiteral("/a.png"), 4, 3);
    im.b = writeImage(im.dir + QStringLiteral("/b.bmp"), 7, 5);
    return im;
}

// Runs a report that is never stopped and has no callbacks. Replacing is allowed by default, which
// lets several cases write to one output path in turn.
TOutputToTextResult run(const TOutputReport& r, const QStringList& files, const QString& out, bool mayReplace = true)
{
    std::atomic_bool stop{false};
    return RunOutputToText(r, files, out, mayReplace, stop);
}
}

// Expected lines are built from the file system and from crcOf, then compared with the whole
// output, so line endings and blank lines count as well.
TEST(OutputToText, WritesHeaderOneEntryPerFileAndFooterExactly)
{
    const Images im = twoImages();
    // With no trailing slash on the path, fileName() gives the last folder's name. The report is
    // expected to show that name alone, not the full path.
    const QString folder = QFileInfo(im.dir).fileName();
    auto line = [&](const QString& p) {
        return folder + QStringLiteral(", ") + QFileInfo(p).fileName() + QStringLiteral(", ")
               + QString::number(QFileInfo(p).size()) + QStringLiteral(", ") + crcOf(p);
    };
    const QString la = line(im.a), lb = line(im.b);

    // Header, mask, footer and trim stand in the order in which they are later passed on to
    // initialise the report.
    struct Case {
        const char* name;
        QStringList header, mask, footer;
        bool trim;
        QString expected;
    };
    const QStringList defMask{QStringLiteral("#PathCurrent#, #FilePart#, #Size#, #CRC32#")};
    // Trimming removes the indent and the empty second mask line, so each file gives one line.
    // Untrimmed, a one-line mask still ends each entry with an extra line break. An empty header
    // line survives beside a filled one, but a header of blank lines alone disappears. File
    // indexes start at 0, and placeholder names match in any letter case.
    const Case cases[] = {
        {"trimmed default mask", {}, {QStringLiteral("  ") + defMask.first(), QString()}, {}, true,
         la + "\r\n" + lb + "\r\n"},
        {"untrimmed mask leaves an empty line after each entry", {}, defMask, {}, false,
         la + "\r\n\r\n" + lb + "\r\n\r\n"},
        {"header index is -1, empty header lines kept, footer after",
         {QStringLiteral("Files #Index#"), QString()}, defMask, {QStringLiteral("end")}, true,
         "Files -1\r\n\r\n" + la + "\r\n" + lb + "\r\nend\r\n"},
        {"blank header and footer are left out", {QStringLiteral("  "), QString()}, defMask, {QString()}, true,
         la + "\r\n" + lb + "\r\n"},
        {"several mask lines give a block per file with index and size",
         {}, {QStringLiteral("<b>#INDEX#</b>"), QStringLiteral("#width#x#Height#")}, {}, true,
         "<b>0</b>\r\n4x3\r\n<b>1</b>\r\n7x5\r\n"},
    };
    // Every case writes to the same path, so from the second case on the run also replaces the
    // report before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = im.dir + QStringLiteral("/report.csv");
        const TOutputToTextResult r = run({c.header, c.mask, c.footer, c.trim}, {im.a, im.b}, out);
        EXPECT_TRUE(r.Written) << r.Error.toStdString();
        EXPECT_TRUE(r.Problems.isEmpty());
        EXPECT_EQ(QString::fromUtf8(TestUtil::readFile(out)), c.expected);
    }

    // No files: only header and footer.
    const QString out = im.dir + QStringLiteral("/empty.txt");
    // The footer follows the header directly: an empty list produces no entry and is still a
    // successful run.
    EXPECT_TRUE(run({{QStringLiteral("h")}, defMask, {QStringLiteral("f")}, true}, {}, out).Written);
    EXPECT_EQ(TestUtil::readFile(out), QByteArray("h\r\nf\r\n"));
}

// Two bad paths sit between two good ones, which shows that a failure neither ends the run nor
// shifts the entries after it.
TEST(OutputToText, UnreadableFilesAreReportedAndTheRestIsWritten)
{
    const Images im = twoImages();
    const QString notImage = TestUtil::writeFile(im.dir + QStringLiteral("/broken.png"), "not an image at all");
    // A regular file cannot have children, so this path cannot exist, whatever rights the test
    // runs with.
    const QString missing = notImage + QStringLiteral("/gone.png");  // under a regular file
    const QString out = im.dir + QStringLiteral("/sizes.txt");
    const TOutputToTextResult r =
        run({{}, {QStringLiteral("#FilePart#;#Width#")}, {}, true}, {im.a, notImage, missing, im.b}, out);
    ASSERT_TRUE(r.Written) << r.Error.toStdString();
    // Failed files count as entries too: four paths in, four entries out.
    EXPECT_EQ(r.Entries, 4);
    ASSERT_EQ(r.Problems.size(), 2);
    // Problems come in the order of the file list and contain the path concerned.
    EXPECT_TRUE(r.Problems[0].contains(notImage));
    EXPECT_TRUE(r.Problems[1].contains(missing));
    // The file that is no image keeps its name and gets width 0. The missing one loses its name as
    // well, leaving ";0", but still takes up its line.
    EXPECT_EQ(TestUtil::readFile(out), QByteArray("a.png;4\r\nbroken.png;0\r\n;0\r\nb.bmp;7\r\n"));

    // Writing into a path under a regular file fails and says so.
    const TOutputToTextResult bad = run({{}, {QStringLiteral("x")}, {}, true}, {im.a}, notImage + QStringLiteral("/r.txt"));
    EXPECT_FALSE(bad.Written);
    EXPECT_FALSE(bad.Error.isEmpty());
}

TEST(OutputToText, ExistingOutputIsKeptUnlessReplacingWasAgreedAndAStoppedRunWritesNothing)
{
    const Images im = twoImages();
    const QString out = TestUtil::writeFile(im.dir + QStringLiteral("/keep.txt"), "precious");
    const TOutputReport rep{{}, {QStringLiteral("#FilePart#")}, {}, true};
    // The refusal comes back in the result with an error text, and the old content shows that the
    // file was not even emptied.
    const TOutputToTextResult r = run(rep, {im.a}, out, false);
    EXPECT_FALSE(r.Written);
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_EQ(TestUtil::readFile(out), QByteArray("precious"));

    // This flag is separate from the one inside run, because the callback has to change it while
    // the report is being made.
    std::atomic_bool stop{false};
    TOutputToTextCallbacks cb;
    // Every call assigns the flag, so it becomes true on the call with 1 and false on a call with
    // another number.
    cb.Progress = [&](int i, int, const QString&) { stop = (i == 1); };
    const TOutputToTextResult s = RunOutputToText(rep, {im.a, im.b}, out, true, stop, cb);
    // Replacing was allowed here, so only the stop can explain why the old content is still there.
    EXPECT_TRUE(s.Stopped);
    EXPECT_FALSE(s.Written);
    EXPECT_EQ(TestUtil::readFile(out), QByteArray("precious"));

    EXPECT_TRUE(run(rep, {im.a}, out, true).Written);
    EXPECT_EQ(TestUtil::readFile(out), QByteArray("a.png\r\n"));
}

TEST(OutputToTextWindow, DefinitionRoundTripsThroughItsSections)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("defs"));
    const QString file = dir + QStringLiteral("/r.vtorf");
    // The empty second header line checks that blank lines survive saving and loading.
    const TOutputReport rep{{QStringLiteral("<ul>"), QString()}, {QStringLiteral("<li>#FilePart#</li>")},
                            {QStringLiteral("</ul>")}, true};
    {
        TfrmDLGOutputToText dlg(SharedTestServices());
        dlg.SetReport(rep);
        ASSERT_TRUE(dlg.SaveToFile(file));
        EXPECT_EQ(dlg.FileName, file);
    }
    // The file is read here without the window, so an error made alike in saving and loading would
    // still show.
    const TBigIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Trim"), QString()), QStringLiteral("1"));
    QStringList header, mask, footer;
    ini.ReadNumberedList(QStringLiteral("Header"), header);
    ini.ReadNumberedList(QStringLiteral("Mask"), mask);
    ini.ReadNumberedList(QStringLiteral("Footer"), footer);
    EXPECT_EQ(header, rep.Header);
    EXPECT_EQ(mask, rep.Mask);
    EXPECT_EQ(footer, rep.Footer);

    TfrmDLGOutputToText back(SharedTestServices());
    // The output name and one listed file are set before loading, so that a load which overwrote
    // them would be noticed.
    back.feFilename->setText(QStringLiteral("/kept/out.txt"));
    back.AddFile(QStringLiteral("/x/one.png"));
    back.LoadFromFile(file);
    const TOutputReport got = back.CurrentReport();
    EXPECT_EQ(got.Header, rep.Header);
    EXPECT_EQ(got.Mask, rep.Mask);
    EXPECT_EQ(got.Footer, rep.Footer);
    EXPECT_TRUE(got.Trim);
    // The file list and the output name are not part of the definition.
    EXPECT_EQ(back.FileList(), QStringList{QStringLiteral("/x/one.png")});
    EXPECT_EQ(back.feFilename->text(), QStringLiteral("/kept/out.txt"));

    // Trim defaults to off when the key is absent.
    const QString bare = TestUtil::writeFile(dir + QStringLiteral("/bare.vtorf"), "[Mask]\r\nCount=1\r\n1=x\r\n");
    // Ticked beforehand, so the load has to clear it actively. The header from the previous
    // definition must go in the same way.
    back.chkTrim->setChecked(true);
    back.LoadFromFile(bare);
    EXPECT_FALSE(back.CurrentReport().Trim);
    EXPECT_EQ(back.CurrentReport().Mask, QStringList{QStringLiteral("x")});
    EXPECT_TRUE(back.CurrentReport().Header.isEmpty());
}

TEST(OutputToTextWindow, GoWritesTheListedFilesAndAsksBeforeReplacing)
{
    const Images im = twoImages();
    TfrmDLGOutputToText dlg(SharedTestServices());
    dlg.AddFile(im.a);
    dlg.AddFile(im.a.toUpper());  // the same path in other letters is not added again
    dlg.AddFile(im.b);
    EXPECT_EQ(dlg.FileList(), (QStringList{im.a, im.b}));
    dlg.SetReport({{}, {QStringLiteral("#FilePart#")}, {}, true});

    // A closed question counts as No: the existing file stays as it was.
    const QString out = TestUtil::writeFile(im.dir + QStringLiteral("/list.txt"), "old");
    dlg.feFilename->setText(out);
    // The answer is arranged before the command, because the modal question appears while
    // actGoExecute is still running.
    WhenModal<TfrmAsk>([](TfrmAsk* ask) { ask->reject(); });
    dlg.actGoExecute();
    EXPECT_FALSE(dlg.Running());
    EXPECT_EQ(TestUtil::readFile(out), QByteArray("old"));

    // Yes: the report replaces it.
    QSignalSpy finished(&dlg, &TfrmDLGOutputToText::runFinished);
    WhenModal<TfrmAsk>([](TfrmAsk* ask) { ask->BitBtn1->click(); });
    dlg.actGoExecute();
    // The report is finished after actGoExecute has returned. Waiting runs the event loop, and
    // LastResult is read only once the signal has arrived.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(dlg.LastResult().Written);
    EXPECT_EQ(TestUtil::readFile(out), QByteArray("a.png\r\nb.bmp\r\n"));
}

TEST(OutputToTextWindow, TemplatesAreListedByNameAndChoosingOneLeavesTheReportUntitled)
{
    const QString folder = TfrmDLGOutputToText(SharedTestServices()).TemplateFolder();
        // With an empty folder name the files below would land in the current directory, so the
        // test stops here.
        ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder + QStringLiteral("sub"));
    ASSERT_TRUE(SaveOutputReport(folder + QStringLiteral("Csv List.OFDOT"), {{QStringLiteral("name")}, {QStringLiteral("#FilePart#")}, {}, true}));
    TestUtil::writeFile(folder + QStringLiteral("sub/Nested.ofDot"), "[Mask]\r\nCount=1\r\n1=n\r\n");
    TestUtil::writeFile(folder + QStringLiteral("notes.txt"), "x");

    TfrmDLGOutputToText dlg(SharedTestServices());
    // Loading first gives the window a file name, and the empty report then clears the mask. The
    // later checks can therefore pass only if choosing the template does its work.
    dlg.LoadFromFile(folder + QStringLiteral("Csv List.OFDOT"));
    dlg.SetReport({});
    // The upper-case extension is accepted, while the template in the sub-folder and the text file
    // are not listed.
    ASSERT_EQ(dlg.cboTemplates->count(), 1);
    EXPECT_EQ(dlg.cboTemplates->itemText(0), QStringLiteral("Csv List"));
    // Changing a combo box's index from code does not emit activated, so the user's choice is
    // imitated by emitting it.
    emit dlg.cboTemplates->activated(0);
    EXPECT_EQ(dlg.CurrentReport().Mask, QStringList{QStringLiteral("#FilePart#")});
    EXPECT_TRUE(dlg.CurrentReport().Trim);
    EXPECT_TRUE(dlg.FileName.isEmpty());
    EXPECT_TRUE(dlg.property("jobFile").toString().isEmpty());
    EXPECT_TRUE(dlg.Modified);
    dlg.Modified = false;  // no question on destruction
}
