/*
 * Tests the colour picker in whole sessions and as a bare widget. A session registers a handler,
 * calls PickColor with an ini path and compares the returned colour with the start colour. Named
 * colours and custom swatches travel between sessions through that ini file, which each test
 * places in its own folder and also reads directly. The last test paints the pictures without
 * showing the dialog and clicks one pixel.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTest>

#include "DialogDriver.h"
#include "TestUtil.h"
#include "uBigIni.h"
#include "uDLGInputTXT.h"
#include "uDialogUtil.h"
#include "uPicker.h"

namespace {
void press(QDialog* d, QDialogButtonBox::StandardButton which)
{
    d->findChild<QDialogButtonBox*>()->button(which)->click();
}
// Differs from the colours the tests choose, so getting it back proves that the dialog's choice
// was not used.
const TColor kStart = ColorText::RGBToColor(1, 2, 3);
}

TEST(ColorPicker, NamedColoursPersistAndRoundTrip)
{
    const QString ini = TestUtil::freshDir() + QStringLiteral("/Tamrindo.cfg");
    const TColor sea = ColorText::RGBToColor(10, 200, 30);

    // First session: make a colour, save it under a name, then cancel.
    WhenModal<TfrmDLGColorPicker>([&](TfrmDLGColorPicker* d) {
        d->tbRED->setValue(10);
        d->tbGreen->setValue(200);
        d->tbBlue->setValue(30);
        EXPECT_EQ(d->CurrentColor(), sea);
        // The HTML text runs red, green, blue: 10 is 0A, 200 is C8 and 30 is 1E.
        EXPECT_EQ(d->txtHTML->text(), QStringLiteral("#0AC81E"));
        // Registered before the click, because btnSaveAs opens the name dialog modally and returns
        // only after it closes.
        WhenModal<TfrmDLGInput>([](TfrmDLGInput* in) {
            in->txtInput->setText(QStringLiteral("Sea"));
            press(in, QDialogButtonBox::Ok);
        });
        d->btnSaveAs->click();
        // Saving the same name again keeps one entry.
        d->SaveColorAs(QStringLiteral("Sea"));
        press(d, QDialogButtonBox::Cancel);
    });
    // Cancel gives back the start colour but does not undo the saved name, as the ini checks below
    // show.
    EXPECT_EQ(PickColor(kStart, QStringLiteral("Pick"), ini), kStart);

    TBigIniFile stored(ini);
    QStringList names;
    stored.ReadNumberedList(QStringLiteral("PickerColorsList"), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Sea")});
    // The stored number has the channels the other way round from HTML, blue first: 1E, C8, 0A.
    EXPECT_EQ(stored.ReadString(QStringLiteral("PickerColor_Sea"), QStringLiteral("Color"), QString()),
              QStringLiteral("$001EC80A"));
    // The default of -1 lies outside the channel range, so it cannot pass for a stored value.
    EXPECT_EQ(stored.ReadInteger(QStringLiteral("PickerColor_Sea"), QStringLiteral("Green"), -1), 200);

    // Second session: the name is offered and restores colour and sliders exactly.
    WhenModal<TfrmDLGColorPicker>([&](TfrmDLGColorPicker* d) {
        ASSERT_EQ(d->cboSavedColors->count(), 1);
        d->LoadSavedColor(d->cboSavedColors->itemText(0));
        EXPECT_EQ(d->CurrentColor(), sea);
        EXPECT_EQ(d->tbRED->value(), 10);
        EXPECT_EQ(d->tbGreen->value(), 200);
        EXPECT_EQ(d->tbBlue->value(), 30);
        EXPECT_EQ(d->txtColor->text(), QStringLiteral("$001EC80A"));
        press(d, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(PickColor(kStart, QStringLiteral("Pick"), ini), sea);
}

TEST(ColorPicker, CustomSwatchKeptEvenOnCancel)
{
    const QString ini = TestUtil::freshDir() + QStringLiteral("/Tamrindo.cfg");
    WhenModal<TfrmDLGColorPicker>([](TfrmDLGColorPicker* d) {
        // White shows its name and HTML text.
        QTest::mouseClick(d->shpCommon[0], Qt::LeftButton);
        EXPECT_EQ(d->txtColor->text(), QStringLiteral("clWhite"));
        EXPECT_EQ(d->txtHTML->text(), QStringLiteral("#FFFFFF"));
        QTest::mouseClick(d->shpCommon[5], Qt::LeftButton);  // orange
        EXPECT_EQ(d->tbRED->value(), 255);
        EXPECT_EQ(d->tbGreen->value(), 128);
        // A right click puts the current colour into the custom swatch. Swatch index 2 is stored
        // under the key "03", as the keys count from one with two digits.
        QTest::mouseClick(d->shpCust[2], Qt::RightButton);
        press(d, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(PickColor(kStart, QString(), ini), kStart);
    // Orange is 255, 128, 0, which in blue, green, red order reads 00, 80, FF.
    EXPECT_EQ(TBigIniFile(ini).ReadString(QStringLiteral("PickerColorsCustom"), QStringLiteral("03"), QString()),
              QStringLiteral("$000080FF"));

    WhenModal<TfrmDLGColorPicker>([](TfrmDLGColorPicker* d) {
        EXPECT_EQ(d->shpCust[2]->Color(), TColor(0x000080FF));
        // The neighbouring swatch was never set and still shows its default, so only the clicked
        // one was stored.
        EXPECT_EQ(d->shpCust[3]->Color(), ColorText::StringToColor(QStringLiteral("clGreen")).value());
        d->close();
    });
    // The result does not matter here; the call only runs the checks in the handler.
    PickColor(kStart, QString(), ini);
}

TEST(ColorPicker, PicturesArePaintedAndPickable)
{
    TfrmDLGColorPicker d;
    for (int i = 0; i < 4; ++i) {
        d.cboPickerPicker->setCurrentIndex(i);
        const QImage& img = d.imgHSV->Picture();
        ASSERT_EQ(img.size(), QSize(256, 256)) << i;
        // Each picture holds many distinct colours, not a blank or one-colour fill.
        QSet<QRgb> seen;
        // Every eighth pixel each way gives 32 times 32, or 1024, samples. Fully transparent ones
        // are left out, so an empty margin does not count as a colour.
        for (int y = 0; y < 256; y += 8)
            for (int x = 0; x < 256; x += 8)
                if (qAlpha(img.pixel(x, y)))
                    seen.insert(img.pixel(x, y));
        EXPECT_GT(seen.size(), 100) << i;
    }
    // A click takes the pixel's colour into the sliders.
    d.cboPickerPicker->setCurrentIndex(3);
    const QColor at = d.imgHSV->Picture().pixelColor(40, 100);
    // The picture is drawn one to one, so the same point names the pixel and the place in the
    // widget.
    QTest::mouseClick(d.imgHSV, Qt::LeftButton, {}, QPoint(40, 100));
    EXPECT_EQ(d.tbRED->value(), at.red());
    EXPECT_EQ(d.tbGreen->value(), at.green());
    EXPECT_EQ(d.tbBlue->value(), at.blue());
    EXPECT_EQ(ColorToHTML(ColorText::clNone), QString());
}
