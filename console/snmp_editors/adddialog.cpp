/*
 * Runs two different forms with one class, told apart after construction by whether the template
 * list was found. The results leave by two ways: the name and the template's name through the
 * shared console state, and the template's rowid through templateRow(). The caller must set
 * gNewTestKind before it constructs a new-test dialog, because the constructor reads the templates
 * at once.
 */
#include "console/snmp_editors/adddialog.h"

#include "common/db/connection.h"
#include "common/db/schema.h"
#include "console/shell/consolecontext.h"
#include "console/snmp_editors/rules.h"
#include "ui_addtemplatedialog.h"
#include "ui_addtestdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace tavrel::console::snmp {

AddDialog::AddDialog(ConsoleContext &context, Kind kind, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    // The Ui object is a temporary: the widgets it makes are children of this dialog and outlive
    // it. That is why the controls are looked up by name below.
    if (kind == Kind::Test)
        Ui::SnmpAddTestDialog().setupUi(this);
    else
        Ui::AddTemplateDialog().setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(sizeHint());
    m_name = findChild<QLineEdit *>(QStringLiteral("txtName"));
    m_templates = findChild<QComboBox *>(QStringLiteral("cboCopyTemplate"));
    connect(findChild<QPushButton *>(QStringLiteral("cmdOK")), &QPushButton::clicked, this,
            &AddDialog::accept);
    connect(findChild<QPushButton *>(QStringLiteral("cmdCancel")), &QPushButton::clicked, this,
            &AddDialog::reject);

    if (m_templates) {
        const QString table = m_context.state.gNewTestKind.toString() == QLatin1String("single")
                                  ? QLatin1String(db::tables::Poll_Single_Temp)
                                  : QLatin1String(db::tables::Poll_Table_Temp);
        db::Connection db(m_context.state.gDbConnect, db::Connection::Mode::ReadOnly);
        QList<db::Record> rows = db.readTable(table);
        // A stable sort keeps names that differ only in case in the order the table gave them.
        std::stable_sort(rows.begin(), rows.end(), [](const db::Record &a, const db::Record &b) {
            return a.value("TestName")
                       .toString()
                       .compare(b.value("TestName").toString(), Qt::CaseInsensitive)
                   < 0;
        });
        // "None" stays first and chosen: a template is copied only when the operator picks it.
        m_templates->addItem(NoObject);
        // The rowid travels as item data, so a template is identified by its row and not by its
        // text. Rows without a name cannot be offered and are left out.
        for (const db::Record &r : std::as_const(rows)) {
            if (!r.isNull("TestName"))
                m_templates->addItem(r.value("TestName").toString(), r.rowid());
        }
        m_templates->setCurrentIndex(0);
    }
    // Cleared at the start too, so a name from an earlier dialog cannot pass for this one's
    // answer.
    m_context.state.gNewTestName.clear();
    m_name->setFocus();
}

AddDialog::~AddDialog() = default;

void AddDialog::accept()
{
    m_context.state.gNewTestName = m_name->text();
    if (m_templates) {
        const QVariant row = m_templates->currentData();
        // "None" was added without item data, so its invalid QVariant means that no template was
        // chosen.
        m_templateRow = row.isValid() ? std::optional<qint64>(row.toLongLong()) : std::nullopt;
        m_context.state.gTemplateName = row.isValid() ? QVariant(m_templates->currentText())
                                                      : QVariant();
    }
    QDialog::accept();
}

void AddDialog::reject()
{
    m_context.state.gNewTestName.clear();
    QDialog::reject();
}

} // namespace tavrel::console::snmp
