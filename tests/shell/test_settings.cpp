// The settings tab in the main window: changes are saved and applied at once, managers change
// only their own stores, and the association switches go through the desktop layer.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>

#include "../foundation/FakeDesktop.h"
#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uQuickView.h"
#include "uFrameSettings.h"
#include "uMain.h"
#include "uBookmarks.h"
#include "uManagers.h"
#include "uPageKinds.h"
#include "uRibbon.h"
#include "TestServices.h"

namespace {

// Reads the list back from the config file, so a test compares what was stored and not what the
// page shows.
QStringList section(const QString& cfg, const char* name) { return ReadNumberedSection(cfg, QString::fromLatin1(name)); }

// A name no earlier test used.
QString unique() { return QFileInfo(TestUtil::freshDir("n")).fileName(); }

// Gives each test its own main window with the settings page open. Dialogs are answered from
// fields: InputAnswer for text input, FileAnswer for pickers, AskAnswer for questions. The lambdas
// capture this and read the field when the dialog is asked for, so a test sets an answer just
// before the click that needs it.
class SettingsPage : public ::testing::Test {
protected:
    // The order matters: the window is built on Prompts, the page exists once its path is opened,
    // and the overrides need the page. The lists are emptied after that, the controls are filled
    // again, and the messages are cleared last.
    void SetUp() override
    {
        Prompts.AskAnswer = [this](const QString&) { return TAnswer(AskAnswer); };
        w = std::make_unique<TfrmMain>(nullptr, &Prompts);
        cfg = w->Options.ConfigFile;
        // Opening the path makes the page, so the cast has to come after it. If it fails, the
        // ASSERT ends SetUp and the test body does not run.
        w->OpenPath("about://settings");
        page = qobject_cast<TframeSettings*>(w->ActivePage());
        ASSERT_NE(page, nullptr);
        // Replaces the text input box. The optional holds a value in each case, so a cancelled
        // input is not covered by this fixture.
        page->InputOverride = [this](const QString&, const QString&, const QString&) {
            return std::optional<QString>(InputAnswer);
        };
        // Every file and folder picker of the page answers FileAnswer, through the services.
        Prompts.OpenFileAnswer = [this](const QString& title, const QString&, const QString&) {
            Requests << title;
            // value(0) gives a null string when FileAnswer is empty, where at(0) would run past
            // the end of the list.
            return FileAnswer.value(0);
        };
        Prompts.OpenFilesAnswer = [this](const QString& title, const QString&, const QString&) {
            Requests << title;
            // A picker for several files gets the whole list; the single ones take its first
            // entry.
            return FileAnswer;
        };
        Prompts.SaveFileAnswer = [this](const QString& title, const QString&, const QString&) {
            Requests << title;
            return FileAnswer.value(0);
        };
        Prompts.FolderAnswer = [this](const QString& title, const QString&) {
            Requests << title;
            return FileAnswer.value(0);
        };
        // Empties four numbered lists in the config file, so that tests can check exact counts and
        // orders from a known start.
        for (const char* s : {"MRU", "History", "RecentCats", "SizePresets"})
            WriteNumberedSection(cfg, QString::fromLatin1(s), {});
        // The page was opened before the lists were emptied, so its controls are filled again from
        // the file as it is now.
        page->LoadSettingsToControls();
        // Comes last, so that a check such as Messages.size() == 1 counts what the test itself
        // caused.
        Messages.clear();
    }
    void TearDown() override
    {
        // The window goes while Prompts, which it was given a pointer to, still exists.
        w.reset();
    }
    template <class T>
    T* child(const char* name)
    {
        // Searches the page's whole widget tree by object name and type. EXPECT is used because
        // ASSERT needs a function that returns void; the name in the output tells which control
        // was not found.
        T* c = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Runs the button's own click handling, and Qt ignores click() on a disabled button. It finds
    // tool buttons; a QPushButton has to be fetched through child().
    void click(const char* button) { child<QToolButton>(button)->click(); }
    QString cfgValue(const char* sectionName, const char* key)
    {
        return TBigIniFile(cfg).ReadString(QString::fromLatin1(sectionName), QString::fromLatin1(key), "<none>");
    }

    TTestServices Prompts;  // the window's questions and messages; Messages reads "title|text"
    // Declared after Prompts and so destroyed before it, even if TearDown had not already released
    // it.
    std::unique_ptr<TfrmMain> w;
    TframeSettings* page = nullptr;
    QString cfg;
    // A reference into Prompts: Messages.clear() empties the very list that the services write to.
    QStringList& Messages = Prompts.Messages;
    QStringList& Questions = Prompts.Questions;
    // Requests gathers the titles of the pickers in the order they were asked for; FileAnswer is
    // what they return.
    QStringList Requests, FileAnswer;
    QString InputAnswer;
    // 6 is Yes, so questions are accepted unless a test sets something else; 7 is No.
    int AskAnswer = 6;
};

}  // namespace

TEST_F(SettingsPage, OpensOnceAsKindThirteen)
{
    EXPECT_EQ(page->PageKind(), PageKind::Settings);
    EXPECT_EQ(page->PagePath(), "about://settings");
    w->OpenPath("about://settings");
    // The second OpenPath must go back to the open tab. A second tab would also leave the
    // fixture's page pointer on a page that is no longer the active one.
    EXPECT_EQ(w->TabCount(), 1);
    w->OpenSettingsPage(16);
    EXPECT_EQ(page->CurrentPageIndex(), 16);
    // The tree on the page has to follow when the page index is set from outside.
    EXPECT_EQ(child<QTreeWidget>("tvSelector")->currentItem()->text(0), "Most Recently Used");
    w->OpenSettingsPage(23);  // no such page: reloaded at page 0
    EXPECT_EQ(page->CurrentPageIndex(), 0);
    // The index was just reset to 0, so reaching 8 can come from this action alone.
    w->Action("actToolsSizePresetManager")->trigger();
    EXPECT_EQ(page->CurrentPageIndex(), 8);
}

// No save button is pressed here: changing a control has to store the value and apply it in one
// go. The first blocks check both ends, the config file and then the window or its actions.
TEST_F(SettingsPage, ChangesAreSavedAndAppliedAtOnce)
{
    child<QCheckBox>("chkView_AddressBar")->setChecked(false);
    EXPECT_EQ(cfgValue("PelarOptions", "ShowAddressBar"), "0");
    // isHidden tells whether the widget itself was hidden. isVisible would also be false just
    // because the window is not on screen, and the check would prove nothing.
    EXPECT_TRUE(w->findChild<QWidget*>("pnlAddressBar")->isHidden());

    child<QCheckBox>("chkView_Ribbon")->setChecked(false);
    EXPECT_EQ(cfgValue("Options", "Ribbon"), "0");
    EXPECT_TRUE(w->findChild<QWidget*>("spkMain")->isHidden());
    // The same option can be switched by an action, whose tick must agree with the check box.
    EXPECT_FALSE(w->Action("actSettingsRibbon")->isChecked());

    child<QCheckBox>("chkView_Grid")->setChecked(false);
    EXPECT_EQ(cfgValue("ImageViewer", "DrawGrid"), "0");
    EXPECT_FALSE(w->Action("actSettingsDrawGrid")->isChecked());

    child<QSpinBox>("seIB_ThumbWidth")->setValue(300);
    EXPECT_EQ(cfgValue("ImageBrowser", "Thumb_Width"), "300");
    // The box counts seconds while the option and the file hold milliseconds: 7 becomes 7000.
    child<QSpinBox>("seImage_SlideShowInt")->setValue(7);
    EXPECT_EQ(w->Options.IV_SSInt, 7000);
    EXPECT_EQ(cfgValue("ImageViewer", "SSInt"), "7000");

    auto* folder = child<QLineEdit>("deDir_Import");
    folder->setText("/pics/import");
    // setText clears the modified flag and does not emit editingFinished. Typing is therefore
    // imitated by setting the flag after the text and then emitting the signal by hand.
    folder->setModified(true);
    emit folder->editingFinished();
    // The folder is stored with a closing slash, although it was entered without one.
    EXPECT_EQ(cfgValue("LastDir", "Import"), "/pics/import/");

    // Filling the page again saves nothing and shows what was stored.
    const QByteArray before = TestUtil::readFile(cfg);
    // Filling controls can emit the same change signals as a user's click. Comparing the file byte
    // for byte shows whether such a signal led to a store.
    page->LoadSettingsToControls();
    EXPECT_EQ(TestUtil::readFile(cfg), before);
    EXPECT_FALSE(child<QCheckBox>("chkView_AddressBar")->isChecked());
    EXPECT_EQ(child<QSpinBox>("seIB_ThumbWidth")->value(), 300);
}

// The values are put into the settings behind the page's back, below what its controls accept.
// Loading moves 5 up to 10 in the spin box; the setting itself is corrected by the next store.
TEST_F(SettingsPage, OutOfRangeValuesShowAtTheNearestEndAndAreStoredSo)
{
    w->Settings.MRULimit = 5;
    w->Options.Comic_SSInt = 1;
    page->LoadSettingsToControls();
    EXPECT_EQ(child<QSpinBox>("seMRU_Limit")->value(), 10);
    // An unrelated check box is enough: one change stores the other values of the page as well. So
    // MRULimit goes from 5 to 10 and the comic interval from 1 to 5000.
    child<QCheckBox>("chkIV_OneInstance")->toggle();
    EXPECT_EQ(w->Settings.MRULimit, 10);
    EXPECT_EQ(cfgValue("ComicViewer", "ssInt"), "5000");
}

// The page filled its controls before these changes arrived. A store that wrote lists from that
// older copy would silently undo them, so each store has to leave alone what the user did not
// change here.
TEST_F(SettingsPage, AStoreWritesNothingStaleOverChangesMadeElsewhere)
{
    const QString dir = TestUtil::freshDir();
    const QString img = TestUtil::writeFile(dir + "/late.jpg", "x");
    // While the page is open: a recent file, a recent category, a category, a bookmark and
    // a last-used folder arrive from other windows.
    w->AddToMRU("MRU", img, 50);
    w->AddRecentCategory("Late");
    QStringList names = ReadTextList(w->Options.CategoryFile);
    // Goes straight to the category file, so the page is not told and its own view is now older
    // than the file.
    WriteTextList(w->Options.CategoryFile, names << "LateCategory");
    TBookmarkFileStore bookmarks(w->Options.BookmarkFile);
    const QString key = bookmarks.AddFolder("Late Folder " + unique()).Key;
    ASSERT_TRUE(bookmarks.AddBookmark(key, "late", img).Ok());
    // Changed in memory and not in the file. The check on LastDir below passes if the store takes
    // the value from Options and not from what the page showed earlier.
    w->Options.Dirs.LastDocumentDir = dir + "/";

    // Two stores from two kinds of control, a check box and a spin box; neither has anything to do
    // with the data that arrived.
    child<QCheckBox>("chkPrivacy_ClearHistory")->toggle();
    child<QSpinBox>("seIB_GridSize")->setValue(33);

    EXPECT_TRUE(section(cfg, "MRU").contains(img));
    EXPECT_TRUE(section(cfg, "RecentCats").contains("Late"));
    EXPECT_TRUE(ReadTextList(w->Options.CategoryFile).contains("LateCategory"));
    EXPECT_EQ(bookmarks.Bookmarks(key).size(), 1);
    EXPECT_EQ(cfgValue("LastDir", "Document"), dir + "/");
    EXPECT_EQ(cfgValue("ImageBrowser", "Grid_CellSize"), "33");
}

// The list has two orders: the file keeps the newest entry first, the tree shows the entries
// sorted. Commands and stores must not let the order shown leak into the file.
TEST_F(SettingsPage, RecentListCommandsWorkOnTheStoredList)
{
    const QString dir = TestUtil::freshDir();
    const QString a = TestUtil::writeFile(dir + "/a.jpg", "x"), b = TestUtil::writeFile(dir + "/b.jpg", "x");
    w->AddToMRU("MRU", a, 50);
    w->AddToMRU("MRU", b, 50);  // newest first: b, a
    page->ShowPage(16);
    auto* list = child<QTreeWidget>("lvMRU");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), a);  // shown sorted ...
    // The toggle forces a store. If that store took its entries from the tree, the section would
    // now read a, b.
    child<QCheckBox>("chkGeneral_TidyMRU")->toggle();
    EXPECT_EQ(section(cfg, "MRU"), QStringList({b, a}));  // ... stored newest first

    // Clear really clears: neither the next store nor a reload brings the entries back.
    click("btnMRU_Clear");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // A store, a reload and another store follow each other, because a copy of the list kept in
    // memory could come back through any of them.
    child<QCheckBox>("chkGeneral_TidyMRU")->toggle();
    page->LoadSettingsToControls();
    child<QCheckBox>("chkPrivacy_ClearRecent")->toggle();
    EXPECT_TRUE(section(cfg, "MRU").isEmpty());

    // A refused question changes nothing.
    w->AddToMRU("MRU", a, 50);
    page->ShowPage(16);
    // The entry was added again first, so that there is something to lose when the answer is No.
    AskAnswer = 7;
    click("btnMRU_Clear");
    EXPECT_EQ(section(cfg, "MRU"), QStringList({a}));
    // So does a question left without a Yes (a box closed, or cancelled).
    for (int dismissed : {0, 2}) {
        // Neither value is 7, so a test for "not No" would clear the list here. The command has to
        // ask for exactly 6.
        AskAnswer = dismissed;
        click("btnMRU_Clear");
        EXPECT_EQ(section(cfg, "MRU"), QStringList({a})) << dismissed;
    }
}

