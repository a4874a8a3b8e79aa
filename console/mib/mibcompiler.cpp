/*
 * Turns the compile list into database rows. compileMibFiles() opens one transaction and calls
 * compileEntries(), which takes each entry through preparing, parsing and storing, with a nested
 * part per file. objectRows() makes an object row and a subtree row from a node. An entry that
 * cannot be prepared is skipped, while a failed load or a database error ends the loop, and the
 * files stored before it still go to the commit. RunLog remembers the log lines so that claims of
 * stored files can be withdrawn if that commit fails.
 */
#include "console/mib/mibcompiler.h"

#include "common/error.h"
#include "common/mibdb/mibrules.h"
#include "common/textfile.h"
#include "console/mib/compilelist.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tavrel::console {

namespace {

constexpr int BatchSize = 100; // the counters are shown after every 101 stored objects
constexpr int OidColumn = 50;  // width of the OID column of "oidtree.tmp"

const QString CrLf = QStringLiteral("\r\n");

QString filePath(const CompileOptions &o, const char *name)
{
    return o.mibFolder + QLatin1Char('/') + QLatin1String(name);
}

// The value 2 fails, as does anything outside 0 to 4, and compileEntries() stores no such node.
bool isObjectAccess(int access)
{
    return access == 0 || access == 1 || access == 3 || access == 4;
}

// "oidtree.tmp": each node's OID padded with NUL characters to 50 places, then its name.
QByteArray nodeLines(const mib::MibLoad &load)
{
    QByteArray out;
    for (const mib::MibNode &n : load.nodes) {
        if (n.oid.size() > OidColumn)
            continue;
        out += n.oid.toLatin1();
        out += QByteArray(OidColumn - n.oid.size(), '\0');
        out += n.name.toUtf8();
        out += "\r\n";
    }
    return out;
}

void appendOidTree(const CompileOptions &o, const QByteArray &text)
{
    QFile f(filePath(o, OidTreeName));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(text);
}

// "compile.err": every line of the file the parser read, numbered from 1.
void writeCompileErr(const CompileOptions &o, const char *readFile)
{
    QByteArray out;
    const QString read = filePath(o, readFile);
    // A missing source gives no lines, and an empty "compile.err" is then written all the same.
    const QList<QByteArray> lines = QFileInfo::exists(read) ? splitLines(readWholeFile(read))
                                                            : QList<QByteArray>();
    int n = 0;
    for (const QByteArray &l : lines)
        out += QByteArray::number(++n) + ":\t" + l + "\r\n";
    replaceFile(filePath(o, CompileErrName), out,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                    | QFileDevice::ReadOther);
}

// An entry that names a file inside the folder: no path, none of the run's own files, and not
// a link that could lead out of it.
bool isCompilableEntry(const CompileOptions &o, const QString &entry)
{
    if (!CompileList::isMibFileName(entry))
        return false;
    const QFileInfo fi(o.mibFolder + QLatin1Char('/') + entry);
    // isSymLink() is asked first because exists() follows links and reports a broken one as
    // missing. A missing file passes here and goes on to prepareFile().
    return !fi.isSymLink() && (!fi.exists() || fi.isFile());
}

void showCounters(CompileView &view, const CompileCounters &c)
{
    view.showCounters(c.mgmt, c.priv, c.total);
}

const QString ErrorStatus = QStringLiteral("Error: See Compile Log for more info...");

// The compile log of a run. A line saying that a file's objects are stored holds only once the
// run's transaction is committed: when the commit fails, the log is written anew without them.
class RunLog {
public:
    explicit RunLog(CompileView &view) : m_view(view) {}

    void clear()
    {
        m_lines.clear();
        m_view.clearLog();
    }
    void append(const QString &text) { add(text, false); }
    void appendStored(const QString &text) { add(text, true); }

    void takeBackStored()
    {
        // With nothing to take back, the view is left alone. Otherwise it is emptied and the
        // remaining lines are sent again in their old order, since CompileView can only clear and
        // append.
        if (std::none_of(m_lines.cbegin(), m_lines.cend(), [](const Line &l) { return l.stored; }))
            return;
        m_view.clearLog();
        m_lines.removeIf([](const Line &l) { return l.stored; });
        for (const Line &l : std::as_const(m_lines))
            m_view.appendLog(l.text);
    }

private:
    struct Line {
        QString text;
        bool stored;
    };
    void add(const QString &text, bool stored)
    {
        m_lines.append({text, stored});
        m_view.appendLog(text);
    }

    CompileView &m_view;
    QList<Line> m_lines;
};

} // namespace

QString loadFailureText(const QString &parserMessage, const QString &entry)
{
    QString s = parserMessage;
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n   "));
    // A listed file is parsed as the work copy, so the parser's message names that copy and not
    // the entry the user knows.
    s.replace(QLatin1String(WorkCopyName), entry);
    return s;
}

