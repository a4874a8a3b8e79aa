/*
 * Turns a MIB source file into the copy that the parser loads. prepareFile() evens out the line
 * ends, stores the file back if that changed it, and passes the text to prepareText(), which walks
 * it with one Lines cursor and collects the result in one Writer. The helpers for notifications
 * and conventions advance that same cursor, so the main loop does not see the lines they have
 * used. The ConventionTable belongs to the caller and keeps growing from file to file until it is
 * cleared.
 */
#include "console/mib/mibprepare.h"

#include "common/error.h"
#include "common/textfile.h"

#include <QFile>

namespace tavrel::console {

namespace {

// The first line counts too: a notification whose hundredth line holds "::=" still passes, and
// only the need for another line is an error.
constexpr int NotificationLines = 100;

QByteArray withoutTabs(QByteArray s)
{
    return s.replace('\t', QByteArray());
}

// The text after the first "SYNTAX", trimmed, without TABs, trimmed again.
QByteArray afterSyntax(const QByteArray &line)
{
    return withoutTabs(line.mid(line.indexOf("SYNTAX") + 6).trimmed()).trimmed();
}

// A forward-only cursor over the split lines. Call next() only after more() has returned true,
// because at() does not accept an index past the end.
class Lines {
public:
    explicit Lines(const QByteArray &text) : m_lines(splitLines(text)) {}
    bool more() const { return m_next < m_lines.size(); }
    QByteArray next() { return m_lines.at(m_next++); }

private:
    QList<QByteArray> m_lines;
    qsizetype m_next = 0;
};

struct Writer {
    QByteArray out;
    void line(const QByteArray &l)
    {
        out += l;
        out += "\r\n";
    }
};

// A notification, from its first line to the one with "::=", as a trap of its parent.
bool rewriteNotification(QByteArray first, Lines &in, Writer &w, QString &error)
{
    QList<QByteArray> buf{std::move(first)};
    while (!buf.last().contains("::=") && in.more()) {
        if (buf.size() == NotificationLines) {
            error = QStringLiteral("a notification of more than %1 lines").arg(NotificationLines);
            return false;
        }
        buf << in.next();
    }
    const QByteArray &last = buf.last();
    // With "::= { snmpTraps 3 }" this gives "snmpTraps 3 }". The first blank is at 9, so the
    // parent is "snmpTraps", the rest "3 }" is cut to "3", and the output gets "ENTERPRISE
    // snmpTraps" and "::= 3".
    const QByteArray afterBrace = last.mid(last.indexOf('{') + 1).trimmed();
    const qsizetype blank = afterBrace.indexOf(' ');
    // Without a brace afterBrace is the whole line, which may well hold a blank, so the brace
    // needs its own test. Nothing of the notification has been written at this point.
    if (last.indexOf('{') < 0 || blank < 0) {
        error = QStringLiteral("no parent and number in the line \"%1\"")
                    .arg(QString::fromLatin1(last));
        return false;
    }
    const QByteArray parent = afterBrace.left(blank).trimmed();
    QByteArray rest = afterBrace.mid(blank + 1).trimmed();
    if (const qsizetype b = rest.indexOf(' '); b >= 0)
        rest = rest.left(b).trimmed();

    buf[0].replace("NOTIFICATION-TYPE", "TRAP-TYPE");
    // Only the line right after the first is changed. With two lines in all, that one is the
    // closing line, which is built anew below.
    if (buf.size() > 2)
        buf[1].replace("OBJECTS", "VARIABLES");
    w.line(buf[0]);
    w.line("ENTERPRISE " + parent);
    // Stops short of the last line, whose parent has moved to ENTERPRISE and whose number is
    // written separately.
    for (qsizetype i = 1; i + 1 < buf.size(); ++i)
        w.line(buf[i]);
    w.line("::= " + rest);
    return true;
}

// A textual convention: noted with its syntax; its lines are written as they stand.
void noteConvention(const QByteArray &header, Lines &in, Writer &w, ConventionTable &conventions)
{
    // Needs "::=" in the header, which prepareText() has tested. "DisplayString ::=
    // TEXTUAL-CONVENTION" gives the name "DisplayString".
    const QByteArray name = withoutTabs(header.left(header.indexOf("::="))).trimmed();
    QByteArray line = header;
    w.line(line);
    while (!line.contains("SYNTAX") && in.more()) {
        line = in.next();
        w.line(line);
    }
    QByteArray syntax;
    // An enumeration spread over several lines is gathered up to its brace: "SYNTAX INTEGER {",
    // "up(1),", "down(2)", "}" is noted as "INTEGER {", "up(1),", "down(2)", "}", joined by CR LF.
    if (line.contains("INTEGER {") && line.contains("SYNTAX")) {
        syntax = afterSyntax(line) + "\r\n";
        while (!line.contains('}') && in.more()) {
            line = in.next();
            // A line with "--" is left out of the noted syntax but still written to the copy. The
            // line with "}" is added after the loop.
            if (!line.contains("--") && !line.contains('}'))
                syntax += withoutTabs(line).trimmed() + "\r\n";
            w.line(line);
        }
        syntax += withoutTabs(line).trimmed();
    } else {
        syntax = afterSyntax(line);
    }
    conventions.note(name, syntax);
}

} // namespace

void ConventionTable::clear()
{
    m_names.clear();
    m_syntaxes.clear();
}

void ConventionTable::note(const QByteArray &name, const QByteArray &syntax)
{
    // Both lists change together, because syntaxOf() uses an index found in one to read the other.
    if (m_names.size() < Places) {
        m_names << name;
        m_syntaxes << syntax;
    } else {
        m_names.last() = name;
        m_syntaxes.last() = syntax;
    }
}

std::optional<QByteArray> ConventionTable::syntaxOf(const QByteArray &name) const
{
    const qsizetype i = m_names.indexOf(name);
    if (i < 0)
        return std::nullopt;
    return m_syntaxes.at(i);
}

QByteArray crlfLineEnds(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype pos = 0;
    while (pos < text.size()) {
        // A text with LF ends only has no CR, so it is taken as one line: "a\nb\n" becomes
        // "a\r\nb\r\n" plus a final CR LF. Running the function on its own result changes nothing,
        // so a file once stored back is not rewritten next time.
        qsizetype end = text.indexOf('\r', pos);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(pos, end - pos);
        line.replace("\n", "\r\n");
        out += line;
        out += "\r\n";
        pos = end + 1;
        if (pos < text.size() && text.at(pos) == '\n')
            ++pos;
    }
    return out;
}

QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype pos = 0;
    // An end of line at the very end opens no further line: "a\r\nb\r\n" gives two lines, not
    // three.
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\r', pos);
        if (end < 0)
            end = text.size();
        lines << text.mid(pos, end - pos);
        pos = end + 1;
        if (pos < text.size() && text.at(pos) == '\n')
            ++pos;
    }
    return lines;
}

