#pragma once
// MIB test material: a "mibfiles" folder made of the shipped base definitions and the fixture
// modules of tests/fixtures/mib, and a MIB parser that hands out prepared loads.

#include "platform/mib/mibparser.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrel::test {

// The shipped base definitions ("standard.txt").
inline QString standardTxtPath()
{
    return QStringLiteral(TAVREL_MIBFILES_DIR "/standard.txt");
}

inline QString mibFixturePath(const QString &name)
{
    return QStringLiteral(TAVREL_FIXTURES_DIR "/mib/") + name;
}

// Fills `folder` with "standard.txt" and the named fixture modules; false when a copy failed.
inline bool fillMibFolder(const QString &folder, const QStringList &fixtures)
{
    if (!QDir().mkpath(folder))
        return false;
    if (!QFile::copy(standardTxtPath(), folder + QStringLiteral("/standard.txt")))
        return false;
    for (const QString &f : fixtures) {
        if (!QFile::copy(mibFixturePath(f), folder + QLatin1Char('/') + f))
            return false;
        QFile::setPermissions(folder + QLatin1Char('/') + f,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

// A parser whose loads are scripted: the n-th load returns the n-th prepared result (a failed
// load once they run out). It records what was asked of it.
class FakeMibParser : public mib::MibParser {
public:
    QList<mib::MibLoad> loads;
    struct Call {
        QString folder;
        QStringList files;
        QByteArray lastFileText; // the last file as it was when the load ran
    };
    QList<Call> calls;

    mib::MibLoad load(const QString &folder, const QStringList &files,
                      const std::function<void()> &idle) override
    {
        Call c{folder, files, {}};
        if (!files.isEmpty()) {
            QFile f(folder + QLatin1Char('/') + files.last());
            if (f.open(QIODevice::ReadOnly))
                c.lastFileText = f.readAll();
        }
        calls << c;
        if (idle)
            idle();
        if (calls.size() > loads.size()) {
            mib::MibLoad r;
            r.error = files.value(files.size() - 1) + QStringLiteral(":1: no load prepared");
            return r;
        }
        return loads.at(calls.size() - 1);
    }
};

// A node of a fake load, and its name in the load's name table.
inline mib::MibNode mibNode(mib::MibLoad &load, const QString &oid, const QString &name,
                            int access = mib::AccessNoObject, const QString &syntax = {},
                            const QString &description = {})
{
    mib::MibNode n{oid, name, access, description, syntax};
    load.nodes << n;
    load.names.insert(oid, name);
    return n;
}

} // namespace tavrel::test
