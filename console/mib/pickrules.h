#pragma once
// The checks of a pick in the MIB object pickers, without widgets: an object that cannot be
// read is refused, an object that does not look like the test's kind (a table's column for a
// single-instance test, a scalar for a table-instance test) needs the operator's yes, and no
// object may stand in two slots.

#include "console/snmp_editors/objectpicker.h"

#include <QString>

namespace tavrel::console {

// The object looks like a column of a table when the name of its parent (PrevSiblingName)
// holds "Entry", exactly in that case. The single-instance picker asks about such objects, the
// table-instance picker about all others.
bool asksColumnarQuestion(bool tableInstance, const QString &prevSibling);
QString columnarQuestion(bool tableInstance);

// IsDuplicateObject: `oid` is the OID of a slot other than `slot` (1 to 7) that holds an
// object. Slots showing "None" never count, whatever OID they held before.
bool IsDuplicateObject(const ObjectSlots &objects, int slot, const QString &oid);

} // namespace tavrel::console
