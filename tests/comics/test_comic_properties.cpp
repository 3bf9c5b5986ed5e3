/*
 * Runs the comic properties dialog on a library file on disk with nobody at the screen: the
 * ExecAnswer callback gets the dialog, reads and fills its widgets, and returns the result of the
 * button press. The file is then read back to see what was stored.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "TestServices.h"
#include "TestUtil.h"
#include "comics/uDLGComicProperties.h"
#include "foundation/uBigIni.h"

// The dialog shows the entry (title, volume and author in the heading), OK writes tags upper-
// cased and the characters' lines as one comma-separated value, Cancel writes nothing.
TEST(ComicProperties, ShowsAndWritesTheLibraryEntry)
{
    const QString dir = TestUtil::freshDir("props");
    // The entry starts without Tags and ModifiedDate, so values found there later come from the
    // accepted dialog.
    const QString lib = TestUtil::writeFile(dir + "/lib.tlib",
        "[E1]\r\nTitle=Night Run\r\nVolume=3\r\nAuthor=Ann Lee\r\nCharacters=Bo,Cy\r\n\r\n[E1_Notes]\r\nCount=2\r\n1=first\r\n2=second\r\n\r\n");
    const QString comic = TestUtil::writeFile(dir + "/c.cbz", "x");
    TTestServices s;
    QString heading, notes, characters;
    s.ExecAnswer = [&](QDialog& dlg) {
        auto& d = static_cast<TfrmDLGComicProperties&>(dlg);
        heading = d.lblTitle->text();
        notes = d.memNotes->toPlainText();
        characters = d.memCharacters->toPlainText();
        d.txtTags->setText("red, blue");
        // Blanks around a name are trimmed and the empty last line adds no value, so this becomes
        // "Bo,Cy,Dee".
        d.memCharacters->setPlainText("Bo\nCy\n Dee \n");
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(ShowComicProperties(s, lib, "E1", comic, 12, true));
    EXPECT_EQ(heading, "Night Run #3 by Ann Lee");
    EXPECT_EQ(notes, "first\nsecond");
    EXPECT_EQ(characters, "Bo\nCy");
    {
        TBigIniFile ini(lib);
        EXPECT_EQ(ini.ReadString("E1", "Tags", ""), "RED, BLUE");
        EXPECT_EQ(ini.ReadString("E1", "Characters", ""), "Bo,Cy,Dee");
        EXPECT_FALSE(ini.ReadString("E1", "ModifiedDate", "").isEmpty());
    }
    EXPECT_EQ(s.Informations.size(), 1);

    // Taken after the accepted run, so the byte comparison below covers the cancelled run alone.
    const QByteArray before = TestUtil::readFile(lib);
    s.ExecAnswer = [](QDialog& dlg) {
        static_cast<TfrmDLGComicProperties&>(dlg).txtTitle->setText("changed");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(ShowComicProperties(s, lib, "E1", comic, 12, true));
    EXPECT_EQ(TestUtil::readFile(lib), before);
    EXPECT_FALSE(ShowComicProperties(s, QString(), "E1", comic, 12, true));
}
