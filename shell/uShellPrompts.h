#pragma once
// The questions and messages the shell shows, through the shared dialogs. Tests install an
// answerer so that no modal box blocks them.
#include <QString>
#include <functional>

#include "foundation/uAnswer.h"

namespace ShellPrompts {
inline std::function<TAnswer(const QString&)> AskOverride;
inline std::function<void(const QString&, const QString&)> MessageOverride;
TAnswer Ask(const QString& message);
void Warning(const QString& title, const QString& message);
void Information(const QString& title, const QString& message);
}
