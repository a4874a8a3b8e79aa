// The SNMP test editors' rules that need no widgets: separator conversion, the interval range,
// the value-list split and join, the name check and the icon lookup.
#include "console/snmp_editors/iconfiles.h"
#include "console/snmp_editors/rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrel::console::snmp;

// Runs the editors' plain functions against Qt Test data tables. Qt calls a slot ending in _data
// first, then runs the slot without that suffix once per row, where QFETCH reads the cells by
// column name and type, so both must match the addColumn calls. Two slots have no table and check
// fixed cases directly. The slots share no state, and the icon lookup builds its own folder for
// every row.
class tst_snmprules : public QObject {
    Q_OBJECT
private slots:
    // For a plain test, = turns separators into OR, != turns them into AND, and < or >= leave the
    // list alone. With instance set, = still gives OR but the other operators tested, even an
    // empty one, give AND. Only upper-case separators are converted.
    void separators_data()
    {
        // clang-format off
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("instance");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("= joins by OR, lower case stays")
            << "=" << false << "a<AND>b<and>c" << "a<OR>b<and>c";
        QTest::newRow("!= joins by AND") << "!=" << false << "x<OR>y<OR>z" << "x<AND>y<AND>z";
        QTest::newRow("< leaves a compare list") << "<" << false << "a<OR>b" << "a<OR>b";
        QTest::newRow(">= leaves AND too") << ">=" << false << "a<AND>b" << "a<AND>b";
        QTest::newRow("instance: any other operator joins by AND")
            << "<" << true << "x<OR>y<OR>z" << "x<AND>y<AND>z";
        QTest::newRow("instance: empty operator too") << "" << true << "a<OR>b" << "a<AND>b";
        QTest::newRow("instance: = joins by OR") << "=" << true << "x<AND>y" << "x<OR>y";
        QTest::newRow("instance: lower case never converted")
            << "!=" << true << "a<or>b" << "a<or>b";
        QTest::newRow("mixed separators under =")
            << "=" << false << "a<OR>b<AND>c" << "a<OR>b<OR>c";
        QTest::newRow("empty list") << "!=" << false << "" << "";
        // clang-format on
    }
    void separators()
    {
        QFETCH(QString, op);
        QFETCH(bool, instance);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(convertSeparators(op, before, instance), after);
    }

