#pragma once
// The event log of a program: entries with a type, an id and an optional text, written under a
// source name. Each entry goes to syslog (ident = the source) and, when a file is named (by
// TAVREL_EVENTLOG_FILE unless given), is appended to that file as one line.
//
// Event file format, one entry per line, UTF-8, LF line ends, five TAB-separated fields:
//
//   time<TAB>source<TAB>type<TAB>id<TAB>text
//
//   time    local time "YYYY-MM-DDTHH:MM:SS.zzz"
//   source  the source name, e.g. "Tavrel"
//   type    1 error, 2 warning, 4 information (decimal)
//   id      the event id (decimal)
//   text    the entry's text, possibly empty; CR, LF, TAB and NUL in it are written as a blank
//
// The file is opened, appended to with one write and closed for every entry, so several
// processes may share it and a reader always sees whole entries.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavrel {

namespace EventType {
inline constexpr int Error = 1;
inline constexpr int Warning = 2;
inline constexpr int Information = 4;
} // namespace EventType

struct EventLogEntry {
    QDateTime time;
    QString source;
    int type = 0;
    int id = 0;
    QString text;
};

class EventLog {
public:
    // The file comes from TAVREL_EVENTLOG_FILE (none when unset or empty).
    explicit EventLog(QString source);
    EventLog(QString source, QString filePath);
    ~EventLog();

    EventLog(const EventLog &) = delete;
    EventLog &operator=(const EventLog &) = delete;

    const QString &source() const { return m_source; }
    const QString &filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }

    // Writes one entry. False when the file was named and could not be written; syslog has no
    // failure to report.
    bool write(int type, int id, const QString &text = QString());

private:
    QString m_source;
    QByteArray m_ident; // syslog keeps a pointer to the ident, so it lives here
    QString m_filePath;
};

// The syslog priority of an entry type: error, warning, information (others: notice).
int syslogPriority(int type);

// The text given to syslog: "Event <id>: <text>", or "Event <id>" without text.
QString syslogMessage(int id, const QString &text);

// One line of the event file, without the line end.
QString formatEventLogLine(const QDateTime &time, const QString &source, int type, int id,
                           const QString &text);
std::optional<EventLogEntry> parseEventLogLine(QStringView line);
// All entries of an event file; lines that do not parse are left out. Empty when missing.
QList<EventLogEntry> readEventLogFile(const QString &path);

// The error text of an error report: "[<number>] <description><details> (Module: <module>)".
// `details` is put in as it stands (e.g. ", Device: x, Instance: 3").
QString errorText(int number, const QString &description, const QString &module,
                  const QString &details = QString());

} // namespace tavrel
