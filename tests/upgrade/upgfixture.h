#pragma once
// An upgrade program for tests: an installation folder (database, program files, new files in
// "Temp/"), a scripted service manager, message boxes and uninstaller, and one log in which
// the service-manager calls, waits, message boxes and what a run shows follow each other as
// they happened. The installation's TavrelSrv is a stand-in that notes each switch it is run
// with; the fake manager sees the service registered once it was run with "-install_noMsg".
// Header-only.

#include "olddatabase.h"

#include "upgrade/upgcontext.h"
#include "upgrade/upgraderun.h"

#include "common/servicecontrol.h"
#include "platform/installer/installer.h"
#include "support/fakeservicemanager.h"
#include "support/fakewidgets.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace tavrel::test {

class FakeInstaller final : public Installer {
public:
    QStringList codes;
    bool fails = false;
    QString programName() const override { return QStringLiteral("tavrel-uninstall"); }
    bool startUninstall(const QString &productCode, QString *error) override
    {
        codes << productCode;
        if (fails && error)
            *error = QStringLiteral("scripted failure");
        return !fails;
    }
};

class RecordingView final : public upg::RunView {
public:
    explicit RecordingView(QStringList &log) : m_log(log) {}
    void setInfo(const QString &text) override { m_log << QStringLiteral("info ") + text; }
    void setProgress(int value) override { m_log << QStringLiteral("progress %1").arg(value); }

private:
    QStringList &m_log;
};

inline void writeFile(const QString &path, const QByteArray &data, bool executable = false)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(data);
    f.close();
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    if (executable)
        p |= QFile::ExeOwner | QFile::ExeGroup;
    f.setPermissions(p);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A TavrelSrv that only notes its switch in the folder TAVREL_HOME names.
inline const QByteArray ServiceStandIn =
    "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$TAVREL_HOME/srv-calls.txt\"\n";

struct UpgFixture {
    QTemporaryDir home;
    FakeServiceManager manager;
    ServiceControl service{manager, QStringLiteral("/nonexistent/TavrelSrv")};
    FakeMessageBoxes boxes;
    FakeInstaller installer;
    QStringList log;
    // Answers of the next message boxes; after them, each box's first button.
    QList<widgets::MsgAnswer> answers;
    // How many console checks still find the console running.
    int consoleRunningChecks = 0;
    // Whether running TavrelSrv with "-install_noMsg" registers the service, and in what state.
    bool registerOnInstall = true;
    ServiceState stateAfterInstall = ServiceState::Stopped;

    upg::UpgState state;
    upg::UpgContext ctx{state,
                        service,
                        boxes,
                        installer,
                        [this](int ms) { log << QStringLiteral("wait %1").arg(ms); },
                        [this] {
                            log << QStringLiteral("console?");
                            return consoleRunningChecks-- > 0;
                        }};

    UpgFixture()
    {
        manager.beforeCall = [this](const QString &call) {
            log << call;
            if (call == QLatin1String("readConfig") && !manager.installed && registerOnInstall
                && waitForServiceCalls(m_installsSeen + 1)) {
                ++m_installsSeen;
                manager.installed = true;
                manager.current = stateAfterInstall;
            }
        };
        boxes.onShow = [this](const widgets::MessageBoxRequest &r) {
            log << QStringLiteral("box ") + r.text;
            return answers.isEmpty() ? widgets::buttonsOf(r.buttons).first() : answers.takeFirst();
        };
    }

    QString folder() const { return QDir(home.path()).canonicalPath() + u'/'; }
    QString file(const QString &name) const { return folder() + name; }

    // An installation of the database version `version`, its program files, and the new files
    // in "Temp/"; the state as the start-up leaves it.
    void prepareInstallation(const QString &version)
    {
        QDir(home.path()).mkpath(QStringLiteral("Temp"));
        buildDatabaseAt(file(QStringLiteral("Tavrel.mdb")), *upg::parseDbVersion(version), version);
        writeFile(file(QStringLiteral("Tavrel")), "old console", true);
        writeFile(file(QStringLiteral("TavrelSrv")), ServiceStandIn, true);
        writeFile(file(QStringLiteral("Tavrel.chm")), "old help");
        writeFile(file(QStringLiteral("Readme.txt")), "old readme");
        writeFile(file(QStringLiteral("Temp/Tavrel")), "new console", true);
        writeFile(file(QStringLiteral("Temp/TavrelSrv")), ServiceStandIn + "# new\n", true);
        writeFile(file(QStringLiteral("Temp/Tavrel.ch_")), "new help");
        writeFile(file(QStringLiteral("Temp/Readme.tx_")), "new readme");
        state.gInstallPath = folder();
        state.gDbConnect = file(QStringLiteral("Tavrel.mdb"));
        state.gVersion = version;
    }

    // A service that is registered, in `s`.
    void serviceIs(ServiceState s)
    {
        manager.installed = true;
        manager.current = s;
    }

    // The switches the installation's TavrelSrv was run with, in order.
    QStringList serviceCalls() const
    {
        return QString::fromUtf8(readFile(file(QStringLiteral("srv-calls.txt"))))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // Waits (bounded) until the stand-in has been run with "-install_noMsg" `count` times.
    bool waitForServiceCalls(int count) const
    {
        QDeadlineTimer deadline(10000);
        while (serviceCalls().count(QStringLiteral("-install_noMsg")) < count) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    bool runFlow(upg::RunKind kind)
    {
        RecordingView view(log);
        return upg::runFlow(kind, ctx, view);
    }

private:
    int m_installsSeen = 0;
};

} // namespace tavrel::test
