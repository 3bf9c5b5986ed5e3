/*
 * Checks how a command name and the kind of the active page select a handler. The first test reads
 * the routing table directly, the second compares it with the handlers real page classes offer,
 * and the last two send commands through the main window. Recording pages note the handlers they
 * were asked to run, in order. An empty handler name means that the kind ignores the command, and
 * a "frmMain." prefix marks a handler outside the page.
 */
#include <QAction>
#include <QComboBox>

#include "ShellFixture.h"
#include "uCommandRouting.h"
#include "uPageKinds.h"

TEST(RoutingTable, TableRowsMirrorTheRoutingRules)
{
    struct Row {
        int kind;
        const char* command;
        const char* handler;  // "" = ignored
    };
    const Row rows[] = {
        {PageKind::ImageBrowser, "actEditCopy", "actEditCopyFileToClipboardExecute"},
        {PageKind::ImageBrowser, "actEditCopyImage", "actEditCopyExecute"},
        {PageKind::ImageBrowser, "actSelectBySearch", "actSelectFilenameExecute"},
        {PageKind::ImageBrowser, "actSelectByMissing", ""},
        {PageKind::ImageBrowser, "actFileExport", "frmMain.actGeneratorHTMLGallery"},
        {PageKind::ImageViewer, "actNavLast", "actIVNavBottomExecute"},
        {PageKind::ImageViewer, "actFileExport", "actIVSaveAsExecute"},
        {PageKind::IVList, "actNavLast", "actNavBottomExecute"},
        {PageKind::Collection, "actNavLast", "actNavLastExecute"},
        {PageKind::Collection, "actEditCopyFilenames", "actEditCopyFileNameToClipboardExecute"},
        {PageKind::ReadingList, "actNavNext", ""},
        {PageKind::ListTabular, "actNavNext", ""},
        {PageKind::ListTabular, "actEditCopyImage", ""},
        {PageKind::ComicLibrary, "actSelectBySearch", ""},
        {PageKind::ComicLibrary, "actFileExport", "actFileSendToReadingListExecute"},
        {PageKind::CollectionRepo, "actSelectBySearch", "actSelectByTagExecute"},
        {PageKind::WallpaperList, "actSelectByMissing", "actSelectByMissingExecute"},
        {PageKind::Settings, "actFileSave", "StoreSettings"},
        {PageKind::Settings, "actFileSaveAs", "StoreSettings"},
        {PageKind::HexEditor, "actFileSave", ""},
        {PageKind::HTMLGallery, "actEditPaste", "actEditPasteExecute"},
        {PageKind::ImageViewer, "actEditPasteNewLayer", ""},
        {PageKind::Help, "actEditCopy", ""},
    };
    for (const Row& r : rows) {
        // The kind and command are put into the failure text, since the rows share one assertion.
        SCOPED_TRACE(std::to_string(r.kind) + " " + r.command);
        EXPECT_EQ(RoutedHandler(r.kind, r.command), QString::fromLatin1(r.handler));
    }
    for (const CommandRoute& r : CommandRouteTable())
        EXPECT_TRUE(IsRoutedCommand(QString::fromLatin1(r.Command)));
}

namespace {
class Routing : public ShellTest {};
}

TEST_F(Routing, EveryRegisteredPageClassProvidesItsRows)
{
    // Each page kind this build makes must answer exactly the commands its rows name.
    for (int kind = 1; kind <= 20; ++kind) {
        // Kinds this build does not register are passed over, so the number of kinds checked
        // depends on the build.
        if (!IsPageKindRegistered(kind))
            continue;
        SCOPED_TRACE(kind);
        std::unique_ptr<TframePage> page(CreatePage(kind, *w));
        ASSERT_NE(page, nullptr);
        if (QLatin1String(page->metaObject()->className()) == QLatin1String("TframePage"))
            continue;  // a test double of this program, not a page class
        for (const QString& h : FrameHandlersOfKind(kind))
            EXPECT_TRUE(page->HasHandler(h)) << h.toStdString();
        for (const CommandRoute& r : CommandRouteTable()) {
            const QString cmd = QString::fromLatin1(r.Command);
            const QString handler = RoutedHandler(kind, cmd);
            // A page must deny a command whose handler belongs to the main window. For an image
            // browser "actFileExport" leads to "frmMain.actGeneratorHTMLGallery", so Supports has
            // to return false although the command is routed.
            EXPECT_EQ(page->Supports(cmd), !handler.isEmpty() && !handler.startsWith("frmMain.")) << r.Command;
        }
    }
}

TEST_F(Routing, CommandsReachTheHandlerOfTheActivePageKind)
{
    // No tab: nothing happens and nothing is said.
    w->Action("actEditCopy")->trigger();
    EXPECT_TRUE(Messages.isEmpty());

    // The page offers the handlers of its kind first; otherwise a command that did not run could
    // be blamed on the page rather than on the route.
    RecordingPage* browser = addPage(PageKind::ImageBrowser, TestUtil::freshDir("route"));
    for (const QString& h : FrameHandlersOfKind(PageKind::ImageBrowser))
        browser->Provide(h);
    w->tmrUpdateTimer();  // brings the commands' enabled states up to date
    w->Action("actEditCopy")->trigger();
    w->Action("actEditCopyImage")->trigger();
    w->Action("actSelectByMissing")->trigger();  // not routed on this kind
    w->Action("actNavLast")->trigger();
    // Four triggers give three entries, in trigger order: "actSelectByMissing" has no handler on
    // this kind and leaves no trace.
    EXPECT_EQ(browser->Ran, (QStringList{"actEditCopyFileToClipboardExecute", "actEditCopyExecute", "actNavLastExecute"}));

    // A reading list is not navigated, whatever its frame offers.
    RecordingPage* reading = addPage(PageKind::ReadingList, "/p/list.tkLst");
    // The handler is offered on purpose, so the empty record below shows that the route stops the
    // command and not a page without the handler.
    reading->Provide("actIVNavNextExecute");
    RouteCommand(*w, "actNavNext");
    EXPECT_TRUE(reading->Ran.isEmpty());
}

TEST_F(Routing, GoAndHomeUseTheDispatcher)
{
    const QString dir = TestUtil::freshDir("go");
    RegisterPageKind(PageKind::ImageBrowser, [](IVistrelServices&) { return new RecordingPage(PageKind::ImageBrowser); });
    // An address of blanks counts as empty and must open no tab.
    w->SetAddressText("   ");
    RouteCommand(*w, "actNavGo");
    EXPECT_EQ(w->TabCount(), 0);
    w->SetAddressText(dir);
    RouteCommand(*w, "actNavGo");
    EXPECT_EQ(w->TabCount(), 1);

    // No home folder: a warning first, then the settings page.
    w->Options.Home = " ";
    RouteCommand(*w, "actNavHome");
    EXPECT_EQ(Messages.value(0), "Vistrel|No \"Home\" configured, please do so via settings!");
    EXPECT_EQ(w->ActivePageKind(), PageKind::Settings);
}