TEST_F(SettingsPage, SizePresetNamesAreValidatedOnThePage)
{
    page->ShowPage(8);
    auto* title = child<QLineEdit>("txtSize_Title");
    auto* width = child<QSpinBox>("seSize_Width");
    title->setText("Bad/Name");
    width->setValue(640);
    click("btnSize_Add");
    // The refusal must come before anything is written. The single message and the text left in
    // the box are what the user sees of it.
    EXPECT_TRUE(ReadSizePresetTitles(cfg).isEmpty());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(title->text(), "Bad/Name");  // kept for correcting

    // The title alone is corrected. The width box was set once, to 640, and has to keep that
    // through the refused attempt, as the stored preset shows.
    title->setText("Good");
    click("btnSize_Add");
    EXPECT_EQ(ReadSizePresetTitles(cfg), QStringList({"Good"}));
    EXPECT_EQ(ReadSizePreset(cfg, "Good").Width, 640);
    // The box is emptied after a successful add, in contrast to the refused one above.
    EXPECT_TRUE(title->text().isEmpty());
    EXPECT_EQ(child<QListWidget>("lbSizePresets")->count(), 1);

    // An import replaces the list shown, and a later store keeps it.
    const QString file = TestUtil::freshDir() + "/p.vtSp";
    // An export file has the same form as the config file, so AddSizePreset can build one for the
    // import.
    ASSERT_TRUE(AddSizePreset(file, {"Other", 10, 20, ""}).Ok());
    FileAnswer = {file};
    click("btnSize_Import");
    // One preset was there and one comes in, so the list now shows both.
    EXPECT_EQ(child<QListWidget>("lbSizePresets")->count(), 2);
    // An unrelated store after the import. Writing the titles the page knew before it would leave
    // just "Good".
    child<QCheckBox>("chkIV_OneInstance")->toggle();
    EXPECT_EQ(ReadSizePresetTitles(cfg), QStringList({"Good", "Other"}));
}

