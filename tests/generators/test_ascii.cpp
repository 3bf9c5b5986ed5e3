// Pictures to text and text to pictures, and the dialog's remembered work.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "TestServices.h"
#include "GeneratorFixture.h"
#include "TestUtil.h"
#include "foundation/uImageIO.h"
#include "foundation/uProcessRunner.h"
#include "generators/uASCIIArt.h"
#include "generators/uDLGASCII.h"

namespace {
const QRgb kClear = qRgba(0, 0, 0, 0);
const QRgb kBlack = qRgba(0, 0, 0, 255);

// First row (from the top) holding a pixel that is not transparent, at or after row `from`.
int firstInkRow(const QImage& img, int from)
{
    // Alpha above 128 counts as ink, so faint smoothed edges are passed over. The result is -1
    // when no ink follows, and also when `from` lies past the last row.
    for (int y = from; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128)
                return y;
    return -1;
}

// Scans column by column instead of row by row, so the first hit is the leftmost ink; -1 for a
// blank picture.
int firstInkColumn(const QImage& img)
{
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qAlpha(img.pixel(x, y)) > 128)
                return x;
    return -1;
}
}

TEST(AsciiArt, OnlyBlackPixelsThatShowBecomeHashes)
{
    QImage img(3, 2, QImage::Format_ARGB32);
    img.setPixel(0, 0, kBlack);
    img.setPixel(1, 0, kClear);
    img.setPixel(2, 0, kBlack);
    img.setPixel(0, 1, qRgba(255, 255, 255, 255));
    // Half-transparent black still counts, while the opaque white to its left does not, so the
    // second row reads blank, hash, blank.
    img.setPixel(1, 1, qRgba(0, 0, 0, 128));
    img.setPixel(2, 1, kClear);
    EXPECT_EQ(ImageToAscii(img), QStringList({QStringLiteral("# #"), QStringLiteral(" # ")}));

    QImage odd(3, 1, QImage::Format_ARGB32);
    odd.setPixel(0, 0, qRgba(0, 0, 0, 0));      // black but invisible
    odd.setPixel(1, 0, qRgba(1, 0, 0, 255));    // very dark, not black
    odd.setPixel(2, 0, qRgba(0, 0, 0, 1));      // barely visible black
    EXPECT_EQ(ImageToAscii(odd), QStringList{QStringLiteral("  #")});
    // A null picture gives an empty list, not a list with one empty line.
    EXPECT_TRUE(ImageToAscii(QImage()).isEmpty());
}

TEST(AsciiArt, TextBecomesAPictureOnePixelPerCharacter)
{
    // The longest line sets the width and the number of lines the height. A space stays
    // transparent and the other characters here turn black, whatever they are.
    QImage img = AsciiToImage({QStringLiteral("ab"), QStringLiteral(" c")});
    ASSERT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(img.pixel(0, 0), kBlack);
    EXPECT_EQ(img.pixel(1, 0), kBlack);
    EXPECT_EQ(qAlpha(img.pixel(0, 1)), 0);
    EXPECT_EQ(img.pixel(1, 1), kBlack);

    // The five digits make the picture 5 wide. The first line has three characters, so its columns
    // 3 and 4 are padded with transparent pixels.
    img = AsciiToImage({QStringLiteral("x\tx"), QStringLiteral("     "), QStringLiteral("12345")});
    ASSERT_EQ(img.size(), QSize(5, 3));
    EXPECT_EQ(img.pixel(1, 0), kBlack);  // a tab is not a blank
    EXPECT_EQ(qAlpha(img.pixel(3, 0)), 0);  // past the end of a short line
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(qAlpha(img.pixel(x, 1)), 0);
        EXPECT_EQ(img.pixel(x, 2), kBlack);
    }
    // A final line break ends the last line and does not open another, so only the second of two
    // breaks at the end adds an empty line.
    EXPECT_EQ(TextLines(QStringLiteral("ab\n c\n")), QStringList({QStringLiteral("ab"), QStringLiteral(" c")}));
    EXPECT_EQ(TextLines(QStringLiteral("ab\n\n")), QStringList({QStringLiteral("ab"), QString()}));
}

