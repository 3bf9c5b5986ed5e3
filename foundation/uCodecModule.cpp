/*
 * Finds the codec library in one of two places relative to the program, takes its function table
 * and keeps the answer for the whole run.
 */
#include "uCodecModule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace {
using ApiFn = const TCodecModuleApi* (*)();

QStringList candidates()
{
    // The names carry no suffix; QLibrary tries the platform's own, such as .so on Linux.
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir + QStringLiteral("/libvistrel_codecs"), dir + QStringLiteral("/../lib/vistrel/libvistrel_codecs")};
}
}

const TCodecModuleApi* CodecModule()
{
    // The static is initialised once, so a null result is kept too: a module installed later is
    // found only after a restart.
    static const TCodecModuleApi* api = []() -> const TCodecModuleApi* {
        for (const QString& name : candidates()) {
            QLibrary lib(name);
            if (auto fn = reinterpret_cast<ApiFn>(lib.resolve("VistrelCodecModule"))) {
                const TCodecModuleApi* table = fn();
                if (table && table->Size == int(sizeof(TCodecModuleApi)))
                    return table;  // the library stays loaded for the rest of the run
            }
        }
        return nullptr;
    }();
    return api;
}

QString CodecModuleMissingText()
{
    return QStringLiteral("The codec module libvistrel_codecs is missing (looked for %1)")
        .arg(candidates().join(QStringLiteral(", ")));
}
