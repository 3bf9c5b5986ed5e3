// The collection tab through the real frame: opening, sections, navigation, the NSFW
// questions, file operations on the selected rows and what reaches the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSlider>
#include <QImage>
#include <QItemSelectionModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QMutex>
#include <QMutexLocker>

#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uBrowserModel.h"
#include "collections/uFrameCollectionBrowser.h"
#include "foundation/uBigIni.h"
#include "foundation/uCollectionFile.h"
#include "foundation/uDLGCategorySelect.h"
#include "foundation/uSettings.h"
#include <QListWidget>
#include <QPushButton>
#include "shell/uPageKinds.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
// Drives a collection frame built through the page registry, on a small collection written to disk
// for each test. The fixture supplies twelve images, a file with two sections and a services
// object that answers questions and dialogs and records the messages shown. Tests set those
// answers, call a command on the frame, wait for its background job where it has one, and then
// compare three views of the result: the document in memory, the rows of the model and the file
// read back through a new TBigIniFile. Opening the document is left to the test, and a section
// must be selected before its contents can be worked on.
class CollectionFrameTest : public ::testing::Test {
protected:
    // GoogleTest skips the test body after a fatal failure in SetUp, so the tests use frame and
    // pics without checking them again.
    void SetUp() override
    {
        dir = freshDir("frame");
        services.Options.RepoFile = dir + "/CollectionRepo.vtcr";
        // The widths run from 40 to 51, so an image can be told from its width alone: image 10 is
        // 50 wide, which the fast stepping test relies on.
        for (int i = 0; i < 12; ++i) {
            QImage img(40 + i, 30, QImage::Format_RGB32);
            img.fill(QColor(20 * i % 255, 100, 150));
            // The number is padded to two digits, giving img00.png to img11.png, so order by name
            // equals order by index.
            const QString p = dir + QStringLiteral("/pics/img%1.png").arg(i, 2, 10, QLatin1Char('0'));
            QDir().mkpath(dir + "/pics");
            ASSERT_TRUE(img.save(p));
            pics << p;
        }
        // Section {A} lists its images relative to the collection file, while {B} below uses a
        // full path, so both forms are read. Tests compare the result with the full paths in pics,
        // so the relative ones must come back resolved.
        QByteArray t = "[Properties]\r\nGUID={11111111-0000-4000-8000-000000000001}\r\nTitle=Frame\r\n\r\n"
                       "[Sections]\r\nCount=2\r\n1={A}\r\n2={B}\r\n\r\n[{A}]\r\nName=Twelve\r\n\r\n[{A}_Contents]\r\nCount=12\r\n";
        // Entries in the file count from 1 while pics counts from 0: "1=pics/img00.png" is pics[0]
        // and "12=pics/img11.png" is pics[11].
        for (int i = 0; i < 12; ++i)
            t += QByteArray::number(i + 1) + "=pics/" + QFileInfo(pics[i]).fileName().toUtf8() + "\r\n";
        // ImageIndex=2 is what marks this section NSFW, so selecting it raises a question. Its one
        // image is also the first of {A}, which makes 13 entries in the whole file.
        t += "\r\n[{B}]\r\nName=Hidden\r\nImageIndex=2\r\n\r\n[{B}_Contents]\r\nCount=1\r\n1=" + pics[0].toUtf8() + "\r\n\r\n";
        file = writeFile(dir + "/f.pzCollection", t);
        // The page kinds are registered before CreatePage asks for one of them; the order matters.
        RegisterCollectionBrowserPages();
        TframePage* page = CreatePage(PageKind::Collection, services);
        ASSERT_NE(page, nullptr);
        services.AddPage(page, file, "f.pzCollection");
        frame = qobject_cast<TframeCollectionBrowser*>(page);
        ASSERT_NE(frame, nullptr);
    }
    // GoogleTest builds a new fixture for each test, so the recorded questions, warnings and
    // informations start empty and the answers are back at their defaults.
    TTestServices services;
    QString dir, file;
    QStringList pics;
    // The same object as the page handed to services in SetUp, seen as its concrete type. The
    // fixture itself does not delete it.
    TframeCollectionBrowser* frame = nullptr;
};
}  // namespace

// Wrapping here means landing on the opposite end, whatever the size of the step. The actions go
// through Execute by name, which returns true when the frame handles the command.
TEST_F(CollectionFrameTest, NavigationWrapsAndRoutedCommandsReachTheFrame)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->SelectSection(0);
    ASSERT_EQ(frame->Contents(), pics);
    EXPECT_EQ(frame->CurrentIndex(), 0);
    ASSERT_TRUE(frame->Execute("actNavBack"));  // from the first: the last
    EXPECT_EQ(frame->CurrentIndex(), 11);
    // From 11 a step of 5 gives 16. Wrapping by remainder would land on 4, so this step tells the
    // two rules apart.
    frame->Navigate(5);                          // past the end: the first, not an offset
    EXPECT_EQ(frame->CurrentIndex(), 0);
    frame->Navigate(2);
    // 2 - 5 is -3, which a remainder rule would turn into 9.
    frame->Navigate(-5);                         // from index 2: the last
    EXPECT_EQ(frame->CurrentIndex(), 11);
    ASSERT_TRUE(frame->Execute("actNavFirst"));
    EXPECT_EQ(frame->GetCurrentItem(), pics[0]);
    ASSERT_TRUE(frame->Execute("actNavLast"));
    // The selection moved along with the position and holds the last image only.
    EXPECT_EQ(frame->GetSelectedFiles(), QStringList{pics[11]});
}

