/*
 * Checks the window that shows the contents of a list file: its count, title and rows, and its
 * refusal to close until a timer has run out. A list file that does not exist is shown as an empty
 * one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "TestUtil.h"
#include "browse/uQuickList.h"

using namespace TestUtil;

TEST(QuickList, ShowsTheListAndClosesOnlyAfterItsProtection)
{
    const QString dir = freshDir(QStringLiteral("qlist"));
    QByteArray text;
    // More than 999 entries, so the count needs its thousands separator.
    for (int i = 0; i < 1234; ++i)
        text += "pic" + QByteArray::number(i) + ".jpg\r\n";
    const QString list = writeFile(dir + QStringLiteral("/Trip 2024.ivList"), text);

    TfrmQListView dlg;
    dlg.ShowList(list);
    EXPECT_EQ(dlg.lblCount->text(), QStringLiteral("Count : 1,234"));
    EXPECT_EQ(dlg.lblTitle->text(), QStringLiteral("Title : Trip 2024"));
    EXPECT_EQ(dlg.lblFilename->text(), QStringLiteral("Filename : Trip 2024.ivList"));
    ASSERT_EQ(dlg.lvFiles->topLevelItemCount(), 1234);
    // Entries without a folder are shown with the folder of the list file in front.
    EXPECT_EQ(dlg.lvFiles->topLevelItem(0)->text(0), dir + QStringLiteral("/pic0.jpg"));

    dlg.show();
    dlg.CloseIfAllowed();  // still protected: stays open
    EXPECT_TRUE(dlg.isVisible());
    QSignalSpy lifted(dlg.tmrEnableClose, &QTimer::timeout);
    // Restarts the protection with 1 ms, so the test need not sit through the normal wait. The spy
    // is set up first so that the timeout cannot be missed.
    dlg.tmrEnableClose->start(1);
    ASSERT_TRUE(lifted.wait(5000));
    dlg.CloseIfAllowed();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST(QuickList, MissingListShowsAnEmptyList)
{
    TfrmQListView dlg;
    dlg.ShowList(freshDir() + QStringLiteral("/none.ivList"));
    EXPECT_EQ(dlg.lvFiles->topLevelItemCount(), 0);
    EXPECT_EQ(dlg.lblCount->text(), QStringLiteral("Count : 0"));
    EXPECT_EQ(dlg.lblTitle->text(), QStringLiteral("Title : none"));
}
