// Keys pressed in a shown, active main window: the settings key from a field of another tab,
// and the keys that open what the address bar holds.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QTest>
#include <QVBoxLayout>

#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"
#include "uFrameSettings.h"
#include "uMain.h"
#include "uPageKinds.h"
#include "uRibbon.h"
#include "TestServices.h"

namespace {

// A document tab with a form field of its own (as the slide-show options have).
class FieldPage : public TframePage {
public:
    explicit FieldPage(int kind) : TframePage(kind)
    {
        auto* lay = new QVBoxLayout(this);
        Field = new QSpinBox(this);
        Field->setObjectName("seFormWidth");
        Field->setRange(0, 5000);
        lay->addWidget(Field);
        lay->addStretch(1);
    }
    bool OpenDocument(const QString& path) override
    {
        Opened << path;
        return true;
    }
    QSpinBox* Field;
    QStringList Opened;
};

class WindowKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new profile: no settings left by earlier tests.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      "/Tamrindo/Tamrindo.cfg");
        w = std::make_unique<TfrmMain>(nullptr, &Prompts);
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QCoreApplication::processEvents();
        Messages.clear();
    }
    void TearDown() override
    {
        w.reset();
    }
    FieldPage* addFieldPage(int kind, const QString& path)
    {
        auto* p = new FieldPage(kind);
        w->AddPage(p, path, QFileInfo(path).fileName());
        return p;
    }
    QLineEdit* address() const { return w->findChild<QComboBox*>("txtAddress")->lineEdit(); }
    void typeAddress(const QString& text)
    {
        address()->setFocus();
        address()->selectAll();
        QTest::keyClick(address(), Qt::Key_Backspace);
        QTest::keyClicks(address(), text);
    }
    TTestServices Prompts;  // the window's questions and messages; Messages reads "title|text"
    std::unique_ptr<TfrmMain> w;
    QStringList& Messages = Prompts.Messages;
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file without the recent lists, which opening a page adds to.
std::string settingsOnly(const QByteArray& file)
{
    QString out;
    bool recent = false;
    for (const QString& line : QString::fromUtf8(file).split("\r\n")) {
        if (line.startsWith('['))
            recent = line == "[MRU]" || line == "[History]";
        if (!recent)
            out += line + '\n';
    }
    return out.toStdString();
}

} // namespace

// F10 pressed while a form field of another tab holds the focus opens the settings filled from
// the options; nothing is stored on the way, so the settings file and the bars stay as they were.
TEST_F(WindowKeys, SettingsKeyFromAFieldOfAnotherTabKeepsEverySetting)
{
    const QString cfg = w->Options.ConfigFile;
    w->Settings.MRULimit = 42;
    w->Options.IB_ThumbWidth = 200;
    w->SaveSettings();
    const QByteArray before = fileBytes(cfg);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(w->findChild<QWidget*>("mnuMain")->isVisible());
    ASSERT_TRUE(w->findChild<QWidget*>("pnlAddressBar")->isVisible());

    FieldPage* show = addFieldPage(PageKind::SlideShowEditor, "/tmp/show.vtSlideShow");
    QTest::mouseClick(show->Field, Qt::LeftButton);
    show->Field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), show->Field);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QCoreApplication::processEvents();

    auto* settings = qobject_cast<TframeSettings*>(w->ActivePage());
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->Loading());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("\n").toStdString();
    EXPECT_EQ(settingsOnly(fileBytes(cfg)), settingsOnly(before));
    EXPECT_EQ(settings->findChild<QSpinBox*>("seMRU_Limit")->value(), 42);
    EXPECT_EQ(settings->findChild<QSpinBox*>("seIB_ThumbWidth")->value(), 200);
    EXPECT_EQ(settings->CurrentPageIndex(), 0);
    EXPECT_TRUE(w->findChild<QWidget*>("mnuMain")->isVisible());
    EXPECT_TRUE(w->findChild<QWidget*>("spkMain")->isVisible());
    EXPECT_TRUE(w->findChild<QWidget*>("tbQuick")->isVisible());
    EXPECT_TRUE(w->findChild<QWidget*>("pnlAddressBar")->isVisible());

    // A later change on the page stores every value as it was filled, plus the change.
    settings->findChild<QSpinBox*>("seMRU_Limit")->setValue(43);
    settings->StoreSettings();
    TBigIniFile ini(cfg);
    EXPECT_EQ(ini.ReadInteger("PelarOptions", "MRULimit", 0), 43);
    EXPECT_EQ(ini.ReadInteger("ImageBrowser", "Thumb_Width", 0), 200);
    EXPECT_TRUE(ini.ReadBool("PelarOptions", "ShowAddressBar", false));
    EXPECT_TRUE(w->findChild<QWidget*>("mnuMain")->isVisible());
}

