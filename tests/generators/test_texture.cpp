// Textures: the tile of each kind, its repetition over the output, and the dialog's settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "GeneratorFixture.h"
#include "generators/uDLGSphereGenerator.h"
#include "generators/uDLGTextureGenerator.h"

namespace {
// Colour distance as the sum of the channel differences, 0 to 765; alpha does not count.
int diff(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Mean colour step between horizontal neighbours at columns x and x + 1 (wrapping).
double columnStep(const QImage& img, int x)
{
    // For the last column the neighbour is column 0, so x = width - 1 measures the seam that shows
    // when the tile is repeated.
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        sum += diff(img.pixel(x, y), img.pixel((x + 1) % img.width(), y));
    return sum / img.height();
}

// The same measure between rows y and y + 1; the last row is compared with row 0.
double rowStep(const QImage& img, int y)
{
    double sum = 0;
    for (int x = 0; x < img.width(); ++x)
        sum += diff(img.pixel(x, y), img.pixel(x, (y + 1) % img.height()));
    return sum / img.width();
}

// The picture moved by (dx, dy), what leaves one side coming back on the other.
QImage roll(const QImage& img, int dx, int dy)
{
    // The new image starts with undefined pixels, but the wrapped shift maps each source pixel to
    // a different target, so all of them get written. The shifts must not be negative, because %
    // would then give a negative coordinate.
    QImage out(img.size(), img.format());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.setPixel((x + dx) % img.width(), (y + dy) % img.height(), img.pixel(x, y));
    return out;
}

// Red falls from the first colour to the second while green and blue rise, so a swapped pair of
// colours or channels shows up in the range checks below.
const QRgb kC1 = qRgb(200, 0, 50), kC2 = qRgb(0, 100, 250);
}

TEST(Texture, EveryKindTilesSeamlesslyAndRepeatsOverTheOutput)
{
    const int t = 64;
    for (int kind = 0; kind < tkKindCount; ++kind) {
        SCOPED_TRACE(kind);
        const QImage tile = MakeTextureTile(kind, t, kC1, kC2, 1234);
        ASSERT_EQ(tile.size(), QSize(t, t));
        EXPECT_EQ(MakeTextureTile(kind, t, kC1, kC2, 1234), tile);  // the seed decides the texture
        EXPECT_NE(MakeTextureTile(kind, t, kC1, kC2, 99), tile);
        // The step across the tile's edge is no larger than the steps inside it: a tile that
        // does not wrap shows a hard seam there.
        double inside = 0, insideRows = 0;
        // A tile of 64 columns has 63 inner steps, 0 to 62. Step 63 is the one across the edge and
        // is kept out of the mean it is compared with.
        for (int i = 0; i + 1 < t; ++i) {
            inside += columnStep(tile, i);
            insideRows += rowStep(tile, i);
        }
        inside /= t - 1;
        insideRows /= t - 1;
        // The limit grows with the roughness of the tile: a mean inner step of 4 allows 2.5 * 4 +
        // 3 = 13. The added 3 keeps nearly flat tiles from failing over rounding.
        EXPECT_LE(columnStep(tile, t - 1), 2.5 * inside + 3);
        EXPECT_LE(rowStep(tile, t - 1), 2.5 * insideRows + 3);

        const QImage out = RepeatTile(tile, 150, 100);
        ASSERT_EQ(out.size(), QSize(150, 100));
        // The output is no multiple of 64 in either direction, so partial tiles are covered too:
        // (149, 99) has to show tile pixel (21, 35), and (130, 70) pixel (2, 6).
        for (QPoint p : {QPoint(0, 0), QPoint(63, 63), QPoint(5, 40), QPoint(149, 99), QPoint(130, 70)}) {
            EXPECT_EQ(out.pixel(p), tile.pixel(p.x() % t, p.y() % t));
            EXPECT_EQ(qAlpha(out.pixel(p)), 255);
        }
    }
    // A tile larger than the output is cut off and still starts at its top-left corner.
    const QImage big = MakeTextureTile(tkBasic, 300, kC1, kC2, 5);
    // With the tile larger than the output no coordinate wraps, so output and tile pixels share
    // the same position.
    const QImage out = RepeatTile(big, 120, 80);
    ASSERT_EQ(out.size(), QSize(120, 80));
    EXPECT_EQ(out.pixel(119, 79), big.pixel(119, 79));
    EXPECT_EQ(out.copy(), big.copy(0, 0, 120, 80));
}

TEST(Texture, KindsTreatTheMapAsEndless)
{
    // Colouring and lighting do not care where the tile starts: the tile of a moved map is the
    // moved tile. This holds at the edges only when slopes and blur reach across them, and the
    // light falls the same way on every pixel. Vertical wood depends on the column, so it is
    // moved only down.
    const QImage map = MakeNoiseMap(40, 1.0, 11);
    // One map serves all kinds and is handed straight to ColourTile, so seeds play no part and the
    // two sides differ only in whether the shift comes before or after the colouring.
    for (int kind = 0; kind < tkKindCount; ++kind) {
        // The shifts of 13 and 7 differ, so mixing up the two axes would not cancel out.
        const int dx = kind == tkWoodVertical ? 0 : 13;
        EXPECT_EQ(ColourTile(kind, roll(map, dx, 7), kC1, kC2), roll(ColourTile(kind, map, kC1, kC2), dx, 7)) << kind;
    }
}

TEST(Texture, KindsColourTheNoiseAsTheirRecipesSay)
{
    // The basic kind shows the noise itself as grey, so its red channel serves below as the noise
    // value of each pixel.
    const QImage noise = MakeTextureTile(tkBasic, 48, kC1, kC2, 77);
    // Both start at the opposite end of the range, so reaching 0 and 255 proves that the noise is
    // stretched over the full range.
    int lo = 255, hi = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const QRgb c = noise.pixel(x, y);
            ASSERT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
            lo = std::min(lo, qRed(c));
            hi = std::max(hi, qRed(c));
        }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    // The per-pixel kinds share the basic map for one seed; each pixel follows its recipe.
    for (int kind : {tkColored, tkCamo, tkShiny, tkWoodVertical, tkWoodGeneral}) {
        // Size and seed must equal those of the noise tile above, otherwise the noise value read
        // at (x, y) does not belong to this pixel.
        const QImage tile = MakeTextureTile(kind, 48, kC1, kC2, 77);
        // Steps of 5 and 3 sample 10 * 16 = 160 pixels of each kind.
        for (int y = 0; y < 48; y += 5)
            for (int x = 0; x < 48; x += 3)
                ASSERT_EQ(tile.pixel(x, y), TexturePixel(kind, qRed(noise.pixel(x, y)), x, 48, kC1, kC2))
                    << kind << " at " << x << "," << y;
    }
    // Colored stays between its two colours, is the first one where the noise is 0 and never
    // quite reaches the second.
    const QImage colored = MakeTextureTile(tkColored, 48, kC1, kC2, 77);
    bool sawFirst = false;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const QRgb c = colored.pixel(x, y);
            // The limits follow from the two colours: red runs from 200 down to 0, green from 0 up
            // to 100 and blue from 50 up to 250.
            ASSERT_LE(qRed(c), 200);
            ASSERT_LE(qGreen(c), 100);
            ASSERT_GE(qBlue(c), 50);
            ASSERT_NE(c, kC2);
            sawFirst |= c == kC1;
        }
    EXPECT_TRUE(sawFirst);
    // The largest noise value stops just short of the second colour. This agrees with a weight of
    // 255/256 and the fraction dropped: green 100 * 255 / 256 = 99.6 gives 99, and blue 50 + 200 *
    // 255 / 256 = 249.2 gives 249.
    EXPECT_EQ(TexturePixel(tkColored, 255, 0, 48, kC1, kC2), qRgb(0, 99, 249));
    // Mixing a colour with itself must not change it. Cutting the two shares separately would: at
    // 100, 10 * 156 / 256 gives 6 and 10 * 100 / 256 gives 3, together 9 instead of 10.
    for (int v : {0, 100, 255})
        EXPECT_EQ(TexturePixel(tkColored, v, 0, 48, qRgb(10, 20, 30), qRgb(10, 20, 30)), qRgb(10, 20, 30));
}

