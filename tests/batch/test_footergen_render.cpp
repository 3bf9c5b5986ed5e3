// Labels drawn onto small pictures, checked on their pixels.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QSet>

#include "TestUtil.h"
#include "batch/uLabelRender.h"

namespace {
QImage white(int w = 200, int h = 100)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The box of the pixels that differ between a and b (null when none).
QRect changedBox(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

recLabel textLabel(const QString& text, int position, int ox = 0, int oy = 0)
{
    recLabel l;
    l.Text = text;
    l.FontFace = QStringLiteral("DejaVu Sans");
    l.FontSize = 20;
    l.FontColor = ColorText::clBlack;
    l.Position = position;
    l.OffsetX = ox;
    l.OffsetY = oy;
    return l;
}

QSize textExtent(const recLabel& l)
{
    QFont f(l.FontFace);
    f.setPixelSize(l.FontSize);
    const QFontMetrics fm(f);
    return QSize(fm.horizontalAdvance(l.Text), fm.height());
}

QString solidPng(const QString& path, QSize size, QColor c)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(c);
    img.save(path);
    return path;
}
}

TEST(FooterGenRender, EveryAnchorAndOffsetLandsWhereItShould)
{
    const QString stamp = solidPng(TestUtil::freshDir() + "/s.png", QSize(20, 10), Qt::red);
    struct Offset {
        int x, y;
    };
    for (int pos = 0; pos <= 6; ++pos)
        for (Offset o : {Offset{0, 0}, Offset{7, -3}, Offset{-5, 9}}) {
            SCOPED_TRACE(testing::Message() << "position " << pos << " offset " << o.x << "," << o.y);
            // Image label: the changed box is exactly the placement.
            QImage img = white();
            const QImage before = img;
            const recLabel il = MakeImageLabel(pos, stamp, 255, o.x, o.y);
            EXPECT_TRUE(RenderLabel(img, il).isEmpty());
            const QPoint at = LabelPlacement(pos, img.size(), QSize(20, 10), o.x, o.y);
            EXPECT_EQ(changedBox(before, img), QRect(at, QSize(20, 10)).intersected(img.rect()));

            // Text label: the ink lies in the text's extent at its placement, within 2 px.
            QImage t = white();
            const recLabel tl = textLabel(QStringLiteral("Hill"), pos, o.x, o.y);
            RenderLabel(t, tl);
            const QSize ext = textExtent(tl);
            const QRect expected(LabelPlacement(pos, t.size(), ext, o.x, o.y), ext);
            const QRect ink = changedBox(before, t);
            ASSERT_FALSE(ink.isNull());
            EXPECT_TRUE(expected.adjusted(-2, -2, 2, 2).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                                                     << ink.height();
            // The anchored side is met: left-anchored ink starts at the box, right-anchored ends there.
            if ((pos == 0 || pos == 3 || pos > 5) && expected.left() >= 0)
                EXPECT_LE(std::abs(ink.left() - expected.left()), 2);
            if ((pos == 2 || pos == 5) && expected.right() < t.width())
                EXPECT_LE(std::abs(ink.right() - expected.right()), 2);
        }
    // Placement table: a label wider than the picture at the top right starts left of it.
    EXPECT_EQ(LabelPlacement(lpTopRight, QSize(50, 40), QSize(80, 10), 0, 0), QPoint(-30, 0));
    EXPECT_EQ(LabelPlacement(lpBottomCenter, QSize(51, 40), QSize(21, 10), 10, 10), QPoint(25 - 10 + 10, 40));
}

TEST(FooterGenRender, OpacityZeroWithShadowDrawsOnlyTheShadow)
{
    QImage img = white();
    const QImage before = img;
    recLabel l = textLabel(QStringLiteral("Shadow"), lpTopLeft, 10, 10);
    l.Opacity = 0;
    l.Shadowed = true;
    l.ShadowColor = ColorText::clRed;
    RenderLabel(img, l);
    int shaded = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            ASSERT_EQ(qRed(p), 255) << x << "," << y;  // nothing black: only red over white
            shaded += qGreen(p) < 200;
        }
    EXPECT_GT(shaded, 20);
    // The shadow sits 5 px right of and below the text, softened.
    const QRect box = changedBox(before, img);
    QImage plain = white();
    RenderLabel(plain, textLabel(QStringLiteral("Shadow"), lpTopLeft, 10, 10));
    const QRect text = changedBox(before, plain);
    EXPECT_GT(box.center().x(), text.center().x() + 2);
    EXPECT_GT(box.center().y(), text.center().y() + 2);

    // Opaque text over the same shadow does draw black.
    l.Opacity = 255;
    QImage both = white();
    RenderLabel(both, l);
    EXPECT_EQ(both.pixel(changedBox(before, plain).center()) == qRgb(255, 255, 255), false);
}