// Return, keypad Enter and Ctrl+Alt+Enter in the address bar open what it holds.
TEST_F(WindowKeys, EnterInTheAddressBarOpensThePath)
{
    RegisterPageKind(PageKind::ImageBrowser, [](IVistrelServices&) { return new FieldPage(PageKind::ImageBrowser); });
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {{Qt::Key_Return, Qt::NoModifier},
                 {Qt::Key_Enter, Qt::KeypadModifier},
                 {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier},
                 {Qt::Key_Enter, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier}};
    int n = 0;
    for (const auto& c : cases) {
        const QString dir = TestUtil::freshDir("enter" + QString::number(n++));
        typeAddress(dir);
        const int tabs = w->TabCount();
        QTest::keyClick(address(), c.key, c.mods);
        QCoreApplication::processEvents();
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        ASSERT_EQ(w->TabCount(), tabs + 1);
        auto* page = static_cast<FieldPage*>(w->ActivePage());
        EXPECT_EQ(page->Opened, QStringList{dir + "/"});
        EXPECT_EQ(w->AddressText(), dir);
    }
}

// Typing a folder whose recent file starts the same way keeps the folder as typed; the entry is
// offered in a list, and only picking it puts it in the bar.
TEST_F(WindowKeys, AddressCompletionOffersAndNeverReplacesWhatWasTyped)
{
    RegisterPageKind(PageKind::ImageBrowser, [](IVistrelServices&) { return new FieldPage(PageKind::ImageBrowser); });
    RegisterPageKind(PageKind::ImageViewer, [](IVistrelServices&) { return new FieldPage(PageKind::ImageViewer); });
    const QString pics = TestUtil::freshDir("pics");
    QDir().mkpath(pics + "/anim");
    const QString recent = pics + "/anim/multi.tif";
    TestUtil::writeFile(recent, "x");
    w->AddToMRU("History", recent, 500);
    w->RebuildMenus();
    QCoreApplication::processEvents();

    typeAddress(pics + "/anim");
    QCoreApplication::processEvents();
    EXPECT_EQ(address()->text(), pics + "/anim");
    QCompleter* completer = address()->completer();
    ASSERT_NE(completer, nullptr);
    EXPECT_EQ(completer->completionMode(), QCompleter::PopupCompletion);
    EXPECT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->currentCompletion(), recent);

    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(static_cast<FieldPage*>(w->ActivePage())->Opened, QStringList{pics + "/anim/"});
    EXPECT_FALSE(completer->popup()->isVisible());

    // Picking the offered entry fills the bar; Enter then opens that entry.
    typeAddress(pics + "/anim/m");
    QCoreApplication::processEvents();
    ASSERT_TRUE(completer->popup()->isVisible());
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    EXPECT_EQ(address()->text(), recent);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->TabCount(), 2);
    EXPECT_EQ(w->ActivePageKind(), PageKind::ImageViewer);
    EXPECT_EQ(static_cast<FieldPage*>(w->ActivePage())->Opened, QStringList{recent});
}

// The bar shows the path of the page shown: when that page moves elsewhere (a folder picked in
// its tree, a Save As) and when another tab is chosen.
TEST_F(WindowKeys, AddressBarFollowsThePageShown)
{
    FieldPage* one = addFieldPage(PageKind::ImageBrowser, "/pics/one");
    FieldPage* two = addFieldPage(PageKind::ImageViewer, "/pics/two.png");
    EXPECT_EQ(w->AddressText(), "/pics/two.png");
    two->SetPagePath("/pics/saved-as.png");
    EXPECT_EQ(w->AddressText(), "/pics/saved-as.png");
    one->SetPagePath("/pics/one/sub");  // not the page shown: the bar stays
    EXPECT_EQ(w->AddressText(), "/pics/saved-as.png");
    w->SetActivePage(one);
    EXPECT_EQ(w->AddressText(), "/pics/one/sub");
    one->SetPagePath("/pics/one/sub/deeper");
    EXPECT_EQ(w->AddressText(), "/pics/one/sub/deeper");

    // What the user is typing is not written over.
    typeAddress("/typed");
    one->SetPagePath("/pics/elsewhere");
    EXPECT_EQ(address()->text(), "/typed");
}

// A settings change that cannot be written on a full disk says so with the store's own reason,
// and the file on disk stays as it was.
TEST_F(WindowKeys, SettingsSaveOnAFullDiskNamesTheFullDisk)
{
    TestUtil::SmallDisk disk;
    if (!disk.ok())
        GTEST_SKIP() << "no small disk can be mounted here";
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", disk.path().toUtf8());
    {
        TfrmMain m(nullptr, &Prompts);
        const QString cfg = m.Options.ConfigFile;
        ASSERT_TRUE(cfg.startsWith(disk.path()));
        m.OpenPath("about://settings");
        auto* settings = qobject_cast<TframeSettings*>(m.ActivePage());
        ASSERT_NE(settings, nullptr);
        m.SaveSettings();
        const QByteArray before = fileBytes(cfg);
        disk.leaveFree(1024);
        QStringList shown;
        QObject::connect(&m, &TfrmMain::statusShown, [&](const QString& s) { shown << s; });
        settings->findChild<QSpinBox*>("seMRU_Limit")->setValue(77);
        const QStringList failed = shown.filter("Could not save settings: ");
        ASSERT_EQ(failed.size(), 1) << shown.join("\n").toStdString();  // the change event stores once
        EXPECT_TRUE(failed[0].contains("Disk full: cannot write")) << failed[0].toStdString();
        EXPECT_EQ(fileBytes(cfg), before);
    }
    qputenv("XDG_DATA_HOME", old);
}