TEST(Texture, RecipeValues)
{
    // Fixed noise values with the exact colour expected. The camouflage rows sit on both sides of
    // each band limit, 63/64, 127/128 and 191/192, so a limit that moves by one is noticed.
    struct Case {
        int kind, v, x;
        QRgb expected;
    } cases[] = {
        {tkBasic, 77, 3, qRgb(77, 77, 77)},
        {tkCamo, 63, 0, qRgb(31, 33, 46)},
        {tkCamo, 64, 0, qRgb(89, 71, 57)},
        {tkCamo, 127, 0, qRgb(89, 71, 57)},
        {tkCamo, 128, 0, qRgb(80, 106, 67)},
        {tkCamo, 191, 0, qRgb(80, 106, 67)},
        {tkCamo, 192, 0, qRgb(161, 157, 121)},
        {tkShiny, 0, 0, qRgb(204, 192, 142)},
        {tkShiny, 16, 0, qRgb(228, 227, 180)},
        {tkShiny, 48, 0, qRgb(181, 157, 105)},
        {tkWoodGeneral, 0, 0, qRgb(252, 209, 155)},
        {tkWoodVertical, 0, 0, qRgb(220, 169, 125)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TexturePixel(c.kind, c.v, c.x, 150, kC1, kC2), c.expected) << c.kind << " v=" << c.v;
    // Vertical wood changes across the tile at one noise value; general wood does not.
    EXPECT_NE(TexturePixel(tkWoodVertical, 0, 40, 150, kC1, kC2), TexturePixel(tkWoodVertical, 0, 0, 150, kC1, kC2));
    EXPECT_EQ(TexturePixel(tkWoodGeneral, 0, 40, 150, kC1, kC2), TexturePixel(tkWoodGeneral, 0, 0, 150, kC1, kC2));

    // Values from 50 to 80 stay as they are, and outside that range the distance shrinks to a
    // tenth with the fraction dropped: 0 gives 50 - 5 = 45, 49 gives 50 - 0 = 50, and 255 gives 80
    // + 17 = 97.
    const std::pair<int, int> snow[] = {{0, 45}, {40, 49}, {49, 50}, {50, 50}, {65, 65},
                                        {80, 80}, {81, 80}, {90, 81}, {255, 97}};
    for (auto [in, out] : snow)
        EXPECT_EQ(LevelSnow(in), out) << in;
}

TEST(Texture, ShadedKindsShowALitReliefInTheirColours)
{
    const QImage stone = MakeTextureTile(tkStone, 64, kC1, kC2, 3);
    const QImage water = MakeTextureTile(tkWater, 64, kC1, kC2, 3);
    const QImage snow = MakeTextureTile(tkSnowPrints, 64, kC1, kC2, 3);
    int stoneLo = 255, stoneHi = 0;
    double snowSum = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb s = stone.pixel(x, y), w = water.pixel(x, y);
            ASSERT_TRUE(qRed(s) == qGreen(s) && qGreen(s) == qBlue(s));  // grey surface, white light
            stoneLo = std::min(stoneLo, qRed(s));
            stoneHi = std::max(stoneHi, qRed(s));
            ASSERT_GT(qBlue(w), qRed(w) + 30);
            ASSERT_GT(qGreen(w), qRed(w));
            snowSum += qRed(snow.pixel(x, y));
        }
    EXPECT_GT(stoneHi - stoneLo, 30);
    // The mean over all 64 * 64 pixels is tested, so single dark pixels in the relief are allowed
    // as long as the snow is light overall.
    EXPECT_GT(snowSum / (64 * 64), 140);
    // Slopes facing the light (rising toward the lower right, so facing up and left) are
    // brighter than those facing away.
    const QImage map = MakeNoiseMap(64, 0.6, 3);
    double toward = 0, away = 0;
    int nToward = 0, nAway = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Right minus left neighbour plus lower minus upper one, so a positive sum rises
            // toward the lower right. Adding 63 and taking % 64 steps back by one without going
            // negative: x = 0 reads column 63.
            const int slope = qRed(map.pixel((x + 1) % 64, y)) - qRed(map.pixel((x + 63) % 64, y))
                            + qRed(map.pixel(x, (y + 1) % 64)) - qRed(map.pixel(x, (y + 63) % 64));
            // Slopes between -20 and 20 are left out, because nearly flat pixels say little about
            // the direction of the light.
            if (slope > 20) {
                toward += qRed(stone.pixel(x, y));
                ++nToward;
            } else if (slope < -20) {
                away += qRed(stone.pixel(x, y));
                ++nAway;
            }
        }
    // Guards the divisions below against a count of zero.
    ASSERT_GT(nToward, 0);
    ASSERT_GT(nAway, 0);
    EXPECT_GT(toward / nToward, away / nAway + 20);
}

