#include "console/mib/compilerun.h"

#include "common/error.h"
#include "common/widgets/messagebox.h"

#include <QFile>

namespace tavrel::console {

namespace {

constexpr char Title[] = "Tavrel";

} // namespace

CompileRun::CompileRun(mibdb::MibDb &mibDb, mib::MibParser &parser, widgets::MessageBoxes &boxes,
                       CompileRunView &view, Setup setup, std::function<void()> markTreeForReload)
    : m_db(mibDb), m_parser(parser), m_boxes(boxes), m_view(view), m_setup(std::move(setup)),
      m_markTreeForReload(std::move(markTreeForReload)), m_steps(m_setup.appPath)
{
}

void CompileRun::message(const QString &text, const QString &title)
{
    m_boxes.show(title, text, widgets::MsgIcon::Critical);
}

void CompileRun::moduleError(const QString &routine)
{
    message(QStringLiteral("An Error Occured in Module: frmMibCompileInfo_") + routine,
            QLatin1String(Title));
}

void CompileRun::removeRunFile(const char *name)
{
    QFile::remove(m_setup.appPath + QStringLiteral("/mibfiles/") + QLatin1String(name));
}

void CompileRun::run()
{
    if (m_state != State::NotStarted)
        return;
    m_state = State::Running;
    removeRunFile(OidTreeName);
    m_view.setButtons(false, false);
    // No tree, query or connection may hold the file while it is copied and replaced.
    m_db.closeAll();

    bool backedUp = false;
    m_view.setStatus(QStringLiteral("Backup of MIB Database..."));
    m_view.idle();
    try {
        m_steps.backup();
        backedUp = true;
    } catch (const Error &) {
        message(QStringLiteral("Error when Backup TavrelMib.mdb"),
                QStringLiteral("Backup MIB Database"));
    }

    if (backedUp) {
        // The clear and the compile are one transaction: the old objects go only when the new
        // ones are stored.
        CompileOptions options;
        options.mibFolder = m_setup.appPath + QStringLiteral("/mibfiles");
        options.debugMode = m_setup.debugMode;
        options.prepare = m_setup.prepare;
        options.clearFirst = true;
        CompileOutcome outcome;
        try {
            mibdb::MibWriter writer(m_db.writer());
            try {
                outcome = compileMibFiles(writer, m_parser, options, m_view);
            } catch (const Error &e) {
                outcome.end = CompileOutcome::End::DatabaseFailed; // taken back whole
                outcome.error = e.description();
            }
        } catch (const Error &e) {
            outcome.end = CompileOutcome::End::ClearFailed; // the database could not be opened
            outcome.error = e.description();
        }
        m_changed = outcome.committed;
        switch (outcome.end) {
        case CompileOutcome::End::Ok:
            if (m_markTreeForReload)
                m_markTreeForReload();
            break;
        case CompileOutcome::End::ClearFailed:
            moduleError(QStringLiteral("ClearMibDatabase"));
            break;
        case CompileOutcome::End::DatabaseFailed:
            moduleError(QStringLiteral("CompileMibFiles"));
            break;
        case CompileOutcome::End::NamesMissing:
        case CompileOutcome::End::LoadFailed:
            break;
        }
        m_db.closeAll();
    }

    // Without a backup the database was not touched, nor after a run that stored nothing: there
    // is nothing to keep or take back, and Abort just closes.
    m_state = State::Waiting;
    m_view.setButtons(backedUp, true);
    removeRunFile(WorkCopyName);
    if (!m_setup.debugMode)
        removeRunFile(OidTreeName);
}

void CompileRun::done()
{
    if (m_state != State::Waiting)
        return;
    m_db.closeAll(); // a reader opened since the run would stay on the replaced file
    if (m_changed) {
        m_view.setStatus(QStringLiteral("Compact MIB Database..."));
        m_view.idle();
        try {
            m_steps.compact();
            m_steps.removeBackup();
        } catch (const Error &) {
            // The database stays as the compiler left it; the backup is kept.
            message(QStringLiteral("Error when Compact TavrelMib.mdb"),
                    QStringLiteral("Compact MIB Database"));
        }
    } else {
        m_steps.removeBackup(); // the database is as the backup has it
    }
    close();
}

void CompileRun::abort()
{
    if (m_state != State::Waiting)
        return;
    m_db.closeAll();
    if (m_changed) {
        try {
            m_steps.restore();
        } catch (const Error &) {
            message(QStringLiteral("Error when Restore TavrelMib.mdb"),
                    QStringLiteral("Restore MIB Database"));
        }
    } else {
        // Never put a file in place of one that another program may hold: the database is as
        // the backup has it.
        m_steps.removeBackup();
    }
    close();
}

bool CompileRun::requestClose()
{
    switch (m_state) {
    case State::Running:
        return false;
    case State::Waiting:
        abort();
        return true;
    case State::NotStarted:
    case State::Closed:
        m_state = State::Closed;
        return true;
    }
    return true;
}

void CompileRun::close()
{
    m_state = State::Closed;
    if (m_markTreeForReload)
        m_markTreeForReload();
    m_view.closeWindow();
}

} // namespace tavrel::console
