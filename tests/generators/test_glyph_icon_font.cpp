/*
 * Exercises the glyph maker, the bitmap font sheet and the icon dialog, both as plain functions
 * and through their windows. The function tests fill a job or options object, run it, and check
 * the returned result against the files or pixels produced. The glyph dialog test opens several
 * dialogs in turn on one settings file, so what one stores on closing is what the next one shows.
 * The two command tests run in the fixture's main window and answer the modal dialog from code,
 * one through a hook and the other through a timer.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include "GeneratorFixture.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uSizePresets.h"
#include "generators/uBitmapFont.h"
#include "generators/uDLGGeneratorBitmapFont.h"
#include "generators/uDLGGlyphMaker.h"
#include "generators/uDLGIconGenerator.h"
#include "generators/uGlyphMaker.h"

namespace {
// Gives the picture size as the reader reports it. A missing or unreadable file yields an invalid
// size, so the comparison fails instead of the test crashing.
QSize sizeOf(const QString& file) { return QImageReader(file).size(); }
}  // namespace

TEST(GlyphMaker, OneCopyPerPresetInItsFolderAndBrokenPresetsSkipped)
{
    const QString dir = TestUtil::freshDir("glyph");
    QImage src(200, 100, QImage::Format_RGB32);
    src.fill(Qt::red);
    ASSERT_TRUE(src.save(dir + "/logo.png"));
    const QString root = dir + "/out";
    TGlyphJob job;
    job.Source = dir + "/logo.png";
    job.OutputRoot = root;
    // Width and height are texts, so each preset can be broken in its own way: not a number, zero,
    // or a folder that climbs out of the root. The first uses a backslash, which must end up as a
    // folder separator, and the last a nested folder.
    job.Presets = {
        {"Icon", "icons\\", "64", "64"},
        {"Broken", "broken/", "abc", "32"},
        {"Zero", "zero/", "0", "32"},
        {"Escape", "../outside/", "16", "16"},
        {"Web", "web/big", "300", "120"},
    };
    std::atomic_bool stop{false};
    TGlyphResult r = RunGlyphMaker(job, stop);
    ASSERT_FALSE(r.SourceMissing);
    EXPECT_EQ(r.Made, 2);
    // Each preset gets an entry in its original position, made or not, which is why the statuses
    // can be checked by index while Made counts just the two written files.
    ASSERT_EQ(r.Outputs.size(), 5u);
    EXPECT_EQ(r.Outputs[0].File, root + "/icons/logo.png");
    // Without Proportional the 200 by 100 source is stretched to the exact box, here 64 by 64.
    EXPECT_EQ(sizeOf(root + "/icons/logo.png"), QSize(64, 64));
    EXPECT_EQ(sizeOf(root + "/web/big/logo.png"), QSize(300, 120));
    EXPECT_TRUE(r.Outputs[1].Status.contains("Corrupt Preset"));
    EXPECT_TRUE(r.Outputs[2].Status.contains("Corrupt Preset"));
    EXPECT_TRUE(r.Outputs[3].Status.contains("leaves the output directory"));
    EXPECT_FALSE(QDir(dir + "/outside").exists());
    EXPECT_FALSE(QDir(root + "/broken").exists());

    // Proportional fits the source into the box; JPEG writes ".jpg"; the old file is replaced.
    job.Presets = {{"Icon", "icons/", "64", "64"}};
    job.Proportional = true;
    job.Type = 2;
    r = RunGlyphMaker(job, stop);
    // The smaller of 64/200 and 64/100 is 0.32, and 0.32 times 200 by 100 gives 64 by 32.
    EXPECT_EQ(sizeOf(root + "/icons/logo.jpg"), QSize(64, 32));
    job.Type = 0;
    r = RunGlyphMaker(job, stop);
    ASSERT_EQ(r.Made, 1);
    // The first run left a 64 by 64 file under this name, so the new height proves that it was
    // overwritten.
    EXPECT_EQ(sizeOf(root + "/icons/logo.png"), QSize(64, 32));

    job.Source = dir + "/missing.png";
    EXPECT_TRUE(RunGlyphMaker(job, stop).SourceMissing);
}

TEST(GlyphMaker, DialogKeepsTicksByNameAndRefusesNonImages)
{
    TTestServices s;
    const QString dir = TestUtil::freshDir("glyphdlg");
    s.IniFile = dir + "/Tamrindo.cfg";
    ASSERT_TRUE(SetSizePreset(s.IniFile, {"Small", 16, 16, ""}).Ok());
    ASSERT_TRUE(SetSizePreset(s.IniFile, {"Large", 256, 256, "big"}).Ok());
    {
        TfrmDLGGlyphMaker d(s);
        ASSERT_EQ(d.lvSizePresets->topLevelItemCount(), 2);
        EXPECT_EQ(d.lvSizePresets->topLevelItem(0)->text(1), "Small/");  // no Dir: the name
        // With nothing ticked the count is -1, not 0.
        EXPECT_EQ(d.CheckedPresetCount(), -1);
        // The row is found although the preset is stored as "Large": the lookup ignores case.
        d.FindPresetRow("LARGE")->setCheckState(0, Qt::Checked);
        d.cboType->setCurrentIndex(2);
        // Cancelling also stores the ticks and the type, as the next dialog shows.
        d.reject();
    }
    {
        TfrmDLGGlyphMaker d(s);
        EXPECT_EQ(d.CheckedPresetCount(), 1);
        EXPECT_EQ(d.FindPresetRow("Large")->checkState(0), Qt::Checked);
        EXPECT_EQ(d.cboType->currentIndex(), 2);
        d.reject();
    }
    ASSERT_TRUE(DeleteSizePreset(s.IniFile, "Large").Ok());
    // Same size under a new name: the stored tick belongs to "Large" and must not pass to this
    // preset.
    ASSERT_TRUE(SetSizePreset(s.IniFile, {"Large2", 256, 256, ""}).Ok());
    TfrmDLGGlyphMaker d(s);
    EXPECT_EQ(d.CheckedPresetCount(), -1);

    ShowGlyphMaker(s, "");
    ShowGlyphMaker(s, dir + "/notes.txt");
    EXPECT_EQ(s.Warnings, (QStringList{"This isn't a loadable image file format!", "This isn't a loadable image file format!"}));
}

TEST(BitmapFont, CellsAreCodePointsAndTheGridFollowsTheColumns)
{
    EXPECT_EQ(BitmapFontCells(QString::fromUtf8("a\xc3\xa9\xe2\x82\xac")), (QStringList{"a", "\u00e9", "\u20ac"}));
    // The emoji takes two UTF-16 units in a QString, so splitting by unit would give three cells.
    EXPECT_EQ(BitmapFontCells(QString::fromUtf8("x\xf0\x9f\x98\x80")).size(), 2);  // one emoji, one cell

    TBitmapFontOptions o;
    o.Characters = QString::fromUtf8("a\xc3\xa9\xe2\x82\xac");
    o.Cols = 2;
    TBitmapFontSheet s = RenderBitmapFont(o);
    ASSERT_FALSE(s.Image.isNull());
    EXPECT_EQ(s.Cells.size(), 3);
    // Three cells in two columns need two rows, the last one half filled, so the sheet is two
    // cells square.
    EXPECT_EQ(s.Rows, 2);
    EXPECT_EQ(s.Image.size(), QSize(2 * s.Cell, 2 * s.Cell));
    if (QFontDatabase::families().contains("Liberation Serif"))
        EXPECT_EQ(s.Family, "Liberation Serif");  // "Times New Roman" through fontconfig

    o = TBitmapFontOptions();  // the defaults: 36 characters in 10 columns
    s = RenderBitmapFont(o);
    EXPECT_EQ(s.Cols, 10);
    // 36 characters fill three rows of ten and leave six for a fourth.
    EXPECT_EQ(s.Rows, 4);
    // A blank occupies a cell and draws nothing; glyph cells get the font colour.
    o.Characters = " W";
    o.Cols = 2;
    o.Transparent = true;
    // All effects are on, so the blank cell also shows that none of them paints where there is no
    // glyph.
    o.Outlined = o.Shadowed = o.Embossed = true;
    s = RenderBitmapFont(o);
    // Looks for a pixel that is not fully transparent in one cell of the top row; it relies on the
    // transparent background set above.
    auto drawn = [&](int cell) {
        for (int y = 0; y < s.Cell; ++y)
            for (int x = cell * s.Cell; x < (cell + 1) * s.Cell; ++x)
                if (qAlpha(s.Image.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    EXPECT_FALSE(drawn(0));
    EXPECT_TRUE(drawn(1));
    EXPECT_EQ(BitmapFontSummary(s), QString("Bitmap Font\nBitmap Dimensions : ( %1 / %2 px)\nCellSize : %3 px")
                                        .arg(s.Image.width()).arg(s.Image.height()).arg(s.Cell));
}

TEST_F(GeneratorTest, BitmapFontCommandShowsTheSheetAndRemembersTheDialog)
{
    auto* font = new TBitmapFontCommand(*w);
    // Replaces the modal run of the dialog: it fills in the fields, lets the dialog accept itself,
    // and returns the code that the command will see.
    font->ExecDialog = [](QDialog& d) {
        auto& f = static_cast<TfrmDLGGeneratorBitmapFont&>(d);
        f.cboCharacters->setEditText(QString::fromUtf8("a\xc3\xa9\xe2\x82\xac"));
        f.seCols->setValue(3);
        f.accept();
        return int(QDialog::Accepted);
    };
    const int tabs = w->TabCount();
    font->actGeneratorBitmapFontExecute();
    EXPECT_EQ(w->TabCount(), tabs + 1);
    const QImage sheet = lastTabPicture();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet.width(), 3 * sheet.height());  // three cells in one row
    EXPECT_EQ(stored("BitmapFontGen_Cols"), "3");
    TBigIniFile ini(w->Options.ConfigFile);
    QStringList mru;
    ini.ReadNumberedList("Dialogs_BitmapFontGen_CharMRU", mru);
    EXPECT_TRUE(mru.contains(QString::fromUtf8("a\xc3\xa9\xe2\x82\xac")));
}

TEST_F(GeneratorTest, IconCommandShowsItsNoticeThenTheDialogAndStoresNothing)
{
    RegisterGlyphIconFontGenerators();
    const QByteArray before = TestUtil::readFile(w->Options.ConfigFile);
    QStringList seen;
    // The timer fires once an event loop runs, which is inside the modal dialog, because trigger
    // below does not return until that dialog closes.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmDLGIconGenerator*>(QApplication::activeModalWidget());
        // Without the dialog the list stays empty, so the comparison after the trigger fails
        // instead of a null pointer being used here.
        if (!d)
            return;
        seen << Messages << "dialog";  // the messages shown before the dialog, then the dialog
        // The initial grid: 24- and 32-bit rows ticked except 40x40; Invert flips all.
        EXPECT_TRUE(d->SizeBox(32, 256)->isChecked());
        EXPECT_FALSE(d->SizeBox(24, 40)->isChecked());
        EXPECT_FALSE(d->SizeBox(1, 16)->isChecked());
        d->btnCheckInvert->click();
        EXPECT_TRUE(d->SizeBox(24, 40)->isChecked());
        EXPECT_FALSE(d->SizeBox(32, 256)->isChecked());
        EXPECT_FALSE(d->chkPadWithTransparency->isEnabled());
        d->chkKeepAspectRatio->setChecked(true);
        EXPECT_TRUE(d->chkPadWithTransparency->isEnabled());
        d->feIconFilename->setText(TestUtil::freshDir("icon") + "/x.ico");
        d->accept();
    });
    w->Action("actGeneratorIconGenerator")->trigger();
    EXPECT_EQ(seen, (QStringList{"Vistrel|Work In Progress - Non Functional!", "dialog"}));
    // The settings file must be byte for byte the same even though the dialog was accepted with
    // changed options.
    EXPECT_EQ(TestUtil::readFile(w->Options.ConfigFile), before);
}