// A category name becomes part of a file name, so what is typed decides where a file is made. The
// test follows one category through its list file: refused, created and renamed.
TEST_F(SettingsPage, CategoryManagerRefusesUnsafeNamesAndRenamesListFiles)
{
    page->ShowPage(4);
    // As a file name this would climb out of the folder that holds the list files.
    InputAnswer = "../escape";
    click("btnCat_Add");
    EXPECT_FALSE(ReadTextList(w->Options.CategoryFile).contains("../escape"));
    EXPECT_FALSE(Messages.isEmpty());

    const QString name = "Cats" + unique();
    InputAnswer = name + "?";  // the question mark is dropped
    click("btnCat_Add");
    ASSERT_TRUE(ReadTextList(w->Options.CategoryFile).contains(name));
    // Taken from the name without the question mark, because that is the name the category was
    // stored under.
    const QString listFile = CategoryFileName(name).FileName;
    EXPECT_TRUE(QFileInfo::exists(listFile));

    auto* cats = child<QTreeWidget>("lvCats");
    // Sets the state of each row, which also deselects the others, so that the edit below applies
    // to this category alone.
    for (int i = 0; i < cats->topLevelItemCount(); ++i)
        cats->topLevelItem(i)->setSelected(cats->topLevelItem(i)->text(0) == name);
    // The edit command asks through the same input override, so this is now the new name.
    InputAnswer = name + "Renamed";
    click("btnCat_Edit");
    EXPECT_TRUE(ReadTextList(w->Options.CategoryFile).contains(name + "Renamed"));
    // The old list file must be gone and one must exist under the new name. Otherwise the renamed
    // category would lose its entries or leave a stray file behind.
    EXPECT_FALSE(QFileInfo::exists(listFile));
    EXPECT_TRUE(QFileInfo::exists(CategoryFileName(name + "Renamed").FileName));
}

