#include "common/validateipaddress.h"

namespace tavrel {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether a run of digits stands for a number above 255, judged by its significant digits so
// that no length of run can overflow.
bool above255(QStringView digits)
{
    qsizetype i = 0;
    while (i < digits.size() && digits[i] == u'0')
        ++i;
    const QStringView significant = digits.mid(i);
    if (significant.size() > 3)
        return true;
    int n = 0;
    for (QChar c : significant)
        n = n * 10 + (c.unicode() - u'0');
    return n > 255;
}

} // namespace

void ValidateIpAddress(QStringView address, bool &invalid)
{
    // Every way out but the valid ones leaves it set.
    invalid = true;
    if (address.isEmpty())
        return;
    if (address.front().unicode() >= 64) {
        invalid = false; // a host name
        return;
    }

    // Positions counted from 1, 0 where there is no such dot.
    auto dotAfter = [&](qsizetype from) -> qsizetype {
        const qsizetype i = address.indexOf(u'.', from);
        return i < 0 ? 0 : i + 1;
    };
    const qsizetype p1 = dotAfter(0);
    if (p1 < 2 || p1 > 4)
        return;
    const qsizetype p2 = dotAfter(p1);
    if (p2 < p1 + 2 || p2 > p1 + 4)
        return;
    const qsizetype p3 = dotAfter(p2);
    if (p3 < p2 + 2 || p3 > p2 + 4)
        return;
    if (address.size() <= p3)
        return; // nothing after the third dot
    if (dotAfter(p3) != 0)
        return; // a fourth dot
    for (QChar c : address) {
        if (!isAsciiDigit(c) && c != u'.')
            return;
    }

    const QStringView parts[] = {address.first(p1 - 1), address.sliced(p1, p2 - p1 - 1),
                                 address.sliced(p2, p3 - p2 - 1), address.sliced(p3)};
    for (QStringView part : parts) {
        if (above255(part))
            return;
    }
    invalid = false;
}

} // namespace tavrel
