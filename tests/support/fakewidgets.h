#pragma once
// Test stand-ins for the interfaces of common/widgets: message boxes answered from a script,
// file dialogs that return scripted paths, and a shell opener that records what it was asked
// to open. Each records every call, so a test checks the texts, icons and buttons shown.
// Header-only, so only tests that use it link the widget library.

#include "common/widgets/filedialogs.h"
#include "common/widgets/messagebox.h"
#include "common/widgets/shellopener.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tavrel::test {

class FakeMessageBoxes final : public widgets::MessageBoxes {
public:
    struct Shown {
        widgets::MessageBoxRequest request;
        widgets::MsgAnswer answer;
    };

    using MessageBoxes::show;
    widgets::MsgAnswer show(const widgets::MessageBoxRequest &request, QWidget * = nullptr) override
    {
        widgets::MsgAnswer answer;
        if (!m_answers.isEmpty()) {
            answer = m_answers.dequeue();
        } else if (onShow) {
            answer = onShow(request);
        } else {
            // Unscripted: the box's default button, as Enter would choose it.
            const QList<widgets::MsgAnswer> set = widgets::buttonsOf(request.buttons);
            answer = set.value(request.defaultButton, set.first());
        }
        shown.append(Shown{request, answer});
        return answer;
    }

    // The answers of the next boxes, in order; after them, onShow or the default button.
    void answerNext(widgets::MsgAnswer answer) { m_answers.enqueue(answer); }
    // Called for every unscripted box (for instance to look at the program's state while the
    // box is up); its result is the answer.
    std::function<widgets::MsgAnswer(const widgets::MessageBoxRequest &)> onShow;

    int count() const { return int(shown.size()); }
    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.request.text;
        return out;
    }
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().request.text; }
    const widgets::MessageBoxRequest &last() const { return shown.last().request; }
    void clear()
    {
        shown.clear();
        m_answers.clear();
    }

    QList<Shown> shown;

private:
    QQueue<widgets::MsgAnswer> m_answers;
};

class FakeFileDialogs final : public widgets::FileDialogs {
public:
    struct Call {
        QString kind; // "open", "openMany", "save", "folder"
        QString caption;
        QString folder;
        QString filter;
    };

    // The paths the next dialogs give, in order; an empty text is a cancelled dialog, and so is
    // every dialog after the script runs out. openFileNames takes one entry split at '\n'.
    void answerNext(const QString &path) { m_answers.enqueue(path); }

    QString openFileName(QWidget *, const QString &caption, const QString &folder,
                         const QString &filter) override
    {
        return take(QStringLiteral("open"), caption, folder, filter);
    }
    QStringList openFileNames(QWidget *, const QString &caption, const QString &folder,
                              const QString &filter) override
    {
        const QString a = take(QStringLiteral("openMany"), caption, folder, filter);
        return a.isEmpty() ? QStringList() : a.split(QLatin1Char('\n'));
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &folder,
                         const QString &filter) override
    {
        return take(QStringLiteral("save"), caption, folder, filter);
    }
    QString existingFolder(QWidget *, const QString &caption, const QString &folder) override
    {
        return take(QStringLiteral("folder"), caption, folder, QString());
    }

    QList<Call> calls;
    // Runs while a dialog is up, before it answers (a test looks at the window's state there).
    std::function<void(const Call &)> onShow;

private:
    QString take(const QString &kind, const QString &caption, const QString &folder,
                 const QString &filter)
    {
        calls.append(Call{kind, caption, folder, filter});
        if (onShow)
            onShow(calls.last());
        return m_answers.isEmpty() ? QString() : m_answers.dequeue();
    }
    QQueue<QString> m_answers;
};

class FakeShellOpener final : public widgets::ShellOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return result;
    }
    QList<QUrl> opened;
    bool result = true; // what open() reports: false stands for "no handler"
};

} // namespace tavrel::test