// The image shown (5) and the selected rows (2 and 7) are kept apart on purpose, so a command that
// acted on the shown image would be caught.
TEST_F(CollectionFrameTest, DeleteTrashesExactlyTheSelectedRowsNotTheShownImage)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->SelectSection(0);
    frame->ShowImage(pics[5]);
    frame->ShowPage(2);
    frame->SelectRows({2, 7});
    // 6 is the answer the frame takes as Yes. Tests that leave AskAnswer alone get the default,
    // which counts as No.
    services.AskAnswer = [](const QString&) { return 6; };
    frame->actFileActionDeleteExecute();
    EXPECT_EQ(services.Questions.value(0), "Send [2] file(s) to the trash?  Are you sure?");
    EXPECT_FALSE(QFile::exists(pics[2]));
    EXPECT_FALSE(QFile::exists(pics[7]));
    EXPECT_TRUE(QFile::exists(pics[5]));
    EXPECT_EQ(frame->Contents().size(), 10);
    EXPECT_EQ(frame->Model->rowCount(), 10);  // the rows follow the contents
    // The shown image is followed by its path, not its index: with rows 2 and 7 gone pics[5] sits
    // at index 4, and index 5 now holds pics[6].
    EXPECT_EQ(frame->GetCurrentItem(), pics[5]);
}

// Both questions run with the default answer, No. Declining a section still selects it but shows
// no image, while declining a whole collection must change nothing.
TEST_F(CollectionFrameTest, NsfwSectionAndCollectionQuestions)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->SelectSection(1);  // marked NSFW, the answer is No
    EXPECT_TRUE(services.Questions.last().contains("NSFW"));
    EXPECT_EQ(frame->GetCurrentItem(), "");
    EXPECT_EQ(frame->Model->rowCount(), 1);  // the list is still filled

    // A collection marked NSFW and declined leaves the document shown as it was.
    const QString other = writeFile(dir + "/n.pzCollection", "[Properties]\r\nNSFW=1\r\n\r\n");
    // The document, its file name and the section tree are checked afterwards, because a load that
    // replaced them before asking would lose the open collection.
    EXPECT_FALSE(frame->LoadFromFile(other));
    EXPECT_EQ(frame->GetFileName(), file);
    EXPECT_EQ(frame->Document().SectionCount(), 2);
    EXPECT_EQ(frame->lvCollection->topLevelItemCount(), 2);
}

// Nothing here calls SaveDocument: leaving a section and closing the collection must each write on
// their own.
TEST_F(CollectionFrameTest, AddedFilesAndPositionReachTheFileOnSwitchAndClose)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    // This first selection is declined by the default answer. It is repeated below with Yes so
    // that the section's images may be shown and a position kept.
    frame->SelectSection(1);
    services.AskAnswer = [](const QString&) { return 6; };
    frame->SelectSection(1);
    frame->AddFilesToSection({pics[3], pics[0], pics[4]});  // pics[0] is listed already
    // New files go after the existing ones in the order given, and a path already listed is
    // dropped without moving its entry.
    EXPECT_EQ(frame->Contents(), (QStringList{pics[0], pics[3], pics[4]}));
    frame->ShowImage(pics[4]);
    // Leaving section {B} is the step that writes its contents and position.
    frame->SelectSection(0);
    {
        // A new TBigIniFile reads what is on disk, independent of the document the frame holds.
        // The block ends its life before the file is written again.
        TBigIniFile ini(file);
        EXPECT_EQ(ReadCollectionContents(ini, file, "{B}"), (QStringList{pics[0], pics[3], pics[4]}));
        // LastIndex counts from 0: pics[4] is third in the list, so 2. The default of -1 tells a
        // missing key from a stored 0.
        EXPECT_EQ(ini.ReadInteger("{B}", "LastIndex", -1), 2);
    }
    frame->ShowImage(pics[9]);
    // Closing stores both the open section and the position inside it, here image 9 of section 0.
    frame->CloseCollection();
    TBigIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("Options", "LastSection", -1), 0);
    EXPECT_EQ(ini.ReadInteger("{A}", "LastIndex", -1), 9);
}

// The edit fields are not the stored state: stepping to another image moves their values into the
// document, and stepping back fills them again from there.
TEST_F(CollectionFrameTest, EditedImagePropertiesAreStoredWhenTheImageIsLeft)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->SelectSection(0);
    frame->txtCaption->setText("Harbour");
    frame->tbRating->setValue(8);
    frame->Navigate(1);
    EXPECT_EQ(frame->Document().ImageProperties(0, pics[0]).Caption, "Harbour");
    frame->Navigate(-1);
    EXPECT_EQ(frame->txtCaption->text(), "Harbour");
    // Up to this point the caption and rating were checked in memory only; saving brings them to
    // the file.
    ASSERT_EQ(frame->SaveDocument(), SaveOutcome::Saved);
    // Properties live in an ini section named after the section key and the image's file name,
    // joined by an underscore.
    EXPECT_EQ(TBigIniFile(file).ReadInteger("{A}_img00.png", "Rating", 0), 8);
}

