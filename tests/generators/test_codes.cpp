// Bar code and QR code pictures, and the two commands that ask for their text.
#include <gtest/gtest.h>

#include <QImage>
#include <qrcodegen.hpp>

#include "GeneratorFixture.h"
#include "generators/uCodeGenerators.h"

namespace {
// Widths in pixels of the alternating bar/space runs along one row, starting with a bar.
std::vector<int> runs(const QImage& img, int y)
{
    // A run is stored when the colour changes, and the last one after the loop. The scan assumes
    // black at the start, so a white first pixel would store a bar of length 0 besides failing the
    // check.
    std::vector<int> out;
    bool black = true;
    int len = 0;
    for (int x = 0; x < img.width(); ++x) {
        const bool b = qGray(img.pixel(x, y)) < 128;
        if (x == 0)
            EXPECT_TRUE(b) << "the symbol starts with a bar, no margin";
        if (b == black) {
            ++len;
        } else {
            out.push_back(len);
            black = b;
            len = 1;
        }
    }
    out.push_back(len);
    return out;
}

// Industrial 2 of 5 written out from the standard: each digit is five bars (N narrow, W wide),
// every bar followed by a narrow space; start bars W W N, stop bars W N W.
std::vector<int> expectedRuns(const QString& digits)
{
    static const char* table[] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                  "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    const int n = 2, w = 6;
    std::vector<int> r;
    // Appends the bars of one pattern with a narrow space after each. The space after the last bar
    // is left out for the stop pattern only, so the symbol ends in a bar.
    auto bars = [&](const char* p, bool spaceAfterLast) {
        for (int i = 0; p[i]; ++i) {
            r.push_back(p[i] == 'W' ? w : n);
            if (p[i + 1] || spaceAfterLast)
                r.push_back(n);
        }
    };
    bars("WWN", true);
    // The text must hold digits only: digitValue gives -1 for other characters, which would index
    // before the table.
    for (QChar c : digits)
        bars(table[c.digitValue()], true);
    bars("WNW", false);
    return r;
}
}

TEST(BarCode, DigitsGiveTheStandardPatternAtTwoAndSixPixels)
{
    for (const QString text : {QStringLiteral("0123"), QStringLiteral("98765")}) {
        const QImage img = MakeIndustrial2of5(text);
        ASSERT_FALSE(img.isNull()) << text.toStdString();
        EXPECT_EQ(img.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(img.height(), 256);
        const auto want = expectedRuns(text);
        int width = 0;
        for (int v : want)
            width += v;
        EXPECT_EQ(img.width(), width);
        // The bars run the full height, so the first and the last row must show the same pattern.
        EXPECT_EQ(runs(img, 0), want) << text.toStdString();
        EXPECT_EQ(runs(img, 255), want);
    }
    // The start pattern takes 20 pixels. A digit has two wide and three narrow bars plus five
    // spaces, 12 + 6 + 10 = 28, so four digits take 112. The stop pattern takes 18, which makes
    // 150.
    EXPECT_EQ(MakeIndustrial2of5(QStringLiteral("0123")).width(), 150);
}

TEST(BarCode, NonDigitsAreRefusedWithAReason)
{
    // An empty text is refused like a wrong character, with a null picture and a reason.
    for (const QString text : {QStringLiteral("12 34"), QStringLiteral("12a"), QStringLiteral("")}) {
        QString why;
        EXPECT_TRUE(MakeIndustrial2of5(text, &why).isNull()) << text.toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
}

TEST(QRCode, PictureMatchesTheSymbolWithMaskZeroAndLevelH)
{
    // Pairs each text with the segment mode it should be encoded in: numeric, alphanumeric or
    // bytes. A different mode would give other modules even if the code still read correctly.
    struct Case {
        QString text;
        qrcodegen::QrSegment seg;
    };
    // The two accented letters take two bytes each in UTF-8, so 11 characters become 13 bytes.
    const QByteArray bytes = QStringLiteral("héllo wörld").toUtf8();
    const Case cases[] = {
        {QStringLiteral("0123456789"), qrcodegen::QrSegment::makeNumeric("0123456789")},
        {QStringLiteral("HELLO WORLD"), qrcodegen::QrSegment::makeAlphanumeric("HELLO WORLD")},
        {QStringLiteral("héllo wörld"),
         qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))},
    };
    for (const Case& c : cases) {
        const QImage img = MakeQRCode(c.text);
        ASSERT_FALSE(img.isNull());
        // The library picks the smallest version from 1 to 40 that fits. The mask is fixed at 0,
        // because an automatic choice could change the modules and the comparison below would
        // fail.
        const auto qr = qrcodegen::QrCode::encodeSegments({c.seg}, qrcodegen::QrCode::Ecc::HIGH, 1, 40, 0, false);
        EXPECT_EQ(qr.getMask(), 0);
        const int n = qr.getSize();
        // Four pixels a module, plus a margin of 8 on both sides.
        ASSERT_EQ(img.width(), n * 4 + 16);
        ASSERT_EQ(img.height(), n * 4 + 16);
        // Quiet zone: eight white pixels on every side.
        for (int i = 0; i < img.width(); ++i)
            for (int d = 0; d < 8; ++d) {
                // One index serves all four sides because the picture is square.
                ASSERT_EQ(qGray(img.pixel(i, d)), 255);
                ASSERT_EQ(qGray(img.pixel(d, i)), 255);
                ASSERT_EQ(qGray(img.pixel(i, img.height() - 1 - d)), 255);
                ASSERT_EQ(qGray(img.pixel(img.width() - 1 - d, i)), 255);
            }
        // Every module is a 4 x 4 block of its colour.
        for (int my = 0; my < n; ++my)
            for (int mx = 0; mx < n; ++mx)
                for (int k = 0; k < 16; ++k)
                    ASSERT_EQ(qGray(img.pixel(8 + mx * 4 + k % 4, 8 + my * 4 + k / 4)), qr.getModule(mx, my) ? 0 : 255)
                        << c.text.toStdString() << " module " << mx << "," << my;
    }
    // A short text is version 1: 21 modules, 100 pixels.
    EXPECT_EQ(MakeQRCode(QStringLiteral("A1")).size(), QSize(100, 100));
}

