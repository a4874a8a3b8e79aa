#pragma once
// The start-up of the upgrade program (frmTavrelUpg): its loading decides everything. With
// "-uninstall" it removes the service and starts the installation's uninstaller; otherwise it
// reads the stored schema version of the folder's database, waits until the console is closed,
// and then either shows itself ("&Continue" opens the upgrade window) or, for a database that
// is already 3.10, leaves the work to the installation window.

#include "upgrade/upgcontext.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class frmTavrelUpg;
}

namespace tavrel::upg {

class frmTavrelUpg : public QWidget {
    Q_OBJECT
public:
    enum class Next {
        End,             // done, or refused: the program ends with exitCode()
        ShowWindow,      // show this window and wait for its buttons
        NewInstallation, // run the installation window, then end
    };

    explicit frmTavrelUpg(UpgContext &ctx, QWidget *parent = nullptr);
    ~frmTavrelUpg() override;

    // `arguments` without the program's name; `programFolder` is the folder an empty command
    // line means.
    Next Form_Load(const QStringList &arguments, const QString &programFolder);
    int exitCode() const { return m_exitCode; }

    // Stops (when it runs) and removes the service, 2 s after each. False after a failure,
    // whose message was shown.
    bool UnInstallService();

    // Shows the upgrade window modally and closes this one when it is done; a failed upgrade
    // makes the exit status 1.
    void cmdContinue_Click();

private:
    Next end(int exitCode)
    {
        m_exitCode = exitCode;
        return Next::End;
    }

    std::unique_ptr<Ui::frmTavrelUpg> ui;
    UpgContext &m_ctx;
    int m_exitCode = 0;
};

// The start-up and what follows it, as the program runs it; the exit status: 0 after a run
// that succeeded or when the operator leaves before any ("&Exit"), 1 after any failure.
int runUpgradeProgram(UpgContext &ctx, const QStringList &arguments, const QString &programFolder);

} // namespace tavrel::upg
