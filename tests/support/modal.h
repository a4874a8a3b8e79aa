#pragma once
// Driving a modal dialog from a test while the code under test waits in its exec().
// Header-only.

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QString>
#include <QTimer>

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
