// The sphere picture and its dialog's remembered settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSet>
#include <QScrollBar>
#include <QSpinBox>

#include "GeneratorFixture.h"
#include "generators/uDLGSphereGenerator.h"

namespace {
// Sums the three colour channels, giving 0 to 765, and ignores alpha. Yellow at an ambient share
// of 0.4 comes to 102 + 102 + 0 = 204.
int brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }
}

TEST(Sphere, FillsTheSquareWithTransparentCorners)
{
    // An even, an odd and a very small size, because s / 2 below rounds down: 7 gives 3, the exact
    // middle column, while 256 gives 128, just right of the centre line.
    for (int s : {256, 255, 7}) {
        TSphereParams p;
        p.Size = s;
        const QImage img = RenderSphere(p);
        ASSERT_EQ(img.size(), QSize(s, s));
        // Corners outside the disc stay transparent; the disc touches all four sides.
        for (QPoint c : {QPoint(0, 0), QPoint(s - 1, 0), QPoint(0, s - 1), QPoint(s - 1, s - 1)})
            EXPECT_EQ(qAlpha(img.pixel(c)), 0) << s;
        for (QPoint c : {QPoint(s / 2, 0), QPoint(0, s / 2), QPoint(s - 1, s / 2), QPoint(s / 2, s - 1)})
            EXPECT_EQ(qAlpha(img.pixel(c)), 255) << s << " " << c.x() << "," << c.y();
    }
    TSphereParams tiny;
    // A size of 0 leaves nothing to draw, and the expected answer is a null image.
    tiny.Size = 0;
    EXPECT_TRUE(RenderSphere(tiny).isNull());
}

TEST(Sphere, UnlitSphereShowsTheAmbientShareOfItsColour)
{
    TSphereParams p;  // no light, ambient 0.4, yellow
    // Without light only the ambient share is left: 0.4 * 255 = 102 for red and green, and 0 for
    // the blue that yellow lacks.
    p.LightIntensity = 0;
    const QImage img = RenderSphere(p);
    // Two pixels far apart must match exactly, so nothing that depends on the position may enter
    // the colour while the light is off.
    EXPECT_EQ(img.pixel(128, 128), qRgba(102, 102, 0, 255));
    EXPECT_EQ(img.pixel(60, 200), qRgba(102, 102, 0, 255));
}

TEST(Sphere, FirstUseSettingsGiveAShadedSphereWithAHighlight)
{
    const TSphereParams p;
    const QImage img = RenderSphere(p);
    ASSERT_EQ(img.size(), QSize(256, 256));
    // Lit from the upper left: bright there, darker than the bare ambient share far from it.
    const QRgb lit = img.pixel(80, 80), far = img.pixel(200, 200);
    EXPECT_GT(brightness(lit), brightness(far) + 150);
    // 102 + 102 is the brightness of the unlit yellow sphere. The ambient share is therefore no
    // lower limit: the side turned away has to come out darker than that.
    EXPECT_LT(brightness(far), 102 + 102);
    // A highlight in the light's colour: some pixel has blue although the sphere has none.
    int highlight = 0;
    // Yellow has no blue, so a blue value above 128 has to come from the highlight. The alpha test
    // leaves out the transparent corners, and the comparison adds 0 or 1 to the count.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            highlight += qAlpha(img.pixel(x, y)) == 255 && qBlue(img.pixel(x, y)) > 128;
    EXPECT_GT(highlight, 20);
    // Not one flat colour: many distinct shades across the disc.
    QSet<QRgb> shades;
    // On the diagonal the disc starts near 128 - 128 * 0.707 = 37, so the first and last steps
    // fall in the transparent corners and the shades come from the stretch between them.
    for (int x = 10; x < 246; ++x)
        shades.insert(img.pixel(x, x));
    EXPECT_GT(shades.size(), 40);
}

