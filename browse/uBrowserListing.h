#pragma once
// What the folder browser lists: sub-folders first, then the images and the program's own
// documents of the folder, each group in case-insensitive order.
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/uFileListModel.h"

// Image extensions followed by the program's own document extensions.
extern const QString BrowserExtensionList;
// Extensions the "Select - &Documents" command picks.
extern const QString BrowserDocumentList;

// Full paths: sub-folders (each ending in "/") sorted, then the listed files sorted.
// A missing folder lists nothing.
QStringList ListBrowserEntries(const QString& folder);
// One listed entry with what a single stat of it gave (links followed).
using TBrowserEntry = TFileEntry;
// The same entries in the same order as ListBrowserEntries, read in one pass over the folder
// with one stat each, so the browser does not have to stat them again.
std::vector<TBrowserEntry> ReadBrowserEntries(const QString& folder);

// Why an existing folder cannot be listed (the system's reason, "Permission denied"); empty
// when it can be, or when it does not exist at all.
QString FolderReadError(const QString& folder);

// Case-insensitive text order; names equal but for case keep a fixed order.
void SortCaseInsensitive(QStringList& list);

// The stored default view ([ImageBrowser] DefaultView) and the notebook page that shows it.
namespace BrowserViewCode {
enum : int { Image = 0, Thumbs = 1, List = 2 };
}
namespace BrowserPage {
enum : int { Image = 0, List = 1, Thumbs = 2 };
}
int BrowserPageForView(int viewCode);
int BrowserViewForPage(int page);