// The name chosen has no extension, so the frame has to append .pzCollection itself, and the title
// is taken from the bare name.
TEST_F(CollectionFrameTest, NewCollectionIsCreatedOpenedAndAsksForItsFirstSection)
{
    // With this option off, creating a collection does not go through its properties first, so the
    // section name is the next thing asked for.
    services.Options.Coll_ShowPropertiesOnNew = false;
    const QString target = dir + "/made/Trip";
    QDir().mkpath(dir + "/made");
    services.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return target; };
    frame->AskText = [](const QString&, const QString&, const QString&) { return QStringLiteral("First"); };
    frame->actFileNewExecute();
    const QString made = target + ".pzCollection";
    ASSERT_EQ(frame->GetFileName(), made);
    TBigIniFile ini(made);
    EXPECT_EQ(ini.ReadString("Properties", "Title", ""), "Trip");
    // A GUID in braces is 38 characters long: 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(ini.ReadString("Properties", "GUID", "").size(), 38);
    EXPECT_EQ(CollectionSectionKeys(ini).size(), 1);
    EXPECT_EQ(CollectionSectionName(ini, CollectionSectionKeys(ini).value(0)), "First");
    EXPECT_EQ(frame->Document().CurrentSection(), 0);
}

TEST_F(CollectionFrameTest, ShareableZipRunsAsAJobAndReports)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    services.AskAnswer = [](const QString&) { return 6; };
    const QString zip = dir + "/share.zip";
    services.SaveFileAnswer = [&](const QString& title, const QString&, const QString&) {
        EXPECT_EQ(title, "Shareable ZIP File");
        return zip;
    };
    frame->actFileShareableZipExecute();
    // The job may already have finished by now, so either a running job or the finished file is
    // accepted.
    EXPECT_TRUE(frame->JobRunning() || QFile::exists(zip));
    frame->WaitForJob();
    EXPECT_FALSE(frame->JobRunning());
    EXPECT_TRUE(QFile::exists(zip));
    EXPECT_EQ(services.Informations, QStringList{"share.zip - Created!"});
    // Each busy state that was begun has been ended again; a leftover count would mean the program
    // still looks busy.
    EXPECT_EQ(services.BusyDepth, 0);
}

// Bounds the number of writes, since saving after each image or folder would make a large import
// very slow. The count is compared with the one taken just before the command, so earlier writes
// do not matter.
TEST_F(CollectionFrameTest, TopFolderImportOfThousandsOfImagesWritesTheFileFewTimes)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    const QString root = dir + "/import";
    // The files hold a single character and are no real images, so the import has to accept them
    // without decoding them.
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 500; ++i)
            writeFile(root + QStringLiteral("/Folder %1/img%2.jpg").arg(f).arg(i, 4, 10, QLatin1Char('0')), "x");
    // This fifth folder adds no section, so the result is 2 + 4 = 6 sections rather than 7.
    writeFile(root + "/Twelve/extra.jpg", "x");  // merges into the section of that name
    services.FolderAnswer = [&](const QString&, const QString&) { return root; };
    services.AskAnswer = [](const QString&) { return 6; };
    const int before = frame->Document().WriteCount();
    frame->actSectionAddDirTopExecute();
    frame->WaitForJob();
    EXPECT_LE(frame->Document().WriteCount() - before, 2);
    EXPECT_EQ(frame->Document().SectionCount(), 6);
    TBigIniFile ini(file);
    const QStringList keys = CollectionSectionKeys(ini);
    ASSERT_EQ(keys.size(), 6);
    int images = 0;
    for (const QString& k : keys) {
        EXPECT_FALSE(CollectionSectionName(ini, k).isEmpty());
        images += ini.ReadInteger(k + "_Contents", "Count", 0);
    }
    // 4 folders of 500 images, the 12 + 1 entries the collection began with, and extra.jpg.
    EXPECT_EQ(images, 2000 + 13 + 1);
}

// Two files with the same name from different folders would overwrite each other in a flat
// archive, so the second is numbered. Entry names must also stay relative, or unpacking could
// write outside the chosen folder.
TEST_F(CollectionFrameTest, SectionZipKeepsSameNamedImagesAndNoEntryClimbsOut)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    services.AskAnswer = [](const QString&) { return 6; };
    frame->SelectSection(1);
    const QString a = writeFile(dir + "/one/same.jpg", "first");
    const QString b = writeFile(dir + "/two/same.jpg", "second");
    frame->AddFilesToSection({a, b});
    const QString zip = dir + "/section.zip";
    services.SaveFileAnswer = [&](const QString&, const QString&, const QString&) { return zip; };
    frame->actSectionSaveToZipExecute();
    frame->WaitForJob();
    // Only the check of the entries needs bsdtar; the zip job itself has already run to its end by
    // here.
    if (QStandardPaths::findExecutable("bsdtar").isEmpty())
        GTEST_SKIP() << "bsdtar is not installed";
    QProcess list;
    list.start("bsdtar", {"-tf", zip});
    ASSERT_TRUE(list.waitForFinished());
    // The listing ends with a line feed, which would count as a fourth, empty name if empty parts
    // were kept.
    const QStringList names = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // img00.png, which the section held from the start, and the two added files.
    EXPECT_EQ(names.size(), 3);
    EXPECT_TRUE(names.contains("same.jpg"));
    EXPECT_TRUE(names.contains("same (2).jpg"));
    for (const QString& n : names)
        EXPECT_FALSE(n.contains("..") || n.startsWith('/')) << n.toStdString();
}

