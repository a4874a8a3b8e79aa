#pragma once
// The two runs of the upgrade program, each carried out in one go from its progress window:
//
//   Upgrade      the stored schema is older than 3.10: stop and remove the service, replace the
//                program files with the new ones waiting in "Temp/", upgrade the database,
//                register the service again through TavrelSrv and start it;
//   NewInstall   the schema is already 3.10: the same without the files and the database.
//
// The run talks to the service manager only through the service-control wrappers; the service
// registers and removes itself when TavrelSrv is run with "-install_noMsg" or "-uninstall".
// It reports success only once the service is seen running.

#include "upgrade/upgcontext.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrel::upg {

enum class RunKind { Upgrade, NewInstall };

// One program file the upgrade replaces: first the old files only removed, then the new file
// from "Temp/" put in place of the target.
struct ProgramFile {
    int progress;
    QStringList removed; // files deleted when present; nothing replaces them
    QString source;      // in "Temp/"
    QString target;
};
const QList<ProgramFile> &programFiles();

// Where a run shows how far it is.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void setInfo(const QString &text) = 0;
    virtual void setProgress(int value) = 0;
};

// The last progress value of a run: 11 for the upgrade, 6 for the installation.
int lastProgress(RunKind kind);

// Runs TavrelSrv of the folder state.gInstallPath with one switch, detached, in that folder and
// with TAVREL_HOME naming it; does not wait for it. False when no process could be started;
// `error` then says why.
bool runServiceProgram(const UpgState &state, const QString &switchText, QString *error);

// Puts `source` in place of `target` through a temporary file in the target's folder and a
// rename, with the source's permissions. Throws an Error; `target` is then as it was.
void replaceFile(const QString &source, const QString &target);

// Carries out one run. True when it ended with the success text; false after a failing end,
// whose message was shown.
bool runFlow(RunKind kind, UpgContext &ctx, RunView &view);

} // namespace tavrel::upg
