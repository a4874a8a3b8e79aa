#pragma once
// What the upgrade program's start-up finds out and its windows work with.

#include <QString>

#include <functional>

namespace tavrel::upg {

// The release this program brings an installation to.
inline constexpr char ReleaseVersion[] = "3.10";

struct UpgState {
    QString gInstallPath; // the folder the upgrade works on, absolute, ending in "/"
    QString gDbConnect;   // the path of its "Tavrel.mdb", opened as a plain file path
    QString gVersion;     // Settings_General.Version as stored; updated by each schema step
};

// A wait of the upgrade program: `ms` milliseconds in 20-ms slices with the window's events
// running between them (SleepWithEvents). Tests record the waits instead.
using Wait = std::function<void(int ms)>;

} // namespace tavrel::upg
