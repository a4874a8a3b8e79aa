// The uninstall step of an installation: the product code's form, and the uninstaller started
// with an argument vector (a code that a shell would take apart reaches it as one argument).
#include "platform/installer/installer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel;

// The process tests point TAVREL_UNINSTALLER at a shell script in a temporary folder, call
// startUninstall(), and read the file the script leaves beside itself. The comparison is therefore
// with the argument vector a real child process received.
class tst_installer : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString file(const QString &name) const { return m_dir->filePath(name); }

    // An uninstaller that writes each of its arguments on a line of its own.
    QString writeStub()
    {
        const QString path = file(QStringLiteral("tavrel-uninstall"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        // $0 is the script's own path, so the arguments land in a file named after the stub plus
        // ".args". The quoted "$@" keeps an argument with blanks or semicolons in one piece.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        // Without the execute bit the start would fail. The file is flushed and closed when f goes
        // out of scope, before the caller starts it.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Polls because the uninstaller is a separate process that may still be running when
    // startUninstall() returns. If the file never appears, open() fails and the empty list makes
    // the caller's comparison fail.
    QStringList waitForArgs(const QString &stub)
    {
        QFile f(stub + QStringLiteral(".args"));
        QDeadlineTimer deadline(10000);
        while (!f.exists() && !deadline.hasExpired())
            QTest::qWait(10);
        // The shell creates the file when it sets up the redirection, before the first printf, so
        // its existence does not yet mean that it is filled.
        QTest::qWait(50);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The last line ends in a newline too; skipping empty parts drops the empty piece after
        // it.
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    // Assigning a new folder deletes the previous one, so no .args file from an earlier test can
    // be mistaken for a fresh one.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void productCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::newRow("upper") << "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" << true;
        QTest::newRow("lower") << "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}" << true;
        QTest::newRow("no braces") << "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9" << false;
        QTest::newRow("short group") << "{0A1B2C3-4E5F-6071-8293-A4B5C6D7E8F9}" << false;
        QTest::newRow("not hex") << "{0A1B2C3G-4E5F-6071-8293-A4B5C6D7E8F9}" << false;
        // A correct code at the start is not enough: the whole string has to match.
        QTest::newRow("trailing option") << "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} /qn" << false;
        QTest::newRow("shell text") << "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9};rm -rf /" << false;
        QTest::newRow("empty") << "" << false;
    }
    void productCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QCOMPARE(isValidProductCode(code), valid);
    }

    void startsTheUninstallerWithTheCode()
    {
        const QString stub = writeStub();
        QProcessEnvironment env;
        env.insert(QStringLiteral("TAVREL_UNINSTALLER"), stub);
        ProgramInstaller installer(env);
        QCOMPARE(installer.programName(), QStringLiteral("tavrel-uninstall"));
        const QString code = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
        QString error;
        QVERIFY2(installer.startUninstall(code, &error), qPrintable(error));
        QCOMPARE(waitForArgs(stub), (QStringList{QStringLiteral("--uninstall"), code}));
    }

    void refusesWhatIsNoCode()
    {
        const QString stub = writeStub();
        QProcessEnvironment env;
        env.insert(QStringLiteral("TAVREL_UNINSTALLER"), stub);
        ProgramInstaller installer(env);
        QString error;
        QVERIFY(!installer.startUninstall(QStringLiteral("{x}; touch pwned"), &error));
        QVERIFY(!error.isEmpty());
        // There is no event to wait for when nothing should start, so a fixed pause gives a
        // wrongly started script time to leave its file.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(stub + QStringLiteral(".args")));
    }

    void missingUninstaller()
    {
        QProcessEnvironment env;
        // The path lies in the fresh folder and is never created. The code below is well formed,
        // so it is the start that fails, and the error has to name this path.
        env.insert(QStringLiteral("TAVREL_UNINSTALLER"), file(QStringLiteral("none")));
        ProgramInstaller installer(env);
        QString error;
        QVERIFY(!installer.startUninstall(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"),
                                          &error));
        QVERIFY2(error.contains(file(QStringLiteral("none"))), qPrintable(error));
    }

    void defaultIsBesideTheProgram()
    {
        // The outer braces matter: with parentheses this line would declare a function instead of
        // an object.
        ProgramInstaller installer{QProcessEnvironment()};
        QCOMPARE(installer.program(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/tavrel-uninstall"));
    }
};

QTEST_GUILESS_MAIN(tst_installer)
#include "tst_installer.moc"
