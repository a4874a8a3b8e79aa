// MIB compile against libsmi's own smidump, same run, same files. The benchmark writes a set
// of SMIv2 modules (each with a textual convention, scalars, a table, a notification and its
// groups) into a "mibfiles" folder beside the shipped "standard.txt", then times:
//   - the console's compile run as the compile window drives it: backup, empty, compile every
//     module of names.txt (one tavrel-mibparse child per module loading standard.txt and the
//     prepared module, rows written to TavrelMib.mdb), then Done's compaction;
//   - smidump once per module loading standard.txt and the module (the same work per module:
//     a fresh libsmi instance that reads the base definitions and the module), dumping the
//     identifiers to /dev/null;
//   - for reference, one smidump over the whole set in a single process.
// Each line gives wall time and CPU (this process and its children, from getrusage). The goal
// is a compile that takes at most twice the per-module smidump time.
//
//   bench_mibcompile [--modules=300] [--rounds=3]
// Other arguments (those scripts/bench passes to every benchmark) are ignored.

#include "common/mibdb/mibdb.h"
#include "console/mib/compilerun.h"
#include "platform/mib/mibparserprocess.h"
#include "common/widgets/messagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tavrel;

namespace {

// One timed round in milliseconds: measure() fills it, print() and the ratio at the end of main()
// read it.
struct Cost {
    double wallMs = 0;
    double cpuMs = 0; // user + system, this process and its waited-for children
};

// CPU time used up to this moment; only the difference between two calls means anything. A child
// enters the figure once it has ended and been waited for, so a timed function must reap its
// processes before it returns.
double cpuMsNow()
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    // Seconds and microseconds become fractional milliseconds: 2 s and 500,000 us give 2000 + 500
    // = 2500.
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(self.ru_utime) + ms(self.ru_stime) + ms(children.ru_utime) + ms(children.ru_stime);
}

// Runs f once. The first CPU reading is taken before the timer starts, and the braces evaluate
// left to right, so the wall time is read before the closing getrusage calls and does not include
// them.
template<typename F>
Cost measure(F &&f)
{
    const double cpu0 = cpuMsNow();
    QElapsedTimer t;
    t.start();
    f();
    return {double(t.nsecsElapsed()) / 1e6, cpuMsNow() - cpu0};
}

