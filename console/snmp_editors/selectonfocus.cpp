#include "console/snmp_editors/selectonfocus.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tavrel::console::snmp {

namespace {

class SelectOnFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Queued: a mouse click that gave the focus would otherwise place the cursor after it.
        if (event->type() == QEvent::FocusIn) {
            if (auto *line = qobject_cast<QLineEdit *>(watched))
                QMetaObject::invokeMethod(line, &QLineEdit::selectAll, Qt::QueuedConnection);
            else if (auto *text = qobject_cast<QPlainTextEdit *>(watched))
                QMetaObject::invokeMethod(text, &QPlainTextEdit::selectAll, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

void selectAllOnFocus(QWidget *box)
{
    box->installEventFilter(new SelectOnFocus(box));
}

} // namespace tavrel::console::snmp
