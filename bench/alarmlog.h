#pragma once
// The SNMP-test alarm log ("LogFiles-Snmp.txt") the console benchmarks open: `lines` lines as
// the service writes them, a trap id, its kind, one of 40 test names, one of 200 devices and the
// trap's text. Header-only.

#include <QByteArray>
#include <QString>

namespace tavrel::bench {

inline QByteArray alarmLog(int lines)
{
    QByteArray data;
    data.reserve(qsizetype(lines) * 130);
    for (int n = 1; n <= lines; ++n) {
        const int second = n * 37 % 86400;
        const QByteArray device = QStringLiteral("demo-host-%1.example.net")
                                      .arg(n % 200, 3, 10, QLatin1Char('0'))
                                      .toUtf8();
        data += QStringLiteral("2024-03-%1 %2:%3:%4\t%5\t%6\tDemo Host Restarted %7\t")
                    .arg(1 + n * 37 / 86400, 2, 10, QLatin1Char('0'))
                    .arg(second / 3600, 2, 10, QLatin1Char('0'))
                    .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(second % 60, 2, 10, QLatin1Char('0'))
                    .arg(n)
                    .arg(n % 2 ? QStringLiteral("alarmNew") : QStringLiteral("alarmCleared"))
                    .arg(n % 40)
                    .toUtf8();
        data += device + "\tThe host " + device + " restarted, sysUpTime is "
                + QByteArray::number(n * 1234) + " ticks\r\n";
    }
    return data;
}

} // namespace tavrel::bench
