/*
 * Tests the quick view window and the wallpaper dialog without touching the real desktop. The
 * fixture installs a host rooted in a fresh folder and a desktop layer that works on a fake
 * process runner and fake settings, and takes both away at the end. The tests write pictures,
 * drive the windows, then look at what the host was asked to open, which command would have run
 * and which files appeared. Quick views delete themselves, so they are followed through guarded
 * pointers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "DialogDriver.h"
#include "FakeDesktop.h"
#include "ImageFixtures.h"
#include "TestUtil.h"
#include "uAsk.h"
#include "uBigIni.h"
#include "uDLGWallpaper.h"
#include "uDialogUtil.h"
#include "uHost.h"
#include "uImageIO.h"
#include "uQuickView.h"
#include "uWarning.h"

namespace {

// A host whose folders lie in a test folder and which records what it is asked to open.
class TestHost : public TDefaultHost {
public:
    // With withWallpaperDir false the host reports an empty wallpaper folder, which makes the
    // caller fall back on the data folder.
    explicit TestHost(const QString& dir, bool withWallpaperDir = true) : m_dir(dir + "/"), m_withDir(withWallpaperDir) {}
    QString MainIniFile() const override { return m_dir + "Tamrindo.cfg"; }
    QString DataFolder() const override { return m_dir; }
    QString WallpaperDir() const override { return m_withDir ? m_dir + "Wallpapers/" : QString(); }
    void OpenPath(const QString& path) override { opened << path; }
    void ShowStatus(const QString& text) override { status << text; }
    QStringList opened, status;

private:
    QString m_dir;
    bool m_withDir;
};

class HostedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestUtil::freshDir("wallpaper-dlg");
        host = std::make_unique<TestHost>(dir);
        // Only a raw pointer is handed over; the fixture keeps ownership of the host.
        SetHost(host.get());
        runner.programs = {"feh"};
        TDesktopLayerOptions o;
        // Fixing the backend makes the result independent of the desktop the tests run on; the
        // runner and settings below stand in for the system's own.
        o.ForcedBackend = DesktopBackend::Feh;
        o.Runner = &runner;
        o.Settings = &settings;
        SetDesktopLayerOptions(o);
    }
    void TearDown() override
    {
        // Both globals point to members of the fixture and must be reset before those are
        // destroyed.
        SetDesktopLayerOptions({});
        SetHost(nullptr);
    }
    // Writes a w by h test picture and returns its full path. The file format follows the
    // extension in the name.
    QString image(const QString& name, int w, int h)
    {
        const QString path = dir + "/" + name;
        EXPECT_TRUE(SaveImageFile(path, ImageFixtures::quadrants(w, h)).ok()) << path.toStdString();
        return path;
    }

    QString dir;
    std::unique_ptr<TestHost> host;
    FakeProcessRunner runner;
    FakeDesktopSettings settings;
};

using QuickView = HostedTest;
using WallpaperDialog = HostedTest;

}  // namespace

TEST_F(QuickView, FitsThePictureAndClosesByItself)
{
    struct Case {
        int w, h;
        QSize expected;
    };
    // A file that gives no picture gets an empty window that still goes away by itself.
    for (const Case c : {Case{4000, 1000, {256, 64}}, Case{100, 50, {256, 128}}, Case{0, 0, {0, 0}}}) {
        // A width of 0 stands for a missing file. The longer side is brought to 256 in either
        // direction: 4000 by 1000 shrinks to 256 by 64, and 100 by 50 grows by 2.56 to 256 by 128.
        const QString file = c.w ? image(QString("q%1.png").arg(c.w), c.w, c.h) : dir + "/missing.png";
        // The guarded pointer becomes null when the window deletes itself, which is how the tests
        // notice the closing.
        QPointer<TfrmQuickView> view = ShowQuickView(file);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->FittedSize(), c.expected);
        EXPECT_EQ(view->size(), c.expected);
        EXPECT_EQ(view->pnlImage->geometry(), QRect(QPoint(0, 0), c.expected));
        EXPECT_TRUE(view->pnlImage->toolTip().endsWith("\nClick to close"));
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 6000);
    }
}

TEST_F(QuickView, ClickKeyAndLeaveCloseUnlessBusy)
{
    const QString file = image("k.png", 64, 64);
    {
        QPointer<TfrmQuickView> view = ShowQuickView(file);
        QTest::mouseClick(view->pnlImage, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 1000);
    }
    {
        QPointer<TfrmQuickView> view = ShowQuickView(file);
        QTest::keyClick(view, Qt::Key_A);
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 1000);
    }
    {
        // While the context menu is open nothing closes the view, not even its timer.
        QPointer<TfrmQuickView> view = ShowQuickView(file);
        bool stillOpen = false;
        // Scheduled before the right click, because the menu keeps mousePress from returning until
        // it is closed. The check therefore runs inside the menu's own event loop.
        QTimer::singleShot(3000, [&] {
            QMenu* menu = view ? view->popMenu : nullptr;
            stillOpen = view && menu && menu->isVisible();
            // Leaving the picture normally closes the view; sending the event now shows that an
            // open menu holds this back.
            QEvent leave(QEvent::Leave);
            if (view)
                QApplication::sendEvent(view->pnlImage, &leave);
            // Looks at the view again after the leave event, which could have closed it.
            stillOpen = stillOpen && view;
            if (menu)
                menu->close();
        });
        QTest::mousePress(view->pnlImage, Qt::RightButton);
        // By now the menu has closed and the timed check has filled in the flag.
        EXPECT_TRUE(stillOpen);
        // With the menu gone the view has to close without further input.
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 6000);
    }
}

TEST_F(QuickView, OpenCommandsGoThroughTheHost)
{
    const QString file = image("o.png", 20, 20);
    QPointer<TfrmQuickView> view = ShowQuickView(file);
    view->mnuOpenThisFolderClick();
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 1000);
    view = ShowQuickView(file);
    view->mnuOpenThisFileClick();
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 1000);
    // The folder is passed with its trailing slash and the file as it is, in the order the
    // commands were given. Each command also closed its view, hence the second ShowQuickView.
    EXPECT_EQ(host->opened, QStringList({dir + "/", file}));
}

TEST_F(WallpaperDialog, ConvertsWebPIntoTheWallpaperFolder)
{
    const QString webp = image("holiday shot.webp", 120, 80);
    WhenModal<TfrmDLGWallpaper>([](TfrmDLGWallpaper* d) {
        EXPECT_EQ(d->cboType->currentIndex(), 3);  // Best Fit when nothing is stored
        d->cboType->setCurrentIndex(0);             // Center
        d->btnOK->click();
    });
    ShowWallpaperDialog(Host(), webp);

    // The base name is kept, blank included, and only the extension changes to jpg.
    const QString converted = dir + "/Wallpapers/holiday shot.jpg";
    QImage out;
    ASSERT_EQ(LoadImageFile(converted, out), ImageStatus::Ok);
    EXPECT_EQ(out.size(), QSize(120, 80));
    EXPECT_EQ(GetWallpaper(), converted);
    EXPECT_EQ(GetWallpaperStyle(), WallpaperStyle::Center);
    ASSERT_FALSE(runner.runs.empty());
    // The last command must name the converted file, not the WebP one. The blank in the name needs
    // no quoting because the arguments are passed as a list.
    EXPECT_EQ(runner.runs.back(), std::make_pair(QString("feh"), QStringList({"--bg-center", "--image-bg", "#000000", converted})));
    // The section name has to be spelled exactly as it is stored; any other spelling would yield
    // the default -1. The value 0 is the index of Center.
    EXPECT_EQ(TBigIniFile(host->MainIniFile()).ReadInteger("Dialgos", "WallpaperDialog_Type", -1), 0);
    // Converting leaves the source file in place.
    EXPECT_TRUE(QFileInfo::exists(webp));

    // The next time the dialog opens on the style chosen last.
    int shown = -1;
    WhenModal<TfrmDLGWallpaper>([&](TfrmDLGWallpaper* d) {
        shown = d->cboType->currentIndex();
        d->btnCancel->click();
    });
    ShowWallpaperDialog(Host(), webp);
    EXPECT_EQ(shown, 0);
}

TEST_F(WallpaperDialog, SetsAndConvertsTheFileNamedAtOk)
{
    const QString webp = image("first.webp", 40, 40);
    const QString bmp = image("second.bmp", 30, 10);
    WhenModal<TfrmDLGWallpaper>([&](TfrmDLGWallpaper* d) {
        d->feFilename->setText(bmp);  // typed, never confirmed with Enter
        d->cboType->setCurrentIndex(4);
        d->btnOK->click();
    });
    ShowWallpaperDialog(Host(), webp);
    // The conversion is of the second file's picture, not of the one shown first.
    const QString converted = dir + "/Wallpapers/second.jpg";
    QImage out;
    ASSERT_EQ(LoadImageFile(converted, out), ImageStatus::Ok);
    // The first picture is 40 by 40, so 30 by 10 shows which file was read at OK.
    EXPECT_EQ(out.size(), QSize(30, 10));
    EXPECT_EQ(GetWallpaper(), converted);
    EXPECT_EQ(GetWallpaperStyle(), WallpaperStyle::Fill);
    EXPECT_FALSE(QFileInfo::exists(dir + "/Wallpapers/first.jpg"));
}

TEST_F(WallpaperDialog, NoPictureNoWallpaper)
{
    // Opening on a file that gives no picture only warns.
    TestUtil::writeFile(dir + "/broken.png", "not a png");
    QString warned;
    WhenModal<TfrmDLGWarning>([&](TfrmDLGWarning* w) {
        warned = w->memMSG->toPlainText();
        w->btnClose->click();
    });
    // The wallpaper dialog itself never comes up here, so only the warning has a handler.
    ShowWallpaperDialog(Host(), dir + "/broken.png");
    EXPECT_EQ(warned, "Image Empty, nothing to set wallpaper with!");

    // A name changed to a missing file is refused at OK and the dialog stays open.
    const QString good = image("good.png", 10, 10);
    bool stayedOpen = false;
    WhenModal<TfrmDLGWallpaper>([&](TfrmDLGWallpaper* d) {
        d->feFilename->setText(dir + "/gone.png");
        // Registered before OK is clicked, since the warning runs modally inside that click.
        WhenModal<TfrmDLGWarning>([&, d](TfrmDLGWarning* w) {
            w->btnClose->click();
            // The zero timer lets the warning finish closing first. Only then does the dialog's
            // visibility tell whether OK was refused, and Cancel can end it.
            QTimer::singleShot(0, [&, d] {
                stayedOpen = d->isVisible();
                d->btnCancel->click();
            });
        });
        d->btnOK->click();
    });
    ShowWallpaperDialog(Host(), good);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(GetWallpaper(), "");
    // Neither the broken file nor the missing one may lead to a command being run.
    EXPECT_TRUE(runner.runs.empty());
}

TEST_F(WallpaperDialog, ClearAsksFirst)
{
    SetWallpaper(dir + "/x.jpg", 6);
    const QString good = image("c.png", 10, 10);
    // No comes first, while the wallpaper is still set; after Yes there would be nothing left for
    // a refusal to keep.
    for (int answer : {mrNo, mrYes}) {
        WhenModal<TfrmDLGWallpaper>([&](TfrmDLGWallpaper* d) {
            WhenModal<TfrmAsk>([&, d](TfrmAsk* a) {
                EXPECT_EQ(a->Memo1->toPlainText(), "Are you sure?");
                (answer == mrYes ? a->BitBtn1 : a->BitBtn2)->click();
                // Cancels the dialog after the question has closed. With d as the context object
                // the call is dropped if the dialog is already gone.
                QTimer::singleShot(0, d, [d] { d->btnCancel->click(); });
            });
            d->btnClearWallpaper->click();
        });
        ShowWallpaperDialog(Host(), good);
        EXPECT_EQ(GetWallpaper(), answer == mrYes ? QString() : dir + "/x.jpg");
    }
    EXPECT_EQ(GetWallpaperStyle(), WallpaperStyle::Fill);
}

TEST(WallpaperFolder, ComesFromTheDataFolderWhenTheHostKeepsNone)
{
    const QString dir = TestUtil::freshDir("wpdir");
    TestHost host(dir, false);
    SetHost(&host);
    // The host gives no wallpaper folder, so the result is "Wallpapers/" under its data folder.
    EXPECT_EQ(WallpaperFolder(), dir + "/Wallpapers/");
    // Only the last extension is replaced, so "a.b.gif" becomes "a.b.jpg". The picture comes from
    // the image passed in; a file of that name is never created.
    const TWallpaperFileResult r = PrepareWallpaperFile(dir + "/a.b.gif", ImageFixtures::quadrants(8, 8), WallpaperFolder());
    // The host is a local object, so it is withdrawn before the assertion below, which can leave
    // the test early.
    SetHost(nullptr);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.fileName, dir + "/Wallpapers/a.b.jpg");
    // Formats every desktop shows are set as they are.
    for (const char* name : {"/p.png", "/p.JPG", "/p.jpeg"})
        EXPECT_EQ(PrepareWallpaperFile(dir + name, QImage(), QString()).fileName, dir + name);
    // Codes for the combo box indexes -1 to 5, shifted by one so that -1 reads codes[0]. Index 3
    // gives 6, as do -1 and 5, which lie outside the choices 0 to 4; index 4 gives 10.
    const int codes[] = {6, 0, 1, 2, 6, 10, 6};
    for (int i = -1; i < 6; ++i)
        EXPECT_EQ(WallpaperStyleOfIndex(i), codes[i + 1]) << i;
}