TEST(Sphere, LightPositionDecidesTheLitSide)
{
    TSphereParams p;
    p.LightIntensity = 500;
    p.LightDistance = 150;
    p.Specular = 10;
    p.LightPosZ = 300;
    p.LightX = 0;
    p.LightY = 0;
    p.SphereColor = QColor(200, 40, 40);
    QImage img = RenderSphere(p);
    // The two points mirror each other about the centre at 128, so a difference between them comes
    // from the direction of the light and not from their distance to the edge.
    const QRgb upperLeft = img.pixel(64, 64), lowerRight = img.pixel(192, 192);
    EXPECT_GT(brightness(upperLeft), brightness(lowerRight) + 60);
    EXPECT_GT(qRed(upperLeft), qGreen(upperLeft));  // still the sphere's colour
    // Light from the lower right: the other side is the lit one (x and y are not swapped).
    p.LightX = 256;
    // An x of 256 with a y of 0 puts the light over the upper right corner.
    p.LightY = 0;
    img = RenderSphere(p);
    // These two points are each other's coordinates swapped, so mixing up x and y would reverse
    // the sign of the difference. The light at (0, 0) above could not show that.
    EXPECT_GT(brightness(img.pixel(192, 64)), brightness(img.pixel(64, 192)) + 60);
    // The upper left was the lit side before and must now be the darker one. The points differ in
    // x alone, hence the smaller margin.
    EXPECT_GT(brightness(img.pixel(192, 64)), brightness(img.pixel(64, 64)) + 30);
}

using SphereCommand = GeneratorTest;

TEST_F(SphereCommand, FirstUseDefaultsAndCancelStoresEverySetting)
{
    // The handler has to be set before the command is started, since it is what changes and closes
    // the dialog.
    OnDialog = [](QDialog& d) {
        // The cast is not checked at run time, so this handler fits the sphere command's dialog
        // and no other.
        auto& s = static_cast<TfrmDLGSphereGenerator&>(d);
        EXPECT_EQ(s.seSize->value(), 256);
        EXPECT_DOUBLE_EQ(s.fseAmbient->value(), 0.4);
        EXPECT_EQ(s.sbLightIntensity->value(), 500);
        EXPECT_EQ(s.sbLightDistance->value(), 150);
        EXPECT_EQ(s.sbSpecular->value(), 10);
        EXPECT_EQ(s.sbLightPosZ->value(), 100);
        // Ties the dialog's first-use values to the defaults of TSphereParams: changing one side
        // alone makes the pictures differ.
        EXPECT_EQ(s.Bitmap(), RenderSphere(TSphereParams{}));
        // Every scroll bar shows its value beside it, following it.
        for (QScrollBar* bar : {s.sbLightPosZ, s.sbSpecular, s.sbLightIntensity, s.sbLightDistance, s.sbLightX,
                                s.sbLightY}) {
            // The label is found by name, the bar's object name plus "Value", as in sbLightXValue.
            // Renaming a bar means renaming its label too.
            const QLabel* value = s.findChild<QLabel*>(bar->objectName() + QStringLiteral("Value"));
            ASSERT_NE(value, nullptr) << bar->objectName().toStdString();
            EXPECT_EQ(value->text(), QString::number(bar->value()));
        }
        EXPECT_EQ(s.cb01->Color(), QColor(Qt::yellow));
        EXPECT_EQ(s.cbLight->Color(), QColor(Qt::white));
        EXPECT_FALSE(s.chkClipboard->isChecked());
        EXPECT_EQ(s.Bitmap().size(), QSize(256, 256));
        // Both positions are set while the size is still 256. Shrinking the size to 100 then has
        // to lower 200 and 150 to 100, which the stored values confirm.
        s.sbLightX->setValue(200);
        s.sbLightY->setValue(150);
        s.seSize->setValue(100);  // the light position comes down to the size
        EXPECT_EQ(s.Bitmap().size(), QSize(100, 100));
        EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("sbLightXValue"))->text(), QStringLiteral("100"));
        s.sbLightIntensity->setValue(0);
        s.fseAmbient->setValue(0.55);
        s.cb01->SetColor(QColor(0x12, 0x34, 0x56));
        d.reject();
    };
    const int tabs = w->TabCount();
    cmd->actGeneratorSphereExecute();
    EXPECT_EQ(w->TabCount(), tabs);
    EXPECT_EQ(stored(QStringLiteral("Sphere_LightX")), QStringLiteral("100"));
    EXPECT_EQ(stored(QStringLiteral("Sphere_LightY")), QStringLiteral("100"));
    EXPECT_EQ(stored(QStringLiteral("Sphere_Size")), QStringLiteral("100"));
    EXPECT_EQ(stored(QStringLiteral("Sphere_Ambient")), QStringLiteral("0.55"));
    // The stored number holds blue, green and red from left to right, so red 0x12, green 0x34 and
    // blue 0x56 become 563412. White is stored by name instead.
    EXPECT_EQ(stored(QStringLiteral("Sphere_Color")), QStringLiteral("$00563412"));
    EXPECT_EQ(stored(QStringLiteral("Sphere_LightColor")), QStringLiteral("clWhite"));
    EXPECT_EQ(stored(QStringLiteral("Sphere_Clipboard")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("Sphere_LightIntensity")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("Sphere_LightPosZ")), QStringLiteral("100"));
    EXPECT_EQ(stored(QStringLiteral("Sphere_Specular")), QStringLiteral("10"));
    // This key carries the sb prefix that the other keys lack. It has to stay as it is, or values
    // stored earlier are no longer found.
    EXPECT_EQ(stored(QStringLiteral("Sphere_sbLightDistance")), QStringLiteral("150"));
}

