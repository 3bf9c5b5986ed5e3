#pragma once
// The document folder the frames' open and save dialogs start in, and the save-name question
// they share. Without a main window (tests) the folder is empty.
#include <QString>

// recDirOptions.LastDocumentDir with a trailing "/"; empty without a main window.
QString LastDocumentDir();
// Remembers the folder of the file as LastDocumentDir.
void StoreLastDocumentDir(const QString& file);
class IHost;

// Asks the host for a file to save with the filter ("Caption|*.a;*.b"); a name typed without
// the extension gets it. Empty when cancelled.
QString AskSaveFileName(IHost& host, const QString& title, const QString& filter, const QString& start,
                        const QString& ext);
