/*
 * Writes log entries to syslog and, if a path is set, to a shared text file, and reads that file
 * back. EventLog::write() formats the entry with the free functions below and passes the finished
 * line to appendWhole(). Formatter and parser share the time format and the five TAB-separated
 * fields, so a change to one needs the same change in the other.
 */
#include "platform/eventlog/eventlog.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace tavrel {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// A TAB left in a field would add a sixth one and a line break would split the entry; the parser
// would then reject it.
QString oneLine(const QString &text)
{
    QString s = text;
    for (QChar &c : s) {
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == QChar(0))
            c = u' ';
    }
    return s;
}

bool appendWhole(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_CREAT makes the file on the first entry, with mode 0640 less the umask; the folder must
    // already exist.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0)
        return false;
    // One write per entry: with O_APPEND the line lands whole even with several writers.
    qsizetype done = 0;
    bool ok = true;
    // Normally runs once. It goes round again only if the system took part of the bytes or a
    // signal came before any were written.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += n;
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

EventLog::EventLog(QString source)
    : EventLog(std::move(source), qEnvironmentVariable("TAVREL_EVENTLOG_FILE"))
{
}

// Members are set up in the order of their declaration, so m_ident is built from m_source, not
// from the parameter already moved away. m_source must stay declared first.
EventLog::EventLog(QString source, QString filePath)
    : m_source(std::move(source)), m_ident(m_source.toUtf8()), m_filePath(std::move(filePath))
{
}

EventLog::~EventLog()
{
    // The ident pointer handed to openlog dies with us.
    closelog();
}

bool EventLog::write(int type, int id, const QString &text)
{
    // openlog on every entry: several logs in one process each keep their own ident.
    openlog(m_ident.constData(), LOG_PID, LOG_DAEMON);
    // The text goes in through "%s", so a percent sign in it is not read as a format.
    syslog(syslogPriority(type), "%s", syslogMessage(id, text).toUtf8().constData());

    if (m_filePath.isEmpty())
        return true;
    const QString line = formatEventLogLine(QDateTime::currentDateTime(), m_source, type, id, text);
    return appendWhole(m_filePath, line.toUtf8() + '\n');
}

int syslogPriority(int type)
{
    switch (type) {
    case EventType::Error:
        return LOG_ERR;
    case EventType::Warning:
        return LOG_WARNING;
    case EventType::Information:
        return LOG_INFO;
    default:
        return LOG_NOTICE;
    }
}

QString syslogMessage(int id, const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Event %1").arg(id);
    // The text is put in last, so a "%1" inside it stays as it is and is not replaced by the id.
    return QStringLiteral("Event %1: %2").arg(id).arg(text);
}

QString formatEventLogLine(const QDateTime &time, const QString &source, int type, int id,
                           const QString &text)
{
    return time.toString(kTimeFormat) + u'\t' + oneLine(source) + u'\t' + QString::number(type)
           + u'\t' + QString::number(id) + u'\t' + oneLine(text);
}

std::optional<EventLogEntry> parseEventLogLine(QStringView line)
{
    if (line.endsWith(u'\n'))
        line.chop(1);
    if (line.endsWith(u'\r'))
        line.chop(1);
    const QList<QStringView> f = line.split(u'\t');
    // split() keeps empty parts, so an entry without text still has five fields, the last one
    // empty.
    if (f.size() != 5)
        return std::nullopt;
    EventLogEntry e;
    e.time = QDateTime::fromString(f[0].toString(), kTimeFormat);
    bool typeOk = false;
    bool idOk = false;
    e.type = f[2].toInt(&typeOk);
    e.id = f[3].toInt(&idOk);
    if (!e.time.isValid() || !typeOk || !idOk)
        return std::nullopt;
    e.source = f[1].toString();
    e.text = f[4].toString();
    return e;
}

QList<EventLogEntry> readEventLogFile(const QString &path)
{
    QList<EventLogEntry> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QString all = QString::fromUtf8(f.readAll());
    // Splitting at LF leaves the CR of a CR LF line end in place; parseEventLogLine() takes it
    // off. Entries keep the file's order.
    for (QStringView line : QStringView(all).split(u'\n', Qt::SkipEmptyParts)) {
        if (auto e = parseEventLogLine(line))
            out.append(*e);
    }
    return out;
}

QString errorText(int number, const QString &description, const QString &module,
                  const QString &details)
{
    return u'[' + QString::number(number) + QStringLiteral("] ") + description + details
           + QStringLiteral(" (Module: ") + module + u')';
}

} // namespace tavrel
