#pragma once
// What the MIB parse host (tavrel-mibparse) writes on its standard output, read back by
// MibParserProcess. Plain C++ on both sides, so the host needs no Qt.
//
// The output is a sequence of records: one tag byte, a field count byte, then each field as a
// 32-bit length (little-endian) and its bytes. Tags, in the order they come:
//   'E' (1 field)  one message of a failed load: "<file>:<line>: <text>"
//   'R' (1 field)  the load's result: "ok" or "failed"
//   'N' (6 fields) one node: OID, name, access code, description, syntax, "1" when it was
//                  loaded from one of the files named (else "0": a module loaded for IMPORTS)
//   'Z' (0 fields) the end; output without it was cut short (the host died).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::mib::wire {

inline constexpr char Error = 'E';
inline constexpr char Result = 'R';
inline constexpr char Node = 'N';
inline constexpr char End = 'Z';

// Access codes of a node: 0 an object declared not accessible, 1 read-only, 3 writable;
// -1 a node that is no object (an OID node, group, compliance, notification, ...).
inline constexpr int AccessNotAccessible = 0;
inline constexpr int AccessReadOnly = 1;
inline constexpr int AccessReadWrite = 3;
inline constexpr int AccessNoObject = -1;

inline constexpr std::string_view ResultOk = "ok";
inline constexpr std::string_view ResultFailed = "failed";

inline void appendRecord(std::string &out, char tag, const std::vector<std::string_view> &fields)
{
    out.push_back(tag);
    out.push_back(char(fields.size()));
    for (std::string_view f : fields) {
        const auto n = std::uint32_t(f.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(char((n >> (8 * i)) & 0xff));
        out.append(f);
    }
}

struct Record {
    char tag = 0;
    std::vector<std::string_view> fields;
};

// Reads the record at `pos` of `data` and moves `pos` past it; false when the data ends first.
inline bool readRecord(std::string_view data, std::size_t &pos, Record &rec)
{
    if (data.size() - pos < 2)
        return false;
    std::size_t p = pos;
    rec.tag = data[p++];
    const int count = static_cast<unsigned char>(data[p++]);
    rec.fields.clear();
    for (int f = 0; f < count; ++f) {
        if (data.size() - p < 4)
            return false;
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= std::uint32_t(static_cast<unsigned char>(data[p++])) << (8 * i);
        if (data.size() - p < n)
            return false;
        rec.fields.push_back(data.substr(p, n));
        p += n;
    }
    pos = p;
    return true;
}

} // namespace tavrel::mib::wire