TEST_F(SphereCommand, StoredValuesComeBackAndOkOpensOrCopiesTheSphere)
{
    store(QStringLiteral("Sphere_Size"), QStringLiteral("64"));
    store(QStringLiteral("Sphere_LightX"), QStringLiteral("500"));  // above the size: lowered
    store(QStringLiteral("Sphere_Specular"), QStringLiteral("5000"));  // above the range: lowered
    store(QStringLiteral("Sphere_Color"), QStringLiteral("clRed"));
    OnDialog = [](QDialog& d) {
        auto& s = static_cast<TfrmDLGSphereGenerator&>(d);
        EXPECT_EQ(s.sbLightX->value(), 64);
        EXPECT_EQ(s.sbSpecular->value(), 1000);
        EXPECT_EQ(s.cb01->Color(), QColor(Qt::red));
        d.accept();
    };
    const int tabs = w->TabCount();
    cmd->actGeneratorSphereExecute();
    // Fatal on failure, because the checks below read the picture of the tab that should have been
    // added.
    ASSERT_EQ(w->TabCount(), tabs + 1);
    EXPECT_EQ(lastTabPicture().size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(lastTabPicture().pixel(0, 0)), 0);
    EXPECT_TRUE(w->StatusText().contains(QStringLiteral("Sphere Loaded into Image Viewer")));

    store(QStringLiteral("Sphere_Clipboard"), QStringLiteral("1"));
    // Emptied so that the check below covers the clipboard run alone. The same handler answers the
    // dialog again, so its expectations must hold for this run too.
    Questions.clear();
    cmd->actGeneratorSphereExecute();
    EXPECT_EQ(w->TabCount(), tabs + 1);
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_TRUE(w->StatusText().contains(QStringLiteral("Sphere Copied to Clipboard!")));
    // The transparent corners have to survive the way through the clipboard, so both the alpha
    // channel and a corner pixel are checked.
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(64, 64));
    EXPECT_TRUE(copied.hasAlphaChannel());
    EXPECT_EQ(qAlpha(copied.pixel(0, 0)), 0);
}
