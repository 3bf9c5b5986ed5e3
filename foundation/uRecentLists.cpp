/*
 * Both public functions share addToList, which reads the section's list, puts the entry in front,
 * drops what is not a file if asked, caps the list and writes it back.
 */
#include "uRecentLists.h"

#include <QFileInfo>
#include <QStringList>

#include "uBigIni.h"
#include "uSettings.h"

namespace {
bool addToList(const QString& iniFile, const QString& section, const QString& entry, int maximum, bool prune,
               QString* error)
{
    if (entry.trimmed().isEmpty())
        return true;
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList list;
    ini.ReadNumberedList(section, list);
    // Removing every copy first keeps the list free of duplicates: adding B to A, B, C gives B, A,
    // C.
    list.removeAll(entry);
    list.prepend(entry);
    if (prune) {
        // Goes backwards so that a removal does not shift the items still to be checked.
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            if (!QFileInfo(list[i]).isFile())
                list.removeAt(i);
    }
    // A negative maximum counts as 0 and empties the list.
    const qsizetype limit = qMax(0, maximum);
    if (list.size() > limit)
        list.resize(limit);
    ini.WriteNumberedList(section, list);
    if (!iniStore.Save()) {
        if (error)
            *error = ini.LastError();
        return false;
    }
    return true;
}
}

bool AddToMRUList(const QString& iniFile, const QString& section, const QString& entry, int maximum, QString* error)
{
    return addToList(iniFile, section, entry, maximum, false, error);
}

bool AddToMRUListPruned(const QString& iniFile, const QString& section, const QString& entry, int maximum,
                        QString* error)
{
    return addToList(iniFile, section, entry, maximum, true, error);
}
