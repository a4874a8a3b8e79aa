#pragma once
// What the file-test editor tests share: the console fixture with the file editors registered,
// a pane opened and activated as the navigation bar shows it, the next modal dialog answered
// from inside its own event loop, and the boxes typed into as an operator would.

#include "console/file_editors/panes.h"

#include "support/consolefixture.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace tavrel::test {

// Runs `action` on the next modal dialog once it is up (within 10 s; with `name`, the next one of
// that object name), for instance to fill it in and close it; the call that opened the dialog
// then returns. Deleting the returned timer stops the watch.
inline QPointer<QTimer> onNextModal(std::function<void(QDialog *)> action,
                                    const QString &name = QString())
{
    auto *timer = new QTimer;
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, action, name] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && !name.isEmpty() && dialog->objectName() != name)
            dialog = nullptr;
        if (!dialog && deadline->elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            action(dialog);
    });
    timer->start();
    return timer;
}

struct FileEditorsFixture : ConsoleFixture {
    FileEditorsFixture() { console::registerFileEditorPanes(panes); }

    console::Pane *open(const QString &form)
    {
        console::Pane *pane = openPane(form);
        if (pane) {
            pane->widget()->activateWindow();
            QTest::qWaitForWindowActive(pane->widget());
        }
        return pane;
    }

    // The operator moves into the box, replaces its text by typing and moves on with Tab.
    static void retype(QLineEdit *box, const QString &text, bool leave = true)
    {
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        if (leave) {
            QTest::keyClick(box, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
    }
};

} // namespace tavrel::test