Prepared prepareText(const QByteArray &text, ConventionTable &conventions,
                     const PrepareOptions &options)
{
    Prepared r;
    Writer w;
    w.out.reserve(text.size() + 64);
    Lines in(text);
    // Set from an IMPORTS line until a later line with a semicolon. In between, NOTIFICATION-TYPE
    // is just an imported name and must not start a rewrite.
    bool imports = false;
    while (in.more()) {
        const QByteArray line = in.next();
        if (line.contains("IMPORTS")) {
            w.line(line);
            imports = true;
        } else if (line.contains("::=") && line.contains("SEQUENCE")) {
            w.line(line);
            // A SEQUENCE on one line ends here; else its members follow up to the "}".
            QByteArray member = line;
            // The header line stays as it is; from the next line on, "fooId OBJECT IDENTIFIER,"
            // becomes "fooId OCTET STRING,".
            while (!member.contains('}') && in.more()) {
                member = in.next();
                member.replace("OBJECT IDENTIFIER", "OCTET STRING");
                w.line(member);
            }
        } else if (line.contains(';') && imports) {
            w.line(line);
            imports = false;
        } else if (options.notificationsAsTraps && line.contains("NOTIFICATION-TYPE") && !imports) {
            if (!rewriteNotification(line, in, w, r.error)) {
                // The lines gathered so far are dropped, as r.text is filled only at the end, but
                // conventions already noted stay in the table.
                r.ok = false;
                return r;
            }
        } else if (line.contains("TEXTUAL-CONVENTION") && line.contains("::=")) {
            noteConvention(line, in, w, conventions);
        } else {
            w.line(line);
        }
    }
    r.text = std::move(w.out);
    return r;
}

void prepareFile(const QString &folder, const QString &name, ConventionTable &conventions,
                 const PrepareOptions &options)
{
    const QString path = folder + QLatin1Char('/') + name;
    const QString workCopy = folder + QLatin1Char('/') + QLatin1String(WorkCopyName);
    // Removed before anything can throw, so that a failed read or rewrite does not leave the copy
    // of an earlier file in its place.
    QFile::remove(workCopy);
    const QByteArray original = readWholeFile(path);
    const QByteArray text = crlfLineEnds(original);
    if (text != original)
        replaceFile(path, text, QFile::permissions(path));
    const Prepared p = prepareText(text, conventions, options);
    if (!p.ok)
        throw Error(5, QStringLiteral("Invalid procedure call or argument: %1").arg(p.error));
    replaceFile(workCopy, p.text, QFile::permissions(path));
}

} // namespace tavrel::console
