#pragma once
// Macro expanders: turn a user-written mask into text by replacing tokens.
// - ExpandRenameMask: "#...#" tokens (batch output names, text-output report lines).
// - ExpandFileMacros: "{...}" tokens describing one file (renames, generated names).
// - ExpandComicMacros: "{...}" tokens describing one comic archive.
// - ExpandTextMacros: "{...}" tokens for user folders, names, date, time and characters.
// Tokens match in any letter case; text that is no token (an unknown token too) stays.
// Expansion is a single pass: text a token produced is never scanned again, so a file named
// "x{index}.jpg" keeps its name. Values taken from file names, EXIF texts and other outside
// text are single name components: "/" and "\" are removed and a value of "." or ".." loses
// its dots, so an expanded name cannot climb out of its folder.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <span>

// The clock and locale the expanders read; tests fix both.
struct TMacroEnvironment {
    QDateTime Now;               // null: the current local time when the routine runs
    QLocale Locale = QLocale();  // short date and long time formats, weekday names
    qint64 TickCount = -1;       // -1: milliseconds since boot ({tempfile})
};

// One entry of a token table. Help is the line the help texts show (empty when none);
// consecutive entries with the same Group belong together (menus separate groups).
struct TMacroToken {
    const char* Token;
    const char* Help;
    int Group;
};

// Token tables, shared with the rename-mask help and the macro editor's menu.
std::span<const TMacroToken> RenameMaskTokens();
std::span<const TMacroToken> FileMacroTokens();
std::span<const TMacroToken> ComicMacroTokens();
std::span<const TMacroToken> TextMacroTokens();
// Page tokens that only the contact-sheet generator expands (the editor's sub-menu).
std::span<const TMacroToken> ContactSheetPageTokens();
// The lines of the rename-mask help, groups separated by an empty line.
QStringList RenameMaskHelpLines();

QString ExpandRenameMask(const QString& mask, const QString& filePath, const QString& fileName, int index,
    const TMacroEnvironment& env = {});
// A missing file returns the mask unchanged.
QString ExpandFileMacros(const QString& filePath, const QString& mask, int index, const TMacroEnvironment& env = {});
QString ExpandComicMacros(const QString& archivePath, const QString& mask, const QString& series, int pageCount,
    int volume, const TMacroEnvironment& env = {});
QString ExpandTextMacros(const QString& text, const TMacroEnvironment& env = {});
