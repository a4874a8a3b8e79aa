#pragma once
// What the polling tests share: a fake SNMP device on loopback that answers Get and GetNext from
// a table the test controls, a trap sink that catches the service's traps, and a service on the
// manual clock with the polling engine, its tests in the database and a hand-made node list.

#include "polltestutil.h"
#include "support/oidkey.h"

#include "service/core/pollengine.h"

#include "platform/snmp/agent.h"
#include "platform/snmp/manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <map>
#include <vector>

namespace tavrel::test {

// A device on 127.0.0.1 with a table of values. Missing objects answer noSuchName (v1) or
// noSuchObject / endOfMibView (v2c). A request with another community, or any request while
// `silent`, gets no answer.
class FakeDevice {
public:
    snmp::Agent agent;
    QString community = QStringLiteral("pub");
    bool silent = false;
    // Answers in place of the table when set; returns false to drop the request.
    std::function<bool(snmp::Message &)> custom;
    QList<snmp::Message> requests; // every request received, as received
    int answered = 0;

    FakeDevice()
    {
        QObject::connect(&agent, &snmp::Agent::Request, &agent,
                         [this](snmp::Message &m) { onRequest(m); });
    }
    bool open() { return agent.open(0, QStringLiteral("127.0.0.1")); }
    quint16 port() const { return agent.localPort(); }
    QString address() const { return QStringLiteral("127.0.0.1.%1").arg(port()); }

    void set(const QString &oid, const QString &value, int type = snmp::Type::OctetString)
    {
        m_values[oidKey(oid)] = snmp::VarBind{oid, type, value};
    }
    void setInt(const QString &oid, qint64 value, int type = snmp::Type::Integer)
    {
        set(oid, QString::number(value), type);
    }
    void remove(const QString &oid) { m_values.erase(oidKey(oid)); }
    // The object after `oid` in the table; false at the end.
    bool next(const QString &oid, snmp::VarBind &out) const
    {
        const auto it = m_values.upper_bound(oidKey(oid));
        if (it == m_values.end())
            return false;
        out = it->second;
        return true;
    }
    void clear() { m_values.clear(); }

    // The OIDs of request n (0-based).
    QStringList requestOids(int n) const
    {
        QStringList out;
        for (const snmp::VarBind &v : requests.value(n).variables)
            out << v.oid;
        return out;
    }

private:
    void onRequest(snmp::Message &m)
    {
        requests << m;
        if (silent || m.community != community)
            return;
        if (custom) {
            if (custom(m)) {
                m.kind = snmp::makeKind(m.version(), snmp::Pdu::Response);
                agent.send();
                ++answered;
            }
            return;
        }
        const bool v2 = m.version() == snmp::Version::V2c;
        for (int i = 0; i < m.variables.size(); ++i) {
            snmp::VarBind &v = m.variables[i];
            const auto key = oidKey(v.oid);
            auto it = m.pdu() == snmp::Pdu::GetNext ? m_values.upper_bound(key)
                                                    : m_values.find(key);
            if (it != m_values.end()) {
                v = it->second;
                continue;
            }
            if (!v2) {
                m.errorStatus = 2;
                m.errorIndex = i + 1;
                break;
            }
            v.type = m.pdu() == snmp::Pdu::GetNext ? snmp::Type::EndOfMibView
                                                   : snmp::Type::NoSuchObject;
            v.value = QLatin1String(snmp::typeName(v.type));
        }
        if (m.errorStatus != 0) {
            // An error answer returns the variables as they were asked.
            m.variables = requests.last().variables;
        }
        m.kind = snmp::makeKind(m.version(), snmp::Pdu::Response);
        agent.send();
        ++answered;
    }

    std::map<std::vector<quint32>, snmp::VarBind> m_values;
};

// Catches the traps the service sends (through its polling manager while the agent is closed).
struct TrapSink {
    snmp::Manager receiver;
    QList<snmp::Message> traps;

    TrapSink()
    {
        receiver.open(0, QStringLiteral("127.0.0.1"));
        QObject::connect(&receiver, &snmp::Manager::Trap, &receiver,
                         [this](const snmp::Message &m, const QHostAddress &, quint16) {
                             traps << m;
                         });
    }
    quint16 port() const { return receiver.localPort(); }
    // Waits (bounded) until `count` traps have arrived.
    bool waitFor(int count)
    {
        QDeadlineTimer deadline(5000);
        while (traps.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return traps.size() >= count;
    }
    // alarmTrapId, specific-trap and alarmInfo of trap n.
    int id(int n) const { return traps.value(n).variables.value(0).value.toInt(); }
    int specific(int n) const { return traps.value(n).specificTrap; }
    QString info(int n) const { return traps.value(n).variables.value(3).value; }
};

// The fields of a test row besides the defaults: ObjName, Oid, Syntax, OkExp, OkVal per slot.
struct SlotDef {
    int k;
    QString name;
    QString oid;
    int syntax;
    QString exp = QStringLiteral("=");
    QString val = QStringLiteral("*");
};

struct PollFixture : ServiceFixture {
    srv::PollEngine engine{ctx};
    TrapSink sink;
    std::vector<FakeDevice *> devices;
    int responses = 0;
    qint64 issued = 0;      // requests the engine has sent
    qint32 lastCounter = 0; // RequestIdCounter when last counted

