// The general settings as the service takes them: the pacing table and the re-read that keeps
// what it read before a failure.
#include "service/core/gensettings.h"

#include "support/servicefixture.h"
#include "support/servicetestmain.h"

#include <QtTest>

using namespace tavrel;
using namespace tavrel::srv;

// Checks how a stored row of Settings_General becomes the settings the service runs with. The
// tests write columns through setGeneral, then call ReadGenSettings, which updates the shared
// state record, or takeStartSettings, which fills a record passed in. The pacing table is tested
// directly through pacingFor and again through the re-read. Since a re-read works on what the
// state already holds, the starting values and the order of calls decide what each test can prove.
class tst_srv_settings : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceFixture> f;

    // Changes the database row only; the state record stays as it was until a test calls
    // ReadGenSettings.
    void setGeneral(const db::ColumnValues &values)
    {
        f->db().updateFirstRow(QStringLiteral("Settings_General"), values);
    }

private slots:
    // QtTest runs this before each test function and each data row, so no settings, error count or
    // events carry over.
    void init() { f = std::make_unique<test::ServiceFixture>(); }

    void pacing_data()
    {
        QTest::addColumn<int>("perSec");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("outstanding");
        QTest::addColumn<int>("pause");
        QTest::newRow("100") << 100 << true << 10 << 1;
        // The rate divided by ten, with the fraction dropped: 75 gives 7, not 8.
        QTest::newRow("75 gives 7") << 75 << true << 7 << 1;
        QTest::newRow("50") << 50 << true << 5 << 1;
        QTest::newRow("40") << 40 << true << 4 << 2;
        QTest::newRow("30") << 30 << true << 3 << 2;
        QTest::newRow("20") << 20 << true << 2 << 2;
        QTest::newRow("10") << 10 << true << 1 << 2;
        // Only the listed rates are known: 15 lies between 10 and 20 but is neither rounded nor
        // interpolated.
        QTest::newRow("15 unknown") << 15 << false << 0 << 0;
        QTest::newRow("0 unknown") << 0 << false << 0 << 0;
    }

    void pacing()
    {
        QFETCH(int, perSec);
        QFETCH(bool, known);
        QFETCH(int, outstanding);
        QFETCH(int, pause);
        // Starting from zeros lets the unknown rows show that a refused rate brings in no pacing.
        Pacing p{0, 0};
        QCOMPARE(pacingFor(perSec, p), known);
        QCOMPARE(int(p.maxOutstanding), outstanding);
        QCOMPARE(int(p.pollPauseMs), pause);
    }

    void rereadTakesTheFourColumnsAndThePacing()
    {
        setGeneral({{"SnmpcMapDbSync", false},
                    {"SendNoRespTrap", true},
                    {"DateFormat", "DD/MM/YYYY"},
                    {"DebugMode", true},
                    {"MaxPollsPerSec", 75},
                    {"TrapRecvPort", 999}});
        // Differs from the 999 in the row, so the check below can tell a kept port from a re-read
        // one.
        f->state.GenSettings.TrapRecvPort = 162;
        ReadGenSettings(f->ctx);
        const GenSettingsRec &g = f->state.GenSettings;
        QCOMPARE(g.SnmpcMapDbSync, false);
        QCOMPARE(g.SendNoRespTrap, true);
        QCOMPARE(g.DateFormat, QStringLiteral("DD/MM/YYYY"));
        QCOMPARE(g.DebugMode, true);
        QCOMPARE(int(g.MaxOutstanding), 7);
        QCOMPARE(int(g.PollPauseMs), 1);
        QCOMPARE(int(g.TrapRecvPort), 162); // taken only at start
        QCOMPARE(f->state.ErrorCount, 0);
    }

    void unknownRateKeepsThePreviousPacing()
    {
        // A known rate first: 50 sets 5 outstanding and a pause of 1, which both later re-reads
        // must leave alone.
        setGeneral({{"MaxPollsPerSec", 50}});
        ReadGenSettings(f->ctx);
        setGeneral({{"MaxPollsPerSec", 15}});
        ReadGenSettings(f->ctx);
        QCOMPARE(int(f->state.GenSettings.MaxOutstanding), 5);
        QCOMPARE(int(f->state.GenSettings.PollPauseMs), 1);
        setGeneral({{"MaxPollsPerSec", QVariant()}}); // an empty value is only compared
        ReadGenSettings(f->ctx);
        QCOMPARE(int(f->state.GenSettings.MaxOutstanding), 5);
        QCOMPARE(f->state.ErrorCount, 0);
    }

    // With no known rate read before, there is no earlier pacing to keep and both values stay 0.
    void unknownRateRightAfterStartLeavesNoPacing()
    {
        setGeneral({{"MaxPollsPerSec", 15}});
        ReadGenSettings(f->ctx);
        QCOMPARE(int(f->state.GenSettings.MaxOutstanding), 0);
        QCOMPARE(int(f->state.GenSettings.PollPauseMs), 0);
    }

    void emptyDateFormatStopsTheRereadThere()
    {
        // Set opposite to the row's true, so that a re-read going past DateFormat would show. The
        // rate of 100 serves the same end: if reached, it would give 10 outstanding.
        f->state.GenSettings.DebugMode = false;
        setGeneral({{"SendNoRespTrap", true},
                    {"DateFormat", QVariant()},
                    {"DebugMode", true},
                    {"MaxPollsPerSec", 100}});
        ReadGenSettings(f->ctx);
        const GenSettingsRec &g = f->state.GenSettings;
        QCOMPARE(g.SendNoRespTrap, true);                     // read before the failure
        QCOMPARE(g.DateFormat, QStringLiteral("YYYY-MM-DD")); // kept
        QCOMPARE(g.DebugMode, false);                         // not reached
        QCOMPARE(int(g.MaxOutstanding), 0);                   // not reached
        QCOMPARE(f->state.ErrorCount, 1);
        // The one counted error must also leave exactly one event text. QCOMPARE leaves the test
        // on a mismatch, so texts[0] is read only when it exists.
        const QStringList texts = f->eventTexts(106);
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts[0].startsWith(QLatin1String("[94] ")));
        QVERIFY(texts[0].endsWith(QLatin1String("(Module: ReadGenSettings)")));
        QVERIFY(f->state.StatusText.startsWith(QLatin1String("2026-01-05: ")));
    }

    void startSettingsConvertEachColumn()
    {
        setGeneral({{"TrapRecvAddr", "10.1.2.3"},
                    {"TrapRecvPort", 1162},
                    {"SnmpcMapDbSync", false},
                    {"SendNoRespTrap", true},
                    {"DateFormat", "MM/DD/YYYY"},
                    {"DebugMode", true}});
        // A separate record, not the one in the state. Here the port is taken from the row, unlike
        // in a re-read.
        GenSettingsRec g;
        takeStartSettings(g, f->db().firstRow(QStringLiteral("Settings_General")));
        QCOMPARE(g.TrapRecvAddr, QStringLiteral("10.1.2.3"));
        QCOMPARE(int(g.TrapRecvPort), 1162);
        QCOMPARE(g.SnmpcMapDbSync, false);
        QCOMPARE(g.SendNoRespTrap, true);
        QCOMPARE(g.DateFormat, QStringLiteral("MM/DD/YYYY"));
        QCOMPARE(g.DebugMode, true);
        QCOMPARE(g.Version, QStringLiteral("3.10"));
    }
};

TAVREL_SERVICE_TEST_MAIN(tst_srv_settings)
#include "tst_srv_settings.moc"
