/*
 * Builds the picker around one PickerKind and carries a node of the tree into one of seven slots.
 * A change of the current node runs showNode(), which caches the details and key of that node;
 * showPickMenu() makes sure the cache matches the node under the pointer before the menu opens,
 * and PickObject() works from that cache. The text of a slot's combo box, not its stored OID,
 * decides whether the slot holds an object, and objects() reads the slots back by that rule.
 */
#include "console/mib/objectpickerdialog.h"

#include "common/error.h"
#include "common/mibdb/mibdb.h"
#include "common/mibdb/mibrules.h"
#include "console/mib/mibinfodialog.h"
#include "console/mib/mibtreemodel.h"
#include "console/mib/pickrules.h"
#include "console/shell/consolecontext.h"
#include "ui_objectpickerdialog.h"
#include "ui_pickerslotssingle.h"
#include "ui_pickerslotstable.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>

namespace tavrel::console {

namespace {

// Doubles as the marker of an empty slot: cboObjName_Click() and objects() compare the combo text
// with it.
const QString NoObject = QStringLiteral("None");

// What differs between the two pickers. Slot n uses items[n - 1], both for its menu item and for
// the accessible name of its combo box.
struct PickerKind {
    const char *form;
    const char *caption;
    std::array<const char *, 2> callers;
    std::array<const char *, 7> items;  // the menu item of each slot
    std::array<int, 2> separatorsAfter; // slots followed by a separator (0: none)
};

const PickerKind SingleKind{"frmAddObjectSingle",
                            "Add MIB Object - Single Instance",
                            {"frmPollSingle", "frmPollSingleTemp"},
                            {"Compare: Object 1", "Compare: Object 2", "Compare: Object 3",
                             "Compare: Object 4", "Compare: Object 5", "Calculate: Object 1",
                             "Calculate: Object 2"},
                            {5, 0}};

const PickerKind TableKind{"frmAddObjectTable",
                           "Add MIB Object - Table Instance",
                           {"frmPollTable", "frmPollTableTemp"},
                           {"Condition: Object 1", "Condition: Object 2", "Condition: Object 3",
                            "Compare: Object 1", "Compare: Object 2", "Calculate: Object 1",
                            "Calculate: Object 2"},
                           {3, 5}};

const PickerKind &kindOf(bool table)
{
    return table ? TableKind : SingleKind;
}

} // namespace

ObjectPickerDialog::ObjectPickerDialog(ConsoleContext &context, mibdb::MibDb &db,
                                       const PickRequest &request, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_db(db), m_table(request.tableInstance),
      m_ui(std::make_unique<Ui::ObjectPickerDialog>())
{
    const PickerKind &kind = kindOf(m_table);
    m_ui->setupUi(this);
    setObjectName(QLatin1String(kind.form));
    setWindowTitle(QLatin1String(kind.caption));
    buildSlots();
    buildMenu();
    connect(m_ui->treeView, &MibTreeView::nodeClicked, this, &ObjectPickerDialog::showNode);
    connect(m_ui->treeView, &MibTreeView::nodeMenuRequested, this,
            &ObjectPickerDialog::showPickMenu);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_hint = startupMibInfo(m_ctx.state.gDbConnect);
    // A fresh tree on the database as it is now, whatever the browser shows.
    try {
        m_model = std::make_unique<MibTreeModel>(m_db);
        connect(m_model.get(), &MibTreeModel::readFailed, this, [this] {
            m_ctx.showModuleError(objectName() + QStringLiteral("_treeView_Expand"));
        });
        m_ui->treeView->setTreeModel(m_model.get());
    } catch (const Error &) {
        // The slots can still be emptied; the tree stays empty.
        m_ctx.showModuleError(objectName() + QStringLiteral("_Form_Load"));
    }
    // Slots are taken over only from an editor listed for this kind; for another caller they stay
    // "None", and pickObjects() returns nothing even after OK.
    for (const char *caller : kind.callers)
        m_servesEditor = m_servesEditor || request.editorForm == QLatin1String(caller);
    if (m_servesEditor)
        loadSlots(request.objects);
}

ObjectPickerDialog::~ObjectPickerDialog() = default;

void ObjectPickerDialog::buildSlots()
{
    // The generated Ui object is a temporary; the widgets live on under `frames`. Both forms must
    // provide cboObjName1 to cboObjName7, since the loop below looks them up by name.
    auto *frames = new QWidget(this);
    if (m_table)
        Ui::PickerSlotsTable().setupUi(frames);
    else
        Ui::PickerSlotsSingle().setupUi(frames);
    m_ui->laySlotFrames->addWidget(frames);
    const PickerKind &kind = kindOf(m_table);
    for (int n = 1; n <= 7; ++n) {
        QComboBox *combo = frames->findChild<QComboBox *>(QStringLiteral("cboObjName%1").arg(n));
        combo->setAccessibleName(QLatin1String(kind.items[size_t(n - 1)]));
        combo->addItem(NoObject);
        combo->setCurrentIndex(0);
        // Connected after the preset, so filling in "None" does not run the handler.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, n] { cboObjName_Click(n); });
        m_slots[size_t(n - 1)].combo = combo;
    }
}

void ObjectPickerDialog::buildMenu()
{
    const PickerKind &kind = kindOf(m_table);
    m_menu = new QMenu(QStringLiteral("PickObject"), this);
    m_menu->setObjectName(QStringLiteral("mnuPickObject"));
    int separators = 0;
    for (int n = 1; n <= 7; ++n) {
        QAction *item = m_menu->addAction(QLatin1String(kind.items[size_t(n - 1)]));
        item->setObjectName(QStringLiteral("mnuObjName%1").arg(n));
        connect(item, &QAction::triggered, this, [this, n] { PickObject(n); });
        // Slots count from 1, so an entry of 0 matches none: {5, 0} gives one separator, after
        // slot 5, and {3, 5} gives two, mnuObjNameSep1 and mnuObjNameSep2.
        for (int after : kind.separatorsAfter) {
            if (after == n) {
                QAction *sep = m_menu->addSeparator();
                sep->setObjectName(QStringLiteral("mnuObjNameSep%1").arg(++separators));
            }
        }
    }
}

void ObjectPickerDialog::loadSlots(const ObjectSlots &editorSlots)
{
    for (int n = 1; n <= 7; ++n) {
        const ObjectSlot &s = editorSlots[size_t(n - 1)];
        if (s.holdsObject())
            fillSlot(n, s.name, s.oid, s.syntax);
    }
}

void ObjectPickerDialog::fillSlot(int slot, const QString &name, const QString &oid, int syntax)
{
    Slot &s = m_slots[size_t(slot - 1)];
    // Each change of the current index runs cboObjName_Click(). While the box is rebuilt, that
    // handler finds either a text other than "None" or a count of 1, so it removes nothing; adding
    // `name` before selecting it keeps that true.
    s.combo->clear();
    s.combo->addItem(NoObject);
    s.combo->addItem(name);
    s.combo->setCurrentIndex(1);
    s.oid = oid;
    s.syntax = syntax;
}

void ObjectPickerDialog::cboObjName_Click(int slot)
{
    // Choosing "None" empties the slot: its object can come back only from the tree.
    QComboBox *combo = m_slots[size_t(slot - 1)].combo;
    // Entry 0 is "None" and entry 1 the object, if there is one. The slot's OID and syntax code
    // stay behind but no longer count, because objects() goes by the text.
    if (combo->currentText() == NoObject && combo->count() > 1)
        combo->removeItem(1);
}

ObjectSlots ObjectPickerDialog::objects() const
{
    ObjectSlots out;
    for (int n = 1; n <= 7; ++n) {
        const Slot &s = m_slots[size_t(n - 1)];
        const QString name = s.combo->currentText();
        if (name != NoObject)
            out[size_t(n - 1)] = ObjectSlot{name, s.oid, s.syntax};
    }
    return out;
}

void ObjectPickerDialog::showNode(const QModelIndex &index)
{
    const int level = MibTreeModel::levelOf(index);
    if (level == MibTreeModel::ObjectLevel && m_hint) {
        MibInfoDialog hint(m_ctx, this);
        // The hint is modal and comes before the details are read; clearing m_hint afterwards
        // keeps later clicks from showing it again.
        hint.exec();
        m_hint = false;
    }
    // Starts empty, so after a failed read only the caption is filled in and no data of the
    // previous node survives in m_details.
    MibNodeDetails d;
    try {
        d = mibNodeDetails(m_db.reader(), level, MibTreeModel::keyOf(index),
                           MibTreeModel::captionOf(index));
    } catch (const Error &) {
        d.name = MibTreeModel::captionOf(index);
        m_ctx.showModuleError(objectName() + QStringLiteral("_treeView_NodeClick"));
    }
    m_details = d;
    m_detailsKey = MibTreeModel::keyOf(index);
    m_ui->txtType->setPlainText(d.syntaxText);
    m_ui->txtInternalType->setText(d.internalType);
}

void ObjectPickerDialog::showPickMenu(const QModelIndex &index, const QPoint &globalPos)
{
    if (MibTreeModel::levelOf(index) != MibTreeModel::ObjectLevel)
        return;
    // The menu picks the object under the pointer: its details first.
    if (m_ui->treeView->currentIndex() != index)
        m_ui->treeView->setCurrentIndex(index);
    // setCurrentIndex() has run showNode() through nodeClicked by now. The key test keeps the menu
    // away when the cached details belong to another node; a failed read still stores the key, so
    // isObject() is tested too.
    if (!m_details.isObject() || m_detailsKey != MibTreeModel::keyOf(index))
        return;
    m_menu->exec(globalPos);
}

void ObjectPickerDialog::PickObject(int slot)
{
    if (!m_details.isObject())
        return;
    const auto box = [this](const QString &text, widgets::MsgIcon icon, widgets::MsgButtons buttons,
                            int defaultButton) {
        return m_ctx.messageBoxes.show(widgets::MessageBoxRequest{QLatin1String(ProductTitle), text,
                                                                  icon, buttons, defaultButton},
                                       this);
    };
    if (m_details.syntaxCode == mibdb::SyntaxNotAccessible) {
        box(QStringLiteral("This object is not accessible."), widgets::MsgIcon::Information,
            widgets::MsgButtons::Ok, 0);
        return;
    }
    // Only a Yes goes on; a No or any other answer leaves the slot as it was.
    if (asksColumnarQuestion(m_table, m_details.prevSibling)
        && box(columnarQuestion(m_table), widgets::MsgIcon::Exclamation, widgets::MsgButtons::YesNo,
               1)
               != widgets::MsgAnswer::Yes)
        return;
    // The target slot is left out of the comparison, so picking the same object again into its own
    // slot passes, while an object held by slot 2 is refused for slot 4.
    if (IsDuplicateObject(objects(), slot, m_details.oid)) {
        box(QStringLiteral("You must not choose the same object twice."),
            widgets::MsgIcon::Information, widgets::MsgButtons::Ok, 0);
        return;
    }
    fillSlot(slot, m_details.name, m_details.oid, m_details.syntaxCode);
}

std::optional<ObjectSlots> MibObjectPicker::pickObjects(const PickRequest &request, QWidget *parent)
{
    ObjectPickerDialog picker(m_ctx, m_db, request, parent);
    // Cancel and an unlisted editor both give nullopt, so seven slots emptied on purpose and
    // confirmed with OK remain distinct from no answer.
    if (picker.exec() != QDialog::Accepted || !picker.servesEditor())
        return std::nullopt;
    return picker.objects();
}

} // namespace tavrel::console
