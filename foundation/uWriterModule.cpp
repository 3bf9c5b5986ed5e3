/*
 * Loads the writers module on first use and keeps the outcome, table or null, for the rest of the
 * run.
 */
#include "uWriterModule.h"

#include "uProgramModule.h"

const TWriterModuleApi* WriterModule()
{
    static const TWriterModuleApi* api =
        LoadProgramModuleTable<TWriterModuleApi>(QStringLiteral("vistrel_writers"), "VistrelWriterModule");
    return api;
}

QString WriterModuleMissingText()
{
    return ProgramModuleMissingText(QStringLiteral("writer"), QStringLiteral("vistrel_writers"));
}
