/*
 * Turns a MessageBoxRequest into a QMessageBox and the clicked button back into a MsgAnswer.
 * buttonsOf is the one source for which buttons a set has and in what order; show and escapeAnswer
 * both build on it. show keeps a map from each button it adds to its answer, so the result does
 * not depend on Qt's own button codes. The name functions give plain words for icons and answers.
 */
#include "common/widgets/messagebox.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

namespace tavrel::widgets {

// The order counts: MessageBoxRequest::defaultButton is an index into this list, so 1 means No for
// YesNo but Retry for AbortRetryIgnore.
QList<MsgAnswer> buttonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return {MsgAnswer::Ok};
    case MsgButtons::OkCancel:
        return {MsgAnswer::Ok, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    case MsgButtons::YesNoCancel:
        return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::YesNo:
        return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::RetryCancel:
        return {MsgAnswer::Retry, MsgAnswer::Cancel};
    }
    // Reached only by a number cast to MsgButtons that is none of its values. The list is thus
    // never empty, which escapeAnswer needs for first().
    return {MsgAnswer::Ok};
}

MsgAnswer escapeAnswer(MsgButtons buttons)
{
    const QList<MsgAnswer> set = buttonsOf(buttons);
    if (set.contains(MsgAnswer::Cancel))
        return MsgAnswer::Cancel;
    if (set.contains(MsgAnswer::No))
        return MsgAnswer::No;
    // Left for the sets with neither Cancel nor No: Ok gives Ok, and AbortRetryIgnore gives Abort.
    return set.first();
}

QString iconName(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QStringLiteral("None");
    case MsgIcon::Critical:
        return QStringLiteral("Critical");
    case MsgIcon::Question:
        return QStringLiteral("Question");
    case MsgIcon::Exclamation:
        return QStringLiteral("Exclamation");
    case MsgIcon::Information:
        return QStringLiteral("Information");
    }
    return QStringLiteral("?");
}

QString answerName(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Ok:
        return QStringLiteral("Ok");
    case MsgAnswer::Cancel:
        return QStringLiteral("Cancel");
    case MsgAnswer::Abort:
        return QStringLiteral("Abort");
    case MsgAnswer::Retry:
        return QStringLiteral("Retry");
    case MsgAnswer::Ignore:
        return QStringLiteral("Ignore");
    case MsgAnswer::Yes:
        return QStringLiteral("Yes");
    case MsgAnswer::No:
        return QStringLiteral("No");
    }
    return QStringLiteral("?");
}

namespace {

QMessageBox::StandardButton standardButton(MsgAnswer a)
{
    switch (a) {
    case MsgAnswer::Ok:
        return QMessageBox::Ok;
    case MsgAnswer::Cancel:
        return QMessageBox::Cancel;
    case MsgAnswer::Abort:
        return QMessageBox::Abort;
    case MsgAnswer::Retry:
        return QMessageBox::Retry;
    case MsgAnswer::Ignore:
        return QMessageBox::Ignore;
    case MsgAnswer::Yes:
        return QMessageBox::Yes;
    case MsgAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    // None shares the way out with values outside the enum: a box without an icon.
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgAnswer QtMessageBoxes::show(const MessageBoxRequest &request, QWidget *parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(request.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setIcon(qtIcon(request.icon));
    const QList<MsgAnswer> set = buttonsOf(request.buttons);
    QHash<QAbstractButton *, MsgAnswer> answers;
    for (int i = 0; i < set.size(); ++i) {
        // The box owns the button; the pointer serves as a key only while the box lives.
        QPushButton *b = box.addButton(standardButton(set[i]));
        answers.insert(b, set[i]);
        // An index outside the set matches no button, and the choice of default is then left to
        // Qt.
        if (i == request.defaultButton)
            box.setDefaultButton(b);
    }
    const MsgAnswer onEscape = escapeAnswer(request.buttons);
    // The button for Escape is found by its answer, so that closing the box gives what
    // escapeAnswer promises.
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        if (it.value() == onEscape)
            box.setEscapeButton(it.key());
    }
    box.exec();
    // Falls back to the escape answer when clickedButton gives no button of this box.
    return answers.value(box.clickedButton(), onEscape);
}

} // namespace tavrel::widgets