// Returns the text of module i. The number goes into the module name, each descriptor and type
// name, and the arc under enterprises (i = 7 gives 20007), so modules of one set do not clash in
// names or OIDs.
QByteArray module(int i)
{
    // clang-format off
    const QByteArray n = QByteArray::number(i);
    // ASN.1 wants value names to begin with a lower-case letter and type and module names with a
    // capital, hence bench7 beside Bench7State and BENCH7-MIB.
    const QByteArray m = "bench" + n;
    QByteArray s;
    s += "BENCH" + n + "-MIB DEFINITIONS ::= BEGIN\r\n\r\n";
    s += "IMPORTS\r\n    MODULE-IDENTITY, OBJECT-TYPE, NOTIFICATION-TYPE, Counter32, Gauge32,\r\n"
         "    Integer32, IpAddress, enterprises FROM SNMPv2-SMI\r\n"
         "    TEXTUAL-CONVENTION, DisplayString, RowStatus FROM SNMPv2-TC\r\n"
         "    OBJECT-GROUP, NOTIFICATION-GROUP FROM SNMPv2-CONF;\r\n\r\n";
    s += m + " MODULE-IDENTITY\r\n    LAST-UPDATED \"202401010000Z\"\r\n"
             "    ORGANIZATION \"Bench\"\r\n    CONTACT-INFO \"none\"\r\n"
             "    DESCRIPTION \"Generated module " + n + ".\"\r\n"
             "    ::= { enterprises " + QByteArray::number(20000 + i) + " }\r\n\r\n";
    s += "Bench" + n + "State ::= TEXTUAL-CONVENTION\r\n    STATUS current\r\n"
         "    DESCRIPTION \"A state.\"\r\n    SYNTAX INTEGER {\r\n        idle(1),\r\n"
         "        busy(2),\r\n        down(3)\r\n    }\r\n\r\n";
    s += m + "Objects OBJECT IDENTIFIER ::= { " + m + " 1 }\r\n";
    // Sub-identifier 0 follows the SMIv2 convention that the arc just above a notification's own
    // number is zero, which lets it map to an SNMPv1 trap and back.
    s += m + "Traps OBJECT IDENTIFIER ::= { " + m + " 0 }\r\n\r\n";
    const char *scalarTypes[] = {"DisplayString", "Counter32", "Gauge32", "Integer32 (0..100)",
                                 "IpAddress"};
    // Collects the comma-separated names for the OBJECT-GROUP at the end: the ten scalars first,
    // then the accessible columns.
    QByteArray objects;
    for (int k = 1; k <= 10; ++k) {
        const QByteArray name = m + "Scalar" + QByteArray::number(k);
        objects += (objects.isEmpty() ? "" : ", ") + name;
        // The remainder walks through the types: k = 1 takes Counter32, k = 4 IpAddress, k = 5
        // wraps to DisplayString, so ten scalars use each type twice.
        s += name + " OBJECT-TYPE\r\n    SYNTAX      " + scalarTypes[k % 5]
             + "\r\n    MAX-ACCESS  read-only\r\n    STATUS      current\r\n"
               "    DESCRIPTION \"Scalar " + QByteArray::number(k) + " of the module.\"\r\n"
               "    ::= { " + m + "Objects " + QByteArray::number(k) + " }\r\n\r\n";
    }
    s += m + "Table OBJECT-TYPE\r\n    SYNTAX      SEQUENCE OF Bench" + n + "Entry\r\n"
         "    MAX-ACCESS  not-accessible\r\n    STATUS      current\r\n"
         "    DESCRIPTION \"A table.\"\r\n    ::= { " + m + " 2 }\r\n\r\n";
    s += m + "Entry OBJECT-TYPE\r\n    SYNTAX      Bench" + n + "Entry\r\n"
         "    MAX-ACCESS  not-accessible\r\n    STATUS      current\r\n"
         "    DESCRIPTION \"A row.\"\r\n    INDEX       { " + m + "Index }\r\n"
         "    ::= { " + m + "Table 1 }\r\n\r\n";
    // The row type must name the same columns, in the same order and with matching types, as cols
    // below; change both together. The index range appears only in the column's own definition.
    s += "Bench" + n + "Entry ::= SEQUENCE {\r\n    " + m + "Index Integer32,\r\n    " + m
         + "Name DisplayString,\r\n    " + m + "State Bench" + n + "State,\r\n    " + m
         + "Peer OBJECT IDENTIFIER,\r\n    " + m + "Octets Counter32,\r\n    " + m
         + "Status RowStatus\r\n}\r\n\r\n";
    // The position in this array is the column's sub-identifier, so Index becomes 1 and Status 6.
    const struct {
        const char *col;
        QByteArray syntax;
        const char *access;
    } cols[] = {{"Index", "Integer32 (1..65535)", "not-accessible"},
                {"Name", "DisplayString", "read-create"},
                {"State", "Bench" + n + "State", "read-only"},
                {"Peer", "OBJECT IDENTIFIER", "read-only"},
                {"Octets", "Counter32", "read-only"},
                {"Status", "RowStatus", "read-create"}};
    int c = 0;
    for (const auto &col : cols) {
        const QByteArray name = m + col.col;
        // The QByteArray makes this a comparison of text, not of pointers. A not-accessible object
        // may not be a member of an OBJECT-GROUP, so Index is left out and the group ends up with
        // 10 + 5 = 15 names.
        if (QByteArray(col.access) != "not-accessible")
            objects += ", " + name;
        s += name + " OBJECT-TYPE\r\n    SYNTAX      " + col.syntax + "\r\n    MAX-ACCESS  "
             + col.access + "\r\n    STATUS      current\r\n    DESCRIPTION \"Column.\"\r\n"
             "    ::= { " + m + "Entry " + QByteArray::number(++c) + " }\r\n\r\n";
    }
    // The State column it carries is also in the object group, because it is read-only and so
    // passed the access test above.
    s += m + "Down NOTIFICATION-TYPE\r\n    OBJECTS     { " + m + "State }\r\n"
         "    STATUS      current\r\n    DESCRIPTION \"Down.\"\r\n"
         "    ::= { " + m + "Traps 1 }\r\n\r\n";
    s += m + "Group OBJECT-GROUP\r\n    OBJECTS { " + objects + " }\r\n    STATUS current\r\n"
         "    DESCRIPTION \"Objects.\"\r\n    ::= { " + m + " 3 }\r\n\r\n";
    s += m + "Notifications NOTIFICATION-GROUP\r\n    NOTIFICATIONS { " + m + "Down }\r\n"
         "    STATUS current\r\n    DESCRIPTION \"Notifications.\"\r\n    ::= { " + m
         + " 4 }\r\n\r\nEND\r\n";
    // clang-format on
    return s;
}

// Stands in for the compile window: it keeps the last status, the log and the total for main() to
// read after the run, and ignores the other calls.
class QuietView : public console::CompileRunView {
public:
    QString status, log;
    qint32 total = 0;
    void setStatus(const QString &t) override { status = t; }
    // Only the third counter is kept; main() prints it as the number of objects stored.
    void showCounters(qint32, qint32, qint32 t) override { total = t; }
    void setProgressRange(int) override {}
    void advanceProgress() override {}
    void clearLog() override { log.clear(); }
    void appendLog(const QString &t) override { log += t; }
    void setLookUpErrorVisible(bool) override {}
    void beep() override {}
    void showPrepareError() override {}
    void idle() override {}
    void setButtons(bool, bool) override {}
    void closeWindow() override {}
};

// Answers each message box with Ok at once and copies its text to stderr, so a run without a GUI
// cannot stop to wait for a click. The using-declaration keeps the base class's other show()
// overloads visible beside the override.
class NoBoxes : public widgets::MessageBoxes {
public:
    using MessageBoxes::show;
    widgets::MsgAnswer show(const widgets::MessageBoxRequest &r, QWidget *) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return widgets::MsgAnswer::Ok;
    }
};

