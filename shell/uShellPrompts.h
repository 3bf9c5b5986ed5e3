#pragma once
// The questions and messages the shell shows, through the shared dialogs. Tests install an
// answerer so that no modal box blocks them.
#include <QString>
#include <functional>

namespace ShellPrompts {
inline std::function<int(const QString&)> AskOverride;
inline std::function<void(const QString&, const QString&)> MessageOverride;
int Ask(const QString& message);  // 6 yes, 7 no
void Warning(const QString& title, const QString& message);
void Information(const QString& title, const QString& message);
}