// Renaming changes paths in three places that must agree: on disk, in the section's contents and
// in the model's rows. Each entry keeps existing under the path listed for it, and the number of
// entries stays 12.
TEST_F(CollectionFrameTest, RenamedFilesStayInTheSectionAndItsRows)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->SelectSection(0);
    frame->ShowPage(2);
    frame->SelectRows({3, 4});
    services.AskAnswer = [](const QString&) { return 6; };
    // The {index} part gives each of the two files a different name; a fixed mask would make them
    // collide.
    frame->AskMask = [](const QString&) { return QStringLiteral("renamed-{index}"); };
    frame->actFileActionRenameExecute();
    ASSERT_EQ(services.Informations.size(), 1);
    EXPECT_TRUE(services.Informations[0].contains("[2] - Files Renamed.")) << services.Informations[0].toStdString();
    EXPECT_EQ(frame->Contents().size(), 12);
    EXPECT_FALSE(frame->Contents().contains(pics[3]));
    int renamed = 0;
    for (int r = 0; r < frame->Contents().size(); ++r) {
        const QString p = frame->Contents()[r];
        EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
        EXPECT_EQ(frame->Model->PathAt(r), p);  // the rows follow
        // The bool counts as 0 or 1, so the sum is the number of renamed files.
        renamed += QFileInfo(p).fileName().startsWith("renamed-");
    }
    EXPECT_EQ(renamed, 2);
    // And the file holds the new paths once the section is left.
    frame->SelectSection(1);
    TBigIniFile ini(file);
    EXPECT_EQ(ReadCollectionContents(ini, file, "{A}"), frame->Document().Contents(0));
}

TEST_F(CollectionFrameTest, ReplacePathPartChangesOnlyLeadingParts)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    services.AskAnswer = [](const QString&) { return 6; };
    frame->SelectSection(1);
    // Neither path exists on disk, and the section takes them all the same. The second one holds
    // "/x/" in its middle, where it must not be replaced.
    frame->AddFilesToSection({"/x/pics/a.jpg", "/other/x/pics/b.jpg"});
    // The frame asks twice: first for the part to look for, then for its replacement. takeFirst
    // needs a non-empty list, so a third question would break the test.
    QStringList answers{"/x/", "/y/"};
    frame->AskText = [&](const QString&, const QString&, const QString&) { return answers.takeFirst(); };
    frame->actSelectionReplacePathPartExecute();
    EXPECT_TRUE(frame->Contents().contains("/y/pics/a.jpg"));
    // Replacing each occurrence would have turned this path into /other/y/pics/b.jpg.
    EXPECT_TRUE(frame->Contents().contains("/other/x/pics/b.jpg"));
}

// The question has to come before the new file is read, and Yes must save to the old file, not the
// new one.
TEST_F(CollectionFrameTest, ReplacingAModifiedCollectionAsksAndSavesOnYes)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->AskText = [](const QString&, const QString&, const QString&) { return QStringLiteral("Extra"); };
    frame->actSectionAddExecute();
    // An added section is held in memory as a change until something saves it, which is what makes
    // the next load ask.
    ASSERT_TRUE(frame->Modified());
    const QString other = writeFile(dir + "/o.pzCollection", "[Sections]\r\nCount=0\r\n\r\n");
    services.AskAnswer = [](const QString&) { return 6; };
    ASSERT_TRUE(frame->LoadFromFile(other));
    ASSERT_FALSE(services.Questions.isEmpty());
    EXPECT_TRUE(services.Questions.first().startsWith("The collection [f.pzCollection] has changed.")) << services.Questions.first().toStdString();
    EXPECT_EQ(frame->GetFileName(), other);
    EXPECT_FALSE(frame->Modified());
    // The two original sections plus "Extra", read from the file that was left.
    EXPECT_EQ(CollectionSectionKeys(TBigIniFile(file)).size(), 3);
}