TEST_F(SettingsPage, BookmarkFolderTitlesAreValidated)
{
    page->ShowPage(6);
    // Later counts are compared with this one, so folders already in the file do not disturb the
    // test.
    const int before = TBookmarkFileStore(w->Options.BookmarkFile).Folders().size();
    // A line break inside a title would split its entry in an ini file, which is read line by
    // line.
    InputAnswer = "bad\nname";
    click("btnBM_AddFolder");
    EXPECT_EQ(TBookmarkFileStore(w->Options.BookmarkFile).Folders().size(), before);
    EXPECT_FALSE(Messages.isEmpty());
    InputAnswer = "Fresh " + unique();
    click("btnBM_AddFolder");
    const auto folders = TBookmarkFileStore(w->Options.BookmarkFile).Folders();
    ASSERT_EQ(folders.size(), before + 1);
    // New folders go to the end of the list. With three before, there are four now and the new one
    // has index 3.
    EXPECT_EQ(page->SelectedFolder(), folders.size() - 1);  // the new folder is opened
}

// Follows one bookmark through three places: the add command writes it, the manager shows and
// edits it, and the menu offers the result. Each must see what the one before it stored.
TEST_F(SettingsPage, BookmarkCommandsManagerAndMenusShareOneStore)
{
    page->ShowPage(6);
    const QString folder = "Shared " + unique();
    InputAnswer = folder;
    click("btnBM_AddFolder");
    const int open = page->SelectedFolder();
    ASSERT_GE(open, 0);
    // Column 2 of the folder tree holds the folder's key, which stays the same whatever its title
    // is.
    const QString key = child<QTreeWidget>("lvBM_Folders")->topLevelItem(open)->text(2);

    // The add command writes the file; the open manager shows the bookmark at once.
    auto* cmds = w->findChild<TBookmarkCommands*>();
    ASSERT_NE(cmds, nullptr);
    const QString dir = TestUtil::freshDir();
    const QString img = TestUtil::writeFile(dir + "/sea.jpg", "x");
    // Stands in for the add dialog. The reference parameters carry the choices back, and true
    // means the dialog was confirmed.
    cmds->ShowBookmarkAdd = [&](QString& k, const QString&, QString& title, QString& contents) {
        k = key;
        title = "Sea";
        contents = img;
        return true;
    };
    cmds->actBookmarksAddExecute();
    auto* marks = child<QTreeWidget>("lvBM_Contents");
    ASSERT_EQ(marks->topLevelItemCount(), 1);
    EXPECT_EQ(marks->topLevelItem(0)->text(0), "Sea");
    EXPECT_EQ(marks->topLevelItem(0)->text(1), img);

    // An edit in the manager is what the Bookmarks menu offers next.
    const QString moved = TestUtil::writeFile(dir + "/shore.jpg", "x");
    // Stands in for the edit dialog. Title and target change together, so an edit that saved just
    // one of them would be noticed in the menu.
    page->BookmarkEditOverride = [&](const QString&, const TBookmarkEntry&) {
        return std::optional<TBookmarkEntry>(TBookmarkEntry{"Shore", moved});
    };
    // The edit command works on the current item, and a newly filled tree need not have one.
    marks->setCurrentItem(marks->topLevelItem(0));
    click("btnBM_EditBookmark");
    QCoreApplication::processEvents();  // menu rebuilds run from the event loop
    auto* menu = w->findChild<QMenu*>("mnuBookmarks");
    ASSERT_NE(menu, nullptr);
    QMenu* sub = nullptr;
    // The menu may hold plain commands beside the folders. Those have no submenu and are skipped;
    // among the folders the title decides, and it is unique.
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == folder)
            sub = a->menu();
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->actions().size(), 1);
    EXPECT_EQ(sub->actions()[0]->text(), "Shore");
    // The text carries just the title; the path to open travels in the action's data.
    EXPECT_EQ(sub->actions()[0]->data().toString(), moved);
}