TEST(AsciiArt, FontTextIsSpacedByTheFontSizeAndCentredOnRequest)
{
    TAsciiTextParams p;
    p.FontFace = QStringLiteral("DejaVu Sans");
    p.FontSize = 30;
    // Without cropping the picture keeps its full text box, so its size can be worked out from the
    // font metrics below.
    p.Crop = false;
    const QStringList lines{QStringLiteral("WWWWWW"), QStringLiteral("W")};
    QImage img = RenderTextPicture(p, lines);
    QFont f(p.FontFace);
    // FontSize is taken as a pixel size, not as points, so the reference font must be set the same
    // way for the metrics to agree.
    f.setPixelSize(30);
    const QFontMetrics fm(f);
    ASSERT_EQ(img.size(), QSize(fm.horizontalAdvance(lines[0]), 2 * fm.height()));
    const int first = firstInkRow(img, 0);
    ASSERT_GE(first, 0);
    // The search restarts one ascent below the first ink, which skips the rest of the first line
    // because W has no descender. That works as long as the ascent is no more than the 30 pixels
    // between the lines.
    EXPECT_EQ(firstInkRow(img, first + fm.ascent()), first + 30);  // the second line starts 30 pixels lower
    // ImageToAscii accepts only pure black, so this also shows that text with the default settings
    // is drawn in solid black.
    EXPECT_EQ(ImageToAscii(img).join(QString()).count(QLatin1Char('#')) > 50, true);

    p.Center = true;
    p.Crop = true;
    img = RenderTextPicture(p, {QStringLiteral("W"), QStringLiteral("WWWWWW")});
    ASSERT_FALSE(img.isNull());
    // Cropped: ink at the left and top edges; the short first line sits in the middle.
    EXPECT_EQ(firstInkRow(img, 0), 0);
    EXPECT_EQ(firstInkColumn(img), 0);
    // The picture width serves as "not found yet". The inner break leaves only the row loop, and
    // the outer condition then ends the column loop. Just 15 rows are scanned because the second
    // line starts about 30 pixels lower, so the long line cannot be mistaken for the short one.
    int firstLineLeft = img.width();
    for (int x = 0; x < img.width() && firstLineLeft == img.width(); ++x)
        for (int y = 0; y < 15; ++y)
            if (qAlpha(img.pixel(x, y)) > 128) {
                firstLineLeft = x;
                break;
            }
    // One W centred over six starts at about 2.5 / 6 of the width, roughly 0.42, which is above a
    // third. Left-aligned it would start at 0.
    EXPECT_GT(firstLineLeft, img.width() / 3);

    // A font size of zero is refused with a null picture.
    p.FontSize = 0;
    EXPECT_TRUE(RenderTextPicture(p, lines).isNull());
}

using AsciiDialog = GeneratorTest;

// Follows the remembered work through a whole life of the dialog: the constructor loads and
// previews it, the button writes the file, and closing stores the fields. The dialog is closed
// with reject, because cancelling must store them too.
TEST_F(AsciiDialog, RememberedTextIsPreviewedAtOpeningWrittenOnRequestAndStoredOnClose)
{
    const QString out = TestUtil::freshDir() + QStringLiteral("/art.png");
    {
        // The block ends this ini object, after UpdateFile has saved it, before the dialog opens
        // the same file.
        TBigIniFile ini(w->Options.ConfigFile);
        ini.WriteString(QStringLiteral("Dialogs"), QStringLiteral("ASCII_OutputFilename"), out);
        ini.WriteInteger(QStringLiteral("Dialogs"), QStringLiteral("ASCII_PageIndex"), 1);
        ini.WriteNumberedList(QStringLiteral("Dialogs_ASCII_FromASCII"), {QStringLiteral("ab"), QStringLiteral(" c")});
        ini.UpdateFile();
    }
    // The picture written last time: opening shows the remembered text but leaves it alone.
    const QByteArray earlier = TestUtil::readFile(TestUtil::writeFile(out, "written last time"));
    // The trash listing is compared as well, so that an earlier picture moved there during opening
    // would be noticed, not just one with changed contents.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    const QStringList trashedBefore = QDir(trash).entryList(QDir::Files);
    {
        TfrmDLGASCII dlg(*w, w.get(), w->Options.ConfigFile);
        EXPECT_EQ(dlg.PageControl1->currentIndex(), 1);
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
        EXPECT_EQ(TestUtil::readFile(out), earlier);
        EXPECT_EQ(QDir(trash).entryList(QDir::Files), trashedBefore);
        ASSERT_NE(dlg.imgOutput->pixmap().isNull(), true);
        // Two lines of two characters give a preview of 2 x 2 pixels.
        EXPECT_EQ(dlg.imgOutput->pixmap().size(), QSize(2, 2));

        // Generate Image writes it.
        dlg.btnFromASCIIClick();
        // The list is compared as a whole: replacing the earlier file brings this one message and
        // no other.
        EXPECT_EQ(Messages, QStringList{QStringLiteral("ASCII Generator|File Created\nFilename: ") + out});
        QImage written;
        LoadImageFile(out, written);
        ASSERT_EQ(written.size(), QSize(2, 2));
        EXPECT_EQ(written.pixel(0, 0), kBlack);
        EXPECT_EQ(qAlpha(written.pixel(0, 1)), 0);
        dlg.memFromASCII->setPlainText(QStringLiteral("x\n y\n  z"));
        dlg.feFromASCII->clear();
        dlg.reject();
    }
    TBigIniFile ini(w->Options.ConfigFile);
    QStringList lines;
    ini.ReadNumberedList(QStringLiteral("Dialogs_ASCII_FromASCII"), lines);
    // Leading blanks must survive the numbered list, since each stands for a transparent pixel and
    // losing one would shift the picture.
    EXPECT_EQ(lines, QStringList({QStringLiteral("x"), QStringLiteral(" y"), QStringLiteral("  z")}));
    // The fallback "?" would reveal a missing key, so the cleared name has to be stored as an
    // empty value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Dialogs"), QStringLiteral("ASCII_OutputFilename"), QStringLiteral("?")), QString());

    // Without an output name the remembered text is still shown, and nothing is said.
    Messages.clear();
    TfrmDLGASCII again(*w, w.get(), w->Options.ConfigFile);
    EXPECT_TRUE(Messages.isEmpty());
    // Three lines, the longest being two blanks and a z, give 3 x 3 pixels.
    EXPECT_EQ(again.imgOutput->pixmap().size(), QSize(3, 3));
}

