#pragma once
// Recent-entry lists (newest first, no duplicates, capped) kept as a numbered list in a
// section of any INI file.
#include <QString>

// Puts the entry first in the section's list (moving it there when listed), keeps at most
// `maximum` entries and saves the file. An entry that is blank after trimming changes nothing
// and leaves the file unopened. Entries compare case-sensitively, as file paths do here.
// Returns false (with the reason in *error) when the file could not be saved.
bool AddToMRUList(const QString& iniFile, const QString& section, const QString& entry, int maximum,
                  QString* error = nullptr);
// As AddToMRUList, and drops every entry that is not an existing file (folders, addresses and
// vanished files, the new entry included) before the list is capped.
bool AddToMRUListPruned(const QString& iniFile, const QString& section, const QString& entry, int maximum,
                        QString* error = nullptr);
