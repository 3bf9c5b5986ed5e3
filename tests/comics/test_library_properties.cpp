/*
 * Runs the library properties dialog twice on the same two files, accepting it first and rejecting
 * it second. The ExecAnswer callback plays the user: it gets the dialog, reads or edits its
 * widgets and returns the result code. The rejected run starts from what the accepted one wrote,
 * so their order matters.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "TestServices.h"
#include "TestUtil.h"
#include "comics/uDLGLibProperties.h"
#include "foundation/uBigIni.h"

// Defaults for a library without properties; OK writes all ten keys with the tags upper-cased
// and offers a new sub-category next time; Cancel changes neither file.
TEST(LibraryProperties, DefaultsWriteAndCancel)
{
    const QString dir = TestUtil::freshDir("libprops");
    const QString lib = TestUtil::writeFile(dir + "/Home Shelf.tlib", "[Header]\r\nGUID={X}\r\n\r\n");
    const QString mainIni = TestUtil::writeFile(dir + "/main.cfg", "[Category_MRU]\r\nCount=2\r\n1= \r\n2=Manga\r\n\r\n");
    TTestServices s;
    s.IniFile = mainIni;
    QString title, web, category;
    QStringList offered;
    s.ExecAnswer = [&](QDialog& dlg) {
        // The cast is unchecked, so this callback must only ever receive this dialog type.
        auto& d = static_cast<TfrmDLGLibProperties&>(dlg);
        title = d.txtTitle->text();
        web = d.txtWeb->text();
        category = d.cboCategory->currentText();
        for (int i = 0; i < d.cboCategory->count(); ++i)
            offered << d.cboCategory->itemText(i);
        d.txtTags->setText("red, blue");
        d.cboSubCategory->setCurrentText("Noir");
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(ShowLibraryProperties(s, lib, 4));
    // The title falls back to the file name without its .tlib extension.
    EXPECT_EQ(title, "Home Shelf");
    EXPECT_EQ(web, "http://");
    EXPECT_EQ(category, "General");
    EXPECT_EQ(offered, QStringList{"Manga"});
    QStringList keys;
    TBigIniFile(lib).ReadSection("Properties", keys);
    EXPECT_EQ(keys.size(), 10);
    EXPECT_EQ(TBigIniFile(lib).ReadString("Properties", "Tags", ""), "RED, BLUE");
    QStringList cats;
    TBigIniFile(mainIni).ReadNumberedList("Category_MRU", cats);
    // The blank entry 1 is gone, and the category and sub-category follow the old entry.
    EXPECT_EQ(cats, (QStringList{"Manga", "General", "Noir"}));

    const QByteArray libBefore = TestUtil::readFile(lib), mainBefore = TestUtil::readFile(mainIni);
    s.ExecAnswer = [](QDialog& dlg) {
        // Without an edit, a Cancel that wrongly saved could write identical bytes and go
        // unnoticed.
        static_cast<TfrmDLGLibProperties&>(dlg).txtTitle->setText("other");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(ShowLibraryProperties(s, lib, 4));
    EXPECT_EQ(TestUtil::readFile(lib), libBefore);
    EXPECT_EQ(TestUtil::readFile(mainIni), mainBefore);
}