std::optional<ObjectRows> objectRows(const mib::MibNode &node, const mib::MibLoad &load,
                                     const ConventionTable &conventions)
{
    using namespace mibdb;
    const QString s = subTreeOidOf(node.oid);
    const std::optional<QString> subTreeName = load.nameOf(s);
    const std::optional<QString> name = load.nameOf(node.oid);
    const QString prevOid = prevSiblingOid(node.oid);
    // No previous OID means there is no sibling to name, and a single blank is stored. A previous
    // OID that the parser has no name for is different: it drops the whole node.
    const std::optional<QString> prevName = prevOid.isEmpty()
                                                ? std::optional<QString>(QStringLiteral(" "))
                                                : load.nameOf(prevOid);
    if (!subTreeName || !name || !prevName)
        return std::nullopt;

    QString t = node.syntax.trimmed();
    if (const std::optional<QByteArray> c = conventions.syntaxOf(t.toUtf8()))
        t = QString::fromUtf8(*c);
    const bool accessible = node.access != mib::AccessNotAccessible;

    ObjectRows r;
    r.object.oid = node.oid; // whole: a cut OID would name another object
    r.object.subTreeOid = s;
    r.object.subTreeName = cut(*subTreeName, SubTreeNameWidth);
    r.object.name = cut(*name, ObjectNameWidth);
    r.object.moduleName = QStringLiteral("N/A");
    r.object.description = node.description.isEmpty() ? QStringLiteral(" ")
                                                      : cut(node.description, DescriptionWidth);
    r.object.syntaxAsText = cut(t, SyntaxWidth);
    // Takes the full text, not the cut one, so the column width has no effect on the derived
    // syntax.
    r.object.syntaxInternal = syntaxInternal(t, accessible);
    r.object.accessible = accessible;
    r.object.prevSiblingName = *prevName;
    // Built from the same s and the same cut name as the object row, so the two rows agree.
    r.subTree = {s, subTreeLastOid(s), rootTreeOidOf(s), cut(*subTreeName, SubTreeNameWidth)};
    return r;
}

namespace {

// Runs inside the caller's transaction and neither commits it nor rolls it back; it only opens and
// closes the part of each file. Expected failures come back in the outcome, others as exceptions.
CompileOutcome compileEntries(mibdb::MibWriter &writer, mib::MibParser &parser,
                              const CompileOptions &o, CompileView &view, RunLog &log)
{
    CompileOutcome outcome;
    CompileCounters &c = outcome.counters;
    // One table for the whole run: whatever prepareFile() puts in it for one file is still there
    // for the files after it, so the order of the list can matter.
    ConventionTable conventions;
    view.setLookUpErrorVisible(false);

    const CompileList list(o.mibFolder);
    // This end returns before log.clear(), so the log of an earlier run stays on view.
    if (!list.exists()) {
        view.setStatus(QStringLiteral("Error: Names.txt not found..."));
        outcome.end = CompileOutcome::End::NamesMissing;
        return outcome;
    }
    const QStringList entries = list.read();
    log.clear();
    view.setLookUpErrorVisible(false);
    view.setProgressRange(int(entries.size()));

    bool limitLogged = false;
    for (const QString &f : entries) {
        // Counts skipped entries too; otherwise the bar would stop short of its maximum, the
        // number of entries.
        view.advanceProgress();
        view.setStatus(QStringLiteral("Reading  ") + f + QStringLiteral(" ..."));

        // The conventional first entry of older lists names the base definitions, which are
        // loaded with every file anyway: alone they store their own objects.
        const bool standard = CompileList::isStandard(f);
        if (!standard) {
            if (!isCompilableEntry(o, f)) {
                log.append(f
                           + QStringLiteral(" skipped: only a MIB file of the folder mibfiles "
                                            "can be compiled.")
                           + CrLf);
                continue;
            }
            try {
                prepareFile(o.mibFolder, f, conventions, o.prepare);
            } catch (const Error &e) {
                // Never load what another file left in the work copy.
                QFile::remove(filePath(o, WorkCopyName));
                view.showPrepareError();
                log.append(f + QStringLiteral(" skipped: it could not be prepared (")
                           + e.description() + QStringLiteral(").") + CrLf);
                continue;
            }
        }

        // The entry's own file is the last one loaded, and it is the one copied to "compile.err"
        // if the load fails.
        const char *lastFile = standard ? StandardFileName : WorkCopyName;
        QStringList files{QLatin1String(StandardFileName)};
        if (!standard)
            files << QLatin1String(WorkCopyName);
        // The callback is there for the parser to call while it works, so that the window can
        // redraw and take clicks during a long load.
        const mib::MibLoad load = parser.load(o.mibFolder, files, [&view] { view.idle(); });
        view.idle();
        if (!load.ok) {
            log.append(CrLf + loadFailureText(load.error, f) + CrLf);
            writeCompileErr(o, lastFile);
            view.setLookUpErrorVisible(true);
            view.beep();
            view.setStatus(ErrorStatus);
            if (o.debugMode)
                appendOidTree(o, nodeLines(load));
            outcome.end = CompileOutcome::End::LoadFailed;
            outcome.failedFile = f;
            return outcome;
        }

        writer.beginPart();
        try {
            for (const mib::MibNode &n : load.nodes) {
                if (!isObjectAccess(n.access) || mibdb::subTreeOidOf(n.oid).isEmpty())
                    continue;
                // The limit is for the run, not for one file. The loop goes on past it, so the
                // files that follow are still parsed and their errors found, and limitLogged keeps
                // the notice to one line.
                if (c.total >= o.objectLimit) {
                    if (!limitLogged) {
                        log.append(QStringLiteral("The limit of %1 objects is reached: the "
                                                  "objects that follow are not stored.")
                                       .arg(o.objectLimit)
                                   + CrLf);
                        limitLogged = true;
                    }
                    continue;
                }
                const bool mgmt = mibdb::isBelowMgmt(n.oid);
                if (!mgmt && !mibdb::isBelowPrivate(n.oid))
                    continue;
                const std::optional<ObjectRows> rows = objectRows(n, load, conventions);
                if (!rows || !writer.insertObject(rows->object))
                    continue;
                ++c.total;
                ++(mgmt ? c.mgmt : c.priv);
                // The batch runs on from file to file: with 60 objects stored by one file, the
                // 41st of the next makes it 101, which is over 100, so the counters are shown and
                // the batch starts at 0 again.
                if (++c.batch > BatchSize) {
                    showCounters(view, c);
                    view.idle();
                    c.batch = 0;
                }
                // Sent once per stored object, so objects of one subtree hand over the same row
                // repeatedly.
                writer.insertSubTree(rows->subTree);
            }
            // Inside the try, so that an error on closing the part also takes the file's rows
            // back.
            writer.endPart();
        } catch (const Error &e) {
            writer.rollbackPart();
            outcome.end = CompileOutcome::End::DatabaseFailed;
            outcome.failedFile = f;
            outcome.error = e.description();
            return outcome;
        } catch (...) {
            // Only the part is undone here; the caller's handler then rolls back the whole
            // transaction.
            writer.rollbackPart();
            throw;
        }

        showCounters(view, c);
        view.idle();
        log.appendStored(f + QStringLiteral(" load complete.") + CrLf);
        if (o.debugMode) {
            appendOidTree(o, "\r\n****************************** " + f.toUtf8()
                                 + " ******************************\r\n" + nodeLines(load));
        }
    }
    return outcome;
}

} // namespace

