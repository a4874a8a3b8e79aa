// The upgrade program's command line: the uninstall switch and its product code, the folder
// taken only as the full path of an existing folder.
#include "upgrade/commandline.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel::upg;

// Feeds argument lists to parseCommandLine, with a temporary folder as the program folder, and
// checks the command that comes back. A Work command must carry the canonical folder with a
// closing slash, an Uninstall command the product code as given, and a refusal a message ending in
// "Nothing was changed." The rows hold only strings; the folders, link and file they name are made
// on disk by parse(), which runs after parse_data().
Q_DECLARE_METATYPE(tavrel::upg::UpgCommand::Kind)

class tst_upg_commandline : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Links are resolved here because the expected folders are compared as text, and the temporary
    // path may itself run through a link.
    QString folder() const { return QDir(dir.path()).canonicalPath(); }

private slots:
    void parse_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<UpgCommand::Kind>("kind");
        QTest::addColumn<QString>("value"); // folder or product code

        const QString code = QStringLiteral("{11111111-2222-3333-4444-55555555AAAA}");
        const QString f = folder();
        using K = UpgCommand::Kind;
        QTest::newRow("nothing: the program folder") << QStringList{} << K::Work << f + u'/';
        QTest::newRow("folder") << QStringList{f} << K::Work << f + u'/';
        QTest::newRow("folder with a trailing slash")
            << QStringList{f + u'/'} << K::Work << f + u'/';
        QTest::newRow("folder in blanks")
            << QStringList{QStringLiteral("  ") + f + QStringLiteral(" ")} << K::Work << f + u'/';
        // The link points to "real", so the result has to name the target and not the path that
        // was typed.
        QTest::newRow("folder through a link")
            << QStringList{f + QStringLiteral("/link")} << K::Work << f + QStringLiteral("/real/");
        // The two arguments are joined with one blank: ".../with" and "blank" give ".../with
        // blank/".
        QTest::newRow("folder with blanks")
            << QStringList{f + QStringLiteral("/with"), QStringLiteral("blank")} << K::Work
            << f + QStringLiteral("/with blank/");
        QTest::newRow("uninstall")
            << QStringList{QStringLiteral("-uninstall"), code} << K::Uninstall << code;
        QTest::newRow("uninstall, one argument")
            << QStringList{QStringLiteral("-uninstall ") + code} << K::Uninstall << code;
        QTest::newRow("uninstall without a code")
            << QStringList{QStringLiteral("-uninstall")} << K::Refused << QString();
        QTest::newRow("uninstall with more than a code")
            << QStringList{QStringLiteral("-uninstall"), code, QStringLiteral("/quiet")}
            << K::Refused << QString();
        QTest::newRow("uninstall with a bad code")
            << QStringList{QStringLiteral("-uninstall"), QStringLiteral("{1111-2222}")}
            << K::Refused << QString();
        QTest::newRow("uninstall with an option for a code")
            << QStringList{QStringLiteral("-uninstall"), QStringLiteral("--purge")} << K::Refused
            << QString();
        // Taken as folder text, "-UNINSTALL {...}" is not a full path, hence the refusal.
        QTest::newRow("switch in capitals is a folder")
            << QStringList{QStringLiteral("-UNINSTALL"), code} << K::Refused << QString();
        // A folder "real" does exist in the program folder by then, so it is the missing full path
        // that causes the refusal.
        QTest::newRow("relative folder")
            << QStringList{QStringLiteral("real")} << K::Refused << QString();
        QTest::newRow("quoted folder") << QStringList{u'"' + f + u'"'} << K::Refused << QString();
        QTest::newRow("missing folder")
            << QStringList{f + QStringLiteral("/none")} << K::Refused << QString();
        QTest::newRow("a file") << QStringList{f + QStringLiteral("/file")} << K::Refused
                                << QString();
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(UpgCommand::Kind, kind);
        QFETCH(QString, value);
        QDir(folder()).mkpath(QStringLiteral("real"));
        QDir(folder()).mkpath(QStringLiteral("with blank"));
        // The temporary folder is shared by the rows, so from the second row on the link already
        // exists and this call fails; its result is left unchecked for that reason.
        QFile::link(folder() + QStringLiteral("/real"), folder() + QStringLiteral("/link"));
        QFile file(folder() + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));

        const UpgCommand c = parseCommandLine(arguments, folder());
        QCOMPARE(c.kind, kind);
        if (kind == UpgCommand::Kind::Work)
            QCOMPARE(c.folder, value);
        else if (kind == UpgCommand::Kind::Uninstall)
            QCOMPARE(c.productCode, value);
        else
            QVERIFY(c.message.endsWith(QLatin1String("Nothing was changed.")));
    }
};

QTEST_GUILESS_MAIN(tst_upg_commandline)
#include "tst_upg_commandline.moc"