TEST_F(AsciiDialog, PictureToTextAndItsErrors)
{
    const QString dir = TestUtil::freshDir();
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, kClear);
    img.setPixel(1, 0, kBlack);
    ASSERT_TRUE(img.save(dir + QStringLiteral("/p.png")));
    TfrmDLGASCII dlg(*w, w.get(), w->Options.ConfigFile);
    // Drops anything reported while the dialog opened, so the counts below cover the clicks alone.
    Messages.clear();
    dlg.btnToASCIIClick();
    EXPECT_EQ(Messages, QStringList{QStringLiteral("ASCII Generator|Cannot convert from empty image!")});
    // Accepting a file name converts the picture straight away, without a click on the button.
    dlg.feToASCIIAcceptFileName(dir + QStringLiteral("/p.png"));
    EXPECT_EQ(dlg.memToASCII->toPlainText(), QStringLiteral(" #"));
    dlg.feToASCII->setText(dir + QStringLiteral("/missing.png"));
    dlg.btnToASCIIClick();
    // A file that cannot be loaded empties the earlier result, so old text is not taken for the
    // new picture's. The message count stays at 1 because this case adds none.
    EXPECT_EQ(dlg.memToASCII->toPlainText(), QString());
    EXPECT_EQ(Messages.size(), 1);

    // Blanks and line breaks alone count as no text.
    dlg.memFromASCII->setPlainText(QStringLiteral("   \n  "));
    dlg.btnFromASCIIClick();
    EXPECT_EQ(Messages.last(), QStringLiteral("ASCII Generator|Canont generate from no text!"));
    dlg.memFromASCII->setPlainText(QStringLiteral("#"));
    // A name without a folder lands in the last document folder.
    w->Options.Dirs.LastDocumentDir = dir + QLatin1Char('/');
    dlg.feFromASCII->setText(QStringLiteral("rel.png"));
    dlg.btnFromASCIIClick();
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/rel.png")));
    EXPECT_EQ(Messages.last(), QStringLiteral("ASCII Generator|File Created\nFilename: ") + dir + QStringLiteral("/rel.png"));
    // p.png is an ordinary file, so nothing can be created beneath it. The write therefore fails
    // whatever rights the test runs with.
    dlg.feFromASCII->setText(dir + QStringLiteral("/p.png/under-a-file.png"));
    dlg.btnFromASCIIClick();
    EXPECT_TRUE(Messages.last().startsWith(QStringLiteral("ASCII Generator|File Not Created!")));
}