// Ticking an item has to end in a call of xdg-mime, and the tick that remains must reflect how the
// call went. A fake runner records the calls, so no real program is started.
TEST_F(SettingsPage, AssociationClicksRegisterTheirTypesWithXdgMime)
{
    FakeProcessRunner runner;
    runner.programs = {"xdg-mime"};
    const QString mimeapps = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list";
    // Registrations left from an earlier run could show items as ticked, so the file goes before
    // the page is shown.
    QFile::remove(mimeapps);
    // The lambda below captures this by reference, so setting it later makes the same fake start
    // to fail.
    bool refuse = false;
    // Acts as xdg-mime does: the default goes into the user's mimeapps.list.
    runner.respond = [&](const QString& program, const QStringList& args) {
        TProcessResult r;
        // Also true for a refusal: the program ran to its end and the exit code alone tells that
        // it failed.
        r.started = r.finished = true;
        r.exitCode = refuse ? 1 : 0;
        if (!refuse && program == "xdg-mime" && args.value(0) == "default") {
            QFile f(mimeapps);
            f.open(QIODevice::Append);
            // The group heading is written once, while the file is still empty. Later
            // registrations are added below it.
            if (f.size() == 0)
                f.write("[Default Applications]\n");
            // The arguments are "default", the desktop file and the type, so the JPEG item gives
            // the line image/jpeg=vistrel_image_file.desktop.
            f.write((args[2] + "=" + args[1] + "\n").toUtf8());
        }
        return r;
    };
    SetProcessRunner(&runner);
    page->ShowPage(10);
    auto* list = child<QListWidget>("lbAssoc");
    ASSERT_EQ(list->count(), 11);
    EXPECT_EQ(list->item(10)->checkState(), Qt::Unchecked);

    list->item(0)->setCheckState(Qt::Checked);  // JPEG: three extensions, one type
    const std::pair<QString, QStringList> jpeg{"xdg-mime", {"default", "vistrel_image_file.desktop", "image/jpeg"}};
    std::vector<std::pair<QString, QStringList>> xdg;
    // Other programs may have been run as well, so just the calls to xdg-mime are kept for the
    // comparison.
    for (const auto& run : runner.runs)
        if (run.first == "xdg-mime")
            xdg.push_back(run);
    // A vector of three equal calls: one for each extension, each naming the same type.
    EXPECT_EQ(xdg, decltype(xdg)(3, jpeg));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);  // only the item clicked

    // Cleared so that the last recorded call surely belongs to the next click.
    runner.runs.clear();
    list->item(9)->setCheckState(Qt::Checked);  // a type the system does not know
    ASSERT_FALSE(runner.runs.empty());
    // The type is made up from the desktop file's base name and the extension: application/x-,
    // then vistrel_comic_cpub, then -cpub.
    EXPECT_EQ(runner.runs.back(), std::make_pair(QString("xdg-mime"),
                                                 QStringList({"default", "vistrel_comic_cpub.desktop",
                                                              "application/x-vistrel_comic_cpub-cpub"})));
    EXPECT_EQ(list->item(9)->checkState(), Qt::Checked);

    // A refused registration does not stay ticked.
    refuse = true;
    // setCheckState ticks the item first and the registration is tried afterwards. So the page has
    // to take the tick back once the exit code is 1.
    list->item(6)->setCheckState(Qt::Checked);
    EXPECT_EQ(list->item(6)->checkState(), Qt::Unchecked);
    // The runner is a local variable, so the process-wide pointer to it must be withdrawn before
    // the test ends.
    SetProcessRunner(nullptr);
}