TEST(QRCode, TextTooLongForVersion40IsRefused)
{
    QString why;
    // Lowercase letters do not fit the alphanumeric mode, so each x costs a full byte.
    EXPECT_TRUE(MakeQRCode(QString(1300, QLatin1Char('x')), &why).isNull());
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(MakeQRCode(QString(1200, QLatin1Char('x'))).isNull());  // 1273 bytes fit at H
}

using CodeCommands = GeneratorTest;

TEST_F(CodeCommands, BarCodeRemembersTheTextAsTypedAndRefusesBlanks)
{
    const int tabs = w->TabCount();
    // The text is stored before it is checked and without trimming. The blanks then make the
    // generation fail, so no tab opens.
    Answer = QStringLiteral(" 12 ");
    cmd->actGeneratorBarCodeExecute();
    EXPECT_EQ(stored(QStringLiteral("BarCode_Text")), QStringLiteral(" 12 "));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Bar Code Generaotr|Error generating barcode.")});
    EXPECT_EQ(w->TabCount(), tabs);

    Answer = QStringLiteral("0123");
    cmd->actGeneratorBarCodeExecute();
    // The refused text comes back as the default answer, so the user can correct it.
    EXPECT_EQ(Asked.last(), QStringLiteral("Bar Code Generator|Enter Numeric Text : | 12 "));
    ASSERT_EQ(w->TabCount(), tabs + 1);
    // The list covers both runs, so the failed one asked nothing about saving.
    EXPECT_EQ(Questions, QStringList{QStringLiteral("Would you like to save now?")});
    EXPECT_EQ(lastTabPicture().size(), QSize(150, 256));
    EXPECT_EQ(qGray(lastTabPicture().pixel(0, 0)), 0);

    // An empty answer also replaces the remembered text, so 0123 is lost here.
    Answer.clear();  // Cancel
    cmd->actGeneratorBarCodeExecute();
    EXPECT_EQ(stored(QStringLiteral("BarCode_Text")), QString());
    EXPECT_EQ(w->TabCount(), tabs + 1);
}

TEST_F(CodeCommands, QRCodeStoresTrimmedTextAndReportsTextThatDoesNotFit)
{
    const int tabs = w->TabCount();
    Answer = QStringLiteral("  hello  ");
    cmd->actGeneratorQRCodeExecute();
    EXPECT_EQ(stored(QStringLiteral("QRCode_Text")), QStringLiteral("hello"));
    ASSERT_EQ(w->TabCount(), tabs + 1);
    // The viewer holds the picture as ARGB32, and QImage compares formats as well as pixels, so
    // the expected picture is converted first.
    EXPECT_EQ(lastTabPicture(), MakeQRCode(QStringLiteral("hello")).convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(Messages.isEmpty());

    // 3000 bytes are far more than level H can hold, so this run reports the failure and opens no
    // tab.
    Answer = QString(3000, QLatin1Char('z'));
    cmd->actGeneratorQRCodeExecute();
    EXPECT_EQ(w->TabCount(), tabs + 1);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("QR Code Generator|No QR code could be generated")));

    // Blanks trim to nothing: the empty text is stored, and the command ends without a message or
    // a tab.
    Answer = QStringLiteral("   ");
    Messages.clear();
    cmd->actGeneratorQRCodeExecute();
    EXPECT_EQ(stored(QStringLiteral("QRCode_Text")), QString());
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(w->TabCount(), tabs + 1);
}
