// Feeds arbitrary bytes to the readers of outside files in the list and store module: an
// image list (as a list file and as a category) and a comic archive.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

#include "uDataStores.h"
#include "uListFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString list = dir.path() + QStringLiteral("/l.ivList");
    const QString comic = dir.path() + QStringLiteral("/c.cbz");
    for (const QString& path : {list, comic}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QStringList entries;
    LoadListFile(list, entries);
    for (const QString& e : entries)
        ListPathToLine(dir.path(), e);
    QString error;
    CountComicPages(comic, &error);
    return 0;
}
