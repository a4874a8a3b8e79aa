// Date formats of the settings, the time of day, the log time-stamp and the error status text.

#include "common/dateformat.h"

#include <QTest>

using namespace tavrel;

// The slots formatDate, parseLogTimestamp and errorStatusText hide the free functions of the same
// names inside this class. Calls to those functions therefore need the tavrel:: prefix despite the
// using directive.
class TestDateFormat : public QObject {
    Q_OBJECT

private slots:
    void formatDate_data();
    void formatDate();
    void separator();
    void localeSeparators_data();
    void localeSeparators();
    void dateTime_data();
    void dateTime();
    void parseLogTimestamp_data();
    void parseLogTimestamp();
    void errorStatusText_data();
    void errorStatusText();
};

void TestDateFormat::formatDate_data()
{
    // clang-format off
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // Day and month are different single digits, so both a missing zero and a swapped order would
    // show.
    const QDate jan(2026, 1, 5);
    const QDate dec(1999, 12, 31);
    QTest::newRow("iso") << jan << "YYYY-MM-DD" << "2026-01-05";
    QTest::newRow("us") << jan << "MM/DD/YYYY" << "01/05/2026";
    QTest::newRow("european") << jan << "DD/MM/YYYY" << "05/01/2026";
    QTest::newRow("iso two digits") << dec << "YYYY-MM-DD" << "1999-12-31";
    QTest::newRow("us two digits") << dec << "MM/DD/YYYY" << "12/31/1999";
    QTest::newRow("european two digits") << dec << "DD/MM/YYYY" << "31/12/1999";
    // The year is padded to four digits as well.
    QTest::newRow("small year") << QDate(987, 3, 4) << "YYYY-MM-DD" << "0987-03-04";
    // Letter case carries no meaning: "mm" is the month here, not minutes as in Qt's own format
    // strings.
    QTest::newRow("lower case") << jan << "yyyy-mm-dd" << "2026-01-05";
    // Single letters drop the leading zero and "YY" keeps the last two digits of the year.
    QTest::newRow("short forms") << jan << "D.M.YY" << "5.1.26";
    QTest::newRow("empty means iso") << jan << "" << "2026-01-05";
    // clang-format on
}

void TestDateFormat::formatDate()
{
    QFETCH(QDate, date);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(tavrel::formatDate(date, format), expected);
}

void TestDateFormat::separator()
{
    // "/" stands for the date separator; other signs stay as written.
    const QDate d(2026, 1, 5);
    // Passing a separator changes only the "/" signs; the hyphens of the next format stay even
    // with the same argument.
    QCOMPARE(tavrel::formatDate(d, u"DD/MM/YYYY", u'.'), QStringLiteral("05.01.2026"));
    QCOMPARE(tavrel::formatDate(d, u"YYYY-MM-DD", u'.'), QStringLiteral("2026-01-05"));
}

void TestDateFormat::localeSeparators_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QChar>("date");
    QTest::addColumn<QChar>("time");

    // clang-format off
    // The C locale writes its month as a name: the separators fall back to "/" and ":".
    QTest::newRow("C") << QLocale::c() << QChar(u'/') << QChar(u':');
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QChar(u'.') << QChar(u':');
    // The one row whose time separator is not a colon; it keeps the two separators from being
    // mixed up or fixed in code.
    QTest::newRow("Finnish") << QLocale(QLocale::Finnish, QLocale::Finland) << QChar(u'.') << QChar(u'.');
    QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << QChar(u'/') << QChar(u':');
    QTest::newRow("Dutch") << QLocale(QLocale::Dutch, QLocale::Netherlands) << QChar(u'-') << QChar(u':');
    // Blanks after the sign ("yyyy. MM. dd.") are no separator of their own.
    QTest::newRow("Hungarian") << QLocale(QLocale::Hungarian, QLocale::Hungary) << QChar(u'.') << QChar(u':');
    // clang-format on
}

void TestDateFormat::localeSeparators()
{
    QFETCH(QLocale, locale);
    QFETCH(QChar, date);
    QFETCH(QChar, time);
    QCOMPARE(tavrel::dateSeparator(locale), date);
    QCOMPARE(tavrel::timeSeparator(locale), time);
    // The expected text is built with colons and then converted, so Finnish expects "07.05.09".
    QCOMPARE(tavrel::formatTimeOfDay(QTime(7, 5, 9), time),
             QStringLiteral("07:05:09").replace(u':', time));
}

