#pragma once
// The text-box rules an editor pane applies to its inputs: a box selects its whole text when it
// gets the focus, may take only some characters (typed or pasted), and may run a rule when the
// operator leaves it (an address check, a default put back). A leave rule runs only for a box
// the operator changed, once per change: when the focus moves on to another input of the
// console, or when the pane commits before that (runDue()). A box that only had the focus keeps
// what the row holds, whatever the rule would make of it. Showing stored values is never
// filtered: hold a Showing while the inputs are loaded, and clearDue() when they show a row
// again (a load, Undo).

#include "console/shell/keyfilter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <list>

class QLineEdit;

namespace tavrel::console {

class BoxRules : public QObject {
    Q_OBJECT
public:
    explicit BoxRules(QObject *parent = nullptr);

    // The characters an address box takes: digits, ".", and "#" and "$", which operators have
    // always been able to type there.
    static const QString AddressKeys;

    // `box` selects its whole text whenever it gets the focus.
    void selectOnFocus(QLineEdit *box);
    // Only the characters of `allowed` reach `box`, at most `maxLength` of them.
    void filterKeys(QLineEdit *box, const QString &allowed, int maxLength);
    // Every character but control characters reaches `box` (a pasted line break or tab as a
    // blank), at most `maxLength` of them.
    void filterPrintable(QLineEdit *box, int maxLength);
    // `rule` runs when the operator leaves `box` after changing it (see above).
    void onLeave(QLineEdit *box, std::function<void()> rule);
    // Runs the rule of every box the operator changed and has not left yet (before a commit).
    void runDue();
    // Forgets the changes not yet left (a row is shown again: there is nothing to check).
    void clearDue() { m_due.clear(); }

    // Every key filter off while it lives.
    class Showing {
    public:
        explicit Showing(const BoxRules &rules);

    private:
        std::list<KeyFilter::Suspend> m_suspended;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runLeaveRule(QLineEdit *box);

    QList<QPointer<QLineEdit>> m_selecting;
    QList<QPointer<KeyFilter>> m_filters;
    QHash<QLineEdit *, std::function<void()>> m_leaveRules;
    // Boxes with a rule the operator has changed and whose rule has not run since.
    QList<QPointer<QLineEdit>> m_due;
};

} // namespace tavrel::console
