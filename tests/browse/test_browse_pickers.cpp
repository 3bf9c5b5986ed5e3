// The browser tab and the slide-show editor ask for folders and files through the program's
// services: the picker carries the command's title, the answer is used, a cancel changes
// nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>

#include "TestServices.h"
#include "TestUtil.h"
#include "browse/uBrowserCommands.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameSlideShowEditor.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"

// The services object is this test's own, so its record of pickers starts empty. With no answer
// queued a picker counts as cancelled; a queued list is the answer to one call.
TEST(BrowsePickers, BrowserOpenDirectoryBrowsesTheChosenFolder)
{
    const QString start = TestUtil::freshDir("start");
    const QString chosen = TestUtil::freshDir("chosen");
    QDir().mkpath(Host().DataFolder());
    // Declared before the browser that is built on it, and so destroyed after it.
    TTestServices services;
    TframeImageBrowser browser(services);
    browser.resize(800, 600);
    browser.show();
    // A folder is loaded first so that the cancelled picker has something it could wrongly change.
    browser.LoadFolder(start + "/");
    QApplication::processEvents();
    const QString before = browser.BrowsedFolder();
    QAction* open = browser.Commands->Action("actIBFileOpenDirectory");
    ASSERT_NE(open, nullptr);

    open->trigger();  // cancelled
    EXPECT_EQ(services.Pickers, QStringList{"folder: Browse to directory..."});
    EXPECT_EQ(browser.BrowsedFolder(), before);

    services.PickerAnswers << QStringList{chosen};
    open->trigger();
    EXPECT_EQ(services.Pickers.size(), 2);
    // Both sides are cleaned because the browsed folder may end in a slash.
    EXPECT_EQ(QDir::cleanPath(browser.BrowsedFolder()), QDir::cleanPath(chosen));
}

TEST(BrowsePickers, SlideShowAddFilesListsTheChosenFiles)
{
    const QString dir = TestUtil::freshDir();
    // One-letter contents are enough, as only the paths are compared.
    const QString a = TestUtil::writeFile(dir + "/a.jpg", "a");
    const QString b = TestUtil::writeFile(dir + "/b.png", "b");
    TTestServices services;
    TframeSlideShowEditor ed(services);

    ed.actContentsAddFilesExecute();  // cancelled
    ASSERT_EQ(services.PickerCalls.size(), 1);
    EXPECT_EQ(services.Pickers, QStringList{"open many: Add files to slide show..."});
    EXPECT_EQ(services.PickerCalls[0].Filter, KnownFormatsFilter);
    EXPECT_TRUE(ed.RowPaths().isEmpty());
    EXPECT_FALSE(ed.Modified());

    // One queued entry holds both paths, because a single picker call returns them together.
    services.PickerAnswers << QStringList{a, b};
    ed.actContentsAddFilesExecute();
    EXPECT_EQ(ed.RowPaths(), (QStringList{a, b}));
    EXPECT_TRUE(ed.Modified());
    // Adding files starts digest work, which is given time to end before the editor and services
    // are destroyed.
    ed.WaitForDigests(10000);
}