// True means that smidump started and ended without crashing; the exit code is not part of the
// answer.
bool runSmidump(const QString &folder, const QStringList &args)
{
    QProcess p;
    // The relative paths "./standard.txt" and "./BENCH1-MIB.mib" resolve against this folder.
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SMIPATH"), folder);
    p.setProcessEnvironment(env);
    // With both streams on the null device there is no pipe to drain, so this process spends no
    // time reading the dump.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("smidump"), QStringList{"-c", "/dev/null", "-l", "0", "-q", "-f",
                                                   "identifiers", "-p", "./standard.txt"}
                                           + args);
    // No time limit. The wait also reaps the child, which brings its CPU time into the next
    // cpuMsNow().
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit;
}

// Wall and CPU times are sorted separately, so the two medians may come from different rounds. An
// even count takes the upper of the middle pair. The vector must not be empty.
void print(const char *what, const std::vector<Cost> &costs)
{
    std::vector<double> wall, cpu;
    for (const Cost &c : costs) {
        wall.push_back(c.wallMs);
        cpu.push_back(c.cpuMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-44s wall %8.0f ms (best %8.0f)  cpu %8.0f ms\n", what, wall[wall.size() / 2],
                wall.front(), cpu[cpu.size() / 2]);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int modules = 300;
    int rounds = 3;
    for (const QString &a : app.arguments().mid(1)) {
        if (a.startsWith(QLatin1String("--modules=")))
            modules = a.mid(10).toInt();
        else if (a.startsWith(QLatin1String("--rounds=")))
            rounds = std::max(1, a.mid(9).toInt());
    }

    // Holds the MIB files and the database, and is deleted with its contents when main() returns.
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("mibfiles"));
    QDir().mkpath(folder);
    QFile::copy(QStringLiteral(TAVREL_MIBFILES_DIR "/standard.txt"),
                folder + QStringLiteral("/standard.txt"));
    QStringList files;
    // The console's list takes bare file names, one per line, while the list for smidump gets the
    // same names with "./" in front.
    QFile names(folder + QStringLiteral("/names.txt"));
    names.open(QIODevice::WriteOnly);
    qint64 bytes = 0;
    for (int i = 1; i <= modules; ++i) {
        const QString name = QStringLiteral("BENCH%1-MIB.mib").arg(i);
        QFile f(folder + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        const QByteArray text = module(i);
        bytes += text.size();
        f.write(text);
        names.write(name.toUtf8() + "\r\n");
        files << QStringLiteral("./") + name;
    }
    // Flushes the list to disk before the first compile run reads it.
    names.close();
    const QString mdb = home.filePath(QStringLiteral("TavrelMib.mdb"));
    // Created once, outside the timing; later rounds start on the database the round before left
    // behind.
    mibdb::createMibDatabase(mdb);
    std::printf("%d modules, %lld KB of MIB text\n", modules, bytes / 1024);

    std::vector<Cost> compile, perModule, whole;
    qint32 objects = 0;
    for (int r = 0; r < rounds; ++r) {
        // The database, parser and run objects live inside the lambda, so opening and closing them
        // counts towards the compile time.
        compile.push_back(measure([&] {
            mibdb::MibDb db(mdb);
            mib::MibParserProcess parser(QStringLiteral(TAVREL_BIN_DIR "/tavrel-mibparse"));
            NoBoxes boxes;
            QuietView view;
            console::CompileRun::Setup setup;
            setup.appPath = home.path();
            console::CompileRun run(db, parser, boxes, view, setup, {});
            run.run();
            run.done();
            objects = view.total;
            // Compaction sets this status last, so any other text means the run ended differently;
            // the status and log then show why.
            if (view.status != QLatin1String("Compact MIB Database..."))
                std::fprintf(stderr, "compile ended with: %s\n%s", qPrintable(view.status),
                             qPrintable(view.log));
        }));
        perModule.push_back(measure([&] {
            for (const QString &f : files) {
                if (!runSmidump(folder, {f}))
                    std::fprintf(stderr, "smidump failed on %s\n", qPrintable(f));
            }
        }));
        whole.push_back(measure([&] { runSmidump(folder, files); }));
    }
    std::printf("%d objects stored\n", objects);
    print("compile run (backup, compile, compact)", compile);
    print("smidump once per module", perModule);
    print("smidump of the whole set, one process", whole);
    // print() sorted its own copies, so the rounds are ordered here by wall time to pick the
    // medians: 3000 ms against 2000 ms would print 1.50.
    std::sort(compile.begin(), compile.end(), [](auto &a, auto &b) { return a.wallMs < b.wallMs; });
    std::sort(perModule.begin(), perModule.end(),
              [](auto &a, auto &b) { return a.wallMs < b.wallMs; });
    std::printf("compile / smidump per module: %.2f (goal: at most 2)\n",
                compile[compile.size() / 2].wallMs / perModule[perModule.size() / 2].wallMs);
    return 0;
}
