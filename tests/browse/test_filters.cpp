/*
 * Checks the image filters against results worked out by hand or produced by Qt, and then the
 * resize and screen capture dialogs. The filter tests build small pictures in memory, call a
 * Filters function and compare pixels, size and format; solid() and numbered() supply such
 * pictures. The dialog tests set widgets, call the change handlers directly and read the other
 * widgets back. Settings reach the dialogs through a TBigIniFile, which for the resize dialog must
 * be written before the dialog is built.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QStackedWidget>
#include <functional>

#include "foundation/uBigIni.h"
#include "foundation/uHost.h"
#include "browse/uDLGImageResize.h"
#include "browse/uDLGScreenCapture.h"
#include "browse/uFilters.h"

namespace {
QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// A 3 x 2 picture whose pixels are all different: value = 10 * (y * 3 + x + 1).
QImage numbered()
{
    QImage img(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Gives 10, 20, 30 in the top row and 40, 50, 60 below, so a pixel that lands in the
            // wrong place is recognised by its value.
            const int v = 10 * (y * 3 + x + 1);
            img.setPixel(x, y, qRgba(v, v, v, 255));
        }
    return img;
}
}  // namespace

TEST(Filters, FlipsAndRotationsMoveEveryPixelWhereExpected)
{
    const QImage src = numbered();
    const QImage h = Filters::FlipHorizontal(src);
    const QImage v = Filters::FlipVertical(src);
    const QImage l = Filters::RotateLeft90(src);
    const QImage r = Filters::RotateRight90(src);
    // Asserted, not just expected: a quarter turn swaps the sides, and the loop below would read
    // outside a picture that kept its 3 x 2 size.
    ASSERT_EQ(l.size(), QSize(2, 3));
    ASSERT_EQ(r.size(), QSize(2, 3));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const QRgb p = src.pixel(x, y);
            EXPECT_EQ(h.pixel(2 - x, y), p);
            EXPECT_EQ(v.pixel(x, 1 - y), p);
            // For example the top right pixel, 30 at (2, 0), goes to (0, 0), the new top left
            // corner.
            EXPECT_EQ(l.pixel(y, 2 - x), p) << "counter-clockwise";
            // Here the top left pixel, 10 at (0, 0), goes to (1, 0), the new top right corner.
            EXPECT_EQ(r.pixel(1 - y, x), p) << "clockwise";
        }
    EXPECT_EQ(h.format(), QImage::Format_ARGB32);
}

// Large enough to run in parallel bands, with a last band that is not full, in each format the
// viewer can hold: every flip and turn matches Qt's own, in ARGB32.
TEST(Filters, FlipsAndRotationsMatchQtForEveryFormatAndSize)
{
    QImage base(601, 450, QImage::Format_ARGB32);
    // Every third diagonal is half transparent and the colours vary in both directions, so mix-ups
    // in alpha, channels or position show in the comparison.
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x)
            base.setPixel(x, y, qRgba(x & 0xFF, y & 0xFF, (x * 7 + y) & 0xFF, (x + y) % 3 ? 255 : 128));
    const struct {
        QImage::Format format;
        const char* name;
    } formats[] = {{QImage::Format_ARGB32, "ARGB32"},
                   {QImage::Format_RGB32, "RGB32"},
                   {QImage::Format_ARGB32_Premultiplied, "premultiplied"},
                   {QImage::Format_RGB888, "RGB888"},
                   {QImage::Format_Grayscale8, "grey"},
                   {QImage::Format_Indexed8, "indexed"},
                   {QImage::Format_Mono, "mono"}};
    // Pairs each filter with the Qt call that defines its result. Qt's rotate takes clockwise
    // degrees on an image, hence -90 for the left turn.
    const struct {
        QImage (*fn)(const QImage&);
        QImage (*expected)(const QImage&);
        const char* name;
    } moves[] = {
        {Filters::FlipHorizontal, [](const QImage& i) { return i.mirrored(true, false); }, "flip h"},
        {Filters::FlipVertical, [](const QImage& i) { return i.mirrored(false, true); }, "flip v"},
        {Filters::RotateLeft90, [](const QImage& i) { return i.transformed(QTransform().rotate(-90)); }, "left"},
        {Filters::RotateRight90, [](const QImage& i) { return i.transformed(QTransform().rotate(90)); }, "right"}};
    // The sizes are one large picture, one tiny one and a single column. Widths 601, 5 and 1 are
    // no multiples of 8, so mono rows end inside a byte.
    for (const auto& f : formats)
        for (const QSize size : {QSize(601, 450), QSize(5, 3), QSize(1, 130)}) {
            // Some of these formats lose colour or alpha, so the conversion is done once here and
            // both sides start from the same reduced picture.
            const QImage src = base.copy(0, 0, size.width(), size.height()).convertToFormat(f.format);
            for (const auto& m : moves) {
                const QImage got = m.fn(src);
                // Qt's result is made from an ARGB32 copy, because the filters return ARGB32
                // whatever they are given.
                const QImage want = m.expected(src.convertToFormat(QImage::Format_ARGB32));
                EXPECT_EQ(got.format(), QImage::Format_ARGB32) << f.name << " " << m.name;
                EXPECT_TRUE(got == want) << f.name << " " << m.name << " " << size.width() << "x" << size.height();
            }
        }
}

TEST(Filters, ReplaceColorChangesOnlyExactOpaqueMatches)
{
    QImage img(4, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 255, 255, 255));  // opaque white: replaced
    img.setPixel(1, 0, qRgba(255, 255, 255, 128));  // semi-transparent white: stays
    img.setPixel(2, 0, qRgba(254, 255, 255, 255));  // near white: stays
    img.setPixel(3, 0, qRgba(255, 255, 255, 0));    // transparent white: stays
    // Qt::white is fully opaque, and alpha takes part in the match, which is why the white pixels
    // with alpha 128 and 0 are left alone.
    const QImage out = Filters::ReplaceColor(img, Qt::white, Qt::red);
    EXPECT_EQ(out.pixel(0, 0), qRgba(255, 0, 0, 255));
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(out.pixel(x, 0), img.pixel(x, 0)) << x;
    EXPECT_EQ(Filters::ReplaceColor(img, Qt::white, Qt::white), img) << "From = To changes nothing";
}

TEST(Filters, IdentityParametersGiveTheImageUnchanged)
{
    QImage img = numbered();
    // A coloured, partly transparent pixel among the opaque greys shows that alpha and the single
    // channels survive too.
    img.setPixel(1, 1, qRgba(200, 30, 90, 77));
    EXPECT_EQ(Filters::Gamma(img, 0), img) << "gamma 0 means unset";
    EXPECT_EQ(Filters::MotionBlur(img, 0, 45, false), img);
    EXPECT_EQ(Filters::Sharpen(img, 0), img);
    EXPECT_EQ(Filters::Pixelate(img, 0, true), img);
    // With blocks of one pixel each average is the pixel itself.
    EXPECT_EQ(Filters::Pixelate(img, 1, true), img);
    // Filters of neighbourhoods leave a uniform picture as it is.
    const QImage flat = solid(9, 7, qRgba(40, 120, 200, 255));
    EXPECT_EQ(Filters::MotionBlur(flat, 5, 30, true), flat);
    EXPECT_EQ(Filters::Sharpen(flat, 2.5), flat);
    // Emboss shows differences as deviations from middle grey, so a flat picture turns into 128
    // whatever its colour was.
    EXPECT_EQ(Filters::Emboss(flat, 0, 64, false, false).pixel(4, 3), qRgba(128, 128, 128, 255));
}

TEST(Filters, PixelResultsOfTheColourFilters)
{
    const QImage grey = Filters::Greyscale(solid(2, 2, qRgba(255, 0, 0, 99)));
    EXPECT_EQ(grey.pixel(1, 1), qRgba(76, 76, 76, 99));  // 0.299 x 255, alpha kept

    QImage ramp(2, 1, QImage::Format_ARGB32);
    ramp.setPixel(0, 0, qRgba(50, 60, 70, 255));
    ramp.setPixel(1, 0, qRgba(100, 80, 90, 255));
    // Each channel is stretched over its own range: red 50 to 100, green 60 to 80, blue 70 to 90.
    // The lower value becomes 0 and the upper 255 in all three.
    const QImage each = Filters::Normalize(ramp, true);
    EXPECT_EQ(each.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(each.pixel(1, 0), qRgba(255, 255, 255, 255));
    // One shared range keeps the channels in proportion: green 60 gives (60 - 50) * 255 / 50 = 51,
    // and blue 90 gives 40 * 255 / 50 = 204.
    const QImage common = Filters::Normalize(ramp, false);  // range 50 .. 100 for all
    EXPECT_EQ(common.pixel(0, 0), qRgba(0, 51, 102, 255));
    EXPECT_EQ(common.pixel(1, 0), qRgba(255, 153, 204, 255));

    QImage blocks(2, 1, QImage::Format_ARGB32);
    blocks.setPixel(0, 0, qRgba(0, 0, 0, 255));
    blocks.setPixel(1, 0, qRgba(200, 100, 50, 255));
    // Both pixels fall into one block and are averaged: (0 + 200) / 2 = 100, then 50 and 25. The
    // block is wider than the picture is high, so a partly filled block is covered as well.
    EXPECT_EQ(Filters::Pixelate(blocks, 2, true).pixel(0, 0), qRgba(100, 50, 25, 255));

    // The ellipse fills the 20 x 10 picture, so the corner lies outside and turns transparent,
    // while the middle keeps its colour.
    const QImage sphere = Filters::Sphere(solid(20, 10, qRgba(1, 2, 3, 255)));
    EXPECT_EQ(qAlpha(sphere.pixel(0, 0)), 0) << "outside the ellipse";
    EXPECT_EQ(sphere.pixel(10, 5), qRgba(1, 2, 3, 255));
}

TEST(Filters, NullSourceGivesNullForEveryFilter)
{
    const QImage none;
    // The extra parameters are values that would really change a picture, so a filter cannot pass
    // merely by taking its shortcut for identity settings.
    const std::vector<std::function<QImage(const QImage&)>> all = {
        Filters::FlipHorizontal, Filters::FlipVertical, Filters::RotateLeft90, Filters::RotateRight90,
        Filters::Greyscale, Filters::Sphere, Filters::Sepia,
        [](const QImage& i) { return Filters::Normalize(i, true); },
        [](const QImage& i) { return Filters::Pixelate(i, 4, true); },
        [](const QImage& i) { return Filters::Contour(i, true); },
        [](const QImage& i) { return Filters::Emboss(i, 10, 64, true, true); },
        [](const QImage& i) { return Filters::MotionBlur(i, 5, 0, false); },
        [](const QImage& i) { return Filters::Sharpen(i, 1); },
        [](const QImage& i) { return Filters::Gamma(i, 2.2); },
        [](const QImage& i) { return Filters::ReplaceColor(i, Qt::white, Qt::black); },
        [](const QImage& i) { return Filters::Colorize(i, Qt::red); },
        [](const QImage& i) { return Filters::Resize(i, QSize(4, 4), 10); }};
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_TRUE(all[i](none).isNull()) << i;
}

TEST(Filters, ResizeTargets)
{
    // A request holds, in order, the type (0 by size, 1 by percent), width, height, whether to
    // keep proportions, and the percentage.
    struct Case {
        QSize image;
        Filters::ResizeRequest request;
        QSize expected;
    };
    // Percentages are cut, not rounded: 75 * 50 / 100 = 37.5 gives 37. The proportional case takes
    // the smaller of 100 / 400 and 100 / 200, so 400 x 200 shrinks by 0.25 to 100 x 50.
    const Case cases[] = {
        {{101, 75}, {1, 0, 0, false, 50}, {50, 37}},      // by percent, truncated
        {{801, 601}, {1, 0, 0, false, 50}, {400, 300}},
        {{400, 200}, {0, 100, 100, true, 100}, {100, 50}},  // proportional into a box
        {{400, 200}, {0, 100, 100, false, 100}, {100, 100}},
        {{100, 100}, {7, 30, 40, false, 100}, {30, 40}},    // unknown type: by size
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filters::ResizeTargetSize(c.image, c.request), c.expected) << c.image.width();
    const QImage out = Filters::Resize(solid(101, 75, qRgba(9, 9, 9, 255)), QSize(50, 37), 3);
    EXPECT_EQ(out.size(), QSize(50, 37));
    EXPECT_EQ(out.format(), QImage::Format_ARGB32);
    // A target with an empty side cannot be made and gives a null image.
    EXPECT_TRUE(Filters::Resize(out, QSize(0, 5), 10).isNull());
}

TEST(ImageResizeDialog, ProportionPercentAndPresets)
{
    // The folder has to exist before the settings file can be written into it.
    QDir().mkpath(Host().DataFolder());
    {
        // The file is written and the object gone before the dialog is created, so the preset is
        // there to be found.
        TBigIniFile ini(Host().MainIniFile());
        ini.WriteNumberedList(QStringLiteral("SizePresets"), {QStringLiteral("Wall")});
        ini.WriteInteger(QStringLiteral("SizePreset_Wall"), QStringLiteral("Width"), 1920);
        ini.WriteInteger(QStringLiteral("SizePreset_Wall"), QStringLiteral("Height"), 1080);
        ini.UpdateFile();
    }
    TfrmDLGImageResize d;
    EXPECT_EQ(d.cboResampleFilter->count(), 11);
    // The last of the 11 filters is preselected.
    EXPECT_EQ(d.cboResampleFilter->currentIndex(), 10);
    d.StartWidth = 800;
    d.StartHeight = 600;
    d.seWidth->setValue(400);
    d.seWidthChange();
    // The height follows from the starting proportions: 400 * 600 / 800 = 300.
    EXPECT_EQ(d.seHeight->value(), 300);
    d.StartWidth = 1000;
    d.StartHeight = 333;
    d.seHeight->setValue(100);
    d.seHeightChange();
    EXPECT_EQ(d.seWidth->value(), 300) << "300.3 truncated";
    d.StartWidth = 801;
    d.StartHeight = 601;
    d.sePercent->setValue(50);
    d.sePercentChange();
    // Half of 801 x 601 is 400.5 x 300.5, cut to whole pixels as in ResizeTargetSize.
    EXPECT_EQ(QSize(d.seWidth->value(), d.seHeight->value()), QSize(400, 300));
    EXPECT_EQ(ProportionalOtherSide(0, 600, 100), -1) << "no starting size, nothing computed";

    // Moves to the percent page first, so that the switch back by the preset below can be seen.
    d.cboType->setCurrentIndex(1);
    EXPECT_EQ(d.nbType->currentIndex(), 1);
    ASSERT_EQ(d.cboPreset->count(), 1);
    d.cboPreset->setCurrentIndex(0);
    // Called by hand because selecting an index that is already current emits no change signal.
    d.cboPresetChange();
    EXPECT_EQ(d.cboType->currentIndex(), 0) << "a preset switches to By Size";
    EXPECT_EQ(d.nbType->currentIndex(), 0);
    EXPECT_EQ(QSize(d.seWidth->value(), d.seHeight->value()), QSize(1920, 1080));
}

TEST(ScreenCaptureDialog, SettingsRoundTripAndRectangleEnabling)
{
    // One store serves both dialogs: the first reads it empty and writes it, the second must come
    // up with the same values.
    TBigIniFile ini;
    TfrmDLGScreenCapture d;
    d.ReadSettings(ini);  // empty store: the defaults
    EXPECT_TRUE(d.chkHide->isChecked());
    EXPECT_EQ(d.seWait->value(), 5);
    EXPECT_EQ(d.cboCapture->currentIndex(), 0) << "stored default 5 matches no item and keeps the first";
    EXPECT_FALSE(d.pnlRect->isEnabled());
    // The rectangle fields are enabled for this capture choice; at the first item they were
    // disabled.
    d.cboCapture->setCurrentIndex(2);
    EXPECT_TRUE(d.pnlRect->isEnabled());
    d.seTop->setValue(7);
    d.chkClipboard->setChecked(true);
    d.WriteSettings(ini);
    TfrmDLGScreenCapture again;
    again.ReadSettings(ini);
    EXPECT_EQ(again.cboCapture->currentIndex(), 2);
    // Loading the settings must also update the enabled state, not only the chosen item.
    EXPECT_TRUE(again.pnlRect->isEnabled());
    EXPECT_EQ(again.seTop->value(), 7);
    EXPECT_TRUE(again.chkClipboard->isChecked());
}