TEST_F(SettingsPage, DesktopIconIsWrittenAndReplaced)
{
    const QString desktop = GetShellFolder("Desktop");
    // The name is appended directly, which relies on GetShellFolder returning the folder with its
    // closing slash.
    const QString file = desktop + "Vistrel - Image Browser.desktop";
    auto* button = child<QPushButton>("chkSettings_DesktopIcon");
    button->click();
    ASSERT_TRUE(QFileInfo(file).isExecutable());
    // Replaces the content, so that the heading found afterwards can come from the second click
    // alone.
    TestUtil::writeFile(file, "old");
    button->click();
    EXPECT_TRUE(TestUtil::readFile(file).startsWith("[Desktop Entry]"));
    // Each click gives one message, and replacing an existing icon reads the same as creating it.
    EXPECT_EQ(Messages, QStringList({"Vistrel|Icon Created On The Desktop", "Vistrel|Icon Created On The Desktop"}));
}

TEST_F(SettingsPage, AltClickOnAListedImageShowsTheQuickView)
{
    const QString img = TestUtil::freshDir() + "/tagged.png";
    // A real picture is saved, so that the quick view has an image to load.
    QImage pic(8, 8, QImage::Format_ARGB32);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(img));
    // Written before page 7 is shown, so that the list picks it up.
    WriteTextList(w->Options.TaggedFiles, {img});
    page->ShowPage(7);
    auto* list = child<QTreeWidget>("lvTaggedFiles");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The rectangle is in viewport coordinates, so the clicks below are sent to the viewport and
    // not to the list itself.
    const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
    // Looks through the top-level windows and skips hidden ones, since a closed quick view may
    // still exist. The cast in the last return gives both returns the same type, which a lambda
    // without a declared type needs.
    auto quickView = [] {
        for (QWidget* x : QApplication::topLevelWidgets())
            if (auto* q = qobject_cast<TfrmQuickView*>(x); q && q->isVisible())
                return q;
        return static_cast<TfrmQuickView*>(nullptr);
    };
    // The plain click is the counter-check: without it the test would also pass if any click
    // opened the view.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(quickView(), nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::AltModifier, at);
    TfrmQuickView* shown = quickView();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->FileName(), img);
    // Closed so that no visible quick view is left for a later search to find.
    shown->close();
}