TEST(Texture, SizesOutOfReachAreRefused)
{
    EXPECT_TRUE(TextureSizeProblem(1024, 768, 150).isEmpty());
    // 8192 * 8192 = 67,108,864 pixels and a tile of 2048 are still accepted, while 2049 is refused
    // below.
    EXPECT_TRUE(TextureSizeProblem(8192, 8192, 2048).isEmpty());
    // Zero and negative sides are refused, as is a side of 20000. 10000 by 8000 fails through its
    // 80,000,000 pixels, since neither side is beyond the 16384 that the dialog's message names.
    for (auto [w, h, t] : {std::tuple{0, 10, 10}, {10, -1, 10}, {10, 10, 0}, {20000, 10, 10}, {10000, 8000, 10},
                           {100, 100, 2049}})
        EXPECT_FALSE(TextureSizeProblem(w, h, t).isEmpty()) << w << "x" << h << " tile " << t;
}

using TextureCommand = GeneratorTest;

TEST_F(TextureCommand, FirstUseGeneratesAndCancelStoresEverySetting)
{
    OnDialog = [](QDialog& d) {
        auto& p = static_cast<TfrmDLGPerlin&>(d);
        EXPECT_EQ(p.cboType->currentIndex(), 0);
        EXPECT_EQ(p.seTexture->value(), 150);
        EXPECT_EQ(p.cb01->Color(), QColor(Qt::yellow));
        EXPECT_EQ(p.cb02->Color(), QColor(0, 128, 0));
        // The basic kind uses neither colour, so the colour panels are disabled until a kind that
        // needs them is chosen.
        EXPECT_FALSE(p.pnlColor01->isEnabled());
        EXPECT_EQ(p.Bitmap().size(), QSize(1024, 768));  // generated on opening
        p.cboType->setCurrentIndex(tkColored);
        // QComboBox sends activated for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit p.cboType->activated(tkColored);
        EXPECT_TRUE(p.pnlColor01->isEnabled());
        EXPECT_TRUE(p.pnlColor02->isEnabled());
        // Sizes wait for Generate.
        p.seWidth->setValue(300);
        p.seTexture->setValue(40);
        EXPECT_EQ(p.Bitmap().width(), 1024);
        p.btnGenerate->click();
        ASSERT_EQ(p.Bitmap().size(), QSize(300, 768));
        // With tiles of 40 pixels, 247 = 7 + 6 * 40 and 169 = 9 + 4 * 40, so both points show the
        // same tile pixel.
        EXPECT_EQ(p.Bitmap().pixel(7, 9), p.Bitmap().pixel(247, 169));
        // Changed after the last Generate and followed by Cancel, yet the new colour is expected
        // among the stored settings.
        p.cb02->SetColor(QColor(0x12, 0x34, 0x56));
        d.reject();
    };
    const int tabs = w->TabCount();
    cmd->actGeneratorPerlinExecute();
    EXPECT_EQ(w->TabCount(), tabs);
    EXPECT_EQ(stored(QStringLiteral("Perlin_Type")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("Perlin_Width")), QStringLiteral("300"));
    EXPECT_EQ(stored(QStringLiteral("Perlin_Height")), QStringLiteral("768"));
    EXPECT_EQ(stored(QStringLiteral("Perlin_TextureSize")), QStringLiteral("40"));
    EXPECT_EQ(stored(QStringLiteral("Perlin_Color01")), QStringLiteral("clYellow"));
    EXPECT_EQ(stored(QStringLiteral("Perlin_Color02")), QStringLiteral("$00563412"));
}

