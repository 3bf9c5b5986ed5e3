#include "uShellIntegration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include "uAtomicWrite.h"
#include "uProcessRunner.h"
#include "uTextUtils.h"
#include "uWallpaper.h"

namespace {

const QString kUnknownType = QStringLiteral("Unknown File Type");

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

bool isFieldCode(const QString& a)
{
    return a == QLatin1String("%f") || a == QLatin1String("%F") || a == QLatin1String("%u") || a == QLatin1String("%U");
}

// Lower-case letters, digits and "-" / "_" only: a safe piece of a file or type name.
QString slug(const QString& text)
{
    QString out;
    for (QChar c : text.trimmed().toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('_'))
            out += c;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    while (out.startsWith(QLatin1Char('-')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("file") : out;
}

QString normalisedExtension(const QString& extension)
{
    const QString e = extension.trimmed();
    if (e.isEmpty() || e == QLatin1String("."))
        return {};
    return e.startsWith(QLatin1Char('.')) ? e : QLatin1Char('.') + e;
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const WriteResult w = WriteFileAtomic(path, bytes);
    if (!w) {
        *error = w.message;
        return false;
    }
    return true;
}

QString xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The value of a key in the first group of a desktop file; empty when missing.
QString desktopKey(const QString& file, const QString& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = key + QLatin1Char('=');
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

// The default handler of a MIME type in the user's mimeapps.list files.
QString defaultDesktopId(const QString& mimeType)
{
    for (const QString& file : {configHome() + QStringLiteral("/mimeapps.list"),
                                dataHome() + QStringLiteral("/applications/mimeapps.list")}) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool inDefaults = false;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inDefaults = line == QLatin1String("[Default Applications]");
            } else if (inDefaults && line.startsWith(mimeType + QLatin1Char('='))) {
                const QString first = line.mid(mimeType.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts).value(0);
                if (!first.isEmpty())
                    return first.trimmed();
            }
        }
    }
    return {};
}


}  // namespace

QString DesktopExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        quote = quote || reserved.contains(c);
    QString q;
    if (quote) {
        q += QLatin1Char('"');
        for (QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                q += QLatin1Char('\\');
            q += c;
        }
        q += QLatin1Char('"');
    } else {
        q = argument;
    }
    q.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The string escapes of the file format are undone before the quoting is read.
    return DesktopStringValue(q);
}

QString DesktopExecLine(const QString& program, const QStringList& arguments)
{
    QStringList parts{DesktopExecArgument(program)};
    for (const QString& a : arguments)
        parts << (isFieldCode(a) ? a : DesktopExecArgument(a));
    return parts.join(QLatin1Char(' '));
}

QString DesktopStringValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    // A leading blank would be dropped by readers.
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

TShellResult CreateShortcut(const QString& target, const QString& workingFolder, const QString& shortcutFile,
                            const QString& description, const QString& arguments, const QString& iconFile, int)
{
    TShellResult r;
    if (target.trimmed().isEmpty() || shortcutFile.trimmed().isEmpty()) {
        r.message = QStringLiteral("no target or shortcut name");
        return r;
    }
    QString file = shortcutFile;
    const QFileInfo fi(file);
    if (fi.suffix().compare(QLatin1String("lnk"), Qt::CaseInsensitive) == 0)
        file.chop(4);
    if (QFileInfo(file).suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".desktop");
    const QString name = description.isEmpty() ? QFileInfo(file).completeBaseName() : description;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + DesktopStringValue(name) + QLatin1Char('\n');
    if (!description.isEmpty())
        text += QStringLiteral("Comment=") + DesktopStringValue(description) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + DesktopExecLine(target, QProcess::splitCommand(arguments)) + QLatin1Char('\n');
    if (!workingFolder.isEmpty())
        text += QStringLiteral("Path=") + DesktopStringValue(workingFolder) + QLatin1Char('\n');
    if (!iconFile.isEmpty())
        text += QStringLiteral("Icon=") + DesktopStringValue(iconFile) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (!writeWhole(file, text.toUtf8(), &r.message))
        return r;
    // Desktops run a launcher on the desktop only when it is executable.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    r.ok = true;
    r.path = file;
    return r;
}

QString DesktopIdForProgram(const QString& programId)
{
    return slug(programId) + QStringLiteral(".desktop");
}

QString MimeTypeForExtension(const QString& extension, const QString& programId)
{
    const QString ext = normalisedExtension(extension);
    if (ext.isEmpty())
        return {};
    const QMimeType t = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + ext, QMimeDatabase::MatchExtension);
    if (t.isValid() && !t.isDefault())
        return t.name();
    if (programId.trimmed().isEmpty())
        return {};
    return QStringLiteral("application/x-") + slug(programId) + QLatin1Char('-') + slug(ext.mid(1));
}

