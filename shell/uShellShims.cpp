/*
 * Small helpers on text, paths and dialogs for the shell. The address and extension functions work
 * on the characters alone, while the folder and list functions ask Qt about the machine; the list
 * tidy is the one that rewrites a file. Questions and messages look first at the override
 * functions in the header, one pair for the whole program, and open a message box only while the
 * matching override is empty.
 */
#include "uShellShims.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUuid>

#include "foundation/uBigIni.h"

namespace ShellShim {

QString ExtractScheme(const QString& text)
{
    const QString t = text.trimmed();
    const int p = t.indexOf(QLatin1Char(':'));
    return p < 0 ? QString() : t.left(p + 1);
}

QString UrlHost(const QString& url)
{
    QString rest = url.trimmed();
    const int p = rest.indexOf(QLatin1Char(':'));
    if (p >= 0)
        rest = rest.mid(p + 1);
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    int end = rest.size();
    // The earliest of the three marks ends the host, whatever order they are tried in, because end
    // can only shrink.
    for (QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const int q = rest.indexOf(c);
        if (q >= 0 && q < end)
            end = q;
    }
    return rest.left(end);
}

QString IncludeTrailingSlash(const QString& path)
{
    // An empty path stays empty; with a slash added it would name the root folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString GetShellFolder(const QString& name)
{
    QStandardPaths::StandardLocation loc;
    // The name is lower-cased first, so the literals below, the braced one included, must be
    // written in lower case to match.
    const QString n = name.toLower();
    if (n == QLatin1String("appdata"))
        loc = QStandardPaths::GenericDataLocation;
    else if (n == QLatin1String("personal"))
        loc = QStandardPaths::DocumentsLocation;
    else if (n == QLatin1String("my pictures"))
        loc = QStandardPaths::PicturesLocation;
    else if (n == QLatin1String("downloads") || n == QLatin1String("{374de290-123f-4565-9164-39c4925e467b}"))
        loc = QStandardPaths::DownloadLocation;
    else if (n == QLatin1String("desktop"))
        loc = QStandardPaths::DesktopLocation;
    else
        return QString();
    return IncludeTrailingSlash(QStandardPaths::writableLocation(loc));
}

QString NewGUIDString() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

// n only decides whether to shorten; it does not set the length of the result. With n = 30,
// "/data/photos/holiday/2020/trip/a.jpg" (36 characters) becomes "/data/photos/ho.../trip/a.jpg".
QString ShortenPath(const QString& path, int n)
{
    if (path.size() < n)
        return path;
    const QFileInfo fi(path);
    return path.left(15) + QStringLiteral(".../") + QFileInfo(fi.path()).fileName() + QLatin1Char('/') + fi.fileName();
}

void TidyMRUSection(const QString& iniFile, const QString& section)
{
    TBigIniFile ini(iniFile);
    QStringList list;
    ini.ReadNumberedList(section, list);
    QStringList kept;
    for (const QString& e : list) {
        const QString l = e.toLower();
        // Entries with a web or "about:" scheme are kept unchecked, since a file test on them
        // would fail and drop them.
        if (l.contains(QLatin1String("http:")) || l.contains(QLatin1String("https:")) || l.contains(QLatin1String("ftp:"))
            || l.contains(QLatin1String("about:")) || QFileInfo::exists(e))
            kept << e;
    }
    // The file is written only when an entry was dropped.
    if (kept != list) {
        ini.WriteNumberedList(section, kept);
        ini.UpdateFile();
    }
}

int AskQuestion(const QString& message)
{
    if (AskOverride)
        return AskOverride(message);
    const auto r = QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Question"), message,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return r == QMessageBox::Yes ? 6 : 7;
}

void ShowWarning(const QString& title, const QString& message)
{
    if (MessageOverride)
        return MessageOverride(title, message);
    QMessageBox::warning(QApplication::activeWindow(), title, message);
}

void ShowInformation(const QString& title, const QString& message)
{
    if (MessageOverride)
        return MessageOverride(title, message);
    QMessageBox::information(QApplication::activeWindow(), title, message);
}
}

namespace ShellShim {
bool ExtensionInList(const QString& ext, const QString& list)
{
    if (ext.isEmpty())
        return false;
    const QStringList items = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The ".tif" rule works one way: ".tif" is found in a list holding ".tiff", but ".tiff" is not
    // found in one holding only ".tif".
    for (const QString& item : items)
        if (item.compare(ext, Qt::CaseInsensitive) == 0
            || (ext.compare(QLatin1String(".tif"), Qt::CaseInsensitive) == 0 && item == QLatin1String(".tiff")))
            return true;
    return false;
}

QString LowerExtension(const QString& path)
{
    // The folder part is cut off first, so a dot in a folder name is not taken for an extension:
    // "/a.b/readme" gives an empty text.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}
}