// An export over an existing file first has to move that file to the trash. If that fails, the
// export must stop with a message and leave the old file as it was.
TEST_F(SettingsPage, CategoryExportKeepsAnOlderFileTheTrashRefuses)
{
    page->ShowPage(4);
    const QString name = "Export" + unique();
    InputAnswer = name;
    click("btnCat_Add");
    ASSERT_TRUE(ReadTextList(w->Options.CategoryFile).contains(name));
    auto* cats = child<QTreeWidget>("lvCats");
    for (int i = 0; i < cats->topLevelItemCount(); ++i)
        cats->topLevelItem(i)->setSelected(cats->topLevelItem(i)->text(0) == name);
    const QString target = TestUtil::writeFile(TestUtil::freshDir() + "/export.ivList", "an older export");
    FileAnswer = {target};
    Messages.clear();
    {
        // Works by its lifetime: the trash refuses until the closing brace, which is why the
        // export sits in a block of its own.
        TestUtil::TrashRefuses refuse;
        click("btnCat_ExportToIVList");
    }
    EXPECT_EQ(TestUtil::readFile(target), QByteArray("an older export"));
    ASSERT_FALSE(Messages.isEmpty());
    EXPECT_TRUE(Messages.last().endsWith("Unable to Export File")) << Messages.last().toStdString();
    // Hidden files are listed too, so a temporary file left beside the target would be found as
    // well.
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList({"export.ivList"}));

    Messages.clear();
    // The same click with the trash working again. Its success shows that the refusal was what
    // stopped the first one.
    click("btnCat_ExportToIVList");
    EXPECT_NE(TestUtil::readFile(target), QByteArray("an older export"));
    ASSERT_FALSE(Messages.isEmpty());
    EXPECT_TRUE(Messages.last().contains("Exported To")) << Messages.last().toStdString();
}

