#pragma once
// The MIB object pickers: frmAddObjectSingle for the single-instance test editors and
// frmAddObjectTable for the table-instance ones, one dialog class for both. The picker shows
// the MIB tree beside the seven object slots of the editor that opened it; a right click on an
// object offers the slots, and OK hands the slots back to the editor (which applies them).
//
// Each opening starts afresh: a new tree on the database as it is now, the seven slots "None",
// then the editor's slots that hold an object.

#include "console/mib/mibnodedetails.h"
#include "console/snmp_editors/objectpicker.h"

#include <QDialog>

#include <array>
#include <memory>

class QComboBox;
class QMenu;
class QModelIndex;

namespace Ui {
class ObjectPickerDialog;
}

namespace tavrel::mibdb {
class MibDb;
}

namespace tavrel::console {

struct ConsoleContext;
class MibTreeModel;

class ObjectPickerDialog : public QDialog {
    Q_OBJECT
public:
    // Form_Load: the hint setting, the tree, the slots preset to "None", then the editor's
    // slots (LoadPollSingle, LoadPollTable, ...) when the picker serves that editor.
    ObjectPickerDialog(ConsoleContext &context, mibdb::MibDb &db, const PickRequest &request,
                       QWidget *parent = nullptr);
    ~ObjectPickerDialog() override;

    bool tableInstance() const { return m_table; }
    // The editor that opened the picker is one of its two: OK then hands the slots back.
    bool servesEditor() const { return m_servesEditor; }
    // The seven slots as they stand; a slot showing "None" holds no object.
    ObjectSlots objects() const;
    // The node whose details the last click loaded.
    const MibNodeDetails &details() const { return m_details; }
    bool hintPending() const { return m_hint; }
    QMenu *pickMenu() const { return m_menu; }

    // Node click: the details of the node at `index`; before the first object's, the hint.
    void showNode(const QModelIndex &index);
    // Right click: over an object, its details and then the menu of slots at `globalPos`;
    // over anything else, nothing.
    void showPickMenu(const QModelIndex &index, const QPoint &globalPos);
    // PickObject: puts the object of the last click into `slot` (1 to 7) after its checks.
    // Nothing happens while no object's details are loaded.
    void PickObject(int slot);

private:
    struct Slot {
        QComboBox *combo = nullptr;
        QString oid;
        int syntax = 0;
    };

    void buildSlots();
    void buildMenu();
    void loadSlots(const ObjectSlots &editorSlots);
    void cboObjName_Click(int slot);
    void fillSlot(int slot, const QString &name, const QString &oid, int syntax);

    ConsoleContext &m_ctx;
    mibdb::MibDb &m_db;
    bool m_table;
    bool m_servesEditor = false;
    bool m_hint = false;
    std::unique_ptr<Ui::ObjectPickerDialog> m_ui;
    std::unique_ptr<MibTreeModel> m_model;
    std::array<Slot, 7> m_slots;
    QMenu *m_menu = nullptr;
    MibNodeDetails m_details;
    QString m_detailsKey; // key of the node the details belong to
};

// The ObjectPicker the SNMP test editors open: one ObjectPickerDialog per launch, modal.
class MibObjectPicker final : public ObjectPicker {
public:
    MibObjectPicker(ConsoleContext &context, mibdb::MibDb &db) : m_ctx(context), m_db(db) {}
    std::optional<ObjectSlots> pickObjects(const PickRequest &request, QWidget *parent) override;

private:
    ConsoleContext &m_ctx;
    mibdb::MibDb &m_db;
};

} // namespace tavrel::console