TEST_F(TextureCommand, StoredSettingsComeBackAndOkOpensThePicture)
{
    store(QStringLiteral("Perlin_Type"), QStringLiteral("7"));
    store(QStringLiteral("Perlin_Width"), QStringLiteral("200"));
    store(QStringLiteral("Perlin_Height"), QStringLiteral("120"));
    store(QStringLiteral("Perlin_TextureSize"), QStringLiteral("64"));
    store(QStringLiteral("Perlin_Color01"), QStringLiteral("$00563412"));
    store(QStringLiteral("Perlin_Color02"), QStringLiteral("clRed"));
    OnDialog = [](QDialog& d) {
        auto& p = static_cast<TfrmDLGPerlin&>(d);
        EXPECT_EQ(p.cboType->currentText(), QStringLiteral("Water"));
        EXPECT_EQ(p.seTexture->value(), 64);
        EXPECT_EQ(p.cb01->Color(), QColor(0x12, 0x34, 0x56));
        EXPECT_EQ(p.cb02->Color(), QColor(Qt::red));
        EXPECT_FALSE(p.pnlColor01->isEnabled());
        d.accept();
    };
    const int tabs = w->TabCount();
    // Started through the menu action instead of a direct call, so the shortcut and the action's
    // connection to the command are tested as well.
    QAction* action = w->Action(QStringLiteral("actGeneratorPerlin"));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F7")));
    action->trigger();
    ASSERT_EQ(w->TabCount(), tabs + 1);
    const QImage pic = lastTabPicture();
    ASSERT_EQ(pic.size(), QSize(200, 120));
    // 138 = 10 + 2 * 64 and 84 = 20 + 64, so the stored tile size of 64 is the one in use.
    EXPECT_EQ(pic.pixel(10, 20), pic.pixel(138, 84));
    EXPECT_GT(qBlue(pic.pixel(10, 20)), qRed(pic.pixel(10, 20)));
}