// Open All tells of each list by its file name; the size-preset import asks with the title the
// export dialog carries.
TEST_F(SettingsPage, OpenAllAndPresetImportShowTheirOwnTexts)
{
    QStringList opened;
    // Puts plain pages in place of the real ones for these two kinds, so opening a list tests just
    // the job and its texts. The factory keeps kind by value because it outlives the loop
    // variable.
    for (int kind : {PageKind::IVList, PageKind::ListTabular})
        RegisterPageKind(kind, [kind](IVistrelServices&) { return new TframePage(kind); });
    const QString present = "All" + unique(), missing = "Gone" + unique();
    // Replaces the whole category file, so the job runs over exactly these two names.
    WriteTextList(w->Options.CategoryFile, {present, missing});
    const QString presentList = CategoryFileName(present).FileName;
    const QString missingName = QFileInfo(CategoryFileName(missing).FileName).fileName();
    WriteTextList(presentList, {});
    // The category stays listed while its file is gone, which is the case the "Missing" text is
    // for.
    QFile::remove(CategoryFileName(missing).FileName);
    page->ShowPage(4);
    QStringList shown;
    QObject::connect(w.get(), &TfrmMain::statusShown, [&](const QString& m) { shown << m; });
    AskAnswer = 6;
    click("btnCat_OpenAll");
    const QString presentName = QFileInfo(presentList).fileName();
    // Both lists are announced first, then the second is told missing. The job goes on after that
    // and still ends with its closing text.
    EXPECT_TRUE(shown.contains("Opening ... [" + presentName + "]...")) << shown.join("\n").toStdString();
    EXPECT_TRUE(shown.contains("Opening ... [" + missingName + "]..."));
    EXPECT_TRUE(shown.contains("Missing ... [" + missingName + "]!"));
    // The last text shown. With no texts at all, value(-1) gives a null string and the check fails
    // without reading outside the list.
    EXPECT_EQ(shown.value(shown.size() - 1), "Finished Open Job...");
    EXPECT_TRUE(shown.filter("Opening Category").isEmpty());

    page->ShowPage(8);
    Requests.clear();
    // The picker returns nothing, so no import follows and just its title is recorded.
    FileAnswer = {};
    click("btnSize_Import");
    EXPECT_EQ(Requests, QStringList{"Export Size Presets..."});
}
