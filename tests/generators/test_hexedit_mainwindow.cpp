// The hex tab inside the main window: files of unknown kinds open in it, and the main
// window's save-all writes its edits.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <memory>

#include "TestUtil.h"
#include "generators/uFrameHex.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"
#include "TestServices.h"
#include "shell/uTabCommands.h"

namespace {
// Runs the event loop until the condition holds; the limit only ends a wait that never does.
template <class Fn>
bool waitUntil(Fn done)
{
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
}  // namespace

TEST(HexTabInMainWindow, UnknownFileOpensInHexTabAndSaveAllWritesIt)
{
    RegisterHexEditorPages();
    TTestServices prompts;  // the window's questions (answered No) and messages
    auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
    QCoreApplication::processEvents();

    const QString path = TestUtil::writeFile(TestUtil::freshDir() + "/data.unknownext", "0123");
    w->OpenPath(path);
    ASSERT_EQ(w->TabCount(), 1);
    auto* tab = qobject_cast<TframeHexEdit*>(w->ActivePage());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->PageKind(), PageKind::HexEditor);
    EXPECT_EQ(tab->hexEdit->Row(0).Digits, "30 31 32 33");
    EXPECT_EQ(w->ActivePagePath(), path);
    EXPECT_EQ(w->ActivePageItem(), path);

    // Caret keys that are also main window shortcuts (Right, Ctrl+End) move the caret.
    w->show();
    QApplication::setActiveWindow(w.get());
    tab->hexEdit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(tab->hexEdit->hasFocus());
    w->tmrUpdateTimer();  // commands enabled for the open tab, as the update timer would
    ASSERT_TRUE(w->Action("actNavLast")->isEnabled());
    // Sent to the window, as the platform does, so the shortcut map sees the keys first.
    QTest::keyClick(w->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(tab->hexEdit->CaretOffset(), 1);
    QTest::keyClick(w->windowHandle(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(tab->hexEdit->CaretOffset(), 4);

    tab->hexEdit->SetActiveArea(THexEditor::eaText);
    tab->hexEdit->SetCaretOffset(3);
    QTest::keyClicks(tab->hexEdit, "9");
    EXPECT_TRUE(tab->Modified());
    w->Action("actTabsSaveAll")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !tab->Saving(); }));
    EXPECT_EQ(TestUtil::readFile(path), "0129");
    EXPECT_FALSE(tab->Modified());

    w.reset();
}

// Save All does not hold the window while a hex tab's bytes are written: the command returns
// with the save under way, the tab stays open, and the file has the edits once it has ended.
TEST(HexTabInMainWindow, SaveAllReturnsWithTheHexSaveUnderWay)
{
    TTestServices prompts;
    RegisterHexEditorPages();
    auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
    QCoreApplication::processEvents();

    const QByteArray old(4 * 1024 * 1024, 'a');
    const QString path = TestUtil::writeFile(TestUtil::freshDir() + "/big.unknownext", old);
    w->OpenPath(path);
    QPointer<TframeHexEdit> tab = qobject_cast<TframeHexEdit*>(w->ActivePage());
    ASSERT_NE(tab, nullptr);
    tab->hexEdit->SetActiveArea(THexEditor::eaText);
    tab->hexEdit->SetCaretOffset(0);
    QTest::keyClicks(tab->hexEdit, "b");
    ASSERT_TRUE(tab->Modified());

    w->Action("actTabsSaveAll")->trigger();
    EXPECT_TRUE(tab->Saving()) << "the command waited for the write";
    ASSERT_TRUE(waitUntil([&] { return !tab->Saving(); }));
    QByteArray edited = old;
    edited[0] = 'b';
    EXPECT_EQ(TestUtil::readFile(path), edited);
    EXPECT_FALSE(tab->Modified());
    EXPECT_EQ(w->TabCount(), 1) << "Save All closes nothing";

    w.reset();
}

