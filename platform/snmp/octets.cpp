#include "platform/snmp/octets.h"

#include <QByteArray>

namespace tavrel::snmp {

namespace {

bool isAscii(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString textToOctets(const QString &text)
{
    if (isAscii(text))
        return text;
    return QString::fromLatin1(text.toUtf8());
}

QString octetsToText(const QString &octets)
{
    if (isAscii(octets))
        return octets;
    const QByteArray bytes = octets.toLatin1();
    QString text = QString::fromUtf8(bytes);
    // Invalid sequences read as U+FFFD and no longer give the same bytes back.
    if (text.toUtf8() != bytes)
        return octets;
    return text;
}

} // namespace tavrel::snmp
