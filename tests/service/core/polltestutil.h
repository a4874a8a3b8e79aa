#pragma once
// What the node-list and poll-list tests share: SNMP test rows in the fixture's database, node
// files in its program folder, and the lines of the files the service writes.

#include "support/servicefixture.h"
#include "support/testrows.h"

#include "common/db/schema.h"

#include <QFile>
#include <QStringList>

namespace tavrel::test {

// Adds an SNMP test to Poll_Single or Poll_Table: the new-row values with `changes` laid over
// them (an invalid QVariant stores NULL).
inline void addSnmpTest(ServiceFixture &f, const char *table, const QString &name,
                        const db::ColumnValues &changes = {})
{
    f.db().insertRow(QLatin1String(table), newTestRow(QLatin1String(table), name, changes));
}

inline QByteArray crlf(const QStringList &lines)
{
    QByteArray data;
    for (const QString &l : lines)
        data += l.toUtf8() + "\r\n";
    return data;
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The lines of a CR LF file; "<missing>" alone when it cannot be read.
inline QStringList readCrlfLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A node-file row of the ten cells.
inline QString nodeRow(const QString &name, const QString &address, const QString &icon,
                       const QString &recId, const QString &getComm = QStringLiteral("pub"),
                       const QString &trapComm = QStringLiteral("trp"),
                       const QString &timeout = QStringLiteral("2"),
                       const QString &retries = QStringLiteral("1"))
{
    return QStringList{name,    address,  QStringLiteral("3"),   icon,    recId,
                       getComm, trapComm, QStringLiteral("Lab"), timeout, retries}
        .join(QLatin1Char(';'));
}

// A "PollList.txt" row.
inline QString pollRow(const QString &recName, const QString &address, const QString &getComm,
                       const QString &trapComm, int interval, int timeout, int retries,
                       const QString &test, bool single)
{
    return QStringList{recName,
                       address,
                       getComm,
                       trapComm,
                       QString::number(interval),
                       QString::number(timeout),
                       QString::number(retries),
                       test,
                       single ? QStringLiteral("Single") : QStringLiteral("Table")}
        .join(QLatin1Char('\t'));
}

} // namespace tavrel::test