// Closing a changed hex tab with Yes to the save question on a disk too full for the new bytes:
// the save fails and says why, the old file stays as it was, and the tab stays with its edits.
TEST(HexTabInMainWindow, SaveOnAFullDiskWhenClosingKeepsTheOldFileAndTheTab)
{
    TestUtil::SmallDisk disk(512 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "no small disk here";
    TTestServices prompts;  // questions answered No; boxes recorded as "title|text"
    RegisterHexEditorPages();
    auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
    QCoreApplication::processEvents();

    const QByteArray old(64 * 1024, 'a');
    const QString path = TestUtil::writeFile(disk.path() + "/data.unknownext", old);
    w->OpenPath(path);
    ASSERT_EQ(w->TabCount(), 1);
    auto* tab = qobject_cast<TframeHexEdit*>(w->ActivePage());
    ASSERT_NE(tab, nullptr);
    tab->hexEdit->SetInsertMode(true);
    tab->hexEdit->SetActiveArea(THexEditor::eaText);
    tab->hexEdit->SetCaretOffset(0);
    QTest::keyClicks(tab->hexEdit, "b");
    tab->hexEdit->Document().Replace(1, 0, QByteArray(200 * 1024, 'c'));
    ASSERT_TRUE(tab->Modified());
    disk.leaveFree(100 * 1024);

    auto* tabs = w->findChild<TTabCommands*>();
    ASSERT_NE(tabs, nullptr);
    tabs->AskYesNoCancel = [](const QString&) { return QMessageBox::Yes; };
    EXPECT_FALSE(tabs->actTabsCloseExecute());
    ASSERT_TRUE(waitUntil([&] { return !tab->Saving(); }));
    QCoreApplication::processEvents();  // the save's outcome reaches the window
    EXPECT_EQ(w->TabCount(), 1);
    EXPECT_EQ(w->ActivePage(), tab);
    EXPECT_TRUE(tab->Modified());
    EXPECT_EQ(tab->hexEdit->Document().Size(), old.size() + 1 + 200 * 1024);
    EXPECT_EQ(TestUtil::readFile(path), old);
    // (A fresh home also gets the program's one-time welcome.)
    const QStringList failures = prompts.Messages.filter("could not be saved");
    ASSERT_EQ(failures.size(), 1) << prompts.Messages.join("\n").toStdString();
    EXPECT_TRUE(failures[0].section(QLatin1Char('|'), 1).startsWith("The file could not be saved; your changes are kept:")) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains(path));
    // Nothing half written is left beside the file.
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll("data.unknownext");
    for (const QString& f : std::as_const(left))
        EXPECT_EQ(f, ".filler");
    EXPECT_TRUE(tab->hexEdit->isEnabled());
    EXPECT_FALSE(w->Busy());

    w.reset();
}

// Closing a changed hex tab with Yes to the save question returns while the bytes are written;
// the tab goes once the save has ended, and the file holds the edits.
TEST(HexTabInMainWindow, CloseWithSaveReturnsAtOnceAndTheTabGoesOnceSaved)
{
    TTestServices prompts;
    RegisterHexEditorPages();
    auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
    QCoreApplication::processEvents();

    const QByteArray old(4 * 1024 * 1024, 'a');
    const QString path = TestUtil::writeFile(TestUtil::freshDir() + "/big.unknownext", old);
    w->OpenPath(path);
    QPointer<TframeHexEdit> tab = qobject_cast<TframeHexEdit*>(w->ActivePage());
    ASSERT_NE(tab, nullptr);
    tab->hexEdit->SetActiveArea(THexEditor::eaText);
    tab->hexEdit->SetCaretOffset(0);
    QTest::keyClicks(tab->hexEdit, "b");
    ASSERT_TRUE(tab->Modified());
    auto* tabs = w->findChild<TTabCommands*>();
    ASSERT_NE(tabs, nullptr);
    QStringList asked;
    tabs->AskYesNoCancel = [&](const QString& q) {
        asked << q;
        return QMessageBox::Yes;
    };

    w->Action("actTabsClose")->trigger();
    // The command has returned with the save under way and the tab still there.
    EXPECT_EQ(asked, QStringList{"File is modified - [big.unknownext] save first?"});
    EXPECT_TRUE(tab && tab->Saving());
    EXPECT_EQ(w->TabCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return w->TabCount() == 0; }));
    QByteArray edited = old;
    edited[0] = 'b';
    EXPECT_EQ(TestUtil::readFile(path), edited);
    EXPECT_EQ(asked.size(), 1) << "a saved tab closes without asking again";
    EXPECT_FALSE(w->Busy());

    w.reset();
}

