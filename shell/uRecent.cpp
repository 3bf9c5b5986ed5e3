/*
 * Keeps recent-entry lists as pure functions: each takes a list and returns a changed copy, and
 * the caller stores it. Whether a file exists is asked through a callback.
 */
#include "uRecent.h"

#include <QFileInfo>

#include "foundation/uDataStores.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"

QStringList MRUListAdd(const QStringList& list, const QString& item, int limit,
                       const std::function<bool(const QString&)>& exists)
{
    QStringList out = list;
    const int at = [&] {
        for (int i = 0; i < out.size(); ++i)
            if (out[i].compare(item, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }();
    if (at >= 0)
        out.move(at, 0);
    else
        out.prepend(item);
    static const QStringList kept = {QStringLiteral("http:"), QStringLiteral("https:"), QStringLiteral("about:"),
                                     QStringLiteral("image:"), QStringLiteral("file:"), QStringLiteral("ftp:")};
    // Runs backwards so that a removal does not shift entries still to be checked. The item just
    // added is checked too and can drop out again.
    for (int i = out.size() - 1; i >= 0; --i) {
        const QString scheme = ExtractScheme(out[i]).toLower();
        if (!kept.contains(scheme) && !exists(out[i]))
            out.removeAt(i);
    }
    // No size is below a negative limit, so the loop could not end; as 0 it empties the list.
    if (limit < 0)
        limit = 0;
    while (out.size() > limit)
        out.removeLast();
    return out;
}

QStringList RecentCategoryAdd(const QStringList& list, const QString& category)
{
    const QString name = CategoryNameOfFile(category);
    QStringList out = list;
    for (int i = 0; i < out.size(); ++i)
        if (out[i].compare(name, Qt::CaseInsensitive) == 0) {
            out.move(i, 0);
            return out;
        }
    out.prepend(name);
    return out;
}

QString RecentCaption(const QString& entry)
{
    if (entry.contains(QLatin1Char(':')))
        return entry;
    return ShortenPath(entry, 50);
}
