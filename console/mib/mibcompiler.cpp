#include "console/mib/mibcompiler.h"

#include "common/error.h"
#include "common/mibdb/mibrules.h"
#include "common/textfile.h"
#include "console/mib/compilelist.h"

#include <QFile>
#include <QFileInfo>

namespace tavrel::console {

namespace {

constexpr int BatchSize = 100; // the counters are shown after every 101 stored objects
constexpr int OidColumn = 50;  // width of the OID column of "oidtree.tmp"

const QString CrLf = QStringLiteral("\r\n");

QString filePath(const CompileOptions &o, const char *name)
{
    return o.mibFolder + QLatin1Char('/') + QLatin1String(name);
}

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

// "compile.err": every line of the prepared file, numbered from 1.
void writeCompileErr(const CompileOptions &o)
{
    QByteArray out;
    const QString workCopy = filePath(o, WorkCopyName);
    const QList<QByteArray> lines = QFileInfo::exists(workCopy)
                                        ? splitLines(readWholeFile(workCopy))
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
    return !fi.isSymLink() && (!fi.exists() || fi.isFile());
}

void showCounters(CompileView &view, const CompileCounters &c)
{
    view.showCounters(c.mgmt, c.priv, c.total);
}

} // namespace

QString loadFailureText(const QString &parserMessage, const QString &entry)
{
    QString s = parserMessage;
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n   "));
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
    r.object.syntaxInternal = syntaxInternal(t, accessible);
    r.object.accessible = accessible;
    r.object.prevSiblingName = *prevName;
    r.subTree = {s, subTreeLastOid(s), rootTreeOidOf(s), cut(*subTreeName, SubTreeNameWidth)};
    return r;
}

namespace {

CompileOutcome compileEntries(mibdb::MibWriter &writer, mib::MibParser &parser,
                              const CompileOptions &o, CompileView &view)
{
    CompileOutcome outcome;
    CompileCounters &c = outcome.counters;
    ConventionTable conventions;
    view.setLookUpErrorVisible(false);

    const CompileList list(o.mibFolder);
    if (!list.exists()) {
        view.setStatus(QStringLiteral("Error: Names.txt not found..."));
        outcome.end = CompileOutcome::End::NamesMissing;
        return outcome;
    }
    const QStringList entries = list.read();
    view.clearLog();
    view.setLookUpErrorVisible(false);
    view.setProgressRange(int(entries.size()));

    bool limitLogged = false;
    for (const QString &f : entries) {
        view.advanceProgress();
        view.setStatus(QStringLiteral("Reading  ") + f + QStringLiteral(" ..."));

        if (!isCompilableEntry(o, f)) {
            view.appendLog(f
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
            view.appendLog(f + QStringLiteral(" skipped: it could not be prepared (")
                           + e.description() + QStringLiteral(").") + CrLf);
            continue;
        }

        const mib::MibLoad load =
            parser.load(o.mibFolder, {QStringLiteral("standard.txt"), QLatin1String(WorkCopyName)},
                        [&view] { view.idle(); });
        view.idle();
        if (!load.ok) {
            view.appendLog(CrLf + loadFailureText(load.error, f) + CrLf);
            writeCompileErr(o);
            view.setLookUpErrorVisible(true);
            view.beep();
            view.setStatus(QStringLiteral("Error: See Compile Log for more info..."));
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
                if (c.total >= o.objectLimit) {
                    if (!limitLogged) {
                        view.appendLog(QStringLiteral("The limit of %1 objects is reached: the "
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
                if (++c.batch > BatchSize) {
                    showCounters(view, c);
                    view.idle();
                    c.batch = 0;
                }
                writer.insertSubTree(rows->subTree);
            }
            writer.endPart();
        } catch (...) {
            writer.rollbackPart();
            throw;
        }

        showCounters(view, c);
        view.idle();
        view.appendLog(f + QStringLiteral(" load complete.") + CrLf);
        if (o.debugMode) {
            appendOidTree(o, "\r\n****************************** " + f.toUtf8()
                                 + " ******************************\r\n" + nodeLines(load));
        }
    }
    view.setStatus(QStringLiteral("Compile OK."));
    return outcome;
}

} // namespace

CompileOutcome compileMibFiles(mibdb::MibWriter &writer, mib::MibParser &parser,
                               const CompileOptions &o, CompileView &view)
{
    // One transaction for the run: a commit per file costs several waits for the disk. Each file
    // is a part of it, so a file the database refuses takes back its own rows alone, and what
    // the files before it stored is committed as it would have been file by file.
    writer.begin();
    CompileOutcome outcome;
    try {
        outcome = compileEntries(writer, parser, o, view);
    } catch (...) {
        try {
            writer.commit();
        } catch (...) {
            writer.rollback();
        }
        throw;
    }
    writer.commit();
    return outcome;
}

} // namespace tavrel::console
