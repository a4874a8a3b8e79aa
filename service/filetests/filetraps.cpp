/*
 * Turns a file test's outcome into an SNMP trap and tab-separated log rows. FilePollSendSnmpTrap
 * settles the text, fills the envelope, sends it and last appends the alarm row, all within one
 * trapErrors call. appendFileSysErrRow has no such wrapper, so its errors go up to the caller.
 * Nothing is kept between calls; the clock comes from the context.
 */
#include "service/filetests/filetraps.h"

#include "service/core/textfiles.h"
#include "service/core/traps.h"

#include "common/dateformat.h"

namespace tavrel::srv {

namespace {

// Strips U+0020 only, so tabs and line breaks stay, unlike QString::trimmed. A text of blanks
// alone leaves b equal to e and gives an empty string.
QString trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b).toString();
}

} // namespace

QString fileTrapAlarmText(const QString &message, qint32 severity)
{
    // Only the first "//" splits: "A // B // C" gives "B // C" at severity 5 and "A" at severity
    // 4.
    const qsizetype at = message.indexOf(QLatin1String("//"));
    if (at < 0)
        return message;
    if (severity >= 5)
        return trimBlanks(QStringView(message).mid(at + 2));
    return trimBlanks(QStringView(message).left(at));
}

qint32 fileTrapSpecific(const QString &trapKind)
{
    if (trapKind == QLatin1String("alarmNew"))
        return 1;
    if (trapKind == QLatin1String("alarmCleared"))
        return 2;
    return 3;
}

void FilePollSendSnmpTrap(ServiceContext &ctx, const QString &testType, const QString &nodeAddress,
                          const QString &testName, const QString &trapKind, qint32 trapId,
                          qint32 severity, const QString &message)
{
    const QString module = QStringLiteral("FilePollSendSnmpTrap");
    trapErrors(ctx, module, [&] {
        const QString text = fileTrapAlarmText(message, severity);
        TrapEnvelope trap;
        trap.community = testName;
        trap.specificTrap = fileTrapSpecific(trapKind);
        trap.agentAddress = nodeAddress;
        trap.variables = alarmVariables(trapId, testName, severity, text);
        // Sent before the row is built, so a send that throws leaves no alarm row.
        sendServiceTrap(ctx, trap);

        const QString row = QStringList{logTimestamp(ctx.clock.now()),
                                        QString::number(trapId),
                                        tabCell(trapKind),
                                        tabCell(testName),
                                        tabCell(testType),
                                        tabCell(text)}
                                .join(QLatin1Char('\t'));
        appendAlarmLogRow(ctx, FileSysAlarmLogName, row, module);
    });
}

void appendFileSysErrRow(ServiceContext &ctx, const QString &testName, const QString &testType,
                         const QString &path, const QString &value)
{
    const QString row = QStringList{logTimestamp(ctx.clock.now()), tabCell(testName),
                                    tabCell(testType), tabCell(path), tabCell(value)}
                            .join(QLatin1Char('\t'));
    appendLines(ctx.appFile(QLatin1String(FileSysErrLogName)), {row});
}

} // namespace tavrel::srv
