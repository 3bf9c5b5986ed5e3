// The property dialogs and the quick collection popup.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "TestServices.h"
#include "TestUtil.h"
#include "collections/uCollectionDocument.h"
#include "collections/uDLGProperties.h"
#include "collections/uDLGSectionProperties.h"
#include "collections/uQuickCollectionContents.h"
#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// Title and Website are present while most other properties are missing. The dialog test relies on
// this to see where added keys are placed.
const QByteArray kFile = "[Properties]\r\nGUID={11111111-0000-4000-8000-000000000001}\r\nTitle=Trips\r\nWebsite=http://x.org\r\n\r\n"
                         "[Sections]\r\nCount=3\r\n1={A}\r\n2={B}\r\n3={C}\r\n\r\n"
                         "[{A}]\r\nName=Beach\r\n\r\n[{A}_Contents]\r\nCount=1200\r\n\r\n"
                         "[{B}]\r\nName= \r\n\r\n[{B}_Contents]\r\nCount=3\r\n\r\n"
                         "[{C}]\r\nName=Hills\r\n\r\n";
}  // namespace

TEST(CollectionPropertiesDialog, CancelWritesNothingAndOkWritesThroughTheDocument)
{
    const QString file = writeFile(freshDir("props") + "/p.pzCollection", kFile);
    const QByteArray before = readFile(file);
    TTestServices services;
    TCollectionDocument doc;
    ASSERT_TRUE(doc.Open(file).ok());
    // The handler takes the user's place: it gets the dialog, fills it in and returns the answer.
    // The cast is valid because ShowCollectionProperties is expected to show a TfrmDLGProperties.
    services.ExecAnswer = [](QDialog& d) {
        auto& dlg = static_cast<TfrmDLGProperties&>(d);
        dlg.edtName->setText("Changed");
        return 2;
    };
    // With answer 2 the typed title is dropped, so both the returned record and the file keep the
    // old values.
    const recCollectionProperties kept = ShowCollectionProperties(services, doc, "Props");
    EXPECT_EQ(kept.Title, "Trips");
    EXPECT_EQ(readFile(file), before);

    // Answer 1 accepts the dialog. The GUID field must be disabled, since the identity of a
    // collection may not change while its other properties are edited.
    services.ExecAnswer = [](QDialog& d) {
        auto& dlg = static_cast<TfrmDLGProperties&>(d);
        EXPECT_EQ(dlg.windowTitle(), "Props");
        EXPECT_FALSE(dlg.edtID->isEnabled());
        dlg.edtName->setText("Summer");
        dlg.edtTags->setText("SEA,SUN");
        dlg.chkNSFW->setChecked(true);
        dlg.memNotes->setPlainText("one\ntwo");
        return 1;
    };
    const recCollectionProperties p = ShowCollectionProperties(services, doc, "Props");
    EXPECT_EQ(p.Title, "Summer");
    // No Save or Flush is called by the test, so accepting the dialog must have put the values on
    // disk already.
    TBigIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Properties", "GUID", ""), "{11111111-0000-4000-8000-000000000001}");
    EXPECT_EQ(ini.ReadString("Properties", "Title", ""), "Summer");
    EXPECT_TRUE(ini.ReadBool("Properties", "NSFW", false));
    // The modification date is not typed in the dialog; accepting it sets today's date.
    EXPECT_EQ(ParseCollectionDate(ini.ReadString("Properties", "ModifiedOn", ""), QDate()), QDate::currentDate());
    QStringList notes;
    ini.ReadNumberedList("Properties_Notes", notes);
    EXPECT_EQ(notes, (QStringList{"one", "two"}));
    QStringList keys;
    ini.ReadSection("Properties", keys);
    // Keys that were in the file keep their places, here GUID, Title and Website. The missing ones
    // are added after them, so the order shows that the section was updated in place.
    EXPECT_EQ(keys, (QStringList{"GUID", "Title", "Website", "Author", "EMail", "Copyright", "Tags", "CreatedOn",
                                 "ModifiedOn", "PublishedOn", "NSFW"}));
}