TEST_F(TextureCommand, StoredTypeOutsideTheListAndRefusedSizes)
{
    struct Case {
        const char* type;
        int index;
    } cases[] = {{"9", 0}, {"-2", 0}, {"-1", -1}};
    for (const Case& c : cases) {
        store(QStringLiteral("Perlin_Type"), QString::fromLatin1(c.type));
        store(QStringLiteral("Perlin_Width"), QStringLiteral("64"));
        store(QStringLiteral("Perlin_Height"), QStringLiteral("48"));
        // No combo box index can be -5, so this value remaining means that the handler did not
        // run.
        int index = -5;
        bool generated = false;
        // The handler writes to locals of this loop pass, so it must be replaced before a command
        // runs after the loop, as happens below.
        OnDialog = [&](QDialog& d) {
            auto& p = static_cast<TfrmDLGPerlin&>(d);
            index = p.cboType->currentIndex();
            generated = !p.Bitmap().isNull();
            p.btnGenerate->click();  // with no kind selected, still nothing
            d.accept();
        };
        const int tabs = w->TabCount();
        cmd->actGeneratorPerlinExecute();
        EXPECT_EQ(index, c.index) << c.type;
        EXPECT_EQ(generated, c.index >= 0) << c.type;
        EXPECT_EQ(w->TabCount(), tabs + (c.index >= 0 ? 1 : 0)) << c.type;
    }

    // Sizes out of reach leave no picture behind and say why; OK then opens nothing.
    store(QStringLiteral("Perlin_Type"), QStringLiteral("0"));
    OnDialog = [](QDialog& d) {
        auto& p = static_cast<TfrmDLGPerlin&>(d);
        ASSERT_FALSE(p.Bitmap().isNull());
        EXPECT_TRUE(p.lblMessage->isHidden());
        p.seWidth->setValue(100000);
        p.btnGenerate->click();
        EXPECT_TRUE(p.Bitmap().isNull());
        EXPECT_FALSE(p.lblMessage->isHidden());
        EXPECT_TRUE(p.lblMessage->text().contains(QStringLiteral("16384")));
        // The second refusal has to leave the dialog without a picture as well, so that OK has
        // nothing to open.
        p.seWidth->setValue(0);
        p.btnGenerate->click();
        EXPECT_TRUE(p.Bitmap().isNull());
        d.accept();
    };
    const int tabs = w->TabCount();
    cmd->actGeneratorPerlinExecute();
    EXPECT_EQ(w->TabCount(), tabs);
    // The refused width is stored as entered; refusing a size does not restore the last usable
    // one.
    EXPECT_EQ(stored(QStringLiteral("Perlin_Width")), QStringLiteral("0"));
}
