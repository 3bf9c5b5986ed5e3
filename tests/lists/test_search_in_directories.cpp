/*
 * Builds small image trees on disk and checks the directory search against them, from the criteria
 * and date parsing up to the two dialogs that edit and run it. A set of criteria rows, a folder,
 * an extension filter and the recurse and and/or switches make up a request; RunSearch turns it
 * into a status, a message, the matches and the folders it had to skip. Presets travel through an
 * INI file, which has to be written out before another object opened on the same path can see
 * them. The dialogs are driven through replaceable hooks for questions, warnings and file names,
 * so those hooks must be set before the command that uses them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "lists/uDLGSearchCriteria.h"
#include "lists/uDLGSearchInDirectories.h"
#include "lists/uSearchInDirectories.h"

using TestUtil::freshDir;
using TestUtil::writeFile;

namespace {

// A failed ASSERT leaves this helper but not its caller, so SetUp goes on with the image missing
// and later expectations fail as well. ASSERT also needs the function to return void.
void writeImage(const QString& path, int w, int h, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(path, format)) << path.toStdString();
}

// Sorting makes the result independent of the order in which folders are walked. The sort is
// case-sensitive, so upper case comes first: "B_Wide.JPG" stands before "a_small.png" in the
// expected lists.
QStringList names(const QStringList& paths, const QString& root)
{
    QStringList out;
    for (const QString& p : paths)
        out << QDir(root).relativeFilePath(p);
    out.sort();
    return out;
}

// A small tree of images of known sizes, a text file, and a link back to the top.
class SearchTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = freshDir("search");
        QDir(root).mkpath("sub/sub2");
        writeImage(root + "/a_small.png", 100, 50, "PNG");
        writeImage(root + "/B_Wide.JPG", 200, 80, "JPEG");
        writeImage(root + "/photo.tif", 60, 60, "TIFF");
        writeImage(root + "/photo2.tiff", 120, 120, "TIFF");
        // 1500 x 1000 is 1.5 million pixels and the bitmap below is 2000 x 1500, or 3.0 million;
        // the megapixel cases rest on these two sizes.
        writeImage(root + "/sub/deep_wide.png", 1500, 1000, "PNG");
        writeImage(root + "/sub/big.bmp", 2000, 1500, "BMP");
        writeImage(root + "/sub/sub2/inner.ico", 10, 10, "ICO");
        // The text holds "wide" and "photo" while the name holds neither, so a search that looked
        // into contents would show up in the filename cases.
        writeFile(root + "/notes.txt", "wide photo text");
        // The first argument is the target, the second the link. A walk that followed it would
        // find the same images again under sub/loop/ and keep going round.
        ASSERT_TRUE(QFile::link(root, root + "/sub/loop"));
        old = root + "/photo.tif";
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The time is set after the image is written, since writing would move it back to now.
        // Noon lies far from both ends of the day, so a shift of a few hours does not change the
        // date.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 3, 4), QTime(12, 0)), QFileDevice::FileModificationTime));
    }
    // Without further arguments the rows are joined by OR and subfolders are included. A search
    // that does not end as Done is recorded as a failure, yet its matches are still returned, so
    // the caller's comparison runs too.
    QStringList search(const QVector<TSearchCriterion>& rows, bool andRows = false, bool recurse = true,
                       int filter = 0)
    {
        TSearchRequest r{root, SearchFilterExtensions(filter), recurse, andRows, rows};
        const TSearchResult res = RunSearch(r);
        EXPECT_EQ(res.Status, SearchStatus::Done) << res.Message.toStdString();
        return names(res.Matches, root);
    }
    QString root, old;
};

} // namespace

TEST_F(SearchTree, EachCriterionFindsExactlyItsFiles)
{
    // The encoded size depends on the PNG writer, so it is read from the disk instead of being
    // written down here.
    const QString smallSize = QString::number(QFileInfo(root + "/a_small.png").size());
    struct Case {
        TSearchCriterion row;
        QStringList expected;
    };
    // Each row is searched for alone. Text matches ignore case and accept a part: "WIDE" finds
    // deep_wide.png, "tif" also finds .tiff, and "sub2/" matches a folder in the path. Megapixel
    // is no lower bound, as 1 takes the 1.5 million pixel image but not the 3.0 million one. An
    // empty text, an unknown comparison such as "About" and an unknown type such as "Colour" find
    // nothing and still end as Done.
    const QList<Case> cases = {
        {{"Filename", "WIDE", ""}, {"B_Wide.JPG", "sub/deep_wide.png"}},
        {{"Filename", "sub2/", ""}, {"sub/sub2/inner.ico"}},
        {{"Filename", "", ""}, {}},
        {{"File Ext", "tif", ""}, {"photo.tif", "photo2.tiff"}},
        {{"File Ext", ".JP", ""}, {"B_Wide.JPG"}},
        {{"File Ext", "", ""}, {}},
        {{"File Size", smallSize, "Equal To"}, {"a_small.png"}},
        {{"File Size", "0", "Less Than"}, {}},
        {{"Image Width", "150", "Greater Than"}, {"B_Wide.JPG", "sub/big.bmp", "sub/deep_wide.png"}},
        {{"Image Width", "20", "less than"}, {"sub/sub2/inner.ico"}},
        {{"Image Height", "120", "Equal To"}, {"photo2.tiff"}},
        {{"Image Height", "120", "About"}, {}},
        {{"Megapixel", "1", ""}, {"sub/deep_wide.png"}},
        {{"Megapixel", "3", ""}, {"sub/big.bmp"}},
        {{"Date Modified", SearchDateText(QDate(2020, 3, 4)), ""}, {"photo.tif"}},
        {{"Date Created", SearchDateText(QDate(2001, 1, 1)), ""}, {}},
        {{"Date Modified", "2020-03-04", ""}, {"photo.tif"}},
        {{"Date Modified", "04.03.2020", ""}, {"photo.tif"}},
        {{"Colour", "red", ""}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search({c.row}), c.expected) << c.row.Type.toStdString() << " " << c.row.Param1.toStdString();
}

TEST_F(SearchTree, AndOrCombineRows)
{
    // Five images are wider than 90: 100, 120, 200, 1500 and 2000. The ones of 60 and 10 drop out,
    // and just two of the five have "wide" in their names.
    const TSearchCriterion wide{"Image Width", "90", "Greater Than"};
    const TSearchCriterion name{"Filename", "wide", ""};
    const TSearchCriterion empty{"Filename", "", ""};
    EXPECT_EQ(search({wide, name}, true), QStringList({"B_Wide.JPG", "sub/deep_wide.png"}));
    EXPECT_EQ(search({wide, name}, false),
              QStringList({"B_Wide.JPG", "a_small.png", "photo2.tiff", "sub/big.bmp", "sub/deep_wide.png"}));
    // An empty row counts as a row that matches nothing rather than being ignored: it empties an
    // AND search and adds nothing to an OR search.
    EXPECT_EQ(search({empty, name}, true), QStringList());
    EXPECT_EQ(search({empty, name}, false), search({name}, false));
}

TEST_F(SearchTree, RecursionAndFilters)
{
    // All the names in the tree have a suffix, so a dot matches them all and the results depend on
    // recursion and filter alone.
    const TSearchCriterion any{"Filename", ".", ""};
    EXPECT_EQ(search({any}, false, false), QStringList({"B_Wide.JPG", "a_small.png", "photo.tif", "photo2.tiff"}));
    // Every image once: the link back to the top is not followed.
    const QStringList all{"B_Wide.JPG",  "a_small.png", "photo.tif", "photo2.tiff", "sub/big.bmp",
                          "sub/deep_wide.png", "sub/sub2/inner.ico"};
    EXPECT_EQ(search({any}, false, true), all);
    // Every file is walked, but text files never match.
    EXPECT_EQ(search({any}, false, true, 2), all);
    // The match list alone cannot tell a file that was walked and rejected from one that was not
    // walked at all, so the collecting step is called directly.
    QStringList files, skipped;
    CollectSearchFiles(root, "*.*", true, files, skipped);
    EXPECT_TRUE(files.contains(root + "/notes.txt"));
    // The writable-formats filter has no TIFF.
    EXPECT_EQ(search({any}, false, true, 1),
              QStringList({"B_Wide.JPG", "a_small.png", "sub/big.bmp", "sub/deep_wide.png", "sub/sub2/inner.ico"}));
}

TEST_F(SearchTree, FolderThatCannotBeOpenedIsReported)
{
    QStringList files, skipped;
    CollectSearchFiles(root + "/missing", "*.*", true, files, skipped);
    // A skipped folder is reported with a trailing slash, although it was passed in without one.
    EXPECT_EQ(skipped, QStringList({root + "/missing/"}));
    EXPECT_TRUE(files.isEmpty());
}

TEST_F(SearchTree, UnreadableFoldersAreSkippedAndReported)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root";
    // An empty permission set takes away read, write and search access, so the folder can be seen
    // from its parent but not listed.
    QFile::setPermissions(root + "/sub/sub2", QFileDevice::Permissions());
    const TSearchResult r = RunSearch({root, "*.*", true, false, {{"Filename", ".", ""}}});
    // Access comes back before the checks, so that a failing one cannot leave behind a folder that
    // a later clean-up is unable to empty.
    QFile::setPermissions(root + "/sub/sub2", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(r.Status, SearchStatus::Done);
    EXPECT_EQ(r.SkippedFolders, QStringList({root + "/sub/sub2/"}));
    // Seven images less inner.ico, the one inside the closed folder. A skipped folder does not
    // turn the status into a failure.
    EXPECT_EQ(r.Matches.size(), 6);
}

TEST_F(SearchTree, NumberThatIsNoIntegerStopsWithMessage)
{
    // Unlike an unknown comparison, which just finds nothing, a number that cannot be read fails
    // the whole search, and the message quotes the text as entered.
    const TSearchResult r = RunSearch({root, "*.*", true, false, {{"File Size", "12x", "Equal To"}}});
    EXPECT_EQ(r.Status, SearchStatus::Failed);
    EXPECT_TRUE(r.Message.contains("12x"));
    EXPECT_TRUE(r.Matches.isEmpty());
}

TEST_F(SearchTree, DateThatCannotBeReadStopsWithMessage)
{
    // The second text names a day February does not have; in the third, 13 cannot be a month
    // whichever field is read first.
    for (const char* text : {"not a date", "31.02.2020", "13/13/2020"}) {
        const TSearchResult r = RunSearch({root, "*.*", true, false, {{"Date Modified", text, ""}}});
        EXPECT_EQ(r.Status, SearchStatus::Failed) << text;
        EXPECT_TRUE(r.Message.contains(text)) << r.Message.toStdString();
    }
}

TEST(SearchDates, StoredAsYearMonthDayAndReadInEveryShortForm)
{
    // A default-constructed QLocale holds the current default. The loop below changes that default
    // for the whole process, so it is kept here to be put back.
    const QLocale before;
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* text;
        QDate expected;
    };
    // With 17 in it a date can be read one way only, but in March 4 both numbers could be the
    // month, so the locale decides: "3/4/2026" in the United States and "04/03/2026" in the United
    // Kingdom are the same day.
    const QDate day(2026, 12, 17), march4(2026, 3, 4);
    // Blanks around the text are ignored. A missing year, a day the month does not have and an
    // empty text all give QDate(), the invalid date.
    const Case cases[] = {
        {QLocale::English, QLocale::UnitedStates, "2026-12-17", day},
        {QLocale::English, QLocale::UnitedStates, "12/17/26", day},  // two-digit year: 20xx, not 1926
        {QLocale::English, QLocale::UnitedStates, "12/17/2026", day},
        {QLocale::English, QLocale::UnitedStates, "3/4/2026", march4},
        {QLocale::English, QLocale::UnitedStates, "17/12/2026", day},  // no 17th month: day first
        {QLocale::English, QLocale::UnitedKingdom, "04/03/2026", march4},
        {QLocale::English, QLocale::UnitedKingdom, "17/12/26", day},
        {QLocale::German, QLocale::Germany, "17.12.2026", day},
        {QLocale::English, QLocale::UnitedStates, "17.12.26", day},
        {QLocale::English, QLocale::UnitedStates, " 2026/12/17 ", day},
        {QLocale::English, QLocale::UnitedStates, "12/17", QDate()},
        {QLocale::English, QLocale::UnitedStates, "2026-02-30", QDate()},
        {QLocale::English, QLocale::UnitedStates, "", QDate()},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.language, c.territory));
        // EXPECT rather than ASSERT, because leaving the test here would skip the line that
        // restores the default locale.
        EXPECT_EQ(SearchDateFromText(c.text), c.expected) << c.text << " " << QLocale().name().toStdString();
    }
    QLocale::setDefault(before);
    EXPECT_EQ(SearchDateText(day), "2026-12-17");

    // A preset written by the Windows program comes back as the stored form, and saves so.
    const QString ini = freshDir("ini") + "/Tamrindo.cfg";
    {
        TBigIniFile file(ini);
        file.WriteNumberedList("SearchPreset_Old",
                               {"Date Modified|12/17/2026||||||", "Date Created|17.12.26||||||",
                                "Date Created|soon||||||", "Filename|12/17/2026||||||"});
        // The rows must reach the disk, as ReadSearchPreset below is given a separate object
        // opened on the same path.
        ASSERT_TRUE(file.UpdateFile());
    }
    // Conversion goes by the row's type: the same 12/17/2026 is rewritten in a date row and left
    // alone in a filename row. A date that cannot be read, "soon", is kept as it stands.
    const QVector<TSearchCriterion> expected{
        {"Date Modified", "2026-12-17", ""}, {"Date Created", "2026-12-17", ""}, {"Date Created", "soon", ""},
        {"Filename", "12/17/2026", ""}};
    EXPECT_EQ(ReadSearchPreset(TBigIniFile(ini), "Old"), expected);
}

TEST(SearchJob, StopEndsEarlyKeepingPartialResults)
{
    const QString dir = freshDir("many");
    writeImage(dir + "/0.png", 8, 8, "PNG");
    const int count = 1000;
    // Counting starts at 1 because 0.png is already there, which makes 1000 files in all.
    for (int i = 1; i < count; ++i)
        ASSERT_TRUE(QFile::copy(dir + "/0.png", dir + QString("/%1.png").arg(i)));
    // The worker uses this object by reference, so it has to outlive the search; f.result() below
    // blocks until the worker has returned.
    TSearchProgress progress;
    QFuture<TSearchResult> f = QtConcurrent::run(
        [&] { return RunSearch({dir, "*.*", false, false, {{"Image Width", "8", "Equal To"}}}, &progress); });
    // Waiting for 20 finished files guarantees partial results to keep. The second condition ends
    // the loop if the search finishes or fails before reaching 20.
    while (progress.Done.load() < 20 && !f.isFinished())
        QThread::yieldCurrentThread();
    progress.Stop = true;
    const TSearchResult r = f.result();
    EXPECT_EQ(r.Status, SearchStatus::Stopped);
    EXPECT_GE(r.Matches.size(), 20);
    EXPECT_LT(r.Matches.size(), count);
    // All the images are 8 wide, so each one examined is also a match and the two counts must
    // agree wherever the search stopped.
    EXPECT_EQ(r.Matches.size(), r.Examined);
}

TEST(SearchPresets, RoundTripThroughTheMainIni)
{
    const QString ini = freshDir("ini") + "/Tamrindo.cfg";
    const QVector<TSearchCriterion> first{{"File Size", "50", "Greater Than"}, {"Filename", "cat", ""}};
    const QVector<TSearchCriterion> second{{"Megapixel", "2", ""}};
    {
        TfrmDLGSearchInDirectories dlg(SharedTestServices(), ini);
        // The hook answers the name prompt, so saving takes "Big" without opening a window. It is
        // replaced before the second save, which would otherwise overwrite the first preset.
        dlg.InputName = [](const QString&, const QString&, const QString&) { return QString("Big"); };
        for (const auto& row : first)
            dlg.AddCriterionRow(row);
        dlg.btnAddSavePresetClick();
        // Without this the second preset would also contain the two rows of the first.
        dlg.lvCriteria->clear();
        dlg.AddCriterionRow(second[0]);
        dlg.InputName = [](const QString&, const QString&, const QString&) { return QString("Small"); };
        dlg.btnAddSavePresetClick();
        dlg.chkRecurse->setChecked(true);
        dlg.cboFilter->setCurrentIndex(2);
        dlg.reject();
    }
    TBigIniFile file(ini);
    QStringList lines;
    file.ReadNumberedList("SearchPreset_Big", lines);
    // A row is stored as eight fields parted by seven bars, the unused ones left empty.
    // "Filename|cat" is therefore followed by six bars, and "File Size|50|Greater Than" by five.
    EXPECT_EQ(lines, QStringList({"File Size|50|Greater Than|||||", "Filename|cat||||||"}));
    EXPECT_TRUE(file.ReadBool("Dialogs", "SearchInDirectory_Recuse", false));
    EXPECT_EQ(file.ReadInteger("Dialogs", "SearchInDirectory_Filter", 0), 2);

    // A new dialog on the same file shows that the settings come from the INI and not from the
    // first dialog's memory. Filter 2, stored above, appears as "*.*".
    TfrmDLGSearchInDirectories dlg(SharedTestServices(), ini);
    EXPECT_TRUE(dlg.chkRecurse->isChecked());
    EXPECT_EQ(dlg.txtSearchExt->text(), "*.*");
    ASSERT_EQ(dlg.cboPreset->count(), 2);
    dlg.LoadPreset("Big");
    EXPECT_EQ(dlg.Criteria(), first);
    // Saving under a listed name replaces its rows and lists it once.
    dlg.InputName = [](const QString&, const QString&, const QString&) { return QString("Big"); };
    dlg.btnAddSavePresetClick();
    EXPECT_EQ(ReadSearchPresetNames(TBigIniFile(ini)), QStringList({"Big", "Small"}));
    EXPECT_EQ(ReadSearchPreset(TBigIniFile(ini), "Big"), first);
    // Deleting asks, and only Yes erases.
    dlg.cboPreset->setCurrentIndex(1);
    // The answer 7 leaves both presets in place; 6 removes the name from the list and the preset's
    // own section as well.
    dlg.Ask = [](const QString&) { return 7; };
    dlg.btnDeletePresetClick();
    EXPECT_EQ(dlg.cboPreset->count(), 2);
    dlg.Ask = [](const QString&) { return 6; };
    dlg.btnDeletePresetClick();
    EXPECT_EQ(ReadSearchPresetNames(TBigIniFile(ini)), QStringList({"Big"}));
    EXPECT_FALSE(TBigIniFile(ini).SectionExists("SearchPreset_Small"));
    dlg.reject();
}

TEST_F(SearchTree, DialogSearchesOffTheGuiThreadAndSavesTheList)
{
    const QString ini = freshDir("ini") + "/Tamrindo.cfg";
    TfrmDLGSearchInDirectories dlg(SharedTestServices(), ini);
    QStringList warnings;
    dlg.Warn = [&](const QString& t, const QString& m) { warnings << t + "|" + m; };
    dlg.deSource->setText(root);
    // The folder is valid here and the criteria are missing; the next attempt has a criterion but
    // a folder that does not exist. Each draws its own warning, and neither starts a search.
    dlg.actExeSearchExecute();
    dlg.AddCriterionRow({"Filename", "wide", ""});
    dlg.deSource->setText(root + "/nowhere");
    dlg.actExeSearchExecute();
    EXPECT_EQ(warnings, QStringList({"Search In Directories|Cannot search with no criteria!",
                                     "Search In Directories|Search Dirctory Is Empty"}));
    EXPECT_FALSE(dlg.Searching());

    dlg.deSource->setText(root);
    dlg.chkRecurse->setChecked(true);
    dlg.actExeSearchExecute();
    // The command returns while the search is still under way, with the output page already in
    // front. Results are read after WaitForSearch.
    EXPECT_TRUE(dlg.Searching());
    EXPECT_EQ(dlg.pcMain->currentWidget(), dlg.tsOutput);
    dlg.WaitForSearch();
    EXPECT_FALSE(dlg.Searching());
    EXPECT_EQ(names(dlg.Results(), root), QStringList({"B_Wide.JPG", "sub/deep_wide.png"}));

    // The list is saved in the searched folder itself, so its entries come out relative to that
    // folder, as in "sub/deep_wide.png".
    const QString list = root + "/found.ivList";
    dlg.ChooseSaveName = [&](const QString&) { return list; };
    QString recent;
    dlg.ListSaved = [&](const QString& n) { recent = n; };
    dlg.actOutputSaveAsExecute();
    EXPECT_EQ(recent, list);
    // Lines end in CR LF, and skipping empty parts drops the piece after the last line end. They
    // are sorted before comparing because the search promises no order.
    const QStringList lines = QString::fromUtf8(TestUtil::readFile(list)).split("\r\n", Qt::SkipEmptyParts);
    QStringList sorted = lines;
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({"B_Wide.JPG", "sub/deep_wide.png"}));

    // Clearing the output asks first, and the answer 7 keeps both results.
    dlg.Ask = [](const QString&) { return 7; };
    dlg.actOutputClearExecute();
    EXPECT_EQ(dlg.Results().size(), 2);
    dlg.reject();
}

TEST(SearchCriteriaEditor, OpensOnFilenameAndRoundTripsRows)
{
    TfrmDLGSearchCriteria dlg;
    EXPECT_EQ(dlg.cboType->currentText(), "Filename");
    EXPECT_EQ(dlg.Criterion(), TSearchCriterion({"Filename", "", ""}));
    const QList<TSearchCriterion> rows = {
        {"File Ext", "jp", ""},
        {"File Size", "5000", "Less Than"},
        {"Image Height", "77", "Greater Than"},
        {"Date Created", SearchDateText(QDate(2019, 12, 31)), ""},
        {"Megapixel", "12", ""},
    };
    // One editor takes all the rows in turn, so a value left over from the row before would show:
    // "Greater Than" from the height row must not reappear in the date row. The pages have to
    // stand in the same order as the types in the combo box, since the two indexes are compared.
    for (const TSearchCriterion& row : rows) {
        dlg.SetCriterion(row);
        EXPECT_EQ(dlg.nbType->currentIndex(), dlg.cboType->currentIndex());
        EXPECT_EQ(dlg.Criterion(), row) << row.Type.toStdString();
    }
}

TEST(SearchInDirectoriesDialog, PickersGoThroughTheServices)
{
    const QString ini = freshDir("ini") + "/Tamrindo.cfg";
    const QString chosen = freshDir("chosen");
    TTestServices services;
    TfrmDLGSearchInDirectories dlg(services, ini);
    dlg.deSource->setText("/start/");
    QToolButton* browse = nullptr;
    // The button is looked up by its caption among the widgets that share the field's parent; if
    // several carried "...", the last one would be used.
    for (QToolButton* b : dlg.deSource->parentWidget()->findChildren<QToolButton*>())
        if (b->text() == "...")
            browse = b;
    ASSERT_NE(browse, nullptr);

    browse->click();  // cancelled: the folder stays
    EXPECT_EQ(dlg.deSource->text(), "/start/");
    // Each answer serves one picker call. With none queued the picker counts as cancelled, as in
    // the click before this and in the last save below.
    services.PickerAnswers << QStringList{chosen};
    browse->click();
    // The chosen folder is put into the field with a trailing slash added.
    EXPECT_EQ(dlg.deSource->text(), chosen + "/");
    EXPECT_EQ(services.Pickers, (QStringList{"folder: Select Directory to Search", "folder: Select Directory to Search"}));
    EXPECT_EQ(services.PickerCalls[0].Start, "/start/");

    // The result list's name: a name typed without a suffix gets the list's own, added by the
    // picker so that its overwrite question is about the file written.
    services.PickerAnswers << QStringList{chosen + "/found"};
    EXPECT_EQ(dlg.ChooseSaveName(chosen), chosen + "/found.ivList");
    EXPECT_EQ(services.Pickers.last(), "save: Save to IVList...");
    EXPECT_EQ(services.PickerCalls.last().DefaultSuffix, "ivList");
    EXPECT_TRUE(dlg.ChooseSaveName(chosen).isEmpty());  // cancelled
    dlg.reject();
}
