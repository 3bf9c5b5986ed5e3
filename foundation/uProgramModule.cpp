/*
 * Looks for a module's entry point in two places near the program and remembers why loading
 * failed. ResolveProgramModule stores the error under the module's name and
 * ProgramModuleMissingText reads it back for the message, both under the same lock.
 */
#include "uProgramModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace {
QMutex g_lock;
// Per module: the loader's error of the last failed attempt, for the message.
QHash<QString, QString>& loadErrors()
{
    static QHash<QString, QString> errors;
    return errors;
}
}

QStringList ProgramModuleCandidates(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir + QStringLiteral("/lib") + name, dir + QStringLiteral("/../lib/vistrel/lib") + name};
}

QFunctionPointer ResolveProgramModule(const QString& name, const char* entry)
{
    QMutexLocker lock(&g_lock);
    QString error;
    for (const QString& file : ProgramModuleCandidates(name)) {
        QLibrary lib(file);
        if (QFunctionPointer fn = lib.resolve(entry))
            return fn;  // never unloaded: its code and objects are in use from here on
        // Only a file that exists has an error worth showing, and the first one is kept. If it
        // stays empty, the message lists the places looked at instead.
        if (QFileInfo::exists(file + QStringLiteral(".so")) && error.isEmpty())
            error = lib.errorString();
    }
    loadErrors().insert(name, error);
    return nullptr;
}

QString ProgramModuleMissingText(const QString& what, const QString& name)
{
    QString error;
    {
        QMutexLocker lock(&g_lock);
        error = loadErrors().value(name);
    }
    if (!error.isEmpty())
        return QStringLiteral("The %1 module lib%2 cannot be loaded: %3").arg(what, name, error);
    // The separator carries the ending for each name but the last, which gets its own.
    return QStringLiteral("The %1 module lib%2 is missing (looked for %3)")
        .arg(what, name, ProgramModuleCandidates(name).join(QStringLiteral(".so, ")) + QStringLiteral(".so"));
}
