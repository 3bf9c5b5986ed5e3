#pragma once
// Helpers shared by the batch windows and their runs: folder and time texts, the set of names
// a run must not write over, and the small hooks into the main window.
#include <QString>
#include <QStringList>

#include "uBatchNames.h"

// The extensions the Add Directory commands scan for.
extern const QString BatchScanExtensions;

class IVistrelServices;

// The main window's start folder and menus, through its services.
QString BatchStartFolder(IVistrelServices& services);
void BatchRememberFolder(IVistrelServices& services, const QString& file);
void BatchRebuildMainMenus(IVistrelServices& services);

class QListWidget;
class QWidget;
struct TFileListColumn;

// The columns of the batch windows' file lists: Path, Filename, Size, MD5.
QList<TFileListColumn> BatchFileColumns();

// Shared commands of the batch windows; title heads their messages.
// Asks for a folder and whether to search it recursively; the image files found, in order.
QStringList BatchAskFolderFiles(IVistrelServices& services, QWidget* parent, const QString& caption, const QString& recurseQuestion);
// Asks for an image list file; its entries (none when cancelled or missing).
QStringList BatchAskListFiles(IVistrelServices& services, QWidget* parent, const QString& caption, const QString& filter);
// Asks for a file name to save to, starting at start (the batch start folder when empty); a name
// typed without an extension gets ext. Empty when cancelled.
QString BatchAskSaveName(IVistrelServices& services, QWidget* parent, const QString& caption, const QString& filter, const QString& ext,
                         const QString& start = QString());
// Saves the log's lines to a file the user names, then offers to clear the log.
void BatchSaveLog(IVistrelServices& services, QWidget* parent, QListWidget* log, const QString& title);
// Opens the help page from the program's help folder, or warns with missingText.
void BatchOpenHelp(IVistrelServices& services, const QString& page, const QString& title, const QString& missingText);
