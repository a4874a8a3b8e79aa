/*
 * Shows a separator-joined value list as ten edit boxes and joins them back into one text. The
 * separator is chosen once, at construction, and serves the labels, the split and the join alike.
 * setValueList fills the boxes; valueList reads them afresh on each call, and accept checks the
 * length of that same text.
 */
#include "console/snmp_editors/valuelistdialog.h"

#include "console/shell/consolecontext.h"
#include "console/snmp_editors/rules.h"
#include "console/snmp_editors/selectonfocus.h"
#include "ui_valuelistdialog.h"

#include <QLabel>

namespace tavrel::console::snmp {

ValueListDialog::ValueListDialog(ConsoleContext &context, bool equal, QWidget *parent)
    : QDialog(parent), m_context(context), m_ui(std::make_unique<Ui::ValueListDialog>()),
      m_sep(equal ? SeparatorOr : SeparatorAnd)
{
    m_ui->setupUi(this);
    setObjectName(equal ? QStringLiteral("frmPollTestOR") : QStringLiteral("frmPollTestAND"));
    setWindowTitle(equal ? QStringLiteral("Equal") : QStringLiteral("Not Equal"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (int i = 0; i < 10; ++i) {
        // Boxes and labels are found by object name, so this must follow setupUi and the form must
        // keep these names.
        m_boxes[i] = findChild<QLineEdit *>(QStringLiteral("txtName_%1").arg(i));
        selectAllOnFocus(m_boxes[i]);
        if (i < 9)
            findChild<QLabel *>(QStringLiteral("lblOR_%1").arg(i))->setText(m_sep);
    }
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &ValueListDialog::accept);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &ValueListDialog::reject);
}

ValueListDialog::~ValueListDialog() = default;

void ValueListDialog::setValueList(const QString &list)
{
    const ValueBoxes boxes = splitValueList(list, m_sep);
    for (int i = 0; i < 10; ++i)
        m_boxes[i]->setText(boxes[i]);
    m_boxes[0]->setFocus();
}

QString ValueListDialog::valueList() const
{
    ValueBoxes boxes;
    for (int i = 0; i < 10; ++i)
        boxes[i] = m_boxes[i]->text();
    return joinValueList(boxes, m_sep);
}

void ValueListDialog::accept()
{
    // The separators count too: ten values of 25 characters plus nine "<OR>" make 286 and are
    // refused, with the dialog left open.
    if (valueList().size() > ValueListMax) {
        m_context.message(QStringLiteral("The total length of 250 characters is exceeded."),
                          widgets::MsgIcon::Exclamation);
        return;
    }
    QDialog::accept();
}

} // namespace tavrel::console::snmp
