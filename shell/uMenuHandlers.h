#pragma once
// What the items of the dynamic menus do: each item carries the path, address or category
// it stands for (its data), and the handler reads everything from there.
#include <QString>

class TfrmMain;

// Recent paths, history and recently closed: opens the path unless the window is busy.
void mnuRecentItemClick(TfrmMain& w, const QString& hint);
// Bookmarks and desktops.
void mnuBookMarkItemClick(TfrmMain& w, const QString& hint);
// A category name or file completed to its file by the list routines' resolver (a bare name
// lies in the categories folder and gets ".ivList" unless it ends in a list extension); empty
// for a name that is refused.
QString CompleteCategoryPath(const QString& categoriesDir, const QString& hint);
void mnuCatAddToItemClick(TfrmMain& w, const QString& hint, const QString& caption);
void mnuCatDeleteFromItemClick(TfrmMain& w, const QString& hint, const QString& caption);
void mnuCatViewItemClick(TfrmMain& w, const QString& hint);
void mnuRecentIVItemClick(TfrmMain& w, const QString& hint);
void mnuTabListItemClick(TfrmMain& w, int tabIndex);
