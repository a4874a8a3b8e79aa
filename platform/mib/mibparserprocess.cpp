/*
 * Runs one load as a child process and turns the records on its standard output into a MibLoad.
 * The child is started and waited for in short slices, and its output is decoded after it has
 * ended. A timeout discards that output; otherwise the records decide between success, the
 * parser's own messages and a message made up here. Success needs both a good Result record and
 * the End record.
 */
#include "platform/mib/mibparserprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStringDecoder>

#include <string_view>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tavrel::mib {

namespace {

constexpr int WaitSliceMs = 20;

// MIB texts are ASCII as a rule; UTF-8 where valid, else the bytes one by one.
QString decode(std::string_view bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call, so such text is read as Latin-1 too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return s;
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// A load that ended without a result of the parser's own. `file` is the last file named, so
// that the message reads like the parser's ("<file>: ...").
MibLoad failedLoad(const QString &file, const QString &why)
{
    MibLoad r;
    r.error = file + QStringLiteral(": ") + why;
    return r;
}

} // namespace

MibParserProcess::MibParserProcess(QString program, int timeLimitMs)
    : m_program(std::move(program)), m_timeLimitMs(timeLimitMs)
{
}

QString MibParserProcess::defaultProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tavrel-mibparse");
}

MibLoad MibParserProcess::load(const QString &folder, const QStringList &files,
                               const std::function<void()> &idle)
{
    const QString last = files.isEmpty() ? QString() : files.last();
    QProcess proc;
    proc.setProgram(m_program);
    // The folder must be absolute because the child also starts inside it: a relative "mibs" would
    // be looked up there as "mibs/mibs".
    proc.setArguments(QStringList{QDir(folder).absolutePath()} + files);
    proc.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SMIPATH"));
    proc.setProcessEnvironment(env);
    proc.setStandardErrorFile(QProcess::nullDevice());
    // The parser ends with the console: a killed console must not leave a parser busy on a file
    // behind. The parent may be gone before the request is made; then the child ends at once.
    const pid_t parent = ::getpid();
    // This runs in the child between fork and exec, so it keeps to plain system calls. The
    // parent's number is captured beforehand, as getpid() in here would give the child's own.
    proc.setChildProcessModifier([parent] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
    proc.start(QIODevice::ReadOnly);
    if (!proc.waitForStarted())
        return failedLoad(last, QStringLiteral("the MIB parser %1 could not be started: %2")
                                    .arg(m_program, proc.errorString()));

    QDeadlineTimer deadline(m_timeLimitMs);
    bool timedOut = false;
    while (proc.state() != QProcess::NotRunning) {
        // Waiting also drains the child's output into QProcess's buffer, so a large tree does not
        // block the child on a full pipe. The short slice lets `idle` run about every 20 ms.
        if (proc.waitForFinished(WaitSliceMs))
            break;
        if (idle)
            idle();
        // The time spent in `idle` counts towards the limit. The state is checked again because
        // the child may have ended while `idle` handled events, and a finished load must not be
        // reported as a timeout.
        if (deadline.hasExpired() && proc.state() != QProcess::NotRunning) {
            timedOut = true;
            proc.kill();
            proc.waitForFinished();
            break;
        }
    }
    if (timedOut)
        return failedLoad(last, QStringLiteral("the MIB parser did not finish reading the file "
                                               "within %1 seconds and was stopped.")
                                    .arg(m_timeLimitMs / 1000.0));

    const QByteArray out = proc.readAllStandardOutput();
    // A view into `out`, which must stay alive and unchanged while records are read.
    const std::string_view data(out.constData(), std::size_t(out.size()));
    MibLoad r;
    QStringList messages;
    bool haveResult = false;
    bool complete = false;
    std::size_t pos = 0;
    wire::Record rec;
    while (!complete && wire::readRecord(data, pos, rec)) {
        switch (rec.tag) {
        case wire::Error:
            if (rec.fields.size() == 1)
                messages << decode(rec.fields[0]);
            break;
        case wire::Result:
            // A Result record with the wrong number of fields counts as no result at all.
            haveResult = rec.fields.size() == 1;
            r.ok = haveResult && rec.fields[0] == wire::ResultOk;
            break;
        case wire::Node: {
            if (rec.fields.size() != 6)
                break;
            const QString oid = QString::fromLatin1(rec.fields[0].data(),
                                                    qsizetype(rec.fields[0].size()));
            const QString name = decode(rec.fields[1]);
            // Imported nodes are recorded here too; a repeated OID keeps the last name.
            r.names.insert(oid, name);
            // The child writes "1" for a node defined in one of the files named and "0" for one
            // from another module.
            if (rec.fields[5] == "1") {
                MibNode n;
                n.oid = oid;
                n.name = name;
                bool isNumber = false;
                n.access = decode(rec.fields[2]).toInt(&isNumber);
                // A failed toInt() leaves 0, which would read as AccessNotAccessible, an existing
                // object.
                if (!isNumber)
                    n.access = AccessNoObject;
                n.description = decode(rec.fields[3]);
                n.syntax = decode(rec.fields[4]);
                r.nodes << n;
            }
            break;
        }
        case wire::End:
            complete = true;
            break;
        default:
            break;
        }
    }

    const bool crashed = proc.exitStatus() == QProcess::CrashExit;
    // Checked before `ok`, since without a result there is no verdict to report. A crash after the
    // Result record does not end up here: a failed load keeps its messages, and a good one is
    // caught by the missing End record.
    if (!haveResult) {
        r.ok = false;
        r.error = crashed
                      ? last + QStringLiteral(": the MIB parser crashed while reading the file.")
                      : last
                            + QStringLiteral(": the MIB parser gave no result (exit code %1).")
                                  .arg(proc.exitCode());
        return r;
    }
    // Nodes and names already read stay in the result, as MibLoad promises for a failed load.
    if (!r.ok) {
        r.error = messages.join(QLatin1Char('\n'));
        if (r.error.isEmpty())
            r.error = last + QStringLiteral(": the file could not be loaded.");
        return r;
    }
    if (!complete) {
        // Loaded, but the walk over the nodes did not end: what came is not the whole tree.
        r.ok = false;
        r.error = last + QStringLiteral(": the MIB parser crashed while reading the nodes.");
    }
    return r;
}

} // namespace tavrel::mib
