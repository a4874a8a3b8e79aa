#pragma once
// The service's application object. Its loop waits on a few UDP sockets and its timers, and
// under the poll engine's pacing it wakes for nearly every answer: Qt's own poll()-based event
// dispatcher does a wake-up with less work than the GLib main loop that Qt picks by default.

#include <QCoreApplication>

#include <memory>

namespace tavrel {

// A QCoreApplication on Qt's own dispatcher. QT_NO_GLIB, which selects it, is set only while
// the object is made, so the programs the service starts do not inherit it; a value of the
// caller's own stays as it is and decides.
inline std::unique_ptr<QCoreApplication> makeServiceApplication(int &argc, char **argv)
{
    const bool ours = !qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (ours)
        qputenv("QT_NO_GLIB", "1");
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    if (ours)
        qunsetenv("QT_NO_GLIB");
    return app;
}

} // namespace tavrel
