#include "platform/mapdb/mapdb.h"

namespace tavrel::mapdb {

QByteArray fitToBuffer(const QByteArray &text, int bufferSize)
{
    QByteArray out = text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
    const qsizetype room = qMax(bufferSize - 1, 0);
    if (out.size() <= room)
        return out;
    qsizetype end = room;
    // Step back over UTF-8 continuation bytes so no character is cut in half.
    while (end > 0 && (static_cast<unsigned char>(out.at(end)) & 0xC0) == 0x80)
        --end;
    out.truncate(end);
    return out;
}

} // namespace tavrel::mapdb
