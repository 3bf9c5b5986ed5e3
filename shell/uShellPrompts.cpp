/*
 * Sends each prompt to its override when one is set, otherwise to the foundation's function;
 * warnings and information share MessageOverride, which receives only title and text.
 */
#include "uShellPrompts.h"

#include "foundation/uAsk.h"
#include "foundation/uWarning.h"

namespace ShellPrompts {
TAnswer Ask(const QString& message) { return AskOverride ? AskOverride(message) : AskQuestion(message); }

void Warning(const QString& title, const QString& message)
{
    if (MessageOverride)
        MessageOverride(title, message);
    else
        ShowWarning(title, message);
}

void Information(const QString& title, const QString& message)
{
    if (MessageOverride)
        MessageOverride(title, message);
    else
        ShowInformation(title, message);
}
}
