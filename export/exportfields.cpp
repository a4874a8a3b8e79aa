/*
 * Defines the field table, whose index also serves as the field's slot in KelvoRequest::selected
 * and fixes its column.
 */
#include "export/exportfields.h"

namespace tavrel::kelvo {

// The attribute number alone decides how a value is read: 7446531 / 8192 = 909 and 909 % 16 = 13,
// so "Description" is a KindLongText. Adding a row means raising ExportFieldCount too; a count
// above the number of rows would leave entries with null texts.
const std::array<ExportField, ExportFieldCount> ExportFieldTable = {{
    {1005, 7364610, "Name", "name"},
    {1006, 7348225, "Type", "type"},
    {1007, 7364870, "Address", "address"},
    {1008, 7364878, "ObjectID", "objectid"},
    {1066, 7348488, "Pollint", "pollint"},
    {1009, 7446531, "Description", "description"},
    {1010, 7348484, "Status", "status"},
    {1011, 7405826, "Icon", "icon"},
    {1012, 7373057, "Submap", "parent"},
    {1013, 7364871, "MAC", "macaddr"},
    {1014, 7380999, "RecNo", "ident"},
    {1015, 7364875, "GetComm", "getcomm"},
    {1016, 7364876, "SetComm", "setcomm"},
    {1017, 7364888, "Group", "group"},
    {1018, 7356702, "Has IP", "hasip"},
    {1019, 7356704, "HasSNMP", "hassnmp"},
    {1020, 7356705, "Has TELNET", "hastelnet"},
    {1021, 7356706, "Has HTTP", "hashttp"},
    {1022, 7356707, "Has FTP", "hasftp"},
    {1023, 7348602, "ReadAccess", "hassmtp"},
    {1024, 7348609, "WriteAccess", "hasrmon"},
    {1025, 7348490, "Timeout", "user1"},
    {1026, 7364879, "PollAgent", "user2"},
    {1027, 7356699, "Has USER3", "user3"},
    {1028, 7356700, "Has USER4", "user4"},
}};

} // namespace tavrel::kelvo