TEST(FooterGenRender, OutlineIsOuterAndInItsColourEffectsChangePixels)
{
    recLabel l = textLabel(QStringLiteral("III"), lpTopLeft, 20, 20);
    l.FontSize = 40;
    l.Bold = true;
    const QImage before = white();
    QImage plain = before;
    RenderLabel(plain, l);

    QImage outlined = before;
    recLabel o = l;
    o.Outlined = true;
    o.OutlineColor = ColorText::RGBToColor(0, 0, 255);
    o.Opacity = 0;
    RenderLabel(outlined, o);
    int blue = 0, dark = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb p = outlined.pixel(x, y);
            blue += qBlue(p) == 255 && qRed(p) < 60;
            dark += qBlue(p) < 200;
        }
    EXPECT_GT(blue, 50);
    EXPECT_EQ(dark, 0);
    // Inside a stroke of the I the outline leaves the picture as it was.
    const QRect ink = changedBox(before, plain);
    const int midY = ink.center().y();
    int firstInk = -1;
    for (int x = ink.left(); x <= ink.right() && firstInk < 0; ++x)
        if (qRed(plain.pixel(x, midY)) == 0)
            firstInk = x;
    ASSERT_GE(firstInk, 0);
    EXPECT_EQ(outlined.pixel(firstInk + 1, midY), qRgb(255, 255, 255));

    // Embossed text is shaded: its glyph pixels take several tones of the colour.
    recLabel e = l;
    e.Embossed = true;
    e.FontColor = ColorText::RGBToColor(200, 200, 200);
    QImage embossed = before;
    RenderLabel(embossed, e);
    QSet<QRgb> tones;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            if (qRed(plain.pixel(x, y)) == 0)
                tones.insert(embossed.pixel(x, y));
    EXPECT_GT(tones.size(), 3);

    // Line breaks are removed: the text draws as one line.
    QImage broken = before, joined = before;
    RenderLabel(broken, textLabel(QStringLiteral("A\r\nB\n"), lpTopLeft));
    RenderLabel(joined, textLabel(QStringLiteral("AB"), lpTopLeft));
    EXPECT_EQ(broken, joined);
}

TEST(FooterGenRender, ImageLabelOpacityAndMissingFile)
{
    const QString dir = TestUtil::freshDir();
    QImage stamp(10, 10, QImage::Format_ARGB32);
    stamp.fill(QColor(255, 0, 0, 255));
    for (int x = 0; x < 10; ++x)
        stamp.setPixel(x, 0, qRgba(0, 255, 0, 60));  // partly transparent row
    stamp.setPixel(0, 9, qRgba(0, 0, 0, 0));
    stamp.save(dir + "/stamp.png");

    QImage clear(30, 30, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QImage img = clear;
    EXPECT_TRUE(RenderLabel(img, MakeImageLabel(lpTopLeft, dir + "/stamp.png", 128, 5, 5)).isEmpty());
    EXPECT_NEAR(qAlpha(img.pixel(10, 10)), 128, 1);
    EXPECT_NEAR(qAlpha(img.pixel(10, 5)), 128, 1);  // was 60: every visible pixel becomes 128
    EXPECT_EQ(qAlpha(img.pixel(5, 14)), 0);          // fully transparent stays so
    EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0);

    // At 255 the label keeps its own transparency.
    QImage own = clear;
    RenderLabel(own, MakeImageLabel(lpTopLeft, dir + "/stamp.png", 255, 0, 0));
    EXPECT_NEAR(qAlpha(own.pixel(3, 0)), 60, 1);
    EXPECT_EQ(qAlpha(own.pixel(3, 3)), 255);

    QImage untouched = white(40, 40);
    const QImage before = untouched;
    EXPECT_EQ(RenderLabel(untouched, MakeImageLabel(lpTopLeft, dir + "/gone.png", 255, 0, 0)),
              dir + "/gone.png - Doesn't Exist!");
    EXPECT_EQ(untouched, before);
}