#include <QDropEvent>
#include <QMimeData>

#include "RawNames.h"
#include "foundation/uNativePath.h"
#include "foundation/uSingleInstance.h"
#include "uRawArguments.h"

// Names whose bytes are not UTF-8 (or hold a line break) reach their own file from every way a
// name enters the window: the address bar, the command line (absolute and relative to the
// current folder, which has such a name too), another instance's arguments and a drop.
TEST_F(WindowKeys, NamesThatAreNotUtf8ReachTheirFilesFromEveryEntry)
{
    RegisterPageKind(PageKind::ImageViewer, [](IVistrelServices&) { return new FieldPage(PageKind::ImageViewer); });
    RegisterPageKind(PageKind::ImageBrowser, [](IVistrelServices&) { return new FieldPage(PageKind::ImageBrowser); });
    const QByteArray root = NativePath(TestUtil::freshDir("rawentry")) + "/caf\xE9 dir";
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    const QByteArray names[] = {"caf\xE9.png", "line\nbreak.png", "\xFF\xFE %41.png"};
    for (const QByteArray& n : names)
        RawNames::rawWrite(root + "/" + n, RawNames::pngOf(qRgb(1, 2, 3), 2, 2));
    // What the viewer pages of the window were asked to open, as bytes.
    auto opened = [this] {
        QList<QByteArray> out;
        for (int i = 0; i < w->TabCount(); ++i)
            if (auto* p = dynamic_cast<FieldPage*>(w->Page(i)))
                for (const QString& o : p->Opened)
                    out << NativePath(o);
        return out;
    };
    auto hasOpened = [&](const QByteArray& raw) { return opened().contains(raw); };
    auto closeAll = [this] {
        while (w->TabCount() > 0 && w->CloseTab(w->TabCount() - 1)) {
        }
    };

    for (const QByteArray& n : names) {
        const QByteArray raw = root + "/" + n;
        SCOPED_TRACE(raw.toPercentEncoding("/").toStdString());
        ASSERT_TRUE(PathIsFile(PathFromNative(raw)));

        w->SetAddressText(PathFromNative(raw));  // as the bar shows the page's path
        address()->setFocus();
        QTest::keyClick(address(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(hasOpened(raw)) << "address bar";
        closeAll();

        w->sysUniqueOtherInstance({PathFromNative(raw)});
        QCoreApplication::processEvents();
        EXPECT_TRUE(hasOpened(raw)) << "another instance";
        closeAll();

        QMimeData mime;
        mime.setData("text/uri-list", "file://" + raw.toPercentEncoding("/") + "\r\n");
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        QApplication::sendEvent(w.get(), &drop);
        QCoreApplication::processEvents();
        EXPECT_TRUE(hasOpened(raw)) << "drop";
        closeAll();
    }

    // The command line, read the way the program reads it, in a window started with it.
    w.reset();
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(root.constData()), 0);
    const QByteArray absolute = root + "/" + names[0];
    const char* argv[] = {"Vistrel", absolute.constData(), names[1].constData(), names[2].constData()};
    const QStringList args = TSingleInstance::AbsoluteArguments(ArgumentsFromArgv(4, argv), CurrentFolder());
    ASSERT_EQ(::chdir(cwd), 0);
    w = std::make_unique<TfrmMain>(nullptr, &Prompts);
    w->SetStartArguments(args);
    w->show();
    for (int i = 0; i < 20 && opened().size() < 3; ++i)
        QTest::qWait(50);
    for (const QByteArray& n : names)
        EXPECT_TRUE(hasOpened(root + "/" + n)) << "command line: " << n.toPercentEncoding("/").toStdString();
    RawNames::rawRemoveTree(root);
}

// A tab's action loses the keys the window binds, second keys included, and keeps the rest;
// keys the window binds only inside one of its widgets stay the tab's.
TEST(TabKeys, KeysTheWindowBindsAreDroppedFromATabsActions)
{
    TTestServices services;
    QAction windowWide, widgetOnly;
    windowWide.setShortcuts({QKeySequence("Ctrl+K"), QKeySequence("Ctrl+J")});
    widgetOnly.setShortcut(QKeySequence("Ctrl+W"));
    widgetOnly.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    services.Actions = {{"actWide", &windowWide}, {"actWidget", &widgetOnly}};
    QAction second, first, free;
    second.setShortcuts({QKeySequence("F2"), QKeySequence("Ctrl+J")});
    first.setShortcuts({QKeySequence("Ctrl+K"), QKeySequence("Ctrl+W")});
    free.setShortcut(QKeySequence("F3"));
    DropShortcutsTheMainWindowBinds(services, {&second, &first, &free});
    EXPECT_EQ(second.shortcuts(), QList<QKeySequence>{QKeySequence("F2")});
    EXPECT_EQ(first.shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+W")});
    EXPECT_EQ(free.shortcuts(), QList<QKeySequence>{QKeySequence("F3")});
}
