/*
 * Checks the bitmap functions on tiny images whose results can be worked out by hand: cropping by
 * alpha, tinting, opacity, gamma and sepia. Pixels are compared exactly, so rounding and clamping
 * are part of what is tested. Several tests also make sure that alpha, or the source image itself,
 * is left as it was.
 */
#include "uBitmapOps.h"

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so they must be filled before use.
    img.fill(c);
    return img;
}

} // namespace

TEST(BitmapOps, TrimTransparentEdges)
{
    // Fully transparent: size kept.
    QImage empty = filled(6, 5, qRgba(10, 20, 30, 0));
    TrimTransparentEdges(empty);
    EXPECT_EQ(empty.size(), QSize(6, 5));

    // Only faint pixels (alpha 161 and below): size kept, all alphas 0, colour bytes kept.
    QImage faint = filled(6, 5, qRgba(10, 20, 30, 0));
    faint.setPixel(2, 2, qRgba(200, 100, 50, 161));
    faint.setPixel(4, 1, qRgba(1, 2, 3, 90));
    TrimTransparentEdges(faint);
    EXPECT_EQ(faint.size(), QSize(6, 5));
    // The alpha of faint pixels is cleared even when no pixel is strong enough to crop to.
    EXPECT_EQ(faint.pixel(2, 2), qRgba(200, 100, 50, 0));
    EXPECT_EQ(faint.pixel(4, 1), qRgba(1, 2, 3, 0));

    // One opaque pixel at (3, 4) of a 10 x 10 bitmap: cut to 1 x 1.
    QImage one = filled(10, 10, qRgba(0, 0, 0, 0));
    one.setPixel(3, 4, qRgba(9, 8, 7, 255));
    TrimTransparentEdges(one);
    ASSERT_EQ(one.size(), QSize(1, 1));
    EXPECT_EQ(one.pixel(0, 0), qRgba(9, 8, 7, 255));

    // Threshold 162 marks the bounds; fainter pixels inside the crop lose their alpha.
    QImage two = filled(10, 10, qRgba(0, 0, 0, 0));
    two.setPixel(2, 3, qRgba(50, 60, 70, 162));
    two.setPixel(6, 7, qRgba(51, 61, 71, 255));
    two.setPixel(4, 5, qRgba(52, 62, 72, 100));
    two.setPixel(8, 1, qRgba(53, 63, 73, 161));   // outside the bounds once cleared
    TrimTransparentEdges(two);
    // The bounds run from (2, 3) to (6, 7), so both sides are 5 and the pixel at (4, 5) moves to
    // (2, 2). Had the pixel at (8, 1) counted, the result would be 7 x 7.
    ASSERT_EQ(two.size(), QSize(5, 5));
    EXPECT_EQ(two.pixel(0, 0), qRgba(50, 60, 70, 162));
    EXPECT_EQ(two.pixel(4, 4), qRgba(51, 61, 71, 255));
    EXPECT_EQ(two.pixel(2, 2), qRgba(52, 62, 72, 0));

    // An opaque image without alpha channel stays as it is.
    QImage opaque(4, 3, QImage::Format_RGB32);
    opaque.fill(qRgb(1, 2, 3));
    TrimTransparentEdges(opaque);
    EXPECT_EQ(opaque.size(), QSize(4, 3));
}

TEST(BitmapOps, ColorizeAveragesWithHalvesToEven)
{
    QImage src(4, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(255, 255, 255, 255));
    src.setPixel(1, 0, qRgba(1, 3, 5, 40));
    src.setPixel(2, 0, qRgba(10, 200, 30, 77));
    src.setPixel(3, 0, qRgba(0, 0, 0, 0));
    // A deep copy, compared at the end to show that tinting does not write into its source.
    const QImage before = src.copy();

    const QImage plain = ColorizeBitmap(src, QColor(255, 0, 0), false);
    ASSERT_EQ(plain.size(), src.size());
    EXPECT_EQ(plain.pixel(0, 0), qRgba(255, 128, 128, 255));   // 127.5 -> 128
    EXPECT_EQ(plain.pixel(1, 0), qRgba(128, 2, 2, 40));        // 1.5 -> 2, 2.5 -> 2
    // Each channel is the mean of source and tint, also for a transparent pixel: (0 + 255) / 2 =
    // 127.5, which rounds to 128. Its alpha stays 0.
    EXPECT_EQ(plain.pixel(3, 0), qRgba(128, 0, 0, 0));

    // Luma of (10, 200, 30) = 2.99 + 117.4 + 3.42 = 123.81 -> 124.
    const QImage luma = ColorizeBitmap(src, QColor(0, 0, 255), true);
    // With luma on, the grey value 124 stands in for all three channels before averaging: (124 +
    // 0) / 2 = 62 and (124 + 255) / 2 = 189.5.
    EXPECT_EQ(luma.pixel(2, 0), qRgba(62, 62, 190, 77));       // 189.5 -> 190
    EXPECT_EQ(luma.pixel(0, 0), qRgba(128, 128, 255, 255));    // 127.5 -> 128

    EXPECT_EQ(src, before);
    // A null image comes back as null.
    EXPECT_TRUE(ColorizeBitmap(QImage(), Qt::red, false).isNull());
}

