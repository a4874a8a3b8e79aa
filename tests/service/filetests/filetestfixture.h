#pragma once
// An in-process service with the file-test scheduler: a fresh database in a temporary program
// folder, a manual clock, an open agent endpoint whose traps go to a UDP socket of the test (or
// to a real snmptrapd), a folder for the files under test, and helpers to add test rows and to
// read the traps, the logs and the event log.

#include "service/filetests/filetestscheduler.h"
#include "service/filetests/filetraps.h"

#include "common/db/schema.h"
#include "common/db/shipped.h"
#include "platform/snmp/codec.h"

#include "support/servicefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::test {

// Every hour of every weekday.
inline constexpr qint32 AllHours = 0xFFFFFF;

struct ReceivedTrap {
    QString community;
    QString agentAddress;
    qint32 specific = 0;
    qint32 trapId = 0;
    QString testName;
    qint32 severity = 0;
    QString info;
};

struct FileTestFixture : ServiceFixture {
    QTemporaryDir files;
    QUdpSocket receiver;
    srv::FileTestScheduler sched{ctx};

    FileTestFixture()
    {
        QVERIFY(agent.open(0, QStringLiteral("127.0.0.1")));
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        state.GenSettings.TrapRecvAddr = QStringLiteral("127.0.0.1");
        state.GenSettings.TrapRecvPort = receiver.localPort();
        // Nothing of the tests needs the event loop during the waits.
        ctx.setEventPump([] {});
    }

    QString file(const QString &name) const { return files.filePath(name); }

    // Adds an enabled test of `kind` with every hour of every day; `values` override columns.
    void addTest(srv::FileKind kind, const QString &name,
                 const QMap<QString, QVariant> &values = {})
    {
        const QString table = srv::fileKindTable(kind);
        db::ColumnValues row = db::newRowDefaults(table, name);
        for (db::ColumnValue &cv : row) {
            if (cv.column.startsWith(QLatin1String("MonitoringTime")))
                cv.value = AllHours;
            if (cv.column == QLatin1String("TrapMessage"))
                cv.value = QStringLiteral("fail text // pass text");
        }
        for (auto it = values.begin(); it != values.end(); ++it) {
            bool found = false;
            for (db::ColumnValue &cv : row) {
                if (cv.column == it.key()) {
                    cv.value = it.value();
                    found = true;
                }
            }
            QVERIFY2(found, qPrintable(it.key()));
        }
        db().insertRow(table, row);
    }

    void setProp(int timeOut, int retries, bool noRespTrap)
    {
        db().updateFirstRow(QLatin1String(db::tables::Poll_File_Prop),
                            {{QStringLiteral("TimeOut"), timeOut},
                             {QStringLiteral("Retries"), retries},
                             {QStringLiteral("NoRespTrap"), noRespTrap}});
    }

    void build() { sched.list().FilePollList_Create(ctx); }
    srv::FileTestDef &test(srv::FileKind kind, int slot = 0)
    {
        return sched.list().test(kind, slot);
    }

    // Every trap received since the last call, decoded.
    QList<ReceivedTrap> traps()
    {
        QList<ReceivedTrap> out;
        while (receiver.hasPendingDatagrams() || receiver.waitForReadyRead(50)) {
            if (!receiver.hasPendingDatagrams())
                break;
            QByteArray data(int(receiver.pendingDatagramSize()), Qt::Uninitialized);
            receiver.readDatagram(data.data(), data.size());
            snmp::Message m;
            if (!snmp::decodeMessage(data, m) || m.variables.size() != 4) {
                qWarning("undecodable trap");
                continue;
            }
            ReceivedTrap t;
            t.community = m.community;
            t.agentAddress = m.agentAddress;
            t.specific = m.specificTrap;
            t.trapId = m.variables[0].value.toInt();
            t.testName = m.variables[1].value;
            t.severity = m.variables[2].value.toInt();
            t.info = m.variables[3].value;
            out << t;
        }
        return out;
    }

    // Lines of a text file in the program folder (CR LF ends), without the last empty one.
    QStringList lines(const QString &name) const
    {
        QStringList l = readAppFile(name).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    QStringList alarmRows() const { return lines(QLatin1String(srv::FileSysAlarmLogName)); }
    QStringList errRows() const { return lines(QLatin1String(srv::FileSysErrLogName)); }
    QStringList errors() const { return eventTexts(106); }
};

// Writes `text` to `path` (replacing it) and stamps it with `mtime` seconds since the epoch.
inline void writeFile(const QString &path, const QByteArray &text, qint64 mtime = 0,
                      QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(mode));
    QCOMPARE(f.write(text), text.size());
    f.close();
    if (mtime) {
        const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
}

inline void setTimes(const QString &path, qint64 atime, qint64 mtime)
{
    const struct timespec times[2] = {{atime, 0}, {mtime, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace tavrel::test