TEST_F(AsciiDialog, TextInAFontIsSavedAndConverted)
{
    const QString png = TestUtil::freshDir() + QStringLiteral("/hi.png");
    TfrmDLGASCII::Hooks hooks;
    hooks.ExecDialog = [](QDialog& d) {
        // The cast relies on btnMakeFromTextClick passing no other dialog type to this hook.
        // accept sets the result that the hook then returns, as a real modal run would.
        auto& t = static_cast<TfrmDLGASCIIText&>(d);
        t.memText->setPlainText(QStringLiteral("Hi"));
        t.seFontSize->setValue(24);
        t.chkBold->setChecked(true);
        t.accept();
        return d.result();
    };
    QStringList titles;
    Prompts.SaveFileAnswer = [&](const QString& title, const QString&, const QString&) {
        titles << title;
        return png;
    };
    TfrmDLGASCII dlg(*w, w.get(), w->Options.ConfigFile, hooks);
    dlg.btnMakeFromTextClick();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Save file as PNG")});
    EXPECT_TRUE(QFileInfo::exists(png));
    // The saved picture is handed to the picture-to-text page and converted in the same step, so
    // no further click is needed.
    EXPECT_EQ(dlg.feToASCII->text(), png);
    EXPECT_TRUE(dlg.memToASCII->toPlainText().contains(QLatin1Char('#')));
    EXPECT_EQ(stored(QStringLiteral("ASCIIText_FontSize")), QStringLiteral("24"));
    EXPECT_EQ(stored(QStringLiteral("ASCIIText_Bold")), QStringLiteral("1"));
    // The hook leaves cropping alone and SetUp cleared the section, so this 1 is the default being
    // stored. The text goes line by line into a section of its own, under the keys 1, 2 and so on.
    EXPECT_EQ(stored(QStringLiteral("ASCIIText_Crop")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("1"), QStringLiteral("Dialogs_ASCIIText_Text")), QStringLiteral("Hi"));
}

namespace {
// Starts no process: it records each call as the program followed by its arguments and reports a
// finished run with the exit code the test chose. FindProgram hands the name back, so every
// program counts as found.
struct FakeRunner : IProcessRunner {
    QString FindProgram(const QString& name) override { return name; }
    TProcessResult Run(const QString& program, const QStringList& arguments, int) override
    {
        Calls << (QStringList{program} + arguments);
        TProcessResult r;
        r.started = r.finished = true;
        r.exitCode = ExitCode;
        return r;
    }
    bool StartDetached(const QString&, const QStringList&) override { return false; }
    QList<QStringList> Calls;
    int ExitCode = 0;
};
}

TEST_F(AsciiDialog, ResultTextGoesToTheExternalEditorAsOneArgument)
{
    const QString dir = TestUtil::freshDir();
    const QString editor = TestUtil::writeFile(dir + QStringLiteral("/editor"), "#!/bin/sh\n");
    // The blank and the semicolon would split the name if a shell read it; it has to arrive as a
    // single argument.
    const QString txt = dir + QStringLiteral("/a b;c.txt");
    // The blanks around the editor path must be trimmed, because the recorded call is compared
    // with the bare path.
    w->Options.PelarOptions.ExternalEXEText = QStringLiteral("  ") + editor + QStringLiteral(" ");
    FakeRunner runner;
    SetProcessRunner(&runner);
    TfrmDLGASCII::Hooks hooks;
    Prompts.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return txt; };
    TfrmDLGASCII dlg(*w, w.get(), w->Options.ConfigFile, hooks);
    dlg.memToASCII->setPlainText(QStringLiteral("# #\n # "));
    dlg.btnSendToExternalTEXTClick();
    // The second call runs but ends with a failure code, which is what puts the error into the
    // status text.
    runner.ExitCode = 1;
    dlg.btnSendToExternalTEXTClick();
    // The runner is a local object, so it is unregistered before the first ASSERT, which could
    // leave the function early and keep a dangling pointer installed.
    SetProcessRunner(nullptr);
    ASSERT_EQ(runner.Calls.size(), 2);
    EXPECT_EQ(runner.Calls[0], QStringList({editor, txt}));
    // Line breaks are written as CR LF, and the last line gets one too, though the text box held
    // none there.
    EXPECT_EQ(TestUtil::readFile(txt), QByteArray("# #\r\n # \r\n"));
    EXPECT_TRUE(w->StatusText().contains(QStringLiteral("Failed to Send to External Editor")));
}

TEST_F(AsciiDialog, OkOnTheTextPageOffersToOpenTheWrittenPicture)
{
    const QString out = TestUtil::freshDir() + QStringLiteral("/o.png");
    // Page 1 comes last, so the page index checked after the loop is the one stored by the second
    // run.
    for (int page : {0, 1}) {
        OnDialog = [&](QDialog& d) {
            auto& a = static_cast<TfrmDLGASCII&>(d);
            a.PageControl1->setCurrentIndex(page);
            a.feFromASCII->setText(out);
            a.accept();
        };
        Questions.clear();
        cmd->actGeneratorASCIIExecute();
        // Only page 1, the text page, leads to the question; the same file name on page 0 is left
        // without one.
        EXPECT_EQ(Questions, page == 1 ? QStringList{QStringLiteral("Would you like to open [") + out + QStringLiteral("]?")}
                                       : QStringList())
            << page;
    }
    EXPECT_EQ(stored(QStringLiteral("ASCII_PageIndex")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("ASCII_OutputFilename")), out);
}