TEST(BitmapOps, ApplyOpacitySetsAlphaOnVisiblePixelsOnly)
{
    QImage src(3, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(10, 20, 30, 0));
    src.setPixel(1, 0, qRgba(40, 50, 60, 10));
    src.setPixel(2, 0, qRgba(70, 80, 90, 255));
    const QImage out = ApplyOpacity(src, 128);
    EXPECT_EQ(out.pixel(0, 0), qRgba(10, 20, 30, 0));
    // The alpha is replaced, not scaled, so a faint pixel can become stronger: 10 turns into 128.
    EXPECT_EQ(out.pixel(1, 0), qRgba(40, 50, 60, 128));
    EXPECT_EQ(out.pixel(2, 0), qRgba(70, 80, 90, 128));
    EXPECT_EQ(qAlpha(src.pixel(2, 0)), 255);

    // A premultiplied source is read as its straight colours.
    const QImage pm = filled(2, 2, qRgba(200, 100, 0, 255)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The result has to hold straight colours. Premultiplied at alpha 50, red 200 would be stored
    // as 39 and read back as 199.
    EXPECT_EQ(ApplyOpacity(pm, 50).pixel(1, 1), qRgba(200, 100, 0, 50));
}

TEST(BitmapOps, ApplyGamma)
{
    QImage src(4, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(0, 255, 128, 33));
    src.setPixel(1, 0, qRgba(64, 1, 254, 255));
    src.setPixel(2, 0, qRgba(17, 99, 200, 0));
    src.setPixel(3, 0, qRgba(250, 3, 77, 128));

    // Gamma 1 must be an exact identity, with no rounding loss on the way through 16 bits.
    EXPECT_EQ(ApplyGamma(src, 1.0), src);

    // 128 -> 32896 / 65535 squared x 65535 = 16512.502 -> 16513 -> high byte 64.
    const QImage darker = ApplyGamma(src, 2.0);
    // Channels are widened by 257, so 255 becomes exactly 65535 and the ends 0 and 255 stay fixed.
    // Alpha 33 does not go through the curve.
    EXPECT_EQ(darker.pixel(0, 0), qRgba(0, 255, 64, 33));
    // 64 -> 16448: sqrt(16448 / 65535) x 65535 = 32831.7 -> 32832 -> 128;
    // 1 -> 257 -> 4103.9 -> 4104 -> 16; 254 -> 65278 -> 65406.4 -> 65406 -> 255.
    EXPECT_EQ(ApplyGamma(src, 0.5).pixel(1, 0), qRgba(128, 16, 255, 255));

    // Gamma 0 or below must not overflow: every channel is held at the top.
    for (double g : {0.0, -1.5}) {
        const QImage out = ApplyGamma(src, g);
        EXPECT_EQ(out.pixel(1, 0), qRgba(255, 255, 255, 255)) << g;
        // Even a channel of 0 goes to 255 here, while alpha is still kept.
        EXPECT_EQ(out.pixel(0, 0), qRgba(255, 255, 255, 33)) << g;
    }
}

TEST(BitmapOps, Sepia)
{
    EXPECT_EQ(SepiaPixel(qRgba(0, 0, 0, 200)), qRgba(0, 0, 0, 200));
    // White: red and green overflow and clamp; blue = 0.937 of full light -> 248 encoded.
    EXPECT_EQ(SepiaPixel(qRgba(255, 255, 255, 255)), qRgba(255, 255, 248, 255));
    // Greys dark enough not to clamp show the tint's order, red above green above blue. White
    // could not, since its red and green both end at 255.
    for (int v : {30, 90, 128, 200}) {
        const QRgb p = SepiaPixel(qRgba(v, v, v, 77));
        EXPECT_EQ(qAlpha(p), 77);
        EXPECT_GT(qRed(p), qGreen(p)) << v;
        EXPECT_GT(qGreen(p), qBlue(p)) << v;
    }
    QImage src(3, 2, QImage::Format_ARGB32);
    // Six different pixels, with channels from 0 to 255 and different alphas, so swapped rows or
    // columns would be noticed.
    for (int i = 0; i < 6; ++i)
        src.setPixel(i % 3, i / 3, qRgba(i * 40, 255 - i * 30, i * 11, 255 - i));
    const QImage out = SepiaBitmap(src);
    ASSERT_EQ(out.size(), src.size());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out.pixel(i % 3, i / 3), SepiaPixel(src.pixel(i % 3, i / 3)));
}