// Unlike the import of folders, categories do not merge: "Twelve" becomes a second section beside
// the existing one. A category listed without a list file still makes a section, with no images.
TEST_F(CollectionFrameTest, CategoriesBecomeSectionsInOneRun)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    const QString cats = dir + "/cats/";
    services.Options.Dirs.CategoriesDir = cats;
    services.Options.CategoryFile = writeFile(cats + "Categories.lst", "Sea.2024\r\nTwelve\r\nGone\r\n");
    // The list file is found by the full category name, but the section name stops at the dot:
    // "Sea.2024" becomes "Sea".
    writeFile(cats + "Sea.2024.ivList", (pics[1] + "\r\n" + pics[2] + "\r\n").toUtf8());
    writeFile(cats + "Twelve.ivList", (pics[0] + "\r\n").toUtf8());
    frame->actFileCatToCollectionExecute();
    frame->WaitForJob();
    // The success message arrives through the warning channel, so it is looked for there and not
    // in Informations.
    EXPECT_EQ(services.Warnings.value(0), "Categories imported into Collection!");
    QStringList names;
    for (int i = 0; i < frame->Document().SectionCount(); ++i)
        names << frame->Document().Section(i).Name;
    EXPECT_EQ(names, (QStringList{"Twelve", "Hidden", "Sea", "Twelve", "Gone"}));
    TBigIniFile ini(file);
    const QStringList keys = CollectionSectionKeys(ini);
    ASSERT_EQ(keys.size(), 5);
    // The imported sections follow the two old ones, so key 2 belongs to "Sea" and key 4 to
    // "Gone".
    EXPECT_EQ(ReadCollectionContents(ini, file, keys[2]), (QStringList{pics[1], pics[2]}));
    EXPECT_EQ(ini.ReadInteger(keys[4] + "_Contents", "Count", -1), 0);
}

TEST_F(CollectionFrameTest, SavedDesktopViewAndPageComeBack)
{
    {
        // The last section is put into the file before the frame opens it, since opening is when
        // it is read.
        TBigIniFile ini(file);
        ini.WriteInteger("Options", "LastSection", 0);
        ASSERT_TRUE(ini.UpdateFile());
    }
    ASSERT_TRUE(frame->OpenDocument(file));
    EXPECT_EQ(frame->SelectedSection(), 0);  // the last section is opened again
    // The first argument picks the desktop view, the second the image position inside it.
    // Restoring also switches to the desktop page.
    frame->RestoreView(1, 8);
    EXPECT_EQ(frame->Page(), 1);
    EXPECT_EQ(frame->DesktopView(), 1);
    EXPECT_EQ(frame->DesktopPosition(), 8);
    // The section has positions 0 to 11, so 40 cannot be kept and falls back to 0.
    frame->RestoreView(2, 40);  // past the last image: the first page
    EXPECT_EQ(frame->DesktopView(), 2);
    EXPECT_EQ(frame->DesktopPosition(), 0);
}

TEST_F(CollectionFrameTest, CopyFileNamesJoinsWithLineFeedCarriageReturn)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->SelectSection(0);
    frame->ShowPage(2);
    frame->SelectRows({0, 1, 2});
    ASSERT_TRUE(frame->Execute("actEditCopyFilenames"));
    // The separator stands between names only, with none after the last.
    EXPECT_EQ(QApplication::clipboard()->text(), pics[0] + "\n\r" + pics[1] + "\n\r" + pics[2]);
}

