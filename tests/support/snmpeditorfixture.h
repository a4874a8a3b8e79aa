#pragma once
// A console fixture for the SNMP test editors: the four panes registered over a fake object
// picker, the four test and template tables emptied (each test writes the rows it needs), and
// the helpers their tests share to write rows, open a pane and reach its controls, and to
// answer the editors' modal dialogs. Header-only.

#include "common/db/shipped.h"
#include "console/snmp_editors/editorkinds.h"
#include "console/snmp_editors/panes.h"
#include "console/snmp_editors/polleditor.h"
#include "support/consolefixture.h"
#include "support/fakeobjectpicker.h"
#include "support/modal.h"
#include "support/testrows.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>

namespace tavrel::test {

inline const QString Single = QStringLiteral("frmPollSingle");
inline const QString SingleTemp = QStringLiteral("frmPollSingleTemp");
inline const QString Table = QStringLiteral("frmPollTable");
inline const QString TableTemp = QStringLiteral("frmPollTableTemp");

inline QString tableOf(const QString &form)
{
    return console::snmp::findEditorKind(form)->table;
}
inline bool isTable(const QString &form)
{
    return form == Table || form == TableTemp;
}
inline bool isTemplate(const QString &form)
{
    return form == SingleTemp || form == TableTemp;
}
// "ObjName" + 3 -> "ObjName3"
inline QString n(const char *base, int k)
{
    return QLatin1String(base) + QString::number(k);
}

// A data column "form" with a row for each of the four editors.
inline void formsData()
{
    QTest::addColumn<QString>("form");
    for (const QString &form : {Single, SingleTemp, Table, TableTemp})
        QTest::newRow(qPrintable(form)) << form;
}

// Every slot holding an object with a non-default condition; the calculation set too.
inline db::ColumnValues fullRow(const QString &form)
{
    db::ColumnValues c{{"Interval", 45},      {"TrapInfo", "fail $1//pass"},
                       {"ComputeExp", "-"},   {"ComputeOkExp", "<"},
                       {"ComputeOkVal", "5"}, {"Comments", "all slots"}};
    for (int k = 1; k <= 7; ++k) {
        c << db::ColumnValue{n("ObjName", k), n("object", k)}
          << db::ColumnValue{n("Oid", k), QStringLiteral("1.3.6.1.2.1.1.%1").arg(k)}
          << db::ColumnValue{n("Syntax", k), k};
    }
    for (int k = 1; k <= 5; ++k) {
        c << db::ColumnValue{n("OkExp", k), isTable(form) && k <= 3 ? "!=" : "<"}
          << db::ColumnValue{n("OkVal", k), k <= 3 ? "a<AND>b" : "10"};
    }
    if (isTable(form))
        c << db::ColumnValue{"OkCount4", ">5"} << db::ColumnValue{"OkCount5", "=2"};
    return c;
}

// A table as SQLite holds it: every column's storage type and value, in rowid order.
inline QStringList dump(const QString &path, const QString &table)
{
    db::Connection db(path);
    QSqlQuery q(db.database());
    const QStringList columns = db.fileColumns(table);
    QStringList select;
    for (const QString &c : columns)
        select << QStringLiteral("typeof(\"%1\"), quote(\"%1\")").arg(c);
    q.exec(QStringLiteral("SELECT rowid, %1 FROM \"%2\" ORDER BY rowid")
               .arg(select.join(", "), table));
    QStringList out;
    while (q.next()) {
        QStringList cells{q.value(0).toString()};
        for (int i = 0; i < columns.size(); ++i)
            cells << columns[i] + '=' + q.value(1 + 2 * i).toString() + ':'
                         + q.value(2 + 2 * i).toString();
        out << cells.join('|');
    }
    return out;
}

struct SnmpEditorFixture : ConsoleFixture {
    FakeObjectPicker picker;

    SnmpEditorFixture()
    {
        console::registerSnmpEditorPanes(panes, picker.factory());
        for (const QString &form : {Single, SingleTemp, Table, TableTemp})
            db().exec(QStringLiteral("DELETE FROM \"%1\"").arg(tableOf(form)));
    }

    // A row of the form's table: the new-row defaults named `name`, with `changes` applied.
    qint64 addRow(const QString &form, const QString &name, const db::ColumnValues &changes = {})
    {
        return db().insertRow(tableOf(form),
                              newTestRow(tableOf(form), name, changes, OtherColumns::Skip));
    }
    db::Record row(const QString &form, qint64 rowid)
    {
        for (const db::Record &r : db().readTable(tableOf(form)))
            if (r.rowid() == rowid)
                return r;
        return {};
    }
    // Shows the pane as the navigation bar does, in an active window.
    console::snmp::PollEditor *open(const QString &form)
    {
        auto *p = dynamic_cast<console::snmp::PollEditor *>(openPane(form));
        if (p) {
            p->activateWindow();
            (void)QTest::qWaitForWindowActive(p);
        }
        return p;
    }
    template<class T = QWidget>
    T *c(const QString &form, const QString &name)
    {
        return control<T>(form, name);
    }
    QLineEdit *line(const QString &form, const QString &name) { return c<QLineEdit>(form, name); }
    QComboBox *combo(const QString &form, const QString &name) { return c<QComboBox>(form, name); }
    // The stored value of a lookup list's chosen row.
    QString token(const QString &form, const QString &name)
    {
        return combo(form, name)->currentData().toString();
    }
    void chooseToken(const QString &form, const QString &name, const QString &token)
    {
        QComboBox *box = combo(form, name);
        box->setCurrentIndex(box->findData(token));
    }
    // Chooses the first list entry reading `name` exactly; false when there is none.
    bool select(const QString &form, const QString &name)
    {
        QListWidget *list = c<QListWidget>(form, "lbxTestName");
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == name) {
                list->setCurrentRow(i);
                return true;
            }
        }
        return false;
    }
    QStringList listed(const QString &form)
    {
        QStringList out;
        QListWidget *list = c<QListWidget>(form, "lbxTestName");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QString selected(const QString &form)
    {
        QListWidget *list = c<QListWidget>(form, "lbxTestName");
        return list->currentItem() ? list->currentItem()->text() : QString();
    }
    // The entries of the object list of `slot`.
    QStringList entries(const QString &form, int slot)
    {
        QStringList out;
        QComboBox *box = combo(form, n("cboObjName", slot));
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Moves the focus into `box` and out again, as the operator leaving it would.
    bool leave(const QString &form, QWidget *box)
    {
        box->setFocus();
        if (!QTest::qWaitFor([box] { return box->hasFocus(); }, 2000))
            return false;
        c<QListWidget>(form, "lbxTestName")->setFocus();
        return QTest::qWaitFor([box] { return !box->hasFocus(); }, 2000);
    }
};

} // namespace tavrel::test
