/*
 * Turns a command name and the active page's kind into a call on that page or on the main window.
 * The rows are built on the first request for the table and then shared, unchanged, by the lookup
 * functions. RouteCommand takes Go and Home first, because they need no page, then Properties, and
 * leaves the rest to the table. A row that names a main-window action triggers that action; for a
 * frame handler the page is given the command name, not the handler name.
 */
#include "uCommandRouting.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <list>

#include "uMain.h"
#include "uPageKinds.h"

namespace {
using namespace PageKind;

// The lists of kinds that share the same handler names.
const int kListLike[] = {IVList, ListTabular, SlideShowEditor, Collection, HTMLGallery, FooterGen, ComicBookMaker,
                         WallpaperList};

// Row order matters just for lookups: RoutedHandler stops at the first match, so a second row for
// the same command and kind would never be reached.
std::vector<CommandRoute> buildTable()
{
    std::vector<CommandRoute> t;
    auto add = [&t](const char* cmd, int kind, const char* handler) { t.push_back({cmd, kind, handler}); };
    // A command whose handler is named after it ("actIVZoomIn" -> "actIVZoomInExecute"). The
    // table is built once; the names it makes live as long as the program.
    auto own = [&add](const char* cmd, int kind) {
        // Rows keep bare pointers, so the text must outlive this function and stay put. The list
        // is static, and a std::list does not move its elements when it grows, so pointers taken
        // earlier stay valid.
        static std::list<QByteArray> names;
        names.push_back(QByteArray(cmd) + "Execute");
        add(cmd, kind, names.back().constData());
    };

    // Navigation.
    for (int k : {ImageViewer, ComicArchive}) {
        add("actNavBack", k, "actIVNavBackExecute");
        add("actNavNext", k, "actIVNavNextExecute");
        add("actNavFirst", k, "actIVNavTopExecute");
        add("actNavLast", k, "actIVNavBottomExecute");
    }
    // The last-item command is left out of this loop because the handler names differ: IVList has
    // a Bottom handler where ImageBrowser and Collection have a Last one.
    for (int k : {ImageBrowser, Collection, IVList}) {
        add("actNavBack", k, "actNavBackExecute");
        add("actNavNext", k, "actNavNextExecute");
        add("actNavFirst", k, "actNavTopExecute");
    }
    add("actNavLast", ImageBrowser, "actNavLastExecute");
    add("actNavLast", Collection, "actNavLastExecute");
    add("actNavLast", IVList, "actNavBottomExecute");

    // Selection.
    for (int k : kListLike) {
        add("actSelectAll", k, "actSelectAllExecute");
        add("actSelectNone", k, "actSelectNoneExecute");
        add("actSelectInvert", k, "actSelectInvertExecute");
        add("actSelectBySearch", k, "actSelectBySearchExecute");
        add("actSelectByMissing", k, "actSelectByMissingExecute");
    }
    // These kinds share the three plain selection handlers. Searching differs: ImageBrowser
    // selects by file name, CollectionRepo by tag, and ComicLibrary has no row, so the command
    // does nothing there.
    for (int k : {ImageBrowser, ComicLibrary, CollectionRepo}) {
        add("actSelectAll", k, "actSelectAllExecute");
        add("actSelectNone", k, "actSelectNoneExecute");
        add("actSelectInvert", k, "actSelectInvertExecute");
    }
    add("actSelectBySearch", ImageBrowser, "actSelectFilenameExecute");
    add("actSelectBySearch", CollectionRepo, "actSelectByTagExecute");
    add("actSelectByMissing", CollectionRepo, "actSelectByMissingExecute");

    // Clipboard and editing.
    add("actEditCopy", ImageViewer, "actIVCopyExecute");
    add("actEditCopyImage", ImageViewer, "actIVCopyExecute");
    add("actEditCut", ImageViewer, "actIVCutExecute");
    add("actEditPaste", ImageViewer, "actIVPasteExecute");
    add("actEditUndo", ImageViewer, "actIVUndoExecute");

    // Plain copy means something different on different kinds. Here it reaches the same handler as
    // actEditCopyFiles, and copying the picture needs actEditCopyImage; on IVList, Collection and
    // ComicArchive plain copy reaches the image handler instead.
    add("actEditCopy", ImageBrowser, "actEditCopyFileToClipboardExecute");
    add("actEditCopyImage", ImageBrowser, "actEditCopyExecute");
    add("actEditCopyFiles", ImageBrowser, "actEditCopyFileToClipboardExecute");
    add("actEditCopyFilenames", ImageBrowser, "actEditCopyFilenameExecute");
    add("actEditCopyPath", ImageBrowser, "actEditCopyPathExecute");

    add("actEditCopy", IVList, "actEditCopyImageExecute");
    add("actEditCopyImage", IVList, "actEditCopyImageExecute");
    add("actEditCopyFiles", IVList, "actEditCopyFilesExecute");
    add("actEditCopyFilenames", IVList, "actEditCopyFilenameExecute");
    add("actEditCopyPath", IVList, "actEditCopyPathExecute");

    add("actEditCopy", Collection, "actEditCopyImageExecute");
    add("actEditCopyImage", Collection, "actEditCopyImageExecute");
    add("actEditCopyFiles", Collection, "actEditCopyFilesExecute");
    add("actEditCopyFilenames", Collection, "actEditCopyFileNameToClipboardExecute");
    add("actEditCopyPath", Collection, "actEditCopyPathExecute");

    add("actEditCopy", ListTabular, "actEditCopyFilesExecute");
    add("actEditCopyFiles", ListTabular, "actEditCopyFilesExecute");
    add("actEditCopyFilenames", ListTabular, "actEditCopyFilenameExecute");
    add("actEditCopyPath", ListTabular, "actEditCopyPathExecute");

    // There is no plain actEditCopy row for this kind, so RoutedHandler returns an empty name and
    // the command is ignored.
    add("actEditCopyFiles", ComicLibrary, "actEditCopyFilesExecute");
    add("actEditCopyFilenames", ComicLibrary, "actEditCopyFilenamesExecute");
    add("actEditCopyPath", ComicLibrary, "actEditCopyPathExecute");

    add("actEditCopy", ComicArchive, "actEditCopyImageExecute");
    add("actEditCopyImage", ComicArchive, "actEditCopyImageExecute");
    add("actEditCopyFiles", ComicArchive, "actEditCopyFilesExecute");
    add("actEditCopyFilenames", ComicArchive, "actEditCopyFilenameExecute");

    add("actEditCopy", HTMLGallery, "actEditCopyExecute");
    add("actEditCut", HTMLGallery, "actEditCutExecute");
    add("actEditPaste", HTMLGallery, "actEditPasteExecute");

    // Save and Save As.
    add("actFileSave", ImageViewer, "actIVSaveExecute");
    add("actFileSaveAs", ImageViewer, "actIVSaveAsExecute");
    for (int k : {IVList, Collection, ListTabular, SlideShowEditor, ComicLibrary, HTMLGallery, FooterGen,
                  ComicBookMaker, WallpaperList}) {
        add("actFileSave", k, "actFileSaveExecute");
        add("actFileSaveAs", k, "actFileSaveAsExecute");
    }
    // Settings has one way of saving, so both commands reach the same handler.
    add("actFileSave", Settings, "StoreSettings");
    add("actFileSaveAs", Settings, "StoreSettings");

    // Export.
    add("actFileExport", ImageViewer, "actIVSaveAsExecute");
    for (int k : {IVList, ListTabular, ImageBrowser, Collection})
        add("actFileExport", k, "frmMain.actGeneratorHTMLGallery");
    add("actFileExport", SlideShowEditor, "actToolsMakeEXEExecute");
    add("actFileExport", ComicLibrary, "actFileSendToReadingListExecute");

    // Full screen: pages with a full-screen view of their own show it; on the others the
    // window itself goes full screen.
    add("actViewFullscreen", ImageViewer, "actViewFullscreenExecute");
    add("actViewFullscreen", ImageBrowser, "actViewFullscreenExecute");

    // The pages' own commands (their menus, toolbars and keys), reachable by name too. Each
    // reaches the handler named after it.
    add("actFileRefresh", ImageBrowser, "btnRefreshClick");
    // Some of these handlers already have rows above: actIVCopy becomes actIVCopyExecute, which
    // actEditCopy and actEditCopyImage reach too. The handler name then repeats in the table, but
    // the command does not, so lookups stay unambiguous.
    for (const char* c :
         {"actIVNavBack", "actIVNavNext", "actIVNavTop", "actIVNavBottom", "actPagedBack", "actPagedNext",
          "actIVZoomIn", "actIVZoomOut", "actIVZoomNormal", "actSettingsFitToWindow", "actSettingsCenterInWindow",
          "actSettingsDrawGrid", "actSettingsSetupGrid", "actSlideShowPlayToggle", "actIVSlideShowPlay",
          "actIVSlideShowPause", "actIVSlideShowSetup", "actIVUndo", "actIVFlipHoriz", "actIVFlipVert",
          "actIVRotateLeft90", "actIVRotateRight", "actIFGreyscale", "actFGreyScale", "actIFNormalize",
          "actIFPixilate", "actIFContour", "actIFSphere", "actFilterSepia", "actIFEmboss", "actIFBlurMotion",
          "actFilterGamma", "actIFColorize", "actIFColorReplace", "actIFSharpen", "actIFBlurRadial",
          "actIVToolsResize", "actIVCopy", "actIVCut", "actIVPaste", "actIVOpen", "actIVSave", "actIVSaveAs",
          "actIVNew", "actFileOpCopy", "actFileOpMove", "actFileOpDelete", "actTagToggle", "actTagsClear",
          "actToolsTagManager", "actCatManager", "actFileHexEdit", "actFileImageEditor", "actToolsDirBrowser"})
        own(c, ImageViewer);
    return t;
}

// The rows in buildTable spell this prefix out in full, so a change here must be made there as
// well.
const QString kMainPrefix = QStringLiteral("frmMain.");

// The file's properties in a message: the desktop has no common properties sheet to open.
void showFileProperties(IHost& host, const QString& path)
{
    const QFileInfo fi(path);
    const QLocale loc;
    QString text = QStringLiteral("Name: ") + fi.fileName() + QStringLiteral("\nFolder: ") + fi.absolutePath()
        + QStringLiteral("\nSize: ") + loc.toString(fi.size()) + QStringLiteral(" bytes")
        + QStringLiteral("\nModified: ") + loc.toString(fi.lastModified(), QLocale::LongFormat);
    // Not all file systems record a creation time; the line is left out when Qt reports none.
    if (fi.birthTime().isValid())
        text += QStringLiteral("\nCreated: ") + loc.toString(fi.birthTime(), QLocale::LongFormat);
    text += QStringLiteral("\nOwner: ") + fi.owner() + QStringLiteral("\nWritable: ")
        + (fi.isWritable() ? QStringLiteral("Yes") : QStringLiteral("No"));
    host.InformTitled(QStringLiteral("Properties"), text);
}
}

