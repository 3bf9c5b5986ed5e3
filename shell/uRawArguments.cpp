/*
 * Turns names from the command line, the working folder and drops into strings through
 * PathFromNative, so that bytes which are not UTF-8 survive. A drop is read from its raw address
 * list first and from Qt's decoded addresses only when that list is absent.
 */
#include "uRawArguments.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <unistd.h>

#include <climits>

#include "foundation/uNativePath.h"

QStringList ArgumentsFromArgv(int argc, const char* const* argv)
{
    QStringList out;
    for (int i = 1; i < argc; ++i)
        out << PathFromNative(QByteArray(argv[i]));
    return out;
}

QString CurrentFolder()
{
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf))
        return PathFromNative(QByteArray(buf));
    return QDir::currentPath();
}

QStringList PathsFromUriList(const QByteArray& uriList)
{
    QStringList out;
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || !line.toLower().startsWith("file:"))
            continue;
        QByteArray rest = line.mid(5);
        if (rest.startsWith("//")) {
            // An authority: empty or "localhost" names this machine; another host is not local.
            const qsizetype slash = rest.indexOf('/', 2);
            // For "//localhost/a%20b" slash is 11, so the host is the 9 characters from index 2
            // and the path is "/a%20b".
            const QByteArray host = slash < 0 ? rest.mid(2) : rest.mid(2, slash - 2);
            if (!host.isEmpty() && host.toLower() != "localhost")
                continue;
            rest = slash < 0 ? QByteArray() : rest.mid(slash);
        }
        if (!rest.startsWith('/'))
            continue;
        // The cut comes before the percent-decoding, so an encoded %3F or %23 stays part of the
        // file name.
        const qsizetype end = rest.indexOf('?') >= 0 ? rest.indexOf('?') : rest.indexOf('#');
        if (end >= 0)
            rest.truncate(end);
        out << PathFromNative(QByteArray::fromPercentEncoding(rest));
    }
    return out;
}

QStringList DroppedPaths(const QMimeData& mime)
{
    const QString uriList = QStringLiteral("text/uri-list");
    if (mime.hasFormat(uriList))
        return PathsFromUriList(mime.data(uriList));
    QStringList out;
    for (const QUrl& u : mime.urls())
        if (u.isLocalFile())
            out << u.toLocalFile();
    return out;
}
