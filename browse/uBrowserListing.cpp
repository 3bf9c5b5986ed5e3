#include "uBrowserListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include <dirent.h>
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
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QStringList ListBrowserEntries(const QString& folder)
{
    QStringList dirs, files;
    const QString base = AddTrailingBackslash(folder);
    if (base.isEmpty() || !PathIsFolder(base))
        return {};
    ListSubFolders(base, dirs);
    SortCaseInsensitive(dirs);
    FindFiles(base, files, BrowserExtensionList, false);
    SortCaseInsensitive(files);
    return dirs + files;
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
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR)
        return {};
    return QString::fromLocal8Bit(strerror(e));
}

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
