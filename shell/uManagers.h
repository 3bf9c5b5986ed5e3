#pragma once
// The stores behind the manager pages of the settings tab (the size presets are in
// foundation/uSizePresets.h): numbered recent lists
// (recent files, history, desktops, closed tabs, folders, recent categories), plain text lists
// (category names, tagged files) and the folder repository index.
//
// Every routine opens its file, applies one change to the file as it stands now and writes it
// back, so entries that another window added while a manager page was open survive, and a
// list that was cleared stays cleared. Nothing here shows a dialog.
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/uSizePresets.h"

// ---- Numbered lists -------------------------------------------------------------------------
// The recent lists the recent-list manager shows, by selector index.
QString RecentListSection(int index);
QStringList ReadNumberedSection(const QString& iniFile, const QString& section);
bool WriteNumberedSection(const QString& iniFile, const QString& section, const QStringList& list);
// Removes the entries (compared exactly) from the section as stored now.
bool RemoveFromNumberedSection(const QString& iniFile, const QString& section, const QStringList& entries);
// Appends the entries not listed yet (compared ignoring case).
bool AppendToNumberedSection(const QString& iniFile, const QString& section, const QStringList& entries);
// Replaces the first entry equal to oldEntry; nothing when it is gone.
bool ReplaceInNumberedSection(const QString& iniFile, const QString& section, const QString& oldEntry,
                              const QString& newEntry);
// Empties the list as stored; other keys of the section stay.
bool ClearNumberedSection(const QString& iniFile, const QString& section);
// True for an entry that names an existing file or folder, or is a web or "about:" address.
bool RecentEntryStillValid(const QString& entry);
// Removes entries that name nothing any more (folders and addresses are kept); the number
// removed.
int CheckRecentSection(const QString& iniFile, const QString& section);
// Erases [RecentlyClosed], [MRU], [Recent], [History], [Folders], [Desktops] and [IVLists];
// the desktop auto-save switch kept in [Desktops] stays.
bool ClearAllRecentLists(const QString& iniFile);

// ---- Plain text lists (one entry a line) ----------------------------------------------------
QStringList ReadTextList(const QString& fileName);
// Writes atomically; false when the file could not be written.
bool WriteTextList(const QString& fileName, const QStringList& lines);