    // The leading whole number is read and then held within 30 to 605000. Text after the digits is
    // ignored, so "90$" gives 90, while "#40" has no leading number and falls to the lower bound.
    void interval_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("empty") << "" << 30;
        QTest::newRow("0") << "0" << 30;
        QTest::newRow("29") << "29" << 30;
        QTest::newRow("29.9") << "29.9" << 30;
        QTest::newRow("#40") << "#40" << 30;
        QTest::newRow("lower bound stays") << "30" << 30;
        QTest::newRow("upper bound stays") << "605000" << 605000;
        QTest::newRow("one above") << "605001" << 605000;
        QTest::newRow("largest six digits") << "999999" << 605000;
        // This row tells cutting from rounding, which would give 101; "29.9" cannot, because both
        // ways end at 30.
        QTest::newRow("fraction cut") << "100.5" << 100;
        QTest::newRow("leading blanks") << "  90" << 90;
        QTest::newRow("trailing sign") << "90$" << 90;
        QTest::newRow("leading zeros") << "0045" << 45;
        // The value exceeds even 64 bits. It has to end at the upper bound; a failed conversion
        // read as 0 would give 30 instead.
        QTest::newRow("too large for 32 bits") << "99999999999999999999" << 605000;
    }
    void interval()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(intervalSeconds(text), seconds);
    }

    // Splitting and joining again is not always an identity: lower-case separators come back in
    // upper case, and empty values vanish, so "a<OR><OR>b" fills three boxes but joins to
    // "a<OR>b".
    void split_data()
    {
        // clang-format off
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("boxes"); // the first boxes; the rest empty
        QTest::addColumn<QString>("joined");
        const QString o = SeparatorOr, a = SeparatorAnd;
        QTest::newRow("star") << o << "*" << QStringList{"*"} << "*";
        QTest::newRow("three") << o << "a<OR>b<OR>c" << QStringList{"a", "b", "c"} << "a<OR>b<OR>c";
        QTest::newRow("lower-case separator") << o << "a<or>b" << QStringList{"a", "b"} << "a<OR>b";
        // Only the all-upper and all-lower spellings split; any other mix stays part of the value.
        QTest::newRow("mixed case is a value")
            << o << "a<Or>b" << QStringList{"a<Or>b"} << "a<Or>b";
        QTest::newRow("trailing separator") << o << "a<OR>" << QStringList{"a"} << "a";
        QTest::newRow("leading separator") << o << "<OR>a" << QStringList{"", "a"} << "a";
        QTest::newRow("empty value between")
            << o << "a<OR><OR>b" << QStringList{"a", "", "b"} << "a<OR>b";
        // There are ten boxes, so the last one keeps the unsplit rest "j<OR>k" and joining loses
        // nothing.
        QTest::newRow("eleven values") << o << "a<OR>b<OR>c<OR>d<OR>e<OR>f<OR>g<OR>h<OR>i<OR>j<OR>k"
                                       << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j<OR>k"}
                                       << "a<OR>b<OR>c<OR>d<OR>e<OR>f<OR>g<OR>h<OR>i<OR>j<OR>k";
        QTest::newRow("empty") << o << "" << QStringList{} << "";
        QTest::newRow("AND list")
            << a << "x<and>y<AND>z" << QStringList{"x", "y", "z"} << "x<AND>y<AND>z";
        QTest::newRow("OR inside an AND box") << a << "x<OR>y" << QStringList{"x<OR>y"} << "x<OR>y";
        QTest::newRow("AND inside an OR box")
            << o << "x<AND>y" << QStringList{"x<AND>y"} << "x<AND>y";
        // A blank is not empty: it is neither trimmed nor skipped when joining.
        QTest::newRow("blank box is a value") << o << " <OR>b" << QStringList{" ", "b"} << " <OR>b";
        // clang-format on
    }
    void split()
    {
        QFETCH(QString, sep);
        QFETCH(QString, list);
        QFETCH(QStringList, boxes);
        QFETCH(QString, joined);
        const ValueBoxes got = splitValueList(list, sep);
        // QStringList::value returns an empty string past the end, which is why rows list only the
        // leading boxes.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(got[i], boxes.value(i));
        QCOMPARE(joinValueList(got, sep), joined);
    }

    // Only one separator may be dropped from the end: box text "a<OR>" must survive as typed, and
    // stripping repeatedly would leave "a".
    void joinSkipsEmptyBoxesAndDropsOneTrailingSeparator()
    {
        ValueBoxes boxes;
        boxes[0] = QStringLiteral("a<OR>");
        QCOMPARE(joinValueList(boxes, SeparatorOr), QStringLiteral("a<OR>"));
        // Emptied so that the next join sees only boxes 4 and 9, with gaps before and between
        // them.
        boxes[0].clear();
        boxes[4] = QStringLiteral("x");
        boxes[9] = QStringLiteral("y");
        QCOMPARE(joinValueList(boxes, SeparatorAnd), QStringLiteral("x<AND>y"));
        QCOMPARE(joinValueList(ValueBoxes{}, SeparatorOr), QString());
    }

    // A name needs at least one non-blank character and no control characters; blanks at the ends
    // and accented letters are accepted.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "CPU Load" << true;
        QTest::newRow("v2 suffix") << "Router-v2" << true;
        QTest::newRow("leading and trailing blanks") << " cpu load " << true;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("TAB") << "a\tb" << false;
        QTest::newRow("CR") << "a\rb" << false;
        QTest::newRow("LF") << "a\n" << false;
        // Built from a QChar because a plain literal would end at the NUL.
        QTest::newRow("NUL") << QString(QChar(0)) + "x" << false;
        QTest::newRow("DEL") << "a\x7f" << false;
        QTest::newRow("C1 control") << "a" + QString(QChar(0x85)) << false;
        QTest::newRow("accented") << QString::fromUtf8("Température") << true;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(isValidTestName(name), valid);
    }

    // A match ignores case but returns the spelling on disk, and the name must be a literal file
    // name directly inside bitmaps/.
    void iconLookup_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found"); // file name found in bitmaps/, empty for none
        QTest::newRow("exact") << "Router.ICO" << "Router.ICO";
        QTest::newRow("other case") << "router.ico" << "Router.ICO";
        QTest::newRow("missing") << "switch.ico" << "";
        QTest::newRow("empty") << "" << "";
        // Used as a directory filter, this pattern would match Router.ICO, so the empty result
        // proves a literal comparison.
        QTest::newRow("wildcard pattern") << "rout*" << "";
        QTest::newRow("question mark") << "Router.IC?" << "";
        QTest::newRow("path out of the folder") << "../secret.ico" << "";
        QTest::newRow("absolute path") << "/etc/passwd" << "";
        QTest::newRow("parent") << ".." << "";
        QTest::newRow("backslash path") << "..\\secret.ico" << "";
        // clang-format on
    }
    void iconLookup()
    {
        QFETCH(QString, name);
        QFETCH(QString, found);
        QTemporaryDir snmpc;
        QVERIFY(QDir(snmpc.path()).mkpath("bitmaps"));
        // secret.ico really exists one level above bitmaps/, so the "../secret.ico" row fails to
        // find it because of the path, not because the file is absent.
        for (const char *f : {"bitmaps/Router.ICO", "secret.ico"}) {
            QFile file(snmpc.filePath(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString path = iconFilePath(snmpc.path(), name);
        QCOMPARE(path, found.isEmpty() ? QString() : snmpc.filePath("bitmaps/" + found));
    }

    // An empty root must give an empty path; simply appending would yield "/bitmaps/" at the file
    // system root.
    void noIconFolderWithoutSnmpc()
    {
        QCOMPARE(iconFolder(QString()), QString());
        QCOMPARE(iconFilePath(QString(), QStringLiteral("Router.ICO")), QString());
        QCOMPARE(iconFolder(QStringLiteral("/opt/snmpc")), QStringLiteral("/opt/snmpc/bitmaps/"));
    }
};

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(tst_snmprules)
#include "tst_snmprules.moc"
