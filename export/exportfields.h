#pragma once
// The fixed field table of the node export: which map attribute each field reads, the header
// name it gets and the command-line keyword that selects it. Table order is the order of the
// header and of every line.

#include <QtGlobal>

#include <array>

namespace tavrel::kelvo {

struct ExportField {
    quint32 boxId;          // the field's id in the export form (1066: no box)
    quint32 attribute;      // map attribute; bits 13 to 16 give the value kind
    const char *headerName; // column title in the header line
    const char *keyword;    // command-line word that selects the field
};

inline constexpr int ExportFieldCount = 25;
extern const std::array<ExportField, ExportFieldCount> ExportFieldTable;

// Value kinds (attribute / 8192 modulo 16).
enum ValueKind : int {
    KindInteger = 1,
    KindBoolean = 2,
    KindText = 3,
    KindObjectReference = 4,
    KindEnumerated = 5,
    KindIconText = 8,
    KindLongText = 13,
};

constexpr int valueKind(quint32 attribute)
{
    return int((attribute / 8192) % 16);
}

inline constexpr quint32 NameAttribute = 7364610; // text name of a map object
inline constexpr quint32 TypeAttribute = 7348225; // object type
inline constexpr qint32 DeviceType = 1;           // "DEVICE" in the type list

} // namespace tavrel::kelvo