void TestDateFormat::dateTime_data()
{
    // clang-format off
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // The log form is the same whatever the display format, so that it can be read back after the
    // setting changes.
    QTest::addColumn<QString>("log");

    QTest::newRow("morning") << QDateTime(QDate(2026, 1, 5), QTime(9, 3, 7)) << "MM/DD/YYYY"
                             << "01/05/2026 09:03:07" << "2026-01-05 09:03:07";
    QTest::newRow("midnight") << QDateTime(QDate(2026, 2, 28), QTime(0, 0, 0)) << "DD/MM/YYYY"
                              << "28/02/2026 00:00:00" << "2026-02-28 00:00:00";
    // The 999 milliseconds are dropped, not rounded; rounding up would move this time into the
    // next year.
    QTest::newRow("last second") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999))
                                 << "YYYY-MM-DD" << "2025-12-31 23:59:59" << "2025-12-31 23:59:59";
    // clang-format on
}

void TestDateFormat::dateTime()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QFETCH(QString, log);
    QCOMPARE(formatDateTime(dateTime, format), expected);
    // The time is the last eight characters of the expected text, "09:03:07" in the first row.
    QCOMPARE(formatTimeOfDay(dateTime.time()), expected.right(8));
    QCOMPARE(logTimestamp(dateTime), log);
    const QTime t = dateTime.time();
    // Reading the log text back gives the same moment cut to whole seconds, so the expected value
    // is rebuilt without milliseconds.
    QCOMPARE(tavrel::parseLogTimestamp(log),
             QDateTime(dateTime.date(), QTime(t.hour(), t.minute(), t.second())));
}

void TestDateFormat::parseLogTimestamp_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("valid");

    QTest::newRow("good") << "2026-01-05 09:00:00" << true;
    QTest::newRow("leap day") << "2024-02-29 12:00:00" << true;
    QTest::newRow("no leap day") << "2025-02-29 12:00:00" << false;
    // Qt's ISO parsing accepts 24:00:00 as the start of the next day; a log cell must not.
    QTest::newRow("hour 24") << "2026-01-05 24:00:00" << false;
    // The hour needs two digits: the layout has a fixed length of 19 characters, and the next row
    // is one too long.
    QTest::newRow("short") << "2026-01-05 9:00:00" << false;
    QTest::newRow("trailing") << "2026-01-05 09:00:00 " << false;
    QTest::newRow("letters") << "2026-0a-05 09:00:00" << false;
    QTest::newRow("us form") << "01/05/2026 09:00:00" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDateFormat::parseLogTimestamp()
{
    QFETCH(QString, cell);
    QFETCH(bool, valid);
    // Looks only at acceptance; the parsed values are compared in dateTime().
    QCOMPARE(tavrel::parseLogTimestamp(cell).isValid(), valid);
}

void TestDateFormat::errorStatusText_data()
{
    // clang-format off
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expectedTail");

    QTest::newRow("short") << "Path not found" << "Path not found";
    const QString long300 = QString(300, u'x');
    // The limit covers the description alone. With the 12 characters of date, colon and blank in
    // front, the whole text reaches 252.
    QTest::newRow("cut at 240") << long300 << QString(240, u'x');
    QTest::newRow("exactly 240") << QString(240, u'y') << QString(240, u'y');
    // A character beyond 16 bits counts once and is not cut in two.
    const QString smile = QString::fromUtf8("😀");
    // 239 letters and two emoji are 241 characters but 243 UTF-16 units. The first emoji is kept
    // whole as character 240; a cut at 240 units would leave half a surrogate pair.
    QTest::newRow("astral") << QString(239, u'z') + smile + smile << QString(239, u'z') + smile;
    // clang-format on
}

void TestDateFormat::errorStatusText()
{
    QFETCH(QString, description);
    QFETCH(QString, expectedTail);
    QCOMPARE(tavrel::errorStatusText(QDate(2026, 1, 5), u"DD/MM/YYYY", description),
             QStringLiteral("05/01/2026: ") + expectedTail);
}

// Runs without an application object, which is enough for functions on plain values. A test that
// needs an event loop would need another main macro.
QTEST_APPLESS_MAIN(TestDateFormat)
#include "tst_dateformat.moc"
