/*
 * Turns a path into a decision and changes nothing itself: DecideOpenPath fills a DispatchDecision
 * from the path, the options and the answers of a PathProbe. An open tab settles the matter first,
 * then about: addresses, then the extension, mixed with a test for web schemes, and last the
 * question whether the path is a folder. The first match wins, so the order of the tests is part
 * of the result. Small lambdas inside the function share the one decision object and give each
 * outcome its fields.
 */
#include "uDispatch.h"

#include <QFileInfo>

#include "uPageKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uNativePath.h"
#include "foundation/uFileKinds.h"



PathProbe PathProbe::Disk()
{
    // By the names' exact bytes, so listed files whose names are not UTF-8 open too.
    return {[](const QString& p) { return PathIsFile(p); }, [](const QString& p) { return PathIsFolder(p); }};
}

namespace {
// Gives the part up to and including the last slash: "/a/b/" is first cut to "/a/b" and yields
// "/a/". A bare name such as "x.png" has no slash and yields an empty string.
QString parentFolder(const QString& path)
{
    QString p = path;
    // The size test keeps the root: "/" stays "/" and is its own parent.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash + 1);
}
}

DispatchDecision DecideOpenPath(const DispatchInput& in, const PathProbe& probe)
{
    DispatchDecision d;
    const QString& path = in.Path;
    // Returns before the probe is asked anything, so DocumentDir stays empty and Record stays
    // false.
    if (in.AlreadyOpen) {
        d.Action = DispatchAction::AlreadyOpen;
        return d;
    }
    // Set ahead of the branches, so later outcomes carry the folder too, Stop and HexEditor
    // included.
    const QString holder = parentFolder(path);
    if (!holder.isEmpty() && probe.IsDir(holder))
        d.DocumentDir = holder;

    const QString scheme = ExtractScheme(path).toLower();
    // Works on the shared d and returns a copy of it. JobTag and ReuseKind are not arguments, so a
    // branch must set them before it calls this.
    auto record = [&](DispatchAction a, int kind = 0, const QString& target = QString()) {
        d.Action = a;
        d.Kind = kind;
        d.Target = target;
        d.Record = true;
        return d;
    };
    auto stop = [&] {
        d.Action = DispatchAction::Stop;
        d.Record = false;
        return d;
    };

    if (scheme == QLatin1String("about:")) {
        const QString host = UrlHost(path).trimmed().toLower();
        if (host == QLatin1String("welcome") || host == QLatin1String("help")) {
            // Joined without a separator, which is why HelpDir needs its trailing slash.
            const QString page = in.HelpDir + (host == QLatin1String("welcome") ? QStringLiteral("welcome.html")
                                                                                 : QStringLiteral("index.html"));
            if (!probe.IsFile(page))
                return stop();
            return record(DispatchAction::HelpPage, PageKind::Help, page);
        }
        if (host.isEmpty() || host == QLatin1String("about"))
            return record(DispatchAction::AboutPage, PageKind::About);
        if (host == QLatin1String("settings"))
            return record(DispatchAction::SettingsPage, PageKind::Settings);
        // An unknown about: host ends here and is never tried as a file name.
        return record(DispatchAction::RecordOnly);
    }

    const QString ext = LowerFileExt(path);
    const bool exists = probe.IsFile(path);
    auto mustExist = [&](DispatchAction a, int kind = 0) {
        if (!exists)
            return stop();
        return record(a, kind, path);
    };
    // The tag is set only once the file is known to exist, so a stopped job keeps JobTag 0.
    auto job = [&](int tag) {
        if (!exists)
            return stop();
        d.JobTag = tag;
        return record(DispatchAction::JobDialog, 0, path);
    };

    if (ext == QLatin1String(".vtbrj"))
        return job(100);
    if (ext == QLatin1String(".vtbcj"))
        return job(102);
    if (ext == QLatin1String(".vtgallery"))
        return mustExist(DispatchAction::OpenTab, PageKind::HTMLGallery);
    if (ext == QLatin1String(".vtcomic"))
        return mustExist(DispatchAction::OpenTab, PageKind::ComicBookMaker);
    if (ext == QLatin1String(".vtorf"))
        return job(101);
    if (ext == QLatin1String(".vtdesk"))
        return mustExist(DispatchAction::LoadDesktop);
    if (ext == QLatin1String(".vtslideshow"))
        return mustExist(DispatchAction::OpenTab, PageKind::SlideShowEditor);
    if (ext == QLatin1String(".vthfg"))
        return mustExist(DispatchAction::OpenTab, PageKind::FooterGen);
    if (ext == QLatin1String(".vtcr"))
        return mustExist(DispatchAction::OpenTab, PageKind::CollectionRepo);
    if (ext == QLatin1String(".pzcollection"))
        return mustExist(DispatchAction::OpenTab, PageKind::Collection);
    // The file only marks its folder: "/p/cats/x.vtdir" opens the image browser on "/p/cats/".
    if (ext == QLatin1String(".vtdir")) {
        if (!exists)
            return stop();
        d.ReuseKind = in.IB_OneInstance;
        return record(DispatchAction::OpenTab, PageKind::ImageBrowser, holder);
    }
    if (scheme == QLatin1String("http:") || scheme == QLatin1String("https:") || scheme == QLatin1String("ftp:")
        || scheme == QLatin1String("ftps:"))
        return record(DispatchAction::RecordOnly);
    if (ExtensionInList(ext, ImageExtensionList)) {
        d.ReuseKind = in.IV_OneInstance;
        return mustExist(DispatchAction::OpenTab, PageKind::ImageViewer);
    }
    if (ext == QLatin1String(".mxfile"))
        return mustExist(DispatchAction::OpenTab, PageKind::WallpaperList);
    if (ExtensionInList(ext, QStringLiteral(" .pzscript .vtscript ")))
        return mustExist(DispatchAction::RecordOnly);
    if (ExtensionInList(ext, QStringLiteral(" .html .htm .chm ")))
        return mustExist(DispatchAction::HelpPage, PageKind::Help);
    if (ExtensionInList(ext, QStringLiteral(" .pzcollect .icollect ")))
        return mustExist(DispatchAction::RecordOnly);
    if (ExtensionInList(ext, QStringLiteral(" .ivlist .vtlist .lst ")))
        return mustExist(DispatchAction::OpenTab, in.TabularView ? PageKind::ListTabular : PageKind::IVList);
    if (ExtensionInList(ext, QStringLiteral(" .cbz .cbr .cb7 .cpub .zip ")))
        return mustExist(DispatchAction::OpenTab, PageKind::ComicArchive);
    if (ext == QLatin1String(".tklst"))
        return mustExist(DispatchAction::OpenTab, PageKind::ReadingList);
    if (ext == QLatin1String(".tlib"))
        return mustExist(DispatchAction::OpenTab, PageKind::ComicLibrary);
    const QString folder = EnsureTrailingBackslash(path);
    // Reached only by names that no test above claimed. The fields are set by hand because
    // record() would turn Record on. The earlier existence answer is not used here, so a path that
    // is neither file nor folder also gets this action.
    if (!probe.IsDir(folder)) {
        d.Action = DispatchAction::HexEditor;
        d.Kind = PageKind::HexEditor;
        d.Target = path;
        d.Record = false;
        return d;
    }
    d.ReuseKind = in.IB_OneInstance;
    return record(DispatchAction::OpenTab, PageKind::ImageBrowser, folder);
}
