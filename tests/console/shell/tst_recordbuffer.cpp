// The record buffer of the editor panes: only changed columns are written, by rowid with bound
// values; values typed as text compare with stored numbers; a lock held by another connection
// or a value the column refuses fails the commit and keeps the edits; after a commit the Undo
// snapshot is the row as stored.
#include "console/shell/recordbuffer.h"

#include "common/db/connection.h"
#include "common/db/create.h"
#include "common/db/errors.h"
#include "common/error.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;
using tavrel::console::RecordBuffer;

class TestRecordBuffer : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_path;

    RecordBuffer agentRow()
    {
        db::Connection db(m_path);
        RecordBuffer b(QStringLiteral("Settings_SNMP_Agent"));
        b.setRecord(db.firstRow(QStringLiteral("Settings_SNMP_Agent")));
        return b;
    }

private slots:
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("%1.mdb").arg(QTest::currentTestFunction()));
        QFile::remove(m_path);
        db::createDatabase(m_path);
    }

    void writesOnlyChangedColumns()
    {
        RecordBuffer b = agentRow();
        b.setValue(QStringLiteral("GetComm"), QStringLiteral("reader"));
        QCOMPARE(b.changedColumns(), QStringList({"GetComm"}));

        // The service rewrites its address and status while the form shows the old ones.
        {
            db::Connection service(m_path);
            service.updateFirstRow(QStringLiteral("Settings_SNMP_Agent"),
                                   {{QStringLiteral("IpAddress"), QStringLiteral("10.1.2.3")},
                                    {QStringLiteral("Status"),
                                     QStringLiteral("Bound by the service")}});
        }
        b.commit(m_path);
        QVERIFY(!b.isChanged());

        db::Connection db(m_path);
        const db::Record r = db.firstRow(QStringLiteral("Settings_SNMP_Agent"));
        QCOMPARE(r.text("GetComm"), QString("reader"));
        QCOMPARE(r.text("IpAddress"), QString("10.1.2.3"));
        QCOMPARE(r.text("Status"), QString("Bound by the service"));
    }

    void valuesCompareAsTheirColumn_data()
    {
        // The shipped agent row: enabled, port 16161, Get community "public", status text.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same port as text") << "UdpPort" << QVariant("16161") << false;
        QTest::newRow("same port with blanks") << "UdpPort" << QVariant(" 16161 ") << false;
        QTest::newRow("same port as number") << "UdpPort" << QVariant(16161) << false;
        QTest::newRow("other port") << "UdpPort" << QVariant("16162") << true;
        QTest::newRow("port no number") << "UdpPort" << QVariant("16x") << true;
        QTest::newRow("yes/no as bool") << "Enabled" << QVariant(true) << false;
        QTest::newRow("yes/no flipped") << "Enabled" << QVariant(false) << true;
        QTest::newRow("yes/no as True text") << "Enabled" << QVariant("True") << false;
        QTest::newRow("yes/no as -1") << "Enabled" << QVariant(-1) << false;
        QTest::newRow("text case counts") << "GetComm" << QVariant("PUBLIC") << true;
        QTest::newRow("text same") << "GetComm" << QVariant("public") << false;
        QTest::newRow("text to NULL") << "Status" << QVariant() << true;
    }
    void valuesCompareAsTheirColumn()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, typed);
        QFETCH(bool, changed);
        RecordBuffer b = agentRow();
        b.setValue(column, typed);
        QCOMPARE(b.isChanged(column), changed);
        QCOMPARE(b.isChanged(), changed);
    }

    void lockedDatabaseKeepsTheEdits()
    {
        RecordBuffer b = agentRow();
        b.setValue(QStringLiteral("SetComm"), QStringLiteral("writer"));
        db::Connection other(m_path);
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        try {
            b.commit(m_path);
            QFAIL("the commit went through a lock");
        } catch (const Error &e) {
            QCOMPARE(e.number(), db::err::Locked);
        }
        QCOMPARE(b.changedColumns(), QStringList({"SetComm"}));
        QCOMPARE(b.value(QStringLiteral("SetComm")).toString(), QString("writer"));
        other.exec(QStringLiteral("ROLLBACK"));
        b.commit(m_path);
        QCOMPARE(
            db::Connection(m_path).firstRow(QStringLiteral("Settings_SNMP_Agent")).text("SetComm"),
            QString("writer"));
    }

    void refusedValueKeepsTheEdits()
    {
        RecordBuffer b = agentRow();
        const qint32 port = db::Connection(m_path)
                                .firstRow(QStringLiteral("Settings_SNMP_Agent"))
                                .toLong("UdpPort");
        b.setValue(QStringLiteral("UdpPort"), QStringLiteral("abc"));
        b.setValue(QStringLiteral("GetComm"), QStringLiteral("reader"));
        QVERIFY_THROWS_EXCEPTION(Error, b.commit(m_path));
        QCOMPARE(b.changedColumns(), QStringList({"UdpPort", "GetComm"}));
        // Undo still takes the refused edits back.
        QCOMPARE(b.snapshot(QStringLiteral("UdpPort")).toLongLong(), port);
        // Nothing of the refused commit reached the row.
        const db::Record r = db::Connection(m_path).firstRow(QStringLiteral("Settings_SNMP_Agent"));
        QCOMPARE(r.toLong("UdpPort"), port);
        QVERIFY(r.text("GetComm") != QString("reader"));
    }

    void snapshotAndRevert()
    {
        RecordBuffer b = agentRow();
        const QString stored = b.value(QStringLiteral("GetComm")).toString();
        b.setValue(QStringLiteral("GetComm"), QStringLiteral("a"));
        b.takeSnapshot();
        b.setValue(QStringLiteral("GetComm"), QStringLiteral("b"));
        QCOMPARE(b.snapshot(QStringLiteral("getcomm")).toString(), QString("a"));
        b.restoreSnapshot();
        QCOMPARE(b.value(QStringLiteral("GetComm")).toString(), QString("a"));
        b.revert();
        QCOMPARE(b.value(QStringLiteral("GetComm")).toString(), stored);
        QVERIFY(!b.isChanged());
    }

    // After a commit Undo puts back what the row holds: the snapshot of the load is gone,
    // whichever way the commit reached the database and whether or not it had to write.
    void commitTakesTheSnapshot_data()
    {
        QTest::addColumn<bool>("ownConnection"); // the commit opens the file itself
        QTest::addColumn<bool>("typedBack");     // the edit was typed back before the commit
        QTest::newRow("written, on a connection") << false << false;
        QTest::newRow("written, by file") << true << false;
        QTest::newRow("nothing to write, on a connection") << false << true;
        QTest::newRow("nothing to write, by file") << true << true;
    }
    void commitTakesTheSnapshot()
    {
        QFETCH(bool, ownConnection);
        QFETCH(bool, typedBack);
        RecordBuffer b = agentRow();
        const QString loaded = b.value(QStringLiteral("GetComm")).toString();
        // A snapshot that is not what the row holds (a rule of the record load changed it).
        b.setValue(QStringLiteral("GetComm"), QStringLiteral("shown"));
        b.takeSnapshot();
        b.setValue(QStringLiteral("GetComm"), typedBack ? loaded : QStringLiteral("committed"));
        const QString committed = b.value(QStringLiteral("GetComm")).toString();
        if (ownConnection) {
            b.commit(m_path);
        } else {
            db::Connection db(m_path);
            b.commit(db);
        }
        QCOMPARE(b.snapshot(QStringLiteral("GetComm")).toString(), committed);

        b.setValue(QStringLiteral("GetComm"), QStringLiteral("typed after"));
        b.restoreSnapshot();
        QCOMPARE(b.value(QStringLiteral("GetComm")).toString(), committed);
        QVERIFY(!b.isChanged());
        QCOMPARE(
            db::Connection(m_path).firstRow(QStringLiteral("Settings_SNMP_Agent")).text("GetComm"),
            committed);
    }

    void noRowWritesNothing()
    {
        RecordBuffer b(QStringLiteral("Poll_Single"));
        QVERIFY(!b.hasRow());
        b.setValue(QStringLiteral("Interval"), 5);
        QVERIFY(!b.isChanged());
        b.commit(m_path); // no row, no statement
        QVERIFY(!QFile::exists(m_dir.filePath("never.mdb")));
        b.commit(m_dir.filePath("never.mdb")); // not even an open of the file
    }

    void reloadFollowsTheRow()
    {
        db::Connection db(m_path);
        const qint64 rowid = db.insertRow(QStringLiteral("Poll_Single"),
                                          {{QStringLiteral("TestName"), QStringLiteral("T1")},
                                           {QStringLiteral("Interval"), 60}});
        RecordBuffer b(QStringLiteral("Poll_Single"));
        for (const db::Record &r : db.readTable(QStringLiteral("Poll_Single")))
            if (r.rowid() == rowid)
                b.setRecord(r);
        QCOMPARE(b.rowid(), rowid);
        db.updateRow(QStringLiteral("Poll_Single"), rowid, {{QStringLiteral("Interval"), 90}});
        QVERIFY(b.reload(db));
        QCOMPARE(b.value(QStringLiteral("Interval")).toLongLong(), 90);
        db.removeRow(QStringLiteral("Poll_Single"), rowid);
        QVERIFY(!b.reload(db));
        QVERIFY(!b.hasRow());
    }
};

QTEST_GUILESS_MAIN(TestRecordBuffer)
#include "tst_recordbuffer.moc"