const std::vector<CommandRoute>& CommandRouteTable()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // and the pointers inside the rows.
    static const std::vector<CommandRoute> t = buildTable();
    return t;
}

// Names are compared with letter case. For example, Settings with actFileSaveAs gives
// StoreSettings, while Settings with actEditCopy matches no row and gives an empty string.
QString RoutedHandler(int kind, const QString& command)
{
    for (const CommandRoute& r : CommandRouteTable())
        if (r.Kind == kind && command == QLatin1String(r.Command))
            return QString::fromLatin1(r.Handler);
    return {};
}

QStringList FrameHandlersOfKind(int kind)
{
    QStringList out;
    for (const CommandRoute& r : CommandRouteTable()) {
        const QString h = QString::fromLatin1(r.Handler);
        // Several commands can share a handler, so repeats are dropped: ImageBrowser reaches
        // actEditCopyFileToClipboardExecute from two commands, yet it is listed once. The result
        // keeps table order.
        if (r.Kind == kind && !h.startsWith(kMainPrefix) && !out.contains(h))
            out << h;
    }
    return out;
}

bool IsMainWindowHandler(const QString& handler)
{
    return handler.startsWith(kMainPrefix);
}

// The page kind plays no part here: true does not mean that the active page has a row for the
// command.
bool IsRoutedCommand(const QString& command)
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const CommandRoute& r : CommandRouteTable())
            s.insert(QString::fromLatin1(r.Command));
        // Go, Home and Properties are answered by RouteCommand itself and have no rows, so they
        // must be named by hand. Another command handled that way would need adding here too.
        for (const char* n : {"actNavGo", "actNavHome", "actFileProperties", "actEditPasteNewLayer"})
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    return names.contains(command);
}

