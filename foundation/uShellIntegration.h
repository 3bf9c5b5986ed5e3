#pragma once
// The desktop shell as the programs use it: desktop shortcuts (.desktop files), file-type
// registration (a shared-mime-info package and a .desktop file in the user's folders, made
// the default with xdg-mime), type names and the desktop's default-applications settings.
// Outside tools run through ProcessRunner(). GUI thread.
#include <QString>
#include <QStringList>

struct TShellResult {
    bool ok = false;
    QString message;  // what went wrong
    QString path;     // the file written, where there is one
    explicit operator bool() const { return ok; }
};

// One argument of a desktop entry's Exec key as it must stand in the file: quoted when it
// holds a reserved character, with the quoting and then the string escapes applied, and "%"
// doubled so it is never taken as a field code.
QString DesktopExecArgument(const QString& argument);
// The Exec value for a program and its arguments; an argument "%f" (or "%F", "%u", "%U")
// stays a field code.
QString DesktopExecLine(const QString& program, const QStringList& arguments);
// A value of a desktop entry's string keys (Name, Comment, Path, Icon) in file form.
QString DesktopStringValue(const QString& text);

// Writes an executable .desktop launcher. A shortcut name ending in ".lnk" (or without an
// extension) gets ".desktop" instead; result.path is the file written. The arguments text is
// split like a command line; the icon index has no counterpart and is ignored.
TShellResult CreateShortcut(const QString& target, const QString& workingFolder, const QString& shortcutFile,
                            const QString& description, const QString& arguments, const QString& iconFile,
                            int iconIndex);

// Makes the program the user's handler of files with the extension. Defaults as for the
// registry form: the icon is the program, the command the quoted program and quoted "%1",
// the description the extension and "_File". Nothing is written unless extension (not ".")
// program identifier and program path are given. The verb and its caption have no
// counterpart in a .desktop file and are ignored.
TShellResult RegisterFileType(const QString& programPath, const QString& iconFile, const QString& programId,
                              const QString& extension, const QString& command = QString(),
                              const QString& description = QString(), const QString& verb = QString(),
                              const QString& verbCaption = QString(), int iconIndex = 0);
// The .desktop file id RegisterFileType uses for a program identifier.
QString DesktopIdForProgram(const QString& programId);
// The MIME type of files with the extension: the known one, else the one RegisterFileType
// defines for the program identifier. Empty for no extension.
QString MimeTypeForExtension(const QString& extension, const QString& programId = QString());
// True when the user's default handler of the extension's type is the program identifier's
// .desktop file (read from mimeapps.list; no process is started).
bool IsFileTypeRegisteredTo(const QString& extension, const QString& programId);
// The description of the extension's file type; "Unknown File Type" for an empty or lone "."
// extension or one of no known type.
QString GetFileTypeName(const QString& extension);

// File managers watch their folders themselves; this has nothing to do.
void NotifyShellItemUpdated();
// Rebuilds the user's MIME and desktop-file caches.
void NotifyAssociationsChanged();

// Opens the desktop's default-applications settings; false when this desktop has none we know.
bool OpenDefaultAppsSettings();
