// The hex tab inside the main window: files of unknown kinds open in it, and the main
// window's save-all writes its edits.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "TestUtil.h"
#include "generators/uFrameHex.h"
#include "shell/uMain.h"
#include "shell/uPageKinds.h"
#include "TestServices.h"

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
    EXPECT_EQ(TestUtil::readFile(path), "0129");
    EXPECT_FALSE(tab->Modified());

    w.reset();
}
