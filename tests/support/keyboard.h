#pragma once
// Moving the keyboard focus as an operator without a mouse does. Header-only.

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace tavrel::test {

using FocusTarget = std::function<bool(QWidget *)>;

// Presses Tab (Shift+Tab with `back`) in `window` until `reached` holds for the focus widget;
// false when it does not within `limit` presses.
inline bool tabTo(QWidget *window, const FocusTarget &reached, bool back = false, int limit = 200)
{
    for (int i = 0; i <= limit; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && reached(focus))
            return true;
        QTest::keyClick(focus ? focus : window, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return false;
}

// A button with this caption (a group header of the navigation bar).
inline FocusTarget buttonCaptioned(const QString &caption)
{
    return [caption](QWidget *focus) {
        auto *b = qobject_cast<QAbstractButton *>(focus);
        return b && b->text() == caption;
    };
}

inline FocusTarget widgetNamed(const QString &name)
{
    return [name](QWidget *focus) { return focus->objectName() == name; };
}

} // namespace tavrel::test