// Follows one section through an import from a category, a rename, a save on leaving and two
// further imports, checking after the changes that row r of the model still shows entry r of the
// contents.
TEST_F(CollectionFrameTest, AddFromCategoryThenRenameKeepsContentsAndRowsTogether)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    const QString cats = dir + "/cats/";
    services.Options.Dirs.CategoriesDir = cats;
    services.Options.CategoryFile = writeFile(cats + "Categories.lst", "Beach\r\nGone\r\n");
    // Beach: one image already in the section, two new ones and a file that no longer exists.
    QDir().mkpath(dir + "/more");
    QStringList extra;
    for (int i = 0; i < 2; ++i) {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        extra << dir + QStringLiteral("/more/beach%1.png").arg(i);
        ASSERT_TRUE(img.save(extra.last()));
    }
    // Of these four lines two lead to an added file: pics[0] is in the section already and
    // missing.png is not on disk.
    writeFile(cats + "Beach.ivList", (pics[0] + "\r\n" + extra[0] + "\r\n" + dir + "/more/missing.png\r\n" + extra[1] + "\r\n").toUtf8());
    services.AskAnswer = [](const QString&) { return 6; };  // the section is marked NSFW
    frame->SelectSection(1);  // "Hidden": holds pics[0]
    frame->ShowPage(2);
    QString pick = "Beach";
    QStringList offered;
    // Stands in for running a dialog. pick is captured by reference, so changing it later changes
    // the choice made in the next run.
    services.ExecAnswer = [&](QDialog& d) {
        auto* dlg = qobject_cast<TfrmDLGCategorySelect*>(&d);
        // Any other dialog is declined at once, so it cannot be mistaken for the category choice.
        if (!dlg)
            return int(QDialog::Rejected);
        for (int i = 0; i < dlg->lbCats->count(); ++i)
            offered << dlg->lbCats->item(i)->text();
        const auto items = dlg->lbCats->findItems(pick, Qt::MatchExactly);
        if (items.isEmpty())
            return int(QDialog::Rejected);
        dlg->lbCats->setCurrentItem(items.first());
        // OK is accepted only if selecting the item enabled the button, as a user could not press
        // it otherwise.
        return dlg->btnOK->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    frame->actSectionAddFromCategoryExecute();
    frame->WaitForJob();
    // Checked after the first run, because each further run of the dialog appends its items again.
    EXPECT_EQ(offered, (QStringList{"Beach", "Gone"}));
    ASSERT_TRUE(services.Warnings.isEmpty()) << services.Warnings.value(0).toStdString();
    ASSERT_EQ(services.Informations.size(), 1);
    EXPECT_EQ(services.Informations[0], "2 - Files Added!");
    EXPECT_EQ(frame->Contents(), (QStringList{pics[0], extra[0], extra[1]}));
    EXPECT_EQ(frame->CurrentIndex(), 1);  // the first added image is shown
    EXPECT_TRUE(frame->Modified());
    ASSERT_EQ(frame->Model->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(frame->Model->PathAt(r), frame->Contents()[r]);

    // Rename the two added files with the section's rename command: contents and rows follow.
    frame->SelectRows({1, 2});
    frame->AskMask = [](const QString&) { return QStringLiteral("sand-{index}"); };
    frame->actFileActionRenameExecute();
    ASSERT_EQ(frame->Contents().size(), 3);
    EXPECT_EQ(frame->Contents()[0], pics[0]);
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(QFile::exists(frame->Contents()[r])) << frame->Contents()[r].toStdString();
        EXPECT_EQ(frame->Model->PathAt(r), frame->Contents()[r]);
    }
    EXPECT_TRUE(QFileInfo(frame->Contents()[1]).fileName().startsWith("sand-"));
    EXPECT_TRUE(QFileInfo(frame->Contents()[2]).fileName().startsWith("sand-"));
    EXPECT_FALSE(QFile::exists(extra[0]));
    // The renamed paths reach the file when the section is left.
    frame->SelectSection(0);
    // Leaving the section wrote the renamed paths, so the file is compared with the document's own
    // contents of section 1.
    TBigIniFile ini(file);
    EXPECT_EQ(ReadCollectionContents(ini, file, "{B}"), frame->Document().Contents(1));
    EXPECT_EQ(frame->Document().Contents(1).size(), 3);

    // Adding the same category again adds nothing; a listed category without its file warns.
    frame->SelectSection(1);
    // Only the informations are cleared. The warnings were empty so far, so the next two runs give
    // warnings 0 and 1.
    services.Informations.clear();
    // pics[0] is still listed, and the two beach files no longer exist under the names in the
    // category, having been renamed above.
    frame->actSectionAddFromCategoryExecute();
    frame->WaitForJob();
    EXPECT_EQ(services.Warnings.value(0), "Nothing Added!");
    pick = "Gone";
    frame->actSectionAddFromCategoryExecute();
    frame->WaitForJob();
    EXPECT_EQ(services.Warnings.value(1), "Category File Missing!");
    EXPECT_TRUE(services.Informations.isEmpty());
}

// Find on Drives: a missing file found at the same place on another mounted disk; the section's
// contents and its rows take the new path together, and the file gets it when the section is
// left. A file that no disk holds and a file that exists stay as they were.
TEST_F(CollectionFrameTest, FindOnDrivesFollowsAMovedDiskInContentsAndRows)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    services.AskAnswer = [](const QString&) { return 6; };
    frame->SelectSection(1);
    const QString there = writeFile(dir + "/otherdisk/Pics/a.png", "x");
    // Two usual mount layouts: /media/user/disk and /mnt/disk. The part after the disk,
    // "Pics/a.png", is what gets looked for under the other roots.
    const QString lost = "/media/someone/OLDDISK/Pics/a.png", nowhere = "/mnt/OLDDISK/Pics/none.png";
    frame->AddFilesToSection({lost, nowhere});
    ASSERT_EQ(frame->Contents(), (QStringList{pics[0], lost, nowhere}));
    frame->ShowPage(2);
    frame->SelectRows({0, 1, 2});
    // Replaces the list of mounted disks, so the result does not depend on the machine. The first
    // root holds nothing, which forces the search on to the second.
    frame->MountRoots = [&] { return QStringList{dir + "/nothing/", dir + "/otherdisk/"}; };
    frame->actSelectionFindOnDrivesExecute();
    // The found path takes the place of the lost one at index 1, so the order of the section is
    // unchanged.
    EXPECT_EQ(frame->Contents(), (QStringList{pics[0], there, nowhere}));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(frame->Model->PathAt(r), frame->Contents()[r]);
    EXPECT_TRUE(services.StatusLines.contains("Found On [" + dir + "/otherdisk/]..."));
    frame->SelectSection(0);
    TBigIniFile ini(file);
    EXPECT_EQ(ReadCollectionContents(ini, file, "{B}"), (QStringList{pics[0], there, nowhere}));
}

