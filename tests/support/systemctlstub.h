#pragma once
// A stand-in systemctl for tests of the systemd service manager: a script in a temporary folder
// that records the arguments of each call (separated by \x1f, one call per line in "calls"),
// prints the content of "state" for "show", and for a file "fail-<verb>" prints that file on
// stderr and exits 1, for "hang-<verb>" hangs. Header-only.

#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace tavrel::test {

class SystemctlStub {
public:
    SystemctlStub()
    {
        static const char script[] = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\037' "$@" >> "$dir/calls"
printf '\n' >> "$dir/calls"
verb="$2"
if [ -f "$dir/hang-$verb" ]; then exec sleep 30; fi
if [ -f "$dir/fail-$verb" ]; then cat "$dir/fail-$verb" >&2; exit 1; fi
if [ "$verb" = show ]; then cat "$dir/state"; fi
exit 0
)";
        QFile f(program());
        m_valid = m_dir.isValid() && f.open(QIODevice::WriteOnly) && f.write(script) > 0;
        f.close();
        m_valid = m_valid
                  && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
        setState("inactive\n");
    }

    bool isValid() const { return m_valid; }
    QString dir() const { return m_dir.path(); }
    QString program() const { return m_dir.filePath(QStringLiteral("systemctl")); }

    // The calls made since the last take, each as its argument list.
    QList<QStringList> takeCalls()
    {
        QList<QStringList> out;
        QFile f(m_dir.filePath(QStringLiteral("calls")));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList args = QString::fromUtf8(line).split(QChar(0x1f));
            args.removeLast(); // after the last separator
            out << args;
        }
        QFile::remove(f.fileName());
        return out;
    }

    // What "show" prints: the unit's ActiveState ("active\n", "inactive\n", ...).
    bool setState(const QByteArray &state) { return touch(QStringLiteral("state"), state); }
    // A file beside the script: "fail-<verb>" with the error text, "hang-<verb>".
    bool touch(const QString &name, const QByteArray &content = QByteArray())
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

} // namespace tavrel::test