void RouteCommand(TfrmMain& w, const QString& command)
{
    // Go and Home come before the active page is fetched, so they work with no tab open.
    if (command == QLatin1String("actNavGo")) {
        const QString text = w.AddressText();
        // Trimming serves the test alone; OpenPath receives the text as typed.
        if (!text.trimmed().isEmpty())
            w.OpenPath(text);
        return;
    }
    if (command == QLatin1String("actNavHome")) {
        if (!w.Options.Home.trimmed().isEmpty()) {
            w.OpenPath(w.Options.Home);
            return;
        }
        // With no home set, the user is told first and then taken to the settings, provided the
        // window has that action.
        w.WarnTitled(QStringLiteral("Vistrel"),
                              QStringLiteral("No \"Home\" configured, please do so via settings!"));
        if (QAction* a = w.Action(QStringLiteral("actApplicationSettings")))
            a->trigger();
        return;
    }
    TframePage* page = w.ActivePage();
    if (!page)
        return;
    if (command == QLatin1String("actFileProperties")) {
        const QString path = w.ActivePagePath();
        // A page without a path, or one showing a folder, gets no message box.
        if (!path.trimmed().isEmpty() && QFileInfo(path).isFile())
            showFileProperties(w, path);
        return;
    }
    const QString handler = RoutedHandler(page->PageKind(), command);
    if (handler.isEmpty())
        return;
    if (handler.startsWith(kMainPrefix)) {
        // The prefix is cut off to get the action name: "frmMain.actGeneratorHTMLGallery" becomes
        // "actGeneratorHTMLGallery". An unknown action is passed over silently.
        if (QAction* a = w.Action(handler.mid(kMainPrefix.size())))
            a->trigger();
        return;
    }
    // The lookup above has proved that this kind has a frame handler for the command; the page
    // receives the command name to run it.
    page->Execute(command);
}