    PollFixture()
    {
        manager.open(0, QStringLiteral("127.0.0.1"));
        manager.setResponseHandler(
            [this](const snmp::Message &m, const QHostAddress &from, quint16 port) {
                engine.SnmpManager_Response(m, from, port);
                ++responses;
            });
        state.GenSettings.TrapRecvAddr = QStringLiteral("127.0.0.1");
        state.GenSettings.TrapRecvPort = sink.port();
        settings({{"SnmpcMapDbSync", false}, {"MaxPollsPerSec", 100}});
    }

    void settings(const db::ColumnValues &values)
    {
        db().updateFirstRow(QLatin1String(db::tables::Settings_General), values);
    }

    // A test row with its defs; `extra` overrides further columns.
    void addTest(const QString &name, bool table, const QList<SlotDef> &defs,
                 db::ColumnValues extra = {})
    {
        db::ColumnValues row{{"Icon", "*"}, {"Interval", 2}};
        for (const SlotDef &s : defs) {
            const QString k = QString::number(s.k);
            row << db::ColumnValue{"ObjName" + k, s.name} << db::ColumnValue{"Oid" + k, s.oid}
                << db::ColumnValue{"Syntax" + k, s.syntax};
            if (s.k <= 5)
                row << db::ColumnValue{"OkExp" + k, s.exp} << db::ColumnValue{"OkVal" + k, s.val};
        }
        row << extra;
        addSnmpTest(*this, table ? db::tables::Poll_Table : db::tables::Poll_Single, name, row);
    }

    // The hand-made node list: name;address;icon;read community;trap community;time-out;retries.
    void nodes(const QStringList &rows)
    {
        writeFile(ctx.appFile(QStringLiteral("Kelvo.txt")), crlf(rows));
    }
    static QString node(const QString &name, const QString &address, int timeout = 0,
                        int retries = 0, const QString &community = QStringLiteral("pub"))
    {
        return QStringLiteral("%1;%2;dev.bmp;%3;trp;%4;%5")
            .arg(name, address, community)
            .arg(timeout)
            .arg(retries);
    }

    FakeDevice &device()
    {
        auto *d = new FakeDevice;
        d->open();
        devices.push_back(d);
        return *d;
    }
    ~PollFixture()
    {
        for (FakeDevice *d : devices)
            delete d;
    }

    // Lets the datagrams on loopback be read and answered: until every request the engine has
    // sent reached its device and every answer came back, and then nothing moves any more.
    void settle()
    {
        // Request ids only grow, or wrap to 1.
        const qint32 counter = state.RequestIdCounter;
        issued += counter >= lastCounter ? counter - lastCounter : counter;
        lastCounter = counter;
        QDeadlineTimer deadline(5000);
        int quiet = 0;
        auto snapshot = [this] {
            qint64 n = responses + sink.traps.size();
            for (FakeDevice *d : devices)
                n += d->requests.size() * 1000 + d->answered;
            return n;
        };
        auto arrived = [this] {
            qint64 seen = 0;
            qint64 answered = 0;
            for (FakeDevice *d : devices) {
                seen += d->requests.size();
                answered += d->answered;
            }
            return seen >= issued && responses >= answered;
        };
        qint64 last = snapshot();
        while (!deadline.hasExpired() && (quiet < 3 || !arrived())) {
            QCoreApplication::processEvents();
            const qint64 now = snapshot();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
    }

    // One 2-s tick of timer1, then the answers it brought.
    void tick()
    {
        clock.advanceMs(2000);
        engine.timer1_Timer();
        settle();
    }
    // Past the 30-s start delay: the first tick builds the list and polls the entries.
    void start()
    {
        clock.advanceMs(30000 - 2000);
        tick();
    }

    srv::PollListEntry &entry(int k) { return engine.list().slot(k); }
    const srv::RowState &row(int entryNo, int slot, int r)
    {
        return entry(entryNo).object(slot).Rows.row(r);
    }
    QStringList alarmLog()
    {
        return readCrlfLines(ctx.appFile(QStringLiteral("LogFiles-Snmp.txt")));
    }
};

} // namespace tavrel::test