// The slide show steps through the section on its timer, wrapping at the end; Pause, the
// Play/Pause toggle and a section switch stop it; Setup's answer becomes the interval and the
// program's option, a cancelled Setup keeps the interval.
TEST_F(CollectionFrameTest, SlideShowStepsOnItsTimerUntilPausedOrTheSectionChanges)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->SelectSection(0);
    // The timer and the actions are found by object name, so renaming them in the frame breaks
    // this test.
    auto* timer = frame->findChild<QTimer*>("tmrSlideShow");
    ASSERT_NE(timer, nullptr);
    // The question works in seconds while the timer and the option hold milliseconds: 5 is passed
    // in and the answer 7 becomes 7000.
    frame->AskInterval = [](int seconds) {
        EXPECT_EQ(seconds, 5);
        return 7;
    };
    // Going through the QAction also tests its connection to the frame. The ASSERT inside leaves
    // only the lambda, not the test.
    auto trigger = [&](const char* name) {
        auto* a = frame->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    trigger("actSlideShowSetup");
    EXPECT_EQ(timer->interval(), 7000);
    EXPECT_EQ(services.Options.IV_SSInt, 7000);
    // -1 is the answer of a cancelled question.
    frame->AskInterval = [](int) { return -1; };
    frame->actSlideShowSetupExecute();
    EXPECT_EQ(timer->interval(), 7000);

    frame->ShowImage(pics[10]);
    trigger("actSlideshowPlayPause");
    ASSERT_TRUE(frame->SlideShowRunning());
    // Shortens the running show to 5 ms a step, since Qt applies a new interval to an active
    // timer; at 7 s a step the wrap would take far too long.
    timer->setInterval(5);
    QSignalSpy shown(frame, &TframeCollectionBrowser::imageShown);
    // Waits for at least 2 seconds in total (400 times 5 ms) before giving up. No events are
    // handled between the end of this loop and the pause below, so the timer cannot step on from
    // 1.
    for (int i = 0; i < 400 && frame->CurrentIndex() != 1; ++i)
        QTest::qWait(5);
    EXPECT_EQ(frame->CurrentIndex(), 1);  // 10, 11, then round to 0 and 1
    trigger("actSlideshowPlayPause");
    EXPECT_FALSE(frame->SlideShowRunning());
    const int at = frame->CurrentIndex();
    // Ten times the shortened interval, so a timer that still ran would have moved the position.
    QTest::qWait(50);
    EXPECT_EQ(frame->CurrentIndex(), at);

    frame->actSlideShowPlayExecute();
    ASSERT_TRUE(frame->SlideShowRunning());
    services.AskAnswer = [](const QString&) { return 6; };
    frame->SelectSection(1);
    EXPECT_FALSE(frame->SlideShowRunning());
    // Pausing a show that has already stopped must be harmless.
    frame->actSlideShowPauseExecute();
    EXPECT_FALSE(frame->SlideShowRunning());
}

// Stepping fast through the image page decodes the image the selection rests on, not every
// image passed on the way; the position, selection and properties follow every step at once.
TEST_F(CollectionFrameTest, FastSteppingDecodesOnlyWhereTheSelectionRests)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    // Guards the list of decoded paths, as the loader may be called from another thread while the
    // test reads it.
    QMutex lock;
    QStringList decoded;
    // The wrapper keeps its own copy of the original loader; calling frame->LoadImage from inside
    // it would call itself without end.
    const auto real = frame->LoadImage;
    frame->LoadImage = [&, real](const QString& path, const ImageLoadOptions& o) {
        {
            // The lock covers only the append and is released before the decoding, so a slow image
            // does not hold up anyone else.
            QMutexLocker l(&lock);
            decoded << path;
        }
        return real(path, o);
    };
    QSignalSpy shown(frame, &TframeCollectionBrowser::imageShown);
    // The first image is waited for, so the steps start from a page at rest.
    frame->SelectSection(0);
    ASSERT_TRUE(shown.wait(5000));
    ASSERT_EQ(shown.last().value(0).toString(), pics[0]);
    // No events are handled in this loop, so the position and the selection must be right as soon
    // as Navigate returns, without waiting for a decoded image.
    for (int i = 0; i < 10; ++i) {
        frame->Navigate(1);
        EXPECT_EQ(frame->GetCurrentItem(), pics[i + 1]);
        EXPECT_EQ(frame->SelectedRows(), QList<int>{i + 1});
    }
    // An image passed on the way may still be reported first, so the wait goes on until the last
    // report names pics[10].
    while (shown.last().value(0).toString() != pics[10])
        ASSERT_TRUE(shown.wait(5000));
    QTest::qWait(400);  // nothing else is decoded once the selection rests
    QMutexLocker l(&lock);
    // Room for the first image, the last one and one on the way, against 11 if each had been
    // decoded.
    EXPECT_LE(decoded.size(), 3) << decoded.join(", ").toStdString();
    EXPECT_EQ(decoded.last(), pics[10]);
    ASSERT_TRUE(frame->Execute("actEditCopyImage"));  // the picture on the page
    EXPECT_EQ(QApplication::clipboard()->image().width(), 50);  // img10 at its own size, not enlarged
}

