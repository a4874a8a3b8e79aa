/*
 * Words the console's error reports and sends each box through one path: showModuleError() and
 * showCommitFailure() build a text and call message(), which adds the title and passes it to the
 * messageBoxes interface. The methods can be const because they act through the context's
 * references and change no member of it.
 */
#include "console/shell/consolecontext.h"

#include "common/db/errors.h"
#include "common/error.h"
#include "common/sleepwithevents.h"

namespace tavrel::console {

void ConsoleContext::showModuleError(const QString &module) const
{
    message(QStringLiteral("An Error Occured in Module: ") + module, widgets::MsgIcon::Critical);
}

QString commitFailureText(const Error &error, const QString &module)
{
    // Only a lock gets wording of its own; any other error number shows the error's description
    // unchanged.
    const QString reason = error.number() == db::err::Locked ? QStringLiteral(
                               "The record was locked by\r\nanother user. Try again.")
                                                             : error.description();
    return QStringLiteral("Error when updating the record.\n\n") + reason
           + QStringLiteral("\r\n\r\n\r\nModule: ") + module;
}

void ConsoleContext::showCommitFailure(const Error &error, const QString &module) const
{
    message(commitFailureText(error, module), widgets::MsgIcon::Critical);
}

widgets::MsgAnswer ConsoleContext::message(const QString &text, widgets::MsgIcon icon,
                                           widgets::MsgButtons buttons) const
{
    return messageBoxes.show(QLatin1String(ProductTitle), text, icon, buttons);
}

void ConsoleContext::sleepWithEvents(int ms) const
{
    SleepWithEvents(ms, WaitSlicing::Console, clock);
}

} // namespace tavrel::console
