#pragma once
// Parts of the programs that bring large libraries with them (network, code generators, the
// text editor, codecs) live in modules of their own, loaded the first time they are needed, so
// those libraries stay out of every program start. A module lib<name>.so lies beside the program
// or in its library folder ../lib/vistrel and hands out one table of functions.
#include <QString>
#include <QStringList>

// Where lib<name> is looked for, in order.
QStringList ProgramModuleCandidates(const QString& name);
// Loads lib<name> and resolves its entry point; null when no candidate has it. A loaded module
// stays loaded for the rest of the run. Thread-safe.
QFunctionPointer ResolveProgramModule(const QString& name, const char* entry);
// Why lib<name> could not be used, for messages: missing (with the places looked at) or the
// loader's own error (a library it needs is not installed, say).
QString ProgramModuleMissingText(const QString& what, const QString& name);

// The module's table: entry() returns a table whose first member, Size, equals the size of the
// table this program was built with (a module left over from another build is refused).
template <typename Api>
const Api* LoadProgramModuleTable(const QString& name, const char* entry)
{
    using Fn = const Api* (*)();
    auto fn = reinterpret_cast<Fn>(ResolveProgramModule(name, entry));
    const Api* table = fn ? fn() : nullptr;
    return table && table->Size == int(sizeof(Api)) ? table : nullptr;
}
