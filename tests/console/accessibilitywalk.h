#pragma once
// What assistive technology reads of a window, as QAccessible hands it to the desktop's bridge:
// the tree walked from the top, every text shown in a visible label read by the label itself,
// and a name for every visible input (its label's, which the bridge reports as "labelled by",
// or one of its own; a combo box reports its current entry as its name, so only a label names
// it). And the window's Tab ring as an operator without a mouse meets it: every stop a control
// with a name, that shows it has the focus. Header-only.

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocument>
#include <QtTest>

namespace tavrel::test {

// A label's text as assistive technology gets it: no mnemonic marks, rich text as plain text.
inline QString shownText(const QLabel *l)
{
    QString t = l->text();
    if (l->textFormat() == Qt::RichText
        || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(t))) {
        QTextDocument doc;
        doc.setHtml(t);
        t = doc.toPlainText();
    }
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return t.simplified();
}

inline bool isInput(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Button:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

// Whether `input` is the one input of the titled frame `frame`, which then names it.
inline bool isOnlyInputOf(const QGroupBox *frame, QAccessibleInterface *input)
{
    if (!frame)
        return false;
    int inputs = 0;
    for (QWidget *w : frame->findChildren<QWidget *>()) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (a && a->object() == w && w->isVisible() && isInput(a->role()))
            ++inputs;
    }
    return inputs == 1 && input->object()->parent() == frame;
}

// The name the desktop's bridge gives an input. A combo box names itself by its current entry,
// so its name is that of the label it is the buddy of (the bridge's "labelled by"); a frame's
// title labels everything in the frame and names none of it.
inline QString inputName(QAccessibleInterface *a)
{
    if (a->role() != QAccessible::ComboBox)
        return a->text(QAccessible::Name).trimmed();
    QString name;
    for (const auto &rel : a->relations(QAccessible::Label)) {
        QObject *label = rel.first ? rel.first->object() : nullptr;
        if (qobject_cast<QLabel *>(label) || isOnlyInputOf(qobject_cast<QGroupBox *>(label), a))
            name += rel.first->text(QAccessible::Name);
    }
    return name.trimmed();
}

inline QString describe(QObject *o)
{
    QString s = o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("?");
    if (o && !o->objectName().isEmpty())
        s += QLatin1Char(' ') + o->objectName();
    return s;
}

struct Walk {
    QHash<QObject *, QString> labelNames; // every label reached, with what it reads
    QStringList unnamed;                  // inputs without a name

    void visit(QAccessibleInterface *a)
    {
        if (!a || !a->isValid() || a->state().invisible)
            return;
        QObject *o = a->object();
        if (qobject_cast<QLabel *>(o)) {
            labelNames.insert(o, (a->text(QAccessible::Name) + QLatin1Char('\n')
                                  + a->text(QAccessible::Description))
                                     .simplified());
        }
        if (isInput(a->role()) && inputName(a).isEmpty())
            unnamed << describe(o);
        // The items of lists, tables and trees are data, not the form's texts.
        if (a->role() == QAccessible::List || a->role() == QAccessible::Table
            || a->role() == QAccessible::Tree)
            return;
        for (int i = 0; i < a->childCount(); ++i)
            visit(a->child(i));
    }
};

// Walks `top` and returns what is not readable: labels not reached or not reading their text,
// and inputs without a name.
inline QStringList unreadable(QWidget *top)
{
    Walk walk;
    walk.visit(QAccessible::queryAccessibleInterface(top));
    QStringList out;
    for (QLabel *l : top->findChildren<QLabel *>()) {
        const QString text = shownText(l);
        if (!l->isVisible() || text.isEmpty())
            continue;
        if (!walk.labelNames.contains(l))
            out << QStringLiteral("not reached: %1 \"%2\"").arg(describe(l), text);
        else if (!walk.labelNames.value(l).contains(text))
            out << QStringLiteral("reads \"%1\" for %2 \"%3\"")
                       .arg(walk.labelNames.value(l).simplified(), describe(l), text);
    }
    for (const QString &u : std::as_const(walk.unnamed))
        out << QStringLiteral("no name: ") + u;
    return out;
}

// What a screen reader says when the focus lands on `w`: its name, or, for a list or a row of
// tabs without one, that of the entry that has the focus.
inline QString spokenName(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        return {};
    QString name = isInput(a->role()) ? inputName(a) : a->text(QAccessible::Name).trimmed();
    if (QAccessibleInterface *entry = a->focusChild(); name.isEmpty() && entry && entry != a)
        name = entry->text(QAccessible::Name).trimmed();
    return name;
}

// A role of something that only holds or frames others (a scroll area is a "filler" to the
// desktop's bridge): nothing an operator can do there.
inline bool isFrame(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::LayeredPane:
    case QAccessible::Grouping:
    case QAccessible::Window:
    case QAccessible::Border:
        return true;
    default:
        return false;
    }
}

// Where the operator sees `w` in its window, with a few pixels round it (a focus frame may be
// drawn just outside).
inline QRect seenRect(QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size())
        .adjusted(-3, -3, 3, 3)
        .intersected(w->window()->rect());
}

// Whether `w` looks the same in `before` and `after` (grabs of its window's `seenRect(w)`),
// leaving out the pixels of `other` (the stop that took the focus, which may lie within).
inline bool looksTheSame(QWidget *w, const QImage &before, const QImage &after, QWidget *other)
{
    if (before.size() != after.size())
        return false;
    const QRect area = seenRect(w);
    const QRect left = other ? seenRect(other) : QRect();
    const qreal dpr = before.devicePixelRatio();
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QPoint at = area.topLeft() + QPoint(int(x / dpr), int(y / dpr));
            if (!left.contains(at) && before.pixel(x, y) != after.pixel(x, y))
                return false;
        }
    }
    return true;
}

// Goes round the Tab ring of `window` with the Tab key, from the focus widget (or the first stop)
// back to it, and returns what is wrong with each stop: a frame instead of a control, no name,
// or no focus shown: the stop looks the same when the focus has moved on as while it had it.
// A stop that moves Tab on inside itself first (a table's cells) is left when Tab leaves it.
inline QStringList tabRingFaults(QWidget *window, int limit = 300)
{
    QWidget *first = QApplication::focusWidget();
    if (!first || first->window() != window) {
        QTest::keyClick(window, Qt::Key_Tab);
        first = QApplication::focusWidget();
    }
    if (!first || first->window() != window)
        return {QStringLiteral("no Tab stop in ") + describe(window)};
    QStringList out;
    QWidget *stop = first;
    for (int presses = 0; presses < limit;) {
        const QString who = describe(stop);
        if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(stop);
            a && isFrame(a->role()))
            out << QStringLiteral("a frame, not a control: ") + who;
        if (spokenName(stop).isEmpty())
            out << QStringLiteral("no name: ") + who;
        const QImage focused = window->grab(seenRect(stop)).toImage();
        QWidget *next = stop;
        while (next == stop && presses++ < limit) {
            QTest::keyClick(stop, Qt::Key_Tab);
            next = QApplication::focusWidget();
        }
        if (!next || next == stop)
            break;
        if (looksTheSame(stop, focused, window->grab(seenRect(stop)).toImage(), next))
            out << QStringLiteral("no focus shown: ") + who;
        if (next == first)
            return out;
        stop = next;
    }
    out << QStringLiteral("the Tab ring does not come round to ") + describe(first);
    return out;
}

} // namespace tavrel::test
