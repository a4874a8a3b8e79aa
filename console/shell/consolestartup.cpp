/*
 * Brings the console from a program folder to a running window. run() warns about rights, takes
 * the instance lock, fills the shared state, builds the panes and reads the settings, and only
 * then lets the window load data and contact the service. Later steps rely on what earlier ones
 * stored, so the order matters. A console already running or a database error ends it before the
 * pane dispatch, the link and the timer are started.
 */
#include "console/shell/consolestartup.h"

#include "common/db/connection.h"
#include "common/error.h"
#include "console/shell/consolecontext.h"
#include "console/shell/enterpathdialog.h"
#include "console/shell/mainwindow.h"
#include "console/shell/startupmessagedialog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

namespace tavrel::console {

QString startupFailureText(const QString &databasePath, const QString &error)
{
    return QStringList{
        QStringLiteral("Error when accessing the Database."),
        QString(),
        databasePath,
        error,
        QString(),
        QStringLiteral("Check that the file exists, that it is a Tavrel database this user may"),
        QStringLiteral("read and write, and that Qt's SQLite driver is installed"),
        QStringLiteral("(Debian package libqt6sql6-sqlite)."),
    }
        .join(QLatin1Char('\n'));
}

ConsoleStartup::ConsoleStartup(ConsoleContext &context, MainWindow &window)
    : m_ctx(context), m_window(window)
{
    // The defaults build their dialogs when called, not here, and wait in exec(); either can be
    // replaced before run().
    promptSnmpcPath = [this]() -> std::optional<QString> {
        EnterPathDialog dialog(m_ctx, &m_window);
        dialog.exec();
        return dialog.answer();
    };
    showStartupMessage = [this] {
        StartupMessageDialog dialog(m_ctx, &m_window);
        dialog.exec();
    };
}

bool ConsoleStartup::acquireInstance(const QString &folder)
{
    switch (m_instance.acquire(folder, QStringLiteral("Tavrel"))) {
    case SingleInstance::Result::Acquired:
        return true;
    case SingleInstance::Result::Running:
        return false;
    case SingleInstance::Result::Failed:
        break;
    }
    // A program folder this user cannot write: the lock goes into the user's runtime folder,
    // named after the program folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // A path holds slashes and cannot be a file name, so 16 hex digits of its hash stand for it;
    // the same folder text gives the same name, and consoles of other folders can run beside it.
    const QByteArray key =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // Only a lock found held refuses the start. With no runtime folder, or one that cannot be
    // created or locked, the result is true and the console runs without a lock.
    return runtime.isEmpty() || !QDir().mkpath(runtime)
           || m_instance.acquire(runtime, QStringLiteral("Tavrel-") + QString::fromLatin1(key))
                  != SingleInstance::Result::Running;
}

ConsoleStartup::Result ConsoleStartup::run(const QString &programFolder)
{
    ConsoleState &st = m_ctx.state;

    // 1. Rights, 2. one console per program folder.
    const QString warning = rightsWarningText(rightsOf(programFolder),
                                              programFolder + QStringLiteral("/Tavrel.mdb"));
    // The warning does not stop the start-up.
    if (!warning.isEmpty())
        m_ctx.message(warning, widgets::MsgIcon::Exclamation);
    if (!acquireInstance(programFolder)) {
        m_ctx.message(QStringLiteral("Tavrel is already running."), widgets::MsgIcon::Information);
        return Result::AlreadyRunning;
    }

    // 3.-10. Folders, the panes and the bar, the edit state off.
    st.gWinDir = GetTheWindowsDirectory();
    st.gAppPath = programFolder;
    // From here on relative paths resolve against the program folder.
    QDir::setCurrent(programFolder);
    // Both database paths are still empty here, so building the panes cannot depend on them.
    m_window.buildPanes();

    // 11. The databases.
    st.gDbConnect = programFolder + QStringLiteral("/Tavrel.mdb");
    st.gMibDbConnect = programFolder + QStringLiteral("/TavrelMib.mdb");

    QString agentAddress;
    qint64 agentPort = 0;
    try {
        // 13. The general settings.
        bool sync = false;
        bool startupMessage = false;
        {
            // This connection ends with the block, before the getting-started dialog opens; the
            // SNMPc folder may be stored through it, so it is not opened read-only.
            db::Connection db(st.gDbConnect);
            const db::Record general = db.firstRow(QStringLiteral("Settings_General"));
            st.gDateFormat = general.text("DateFormat");
            st.gVersion = general.text("Version");
            st.gDebugMode = general.toBool("DebugMode");
            sync = general.toBool("SnmpcMapDbSync");
            // A null StartupMessage counts as off.
            startupMessage = !general.isNull("StartupMessage") && general.toBool("StartupMessage");
            // 14. SNMPc's folder while map synchronisation is on.
            if (sync) {
                st.gSnmpcDir = general.text("SnmpcDir");
                // The stored folder is kept only if it holds snmpc.ini. Otherwise the prompt is
                // run and whatever gSnmpcDir then holds is written back, so the next start reads
                // it.
                if (!isOrdinaryFile(st.gSnmpcDir + QStringLiteral("/snmpc.ini"))) {
                    GetSnmpcPath(m_ctx, promptSnmpcPath);
                    db.updateFirstRow(QStringLiteral("Settings_General"),
                                      {{QStringLiteral("SnmpcDir"), st.gSnmpcDir}});
                }
            }
        }
        // 15. The getting-started dialog.
        if (startupMessage && showStartupMessage)
            showStartupMessage();
        // 16. The agent the link talks to.
        db::Connection db(st.gDbConnect, db::Connection::Mode::ReadOnly);
        const db::Record agent = db.firstRow(QStringLiteral("Settings_SNMP_Agent"));
        agentAddress = agent.text("IpAddress");
        agentPort = agent.toLong("UdpPort");
        st.gGetComm = agent.text("GetComm");
        st.gSetComm = agent.text("SetComm");
        st.gRequestId = 0;
    } catch (const Error &e) {
        // The window is left with its panes built but no dispatch, link or tick.
        m_ctx.message(startupFailureText(st.gDbConnect, e.description()),
                      widgets::MsgIcon::Information);
        return Result::Failed;
    } catch (const std::exception &e) {
        m_ctx.message(startupFailureText(st.gDbConnect, QString::fromLocal8Bit(e.what())),
                      widgets::MsgIcon::Information);
        return Result::Failed;
    }

    // The first pane, now that its data can be read.
    m_window.startPaneDispatch();

    // 17.-21. The link to the service, its first status request and the tick.
    m_window.setPanelText(1, QStringLiteral("Establish contact with Tavrel Service..."));
    if (m_window.openServiceLink)
        m_window.openServiceLink(agentAddress, agentPort);
    // Lets waiting events, such as the repaint of the panel text, run before the first request.
    QCoreApplication::processEvents();
    if (m_window.requestStatus)
        m_window.requestStatus();
    m_window.timer1()->start();
    return Result::Started;
}

} // namespace tavrel::console
