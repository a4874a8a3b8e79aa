#pragma once
// The message box of the windowed programs: a title, a text, an icon and a set of buttons,
// giving the button the operator chose. The numbers are the ones the programs have always used
// for icons, button sets and answers, so a box reads the same in code and in its description.
// Programs call it through MessageBoxes; tests answer it with a scripted fake.

#include <QList>
#include <QString>

class QWidget;

namespace tavrel::widgets {

enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };

enum class MsgButtons {
    Ok = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5
};

enum class MsgAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
    QString title;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0; // 0 for the first button of the set, 1 the second, 2 the third
};

// The buttons of a set, in the order they are shown.
QList<MsgAnswer> buttonsOf(MsgButtons buttons);
// The answer when the operator closes the box without a button (Escape, the close box):
// Cancel where the set has it, No for Yes/No, else the set's only or first button.
MsgAnswer escapeAnswer(MsgButtons buttons);
// "Critical", "Question", "Exclamation", "Information" or "None"; "Ok", "Cancel", ... (test output).
QString iconName(MsgIcon icon);
QString answerName(MsgAnswer answer);

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the box modally over `parent` (or the active window) and gives the answer.
    virtual MsgAnswer show(const MessageBoxRequest &request, QWidget *parent = nullptr) = 0;

    MsgAnswer show(const QString &title, const QString &text, MsgIcon icon,
                   MsgButtons buttons = MsgButtons::Ok, QWidget *parent = nullptr)
    {
        return show(MessageBoxRequest{title, text, icon, buttons, 0}, parent);
    }
};

// QMessageBox. The text is always shown as plain text: messages carry outside text (paths,
// error texts of the database or the system) that must never be read as markup.
class QtMessageBoxes final : public MessageBoxes {
public:
    using MessageBoxes::show;
    MsgAnswer show(const MessageBoxRequest &request, QWidget *parent = nullptr) override;
};

} // namespace tavrel::widgets
