#pragma once
// What assistive technology reads of a window, as QAccessible hands it to the desktop's bridge:
// the tree walked from the top, every text shown in a visible label read by the label itself,
// and a name for every visible input (its label's, which the bridge reports as "labelled by",
// or one of its own; a combo box reports its current entry as its name, so only a label names
// it). Header-only.

#include <QAccessible>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocument>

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

} // namespace tavrel::test
