#pragma once
// TEMPORARY stand-ins for shared helpers that are still being written in foundation/.
// Each one is replaced by the real helper as soon as that lands on main; nothing outside
// shell/ may include this header.
#include <QString>
#include <QStringList>
#include <functional>

namespace ShellShim {
// Text up to and including the first ":" of the trimmed text; empty without one.
QString ExtractScheme(const QString& text);
// Host part of an address such as "about://welcome" ("welcome").
QString UrlHost(const QString& url);
QString IncludeTrailingSlash(const QString& path);
// The user's named folders ("AppData", "Personal", "My Pictures", "Downloads", "Desktop"),
// with a trailing "/"; empty when unknown.
QString GetShellFolder(const QString& name);
QString NewGUIDString();
QString ShortenPath(const QString& path, int n);
// Drops vanished local entries from a numbered list section of an INI file.
void TidyMRUSection(const QString& iniFile, const QString& section);

// Questions and messages. Tests install an answerer so that no dialog blocks them.
inline std::function<int(const QString&)> AskOverride;
int AskQuestion(const QString& message);  // 6 yes, 7 no
inline std::function<void(const QString&, const QString&)> MessageOverride;
void ShowWarning(const QString& title, const QString& message);
void ShowInformation(const QString& title, const QString& message);
}

namespace ShellShim {
// True when ext (".jpg", lower-case) is one of the blank-separated extensions of list, as a
// whole extension; ".tif" also matches ".tiff".
bool ExtensionInList(const QString& ext, const QString& list);
// Lower-cased extension of the last path component, dot included; empty when none.
QString LowerExtension(const QString& path);
}