TShellResult RegisterFileType(const QString& programPath, const QString& iconFile, const QString& programId,
                              const QString& extension, const QString& command, const QString& description,
                              const QString&, const QString&, int)
{
    TShellResult r;
    const QString ext = normalisedExtension(extension);
    if (ext.isEmpty() || programId.trimmed().isEmpty() || programPath.trimmed().isEmpty()) {
        r.message = QStringLiteral("no extension, program identifier or program");
        return r;
    }
    const QString icon = iconFile.isEmpty() ? programPath : iconFile;
    const QString desc = description.isEmpty() ? ext + QStringLiteral("_File") : description;

    // The command line, with the registry's "%1" as the file's field code.
    QStringList argv = command.isEmpty() ? QStringList{programPath, QStringLiteral("%1")} : QProcess::splitCommand(command);
    if (argv.isEmpty()) {
        r.message = QStringLiteral("empty command");
        return r;
    }
    const QString program = argv.takeFirst();
    bool hasFile = false;
    for (QString& a : argv)
        if (a == QLatin1String("%1")) {
            a = QStringLiteral("%f");
            hasFile = true;
        }
    if (!hasFile)
        argv << QStringLiteral("%f");

    const QString mimeType = MimeTypeForExtension(ext, programId);
    const bool ownType = MimeTypeForExtension(ext).isEmpty();
    const QString mimeDir = dataHome() + QStringLiteral("/mime");
    if (ownType) {
        const QString xml = QStringLiteral(
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                "  <mime-type type=\"%1\">\n"
                                "    <comment>%2</comment>\n"
                                "    <glob pattern=\"*%3\"/>\n"
                                "  </mime-type>\n"
                                "</mime-info>\n")
                                .arg(mimeType, xmlEscaped(desc), xmlEscaped(ext.toLower()));
        if (!writeWhole(mimeDir + QStringLiteral("/packages/vistrel-") + slug(mimeType) + QStringLiteral(".xml"),
                        xml.toUtf8(), &r.message))
            return r;
    }

    const QString desktopId = DesktopIdForProgram(programId);
    const QString desktopFile = dataHome() + QStringLiteral("/applications/") + desktopId;
    QStringList types = desktopKey(desktopFile, QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!types.contains(mimeType))
        types << mimeType;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + DesktopStringValue(QFileInfo(programPath).completeBaseName()) + QLatin1Char('\n');
    text += QStringLiteral("Comment=") + DesktopStringValue(desc) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + DesktopExecLine(program, argv) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + DesktopStringValue(icon) + QLatin1Char('\n');
    text += QStringLiteral("MimeType=") + types.join(QLatin1Char(';')) + QStringLiteral(";\n");
    text += QStringLiteral("NoDisplay=true\nTerminal=false\n");
    if (!writeWhole(desktopFile, text.toUtf8(), &r.message))
        return r;

    NotifyAssociationsChanged();
    IProcessRunner& run = ProcessRunner();
    const TProcessResult p = run.Run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), desktopId, mimeType});
    if (!p.ok()) {
        r.message = QStringLiteral("xdg-mime could not make %1 the default for %2").arg(desktopId, mimeType);
        r.path = desktopFile;
        return r;
    }
    r.ok = true;
    r.path = desktopFile;
    return r;
}

bool IsFileTypeRegisteredTo(const QString& extension, const QString& programId)
{
    const QString type = MimeTypeForExtension(extension, programId);
    return !type.isEmpty() && defaultDesktopId(type) == DesktopIdForProgram(programId);
}

QString GetFileTypeName(const QString& extension)
{
    const QString ext = normalisedExtension(extension);
    if (ext.isEmpty())
        return kUnknownType;
    const QMimeType t = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + ext, QMimeDatabase::MatchExtension);
    if (!t.isValid() || t.isDefault() || t.comment().isEmpty())
        return kUnknownType;
    return t.comment();
}

void NotifyShellItemUpdated()
{
}

void NotifyAssociationsChanged()
{
    IProcessRunner& run = ProcessRunner();
    const QString mimeDir = dataHome() + QStringLiteral("/mime");
    if (QFileInfo(mimeDir + QStringLiteral("/packages")).isDir() && !run.FindProgram(QStringLiteral("update-mime-database")).isEmpty())
        run.Run(QStringLiteral("update-mime-database"), {mimeDir}, 30000);
    const QString apps = dataHome() + QStringLiteral("/applications");
    if (QFileInfo(apps).isDir() && !run.FindProgram(QStringLiteral("update-desktop-database")).isEmpty())
        run.Run(QStringLiteral("update-desktop-database"), {apps}, 30000);
}


bool OpenDefaultAppsSettings()
{
    struct Tool {
        DesktopBackend desktop;
        const char* program;
        QStringList args;
    };
    const Tool tools[] = {
        {DesktopBackend::Gnome, "gnome-control-center", {QStringLiteral("default-apps")}},
        {DesktopBackend::Cinnamon, "cinnamon-settings", {QStringLiteral("default")}},
        {DesktopBackend::Mate, "mate-default-applications-properties", {}},
        {DesktopBackend::Kde, "systemsettings", {QStringLiteral("kcm_filetypes")}},
        {DesktopBackend::Kde, "systemsettings5", {QStringLiteral("kcm_filetypes")}},
        {DesktopBackend::Xfce, "xfce4-mime-settings", {}},
    };
    IProcessRunner& run = ProcessRunner();
    const DesktopBackend desktop = CurrentDesktopBackend();
    for (const Tool& t : tools) {
        const QString program = QString::fromLatin1(t.program);
        if (t.desktop == desktop && !run.FindProgram(program).isEmpty())
            return run.StartDetached(program, t.args);
    }
    return false;
}
