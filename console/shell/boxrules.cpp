#include "console/shell/boxrules.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMetaObject>

namespace tavrel::console {

const QString BoxRules::AddressKeys = QStringLiteral("0123456789.#$");

BoxRules::BoxRules(QObject *parent) : QObject(parent) {}

void BoxRules::selectOnFocus(QLineEdit *box)
{
    if (!m_selecting.contains(box)) {
        m_selecting << box;
        box->installEventFilter(this);
    }
}

void BoxRules::filterKeys(QLineEdit *box, const QString &allowed, int maxLength)
{
    m_filters << KeyFilter::install(box, allowed, maxLength);
}

void BoxRules::filterPrintable(QLineEdit *box, int maxLength)
{
    m_filters << KeyFilter::installPrintable(box, maxLength);
}

void BoxRules::onLeave(QLineEdit *box, std::function<void()> rule)
{
    m_leaveRules.insert(box, std::move(rule));
    box->installEventFilter(this);
    // Only the operator's own changes count: typing, pasting, cutting, dropping.
    connect(box, &QLineEdit::textEdited, this, [this, box] {
        if (!m_due.contains(box))
            m_due << box;
    });
}

void BoxRules::runDue()
{
    while (!m_due.isEmpty())
        runLeaveRule(m_due.first());
}

void BoxRules::runLeaveRule(QLineEdit *box)
{
    // Once per change: a box left by a commit is not left again when the focus moves on.
    if (!m_due.removeOne(box) || !box)
        return;
    if (const auto rule = m_leaveRules.value(box))
        rule();
}

BoxRules::Showing::Showing(const BoxRules &rules)
{
    for (const QPointer<KeyFilter> &f : rules.m_filters)
        m_suspended.emplace_back(f.data());
}

bool BoxRules::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box)
        return false;
    if (event->type() == QEvent::FocusIn) {
        // After the click that brought the focus has placed the cursor.
        if (m_selecting.contains(box))
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    } else if (event->type() == QEvent::FocusOut && m_due.contains(box)) {
        // A menu opening or another program's window taking over leaves nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // Once the focus has moved on, so that a message box does not interrupt the move.
            QPointer<QLineEdit> left(box);
            QMetaObject::invokeMethod(
                this, [this, left] { runLeaveRule(left); }, Qt::QueuedConnection);
        }
    }
    return false;
}

} // namespace tavrel::console
