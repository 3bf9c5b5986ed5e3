/*
 * Lists a folder for the browser in one pass: readdir supplies the names, cheap checks on type and
 * extension drop what cannot be shown, and one statx per survivor fills the entry. Folders and
 * files are collected apart, sorted by folded name and joined, folders first. The path-only
 * listing is taken from that same result, so both agree. The rest reports why a folder cannot be
 * opened and translates between stored view codes and notebook pages.
 */
#include "uBrowserListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>

#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uNativePath.h"

const QString BrowserExtensionList = ImageExtensionList
    + QStringLiteral(".ivlist .pzcollection .vthfg .vtbcj .vtbrj .vtorf .vtslideshow .vtcomic .cbz .cbr .cb7 .cpub "
                     ".tlib .tklst ");

const QString BrowserDocumentList = QStringLiteral(
    " .pzscript .vtscript .pzcollect .icollect .ivlist .vtlist .lst .cbz .cbr .cb7 .cpub .vtslideshow .vtgallery "
    ".tklst .tlib .vthfg .mxfile .ico ");

void SortCaseInsensitive(QStringList& list)
{
    // The exact text decides only when the caseless comparison ties, so "A.png" comes before
    // "a.png" whatever order they arrived in.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

namespace {

// Sorts by the case-folded name, computed once per entry rather than in every comparison;
// names equal but for case fall back to the exact text, as SortCaseInsensitive does.
void sortByFoldedName(std::vector<TBrowserEntry>& list)
{
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        keys.emplace_back(list[i].path.toCaseFolded(), i);
    // The comparator reads paths through the index, so entries may be moved out of the list only
    // once sorting has finished.
    std::sort(keys.begin(), keys.end(), [&list](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : list[a.second].path < list[b.second].path;
    });
    std::vector<TBrowserEntry> sorted;
    sorted.reserve(list.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(list[k.second]));
    list = std::move(sorted);
}

// Nanoseconds are cut to whole milliseconds: 12 s and 345678901 ns give 12345.
qint64 statxMs(const struct statx_timestamp& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }

} // namespace

std::vector<TBrowserEntry> ReadBrowserEntries(const QString& folder)
{
    const QString base = AddTrailingBackslash(folder);
    if (base.isEmpty())
        return {};
    DIR* dir = ::opendir(NativePath(base).constData());
    if (!dir)
        return {};
    static const TExtensionSet exts(BrowserExtensionList);
    // The descriptor belongs to dir and is closed with it by closedir, so it must not be closed
    // separately.
    const int dfd = ::dirfd(dir);
    std::vector<TBrowserEntry> dirs, files;
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue;  // hidden entries, "." and ".."
        const unsigned char type = d->d_type;
        // Some file systems report DT_UNKNOWN, and a link's target is not known yet, so both go on
        // to statx; sockets, pipes and devices stop here.
        if (type != DT_DIR && type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        const QString name = PathFromNative(QByteArray(d->d_name));
        // Files are picked by extension before any stat: most entries of a big folder that
        // are not pictures cost no system call.
        if (type == DT_REG && !exts.ContainsFile(name.trimmed()))
            continue;
        struct statx sx {};
        const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
        if (::statx(dfd, d->d_name, AT_NO_AUTOMOUNT, mask, &sx) != 0)
            continue;  // gone meanwhile, or a dangling link
        TBrowserEntry e;
        e.folder = S_ISDIR(sx.stx_mode);
        // Links and unknown types get their extension check only now, because a link to a folder
        // is kept whatever its name.
        if (!e.folder && (!S_ISREG(sx.stx_mode) || (type != DT_REG && !exts.ContainsFile(name.trimmed()))))
            continue;
        e.name = name;
        e.path = e.folder ? base + name + QLatin1Char('/') : base + name;
        e.size = e.folder ? 0 : qint64(sx.stx_size);
        e.modifiedMs = statxMs(sx.stx_mtime);
        // Where no birth time is recorded the bit stays unset, and the modification time stands
        // in.
        e.createdMs = (sx.stx_mask & STATX_BTIME) ? statxMs(sx.stx_btime) : e.modifiedMs;
        (e.folder ? dirs : files).push_back(std::move(e));
    }
    ::closedir(dir);
    sortByFoldedName(dirs);
    sortByFoldedName(files);
    dirs.reserve(dirs.size() + files.size());
    for (TBrowserEntry& f : files)
        dirs.push_back(std::move(f));
    return dirs;
}

QStringList ListBrowserEntries(const QString& folder)
{
    const std::vector<TBrowserEntry> entries = ReadBrowserEntries(folder);
    QStringList paths;
    paths.reserve(qsizetype(entries.size()));
    for (const TBrowserEntry& e : entries)
        paths << e.path;
    return paths;
}

QString FolderReadError(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (dir) {
        closedir(dir);
        return {};
    }
    // Saved at once, before another library call can overwrite errno.
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR)
        return {};
    return QString::fromLocal8Bit(strerror(e));
}

// The two numberings differ: List is view code 2 but page 1, Thumbs is view code 1 but page 2.
// Unknown codes fall back to the image page.
int BrowserPageForView(int viewCode)
{
    switch (viewCode) {
    case BrowserViewCode::Thumbs: return BrowserPage::Thumbs;
    case BrowserViewCode::List: return BrowserPage::List;
    default: return BrowserPage::Image;
    }
}

int BrowserViewForPage(int page)
{
    switch (page) {
    case BrowserPage::Thumbs: return BrowserViewCode::Thumbs;
    case BrowserPage::List: return BrowserViewCode::List;
    default: return BrowserViewCode::Image;
    }
}