TEST(CollectionPropertiesDialog, LinksOpenOnlyForWebAddressesAndMailAsAUrl)
{
    QList<QUrl> opened;
    const auto saved = OpenExternalLink;
    OpenExternalLink = [&](const QUrl& u) { opened << u; };
    struct Case {
        const char* text;
        bool opens;
    };
    for (const Case c : {Case{"https://example.org/a b", true}, Case{"http://example.org", true},
                         Case{"file:///etc/passwd?http:", false}, Case{"javascript:alert('http:')", false},
                         Case{"example.org", false}, Case{"http://", false}})
        EXPECT_EQ(OpenWebLink(QString::fromUtf8(c.text)), c.opens) << c.text;
    EXPECT_TRUE(OpenMailLink("ann@example.org?subject=x&body=y"));
    EXPECT_FALSE(OpenMailLink("nobody"));
    OpenExternalLink = saved;
    // Two web addresses and one mail address were opened; refused ones must not reach the
    // callable. The check also guards the index 2 below.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].scheme(), "mailto");
    EXPECT_TRUE(opened[2].query().isEmpty());  // the address is the path, not a query
}

TEST(SectionPropertiesDialog, TypedCategoriesAreKeptOnceEvenOnCancel)
{
    TTestServices services;
    MainSettings().EraseSection("CategoryMRU");
    // The blank entry is dropped and "nature" counts as a repeat of "Nature", so the box offers 2
    // of these 4 entries.
    MainSettings().WriteNumberedList("CategoryMRU", {"Nature", " ", "nature", "City"});
    {
        TfrmDLGSectionProperties dlg(services);
        EXPECT_EQ(dlg.cboCategory->count(), 2);
        // "  Portraits " is stored without its outer spaces, and "CITY" matches the existing
        // "City", so one new entry is added.
        dlg.cboCategory->setCurrentText("  Portraits ");
        dlg.cboSubCategory->setCurrentText("CITY");
        // Cancelling still stores the typed categories; the list is read back after the dialog is
        // gone.
        dlg.reject();
    }
    QStringList l;
    MainSettings().ReadNumberedList("CategoryMRU", l);
    EXPECT_EQ(l, (QStringList{"Nature", "City", "Portraits"}));
    EXPECT_TRUE(services.Questions.isEmpty());  // no featured subject named: no question
}

TEST(QuickCollection, ShowsTitleCountsAndOnlyNamedSections)
{
    // There are no properties, so the title falls back to the file name without its extension. {B}
    // is in the section list but has no section of its own, hence no name.
    const QString file = writeFile(freshDir("quick") + "/Holiday.pzCollection",
                                   "[Sections]\r\nCount=2\r\n1={A}\r\n2={B}\r\n\r\n[{A}]\r\nName=Beach\r\n\r\n"
                                   "[{A}_Contents]\r\nCount=1200\r\n\r\n[{B}_Contents]\r\nCount=3\r\n\r\n");
    TfrmQuickCollection dlg;
    dlg.LoadFromFile(file);
    EXPECT_EQ(dlg.lblTitle->text(), "Title : Holiday");
    EXPECT_EQ(dlg.lblFilename->text(), "Filename : Holiday.pzCollection");
    // The total is 1200 + 3 = 1203, so the images of the unnamed section count although it is not
    // listed. Checking the two ends leaves room for whatever thousands separator the locale puts
    // after the 1.
    EXPECT_TRUE(dlg.lblCount->text().startsWith("Total Images : 1"));
    EXPECT_TRUE(dlg.lblCount->text().endsWith("203"));
    ASSERT_EQ(dlg.lvSections->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.lvSections->topLevelItem(0)->text(0), "Beach");
    EXPECT_TRUE(dlg.CloseArmed());
}
