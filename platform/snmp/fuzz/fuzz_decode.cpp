// libFuzzer entry: any datagram either decodes or is rejected, and what decodes encodes again
// to a message that decodes to the same fields, the same bytes whether its OIDs are written
// from their texts or as they came.

#include "platform/snmp/codec.h"

#include <cstdint>
#include <cstdlib>

using namespace tavrel::snmp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Message reused; // decoding into a used message must not leave anything behind
    static DecodedOids oids;
    Message fresh;
    const QByteArrayView datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool ok = decodeMessage(datagram, fresh);
    if (decodeMessage(datagram, reused, nullptr, &oids) != ok || !(reused == fresh))
        std::abort();
    if (!ok)
        return 0;

    static Encoder encoder;
    if (!encoder.encode(fresh)) {
        // Only a message near the datagram limit may fail to encode again (lenient forms such as
        // a missing zero octet grow by a byte).
        if (size < 60000)
            std::abort();
        return 0;
    }
    const QByteArray fromTexts = encoder.toByteArray();
    if (!encoder.encode(reused, &oids) || encoder.toByteArray() != fromTexts)
        std::abort();
    Message again;
    if (!decodeMessage(QByteArrayView(fromTexts), again) || !(again == fresh))
        std::abort();
    return 0;
}