// The bulk closes (Close Other Tabs, Close Right) do not hold the window for a hex tab's save
// either: the tab answered Yes stays until its bytes are written and then closes by itself,
// while the tab the command keeps stays open.
TEST(HexTabInMainWindow, BulkCloseReturnsWithTheSaveUnderWayAndTheTabGoesOnceSaved)
{
    const std::pair<const char*, const char*> cases[] = {{"others", "actTabsCloseOtherTabs"},
                                                         {"right", "actTabsCloseRight"}};
    for (const auto& [name, command] : cases) {
        SCOPED_TRACE(name);
        TTestServices prompts;
        RegisterHexEditorPages();
        auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
        QCoreApplication::processEvents();

        const QString dir = TestUtil::freshDir();
        const QString kept = TestUtil::writeFile(dir + "/kept.unknownext", "0123");
        const QByteArray old(4 * 1024 * 1024, 'a');
        const QString path = TestUtil::writeFile(dir + "/big.unknownext", old);
        w->OpenPath(kept);
        TframePage* keptTab = w->ActivePage();
        w->OpenPath(path);
        QPointer<TframeHexEdit> tab = qobject_cast<TframeHexEdit*>(w->ActivePage());
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(w->TabCount(), 2);
        tab->hexEdit->SetActiveArea(THexEditor::eaText);
        tab->hexEdit->SetCaretOffset(0);
        QTest::keyClicks(tab->hexEdit, "b");
        ASSERT_TRUE(tab->Modified());
        auto* tabs = w->findChild<TTabCommands*>();
        ASSERT_NE(tabs, nullptr);
        QStringList asked;
        tabs->AskYesNoCancel = [&](const QString& q) {
            asked << q;
            return QMessageBox::Yes;
        };
        w->SetActivePage(keptTab);

        w->Action(command)->trigger();
        EXPECT_EQ(asked.size(), 1);
        EXPECT_TRUE(tab && tab->Saving()) << "the command waited for the write";
        EXPECT_EQ(w->TabCount(), 2);
        ASSERT_TRUE(waitUntil([&] { return w->TabCount() == 1; }));
        EXPECT_EQ(w->ActivePage(), keptTab);
        QByteArray edited = old;
        edited[0] = 'b';
        EXPECT_EQ(TestUtil::readFile(path), edited);
        EXPECT_EQ(asked.size(), 1) << "a saved tab closes without asking again";

        w.reset();
    }
}

// Closing the program with a changed hex tab answered Yes does not wait for the write: the
// window stays until the save has ended, then closes by itself without asking again about a
// tab whose changes the user chose to drop.
TEST(HexTabInMainWindow, ProgramCloseResumesOnceTheHexSaveHasEnded)
{
    TTestServices prompts;
    RegisterHexEditorPages();
    auto w = std::make_unique<TfrmMain>(nullptr, &prompts);
    w->show();
    QCoreApplication::processEvents();

    const QString dir = TestUtil::freshDir();
    const QString dropped = TestUtil::writeFile(dir + "/dropped.unknownext", "0123");
    const QString saved = TestUtil::writeFile(dir + "/saved.unknownext", QByteArray(4 * 1024 * 1024, 'a'));
    QList<QPointer<TframeHexEdit>> tabs;
    for (const QString& path : {dropped, saved}) {
        w->OpenPath(path);
        tabs << qobject_cast<TframeHexEdit*>(w->ActivePage());
        ASSERT_NE(tabs.last(), nullptr);
        tabs.last()->hexEdit->SetActiveArea(THexEditor::eaText);
        tabs.last()->hexEdit->SetCaretOffset(0);
        QTest::keyClicks(tabs.last()->hexEdit, "b");
        ASSERT_TRUE(tabs.last()->Modified());
    }
    QStringList asked;
    w->AskSaveChanges = [&](const QString& name) {
        asked << name;
        return name.startsWith("dropped") ? QMessageBox::No : QMessageBox::Yes;
    };

    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(tabs[1] && tabs[1]->Saving());
    ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
    EXPECT_EQ(asked.size(), 2) << asked.join(", ").toStdString();
    EXPECT_TRUE(TestUtil::readFile(saved).startsWith("baa"));
    EXPECT_EQ(TestUtil::readFile(dropped), "0123");

    w.reset();
}
