#pragma once
// Driving a modal dialog from a test while the code under test waits in its exec().
// Header-only.

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace tavrel::test {

// Runs `f` on the next modal dialog (the one named `objectName`, when given) as soon as it is
// up. Gives up after about five seconds without one.
inline void whenModal(std::function<void(QDialog *)> f, const QString &objectName = {})
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, f, objectName] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && !objectName.isEmpty() && dialog->objectName() != objectName)
            dialog = nullptr;
        if (!dialog && ++*tries < 1000)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            f(dialog);
    });
    timer->start(5);
}

} // namespace tavrel::test

namespace tavrel::test {

// Answers the modal dialogs of a whole session by object name, as they come up: each showing
// once, with the answer registered for its name, once `ready` says the dialog waits for the
// operator (by default at once). An answer runs from the dialog's own event loop, so it may
// open further dialogs, which are answered in turn. A dialog nobody expects is noted as
// "unexpected <name>" and cancelled, so a session never hangs on it. `seen` lists the names in
// the order the dialogs came up.
class ModalAnswers {
public:
    using Answer = std::function<void(QDialog *)>;
    using Ready = std::function<bool(QDialog *)>;

    ModalAnswers()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    void on(const QString &name, Answer answer, Ready ready = {})
    {
        m_answers.insert(name, Entry{std::move(answer), std::move(ready)});
    }
    // The names seen since the last call, and forgets them.
    QStringList take()
    {
        QStringList out = seen;
        seen.clear();
        return out;
    }

    QStringList seen;
    // Runs on every dialog answered, before its answer (for instance to look it over).
    Answer beforeEach;

private:
    struct Entry {
        Answer answer;
        Ready ready;
    };

    void poll()
    {
        // A dialog kept for the next opening is answered again once it is shown again.
        m_handled.removeIf([](const QPointer<QDialog> &d) { return !d || !d->isVisible(); });
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || m_handled.contains(dialog))
            return;
        const QString name = dialog->objectName();
        const auto entry = m_answers.constFind(name);
        if (entry == m_answers.constEnd()) {
            m_handled.append(dialog);
            seen << QStringLiteral("unexpected ") + name;
            dialog->reject();
            return;
        }
        if (entry->ready && !entry->ready(dialog))
            return;
        m_handled.append(dialog);
        seen << name;
        // From a timer of its own: this one must go on polling while the answer runs.
        const QPointer<QDialog> target(dialog);
        const Answer answer = entry->answer;
        const Answer before = beforeEach;
        QTimer::singleShot(0, dialog, [this, target, answer, before] {
            if (target && before)
                before(target);
            if (target)
                answer(target);
            // An answer that failed a check left its dialog up: close it, so the test ends.
            if (target && target->isVisible() && QTest::currentTestFailed())
                target->reject();
            // Closed: its next showing is answered again, even one that comes before a poll.
            if (target && !target->isVisible())
                m_handled.removeAll(target);
        });
    }

    QTimer m_timer;
    QHash<QString, Entry> m_answers;
    QList<QPointer<QDialog>> m_handled;
};

} // namespace tavrel::test
