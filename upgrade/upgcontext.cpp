/*
 * Gives the windows and runs one common way to show a message box and to pause.
 */
#include "upgrade/upgcontext.h"

#include "common/error.h"

namespace tavrel::upg {

QString runTimeErrorText(const Error &e)
{
    // The description goes in last, so a "%1" inside it stays as it is.
    return QStringLiteral("Run-time error '%1':\n\n%2").arg(e.number()).arg(e.description());
}

void UpgContext::message(const QString &text, widgets::MsgIcon icon) const
{
    messages.show(QStringLiteral("Tavrel"), text, icon, widgets::MsgButtons::Ok);
}

void UpgContext::runTimeError(const Error &e) const
{
    message(runTimeErrorText(e), widgets::MsgIcon::Critical);
}

void UpgContext::sleep(int ms) const
{
    // With an empty wait, pauses return at once.
    if (wait)
        wait(ms);
}

} // namespace tavrel::upg
