#pragma once
// The launch of the MIB object pickers from the SNMP test editors. An editor hands its seven
// object slots to a picker and, when the operator confirms, takes the seven slots back and
// applies them to its conditions itself; the picker never touches the editor's controls.
//
// The pickers (frmAddObjectSingle for the single-instance editors, frmAddObjectTable for the
// table-instance ones) live with the MIB browser in console/mib and implement ObjectPicker.
// The console wires them in by handing registerSnmpEditorPanes() an ObjectPickerFactory.

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tavrel::console {

struct ConsoleContext;

// One object slot of a test: the MIB object's name, its OID (without instance) and its syntax
// code as the MIB database keeps it. A slot whose name is exactly "None" holds no object; its
// OID and syntax mean nothing then.
struct ObjectSlot {
    QString name = QStringLiteral("None");
    QString oid;
    int syntax = 0;

    bool holdsObject() const { return name != QLatin1String("None"); }
    bool operator==(const ObjectSlot &) const = default;
};

// Slots 1 to 7 at indexes 0 to 6. In single-instance tests slots 1-5 are compared objects; in
// table-instance tests 1-3 are instance conditions and 4-5 compared objects with hit counts;
// slots 6 and 7 are the two operands of the calculation.
using ObjectSlots = std::array<ObjectSlot, 7>;

struct PickRequest {
    QString editorForm;  // "frmPollSingle", "frmPollSingleTemp", "frmPollTable", "frmPollTableTemp"
    bool tableInstance;  // true: frmAddObjectTable, false: frmAddObjectSingle
    ObjectSlots objects; // the editor's slots as they stand (edits not yet stored included)
};

class ObjectPicker {
public:
    virtual ~ObjectPicker() = default;

    // Shows the picker modally over `parent`, its slots loaded from `request.objects` (a slot
    // that holds no object starts as "None"), and waits until it closes. Returns the seven
    // slots on OK, nothing on Cancel or when the window was closed. The picker reports its own
    // failures (its message boxes); it throws nothing.
    virtual std::optional<ObjectSlots> pickObjects(const PickRequest &request, QWidget *parent) = 0;
};

// Makes a picker for one launch (the picker is loaded afresh each time).
using ObjectPickerFactory = std::function<std::unique_ptr<ObjectPicker>(ConsoleContext &)>;

} // namespace tavrel::console