// Section names typed, taken from folders or from categories pass the "Tidy_Replace" rules of
// the settings and lose their backslashes; a folder name tidied to nothing makes no section.
TEST_F(CollectionFrameTest, SectionNamesAreTidiedWhereverTheyAreMade)
{
    // A rule is "from|to". The first turns underscores into spaces, the second matches without
    // regard to case, and an entry with no bar has no effect.
    MainSettings().WriteNumberedList("Tidy_Replace", {"_| ", "raw|Processed", "ignored"});
    // MainSettings is shared by the whole test program, so the rules are removed in a destructor,
    // which also runs when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { MainSettings().WriteNumberedList("Tidy_Replace", {}); }
    } restore;
    // "Summer_RAW\2024" becomes "Summer RAW\2024", then "Summer Processed\2024", and loses the
    // backslash last. No document has to be open for this.
    EXPECT_EQ(frame->TidySectionName("Summer_RAW\\2024"), "Summer Processed2024");
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->AskText = [](const QString&, const QString&, const QString&) { return QStringLiteral("Beach_Day"); };
    frame->actSectionAddExecute();
    EXPECT_EQ(frame->Document().Section(frame->SelectedSection()).Name, "Beach Day");
    frame->AskText = [](const QString&, const QString&, const QString&) { return QStringLiteral("Back\\Yard_Two"); };
    frame->actSectionRenameExecute();
    EXPECT_EQ(frame->Document().Section(frame->SelectedSection()).Name, "BackYard Two");

    const QString root = dir + "/tops";
    writeFile(root + "/Old_raw/a.png", "x");
    // The folder's name is a single backslash, a legal name on Linux, of which nothing is left
    // after tidying.
    writeFile(root + "/\\/b.png", "x");
    services.FolderAnswer = [&](const QString&, const QString&) { return root; };
    services.AskAnswer = [](const QString&) { return 6; };
    frame->actSectionAddDirTopExecute();
    frame->WaitForJob();
    QStringList names;
    for (int i = 0; i < frame->Document().SectionCount(); ++i)
        names << frame->Document().Section(i).Name;
    EXPECT_TRUE(names.contains("Old Processed")) << names.join(", ").toStdString();
    // The two original sections, the one added and then renamed, and "Old Processed"; the nameless
    // folder adds none and is reported with an empty name instead.
    EXPECT_EQ(names.size(), 4);
    EXPECT_TRUE(services.Warnings.contains("Cannot fetch Section [] from file!"));
}

// Copy To leaves the section as it is; Move To takes the selected rows' files to the folder and
// the section keeps them under their new paths, the image shown untouched.
TEST_F(CollectionFrameTest, CopyAndMoveActOnTheSelectedRows)
{
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->SelectSection(0);
    frame->ShowImage(pics[5]);
    frame->ShowPage(2);
    frame->SelectRows({1, 2});
    services.AskAnswer = [](const QString&) { return 6; };
    const QString copies = dir + "/copies", moved = dir + "/moved";
    // One function answers both folder questions and tells them apart by the title.
    services.FolderAnswer = [&](const QString& title, const QString&) { return title.startsWith("Copy") ? copies : moved; };
    frame->actFileActionCopyToExecute();
    EXPECT_EQ(services.Questions.value(0), "Copy [2] file(s)?  Are you sure?");
    EXPECT_TRUE(QFile::exists(copies + "/img01.png") && QFile::exists(copies + "/img02.png"));
    EXPECT_FALSE(QFile::exists(copies + "/img05.png"));
    // Copying must not touch the section, so its paths still point to the originals.
    EXPECT_EQ(frame->Contents(), pics);
    frame->actFileActionMoveToExecute();
    EXPECT_TRUE(services.Questions.contains("Move [2] file(s)?  Are you sure?"));
    EXPECT_FALSE(QFile::exists(pics[1]));
    // Moved files keep their places in the section, indexes 1 and 2, under the new folder.
    EXPECT_EQ(frame->Contents()[1], moved + "/img01.png");
    EXPECT_EQ(frame->Contents()[2], moved + "/img02.png");
    EXPECT_EQ(frame->Model->PathAt(2), moved + "/img02.png");
    EXPECT_TRUE(QFile::exists(pics[5]));
    EXPECT_TRUE(frame->Modified());
}

// The list page names each image by its full path (a section holds images from many folders,
// and two of them may share a name).
TEST_F(CollectionFrameTest, ListPageShowsFullPaths)
{
    QDir().mkpath(dir + "/other");
    // The copy has the same file name as pics[0], so only the full path can tell the two rows
    // apart.
    const QString twin = dir + "/other/img00.png";
    ASSERT_TRUE(QFile::copy(pics[0], twin));
    ASSERT_TRUE(frame->OpenDocument(file));
    frame->SelectSection(0);
    frame->AddFilesToSection({twin});
    frame->ShowPage(2);
    // Read from the view itself rather than from frame->Model, so the test sees what the list
    // displays.
    const QAbstractItemModel* rows = frame->lvListView->model();
    ASSERT_EQ(rows->rowCount(), 13);
    EXPECT_EQ(rows->headerData(TBrowserModel::colFilename, Qt::Horizontal).toString(), "Filename");
    for (int r = 0; r < rows->rowCount(); ++r)
        EXPECT_EQ(rows->index(r, TBrowserModel::colFilename).data().toString(), frame->Contents().value(r));
    EXPECT_EQ(rows->index(0, TBrowserModel::colFilename).data().toString(), pics[0]);
    // The added file follows the twelve original ones, so it is in row 12.
    EXPECT_EQ(rows->index(12, TBrowserModel::colFilename).data().toString(), twin);
}