CompileOutcome compileMibFiles(mibdb::MibWriter &writer, mib::MibParser &parser,
                               const CompileOptions &o, CompileView &view)
{
    // One transaction for the run, the clear included: a run cut short (the console killed, the
    // disk full) leaves the objects the database had, and a commit per file would cost several
    // waits for the disk. Each file is a part of it, so a file the database refuses takes back
    // its own rows alone.
    RunLog log(view);
    if (!o.clearFirst) {
        writer.begin();
    } else {
        try {
            writer.begin();
            writer.clear();
        } catch (const Error &e) {
            // Nothing is compiled into the old objects.
            writer.rollback();
            CompileOutcome outcome;
            outcome.end = CompileOutcome::End::ClearFailed;
            outcome.error = e.description();
            // compileEntries(), which otherwise clears the log, is not reached on this path.
            log.clear();
            log.append(QStringLiteral("TavrelMib.mdb could not be emptied: ") + e.description()
                       + CrLf
                       + QStringLiteral("   Nothing was compiled; the database keeps its "
                                        "objects.")
                       + CrLf);
            view.setStatus(ErrorStatus);
            return outcome;
        }
    }

    CompileOutcome outcome;
    try {
        outcome = compileEntries(writer, parser, o, view, log);
    } catch (...) {
        // For errors outside the per-file handling, such as an unreadable "names.txt": the whole
        // run is undone, a clear included.
        writer.rollback();
        throw;
    }
    // The file's part is already rolled back; the commit below is still tried, to keep the files
    // before it.
    if (outcome.end == CompileOutcome::End::DatabaseFailed) {
        log.append(CrLf + outcome.failedFile + QStringLiteral(": its objects could not be stored: ")
                   + outcome.error + CrLf);
        view.setStatus(ErrorStatus);
    }
    try {
        writer.commit();
        outcome.committed = true;
    } catch (const Error &e) {
        writer.rollback();
        // When a file's rows were refused earlier, that first error stays in the outcome and the
        // commit's error goes to the log alone.
        const bool first = outcome.end != CompileOutcome::End::DatabaseFailed;
        outcome.end = CompileOutcome::End::DatabaseFailed;
        if (first)
            outcome.error = e.description();
        log.takeBackStored();
        log.append(CrLf + QStringLiteral("The objects could not be stored: ") + e.description()
                   + CrLf
                   + QStringLiteral("   TavrelMib.mdb keeps the objects it had before "
                                    "this compile.")
                   + CrLf);
        view.setStatus(ErrorStatus);
        return outcome;
    }
    // The other ends have set their own status already. Skipped entries do not change Ok, so this
    // text can appear although some were left out.
    if (outcome.end == CompileOutcome::End::Ok)
        view.setStatus(QStringLiteral("Compile OK."));
    return outcome;
}

} // namespace tavrel::console
