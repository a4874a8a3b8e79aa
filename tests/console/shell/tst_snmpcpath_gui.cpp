// SNMPc's folder as the console finds it: "win.ini" in the Windows-folder stand-in ($WINDIR),
// the prompt when it names no folder with "snmpc.ini", the trailing separators, the section on
// the last line, and what the prompt accepts.
#include "console/shell/snmpcpath.h"
#include "console/shell/enterpathdialog.h"

#include "support/consolefixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tavrel;
using namespace tavrel::console;
using tavrel::test::ConsoleFixture;

namespace {

// A failed open marks the test as failed, but QVERIFY returns from this helper alone, so the
// caller runs on without the file.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestSnmpcPath : public QObject {
    Q_OBJECT
private:
    // WINDIR as it was before the tests. lookUp() points the variable at its own folder in each
    // row, so cleanupTestCase() puts this value back.
    QByteArray m_windir;

private slots:
    void initTestCase() { m_windir = qgetenv("WINDIR"); }
    void cleanupTestCase() { qputenv("WINDIR", m_windir); }

    void lookUp_data()
    {
        // clang-format off
        // "$S" stands for the SNMPc folder of the fixture (which holds "snmpc.ini"), "$E" for
        // an existing folder without it.
        QTest::addColumn<QByteArray>("winIni");   // "-" for no win.ini
        QTest::addColumn<QString>("before");      // gSnmpcDir before the call
        QTest::addColumn<QString>("answer");      // the prompt's answer; "<close>" closes it
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");
        // The blanks around the value and the CR at the line's end must go: "Dir= $S \r\n" gives
        // exactly "$S". The section before it is passed over.
        QTest::newRow("section gives the folder")
            << QByteArray("[fonts]\r\n[SNMPc Network Manager]\r\nDir= $S \r\n") << "" << "" << false
            << "$S" << "";
        QTest::newRow("answer loses one trailing separator")
            << QByteArray("-") << "" << "/typed\\" << true << "/typed" << "";
        QTest::newRow("one trailing slash dropped")
            << QByteArray("[SNMPc Network Manager]\nDir=$S/\n") << "" << "" << false << "$S" << "";
        // $E comes first and has no "snmpc.ini", $S comes second and has it. Taking the first
        // section would prompt, so the false here shows that the second one counted.
        QTest::newRow("last section wins")
            << QByteArray("[SNMPc Network Manager]\nDir=$E\n[SNMPc Network Manager]\nDir=$S\n")
            << "" << ""
            << false << "$S" << "";
        QTest::newRow("folder without snmpc.ini: prompt, answer taken")
            << QByteArray("[SNMPc Network Manager]\nDir=$E\n") << "" << "/opt/other" << true
            << "/opt/other" << "";
        // An empty answer is still an answer: it replaces both "/old" and the section's $E.
        QTest::newRow("prompt cancelled stores empty")
            << QByteArray("[SNMPc Network Manager]\nDir=$E\n") << "/old" << "" << true << "" << "";
        // Closing gives no answer at all, so the folder read from the section stays, although it
        // lacks "snmpc.ini". It has replaced "/old" by then.
        QTest::newRow("prompt closed keeps the section's folder")
            << QByteArray("[SNMPc Network Manager]\nDir=$E\n") << "/old" << "<close>" << true
            << "$E" << "";
        // "Dir=" names no folder, so the stored $S stays. $S holds "snmpc.ini", which is why no
        // prompt follows.
        QTest::newRow("short line keeps the stored folder")
            << QByteArray("[SNMPc Network Manager]\nDir=\n") << "$S" << "" << false << "$S" << "";
        QTest::newRow("relative folder in win.ini is not taken")
            << QByteArray("[SNMPc Network Manager]\nDir=snmpc\n") << "$S" << "" << false << "$S"
            << "";
        QTest::newRow("no win.ini: prompt")
            << QByteArray("-") << "" << "/typed" << true << "/typed" << "";
        // No line follows the section header, and the call ends in the error box. The stored
        // folder keeps even its trailing backslash, and the prompt's "/never" is not asked for.
        QTest::newRow("section on the last line")
            << QByteArray("[windows]\r\n[SNMPc Network Manager]") << "/old\\" << "/never" << false
            << "/old\\"
            << "An Error Occured in Module: modGeneral_GetSnmpcPath";
        // clang-format on
    }
    void lookUp()
    {
        QFETCH(QByteArray, winIni);
        QFETCH(QString, before);
        QFETCH(QString, answer);
        ConsoleFixture f;
        const QString snmpc = f.home.filePath("snmpc");
        const QString empty = f.home.filePath("empty");
        QDir().mkpath(snmpc);
        QDir().mkpath(empty);
        writeFile(snmpc + "/snmpc.ini", "[snmpc]\r\n");
        const QString windows = f.home.filePath("windows");
        QDir().mkpath(windows);
        // Must be set before GetSnmpcPath() runs, which is expected to leave this folder in
        // gWinDir, also in the rows without a win.ini and in the one that ends in an error.
        qputenv("WINDIR", windows.toUtf8());
        // Takes its argument by value, so the fetched columns stay unchanged. The same expansion
        // serves the input and the expected folder, since the fixture's paths are known only at
        // run time.
        auto expand = [&](QString s) { return s.replace("$S", snmpc).replace("$E", empty); };
        if (winIni != "-")
            writeFile(windows + "/win.ini", expand(QString::fromUtf8(winIni)).toUtf8());
        f.state.gSnmpcDir = expand(before);
        bool prompted = false;
        // Stands in for the dialog. std::nullopt means closed without an answer, an empty string
        // means cancelled; the two lead to different stored folders.
        GetSnmpcPath(f.context, [&]() -> std::optional<QString> {
            prompted = true;
            if (answer == "<close>")
                return std::nullopt;
            return answer;
        });
        QTEST(prompted, "prompted");
        QFETCH(QString, expected);
        QCOMPARE(f.state.gSnmpcDir, expand(expected));
        QCOMPARE(f.state.gWinDir, windows);
        QFETCH(QString, error);
        // A row without an error text demands that no message box came up, not merely that a
        // certain one is absent.
        QCOMPARE(f.messageBoxes.texts(), error.isEmpty() ? QStringList() : QStringList{error});
    }

    void storableFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("storable");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("absolute") << "/opt/SNMPc Network Manager" << true;
        QTest::newRow("relative") << "snmpc" << false;
        QTest::newRow("dot relative") << "./snmpc" << false;
        QTest::newRow("windows drive") << "C:\\Program Files\\SNMPc" << false;
        // This row and the next two are absolute paths, so it is the control character that makes
        // them unfit to store.
        QTest::newRow("newline") << "/opt/snmpc\n/etc" << false;
        QTest::newRow("tab") << "/opt/\tsnmpc" << false;
        // The hex escape ends at "[", which is no hex digit: the text holds one ESC character
        // followed by "[31m".
        QTest::newRow("escape") << "/opt/\x1b[31m" << false;
    }
    void storableFolders()
    {
        QFETCH(QString, folder);
        QTEST(isStorableFolder(folder), "storable");
    }

    void promptDialog_data()
    {
        // clang-format off
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button"); // "ok", "cancel"
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("boxes");
        // The typed text ends in two backslashes and two blanks. The blanks go first, then one
        // backslash, which leaves "/opt/snmpc\" with a single one.
        QTest::newRow("ok trims and drops one separator")
            << "  /opt/snmpc\\\\  " << "ok" << true << "/opt/snmpc\\" << 0;
        QTest::newRow("ok empty") << "   " << "ok" << true << "" << 0;
        // A refused folder brings up one box and leaves the dialog open, so the answer column is
        // not compared in this row.
        QTest::newRow("ok relative is refused") << "snmpc" << "ok" << false << "" << 1;
        QTest::newRow("cancel") << "/opt/snmpc" << "cancel" << true << "" << 0;
        // clang-format on
    }
    void promptDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(bool, closed);
        ConsoleFixture f;
        EnterPathDialog d(f.context);
        QCOMPARE(d.windowTitle(), QString("  Enter the Path to SNMPc"));
        auto *txt = d.findChild<QLineEdit *>("txtName");
        QVERIFY(txt);
        QCOMPARE(txt->maxLength(), 150);
        // show() does not block as exec() would, so the test can go on to click. It is also needed
        // for the check below, which takes a hidden dialog for a closed one.
        d.show();
        txt->setText(typed);
        d.findChild<QPushButton *>(button == "ok" ? "cmdOK" : "cmdCancel")->click();
        QCOMPARE(!d.isVisible(), closed);
        QFETCH(int, boxes);
        QCOMPARE(f.messageBoxes.count(), boxes);
        // Cancel counts as closed with an answer, the empty string. A refused folder must leave no
        // answer behind, or the caller could take it.
        if (closed) {
            QVERIFY(d.answer().has_value());
            QTEST(*d.answer(), "answer");
        } else {
            QVERIFY(!d.answer().has_value());
        }
    }

    // The close box differs from Cancel: there is no answer, whatever was typed. This is the
    // "<close>" case of lookUp().
    void promptClosedByItsCloseBox()
    {
        ConsoleFixture f;
        EnterPathDialog d(f.context);
        d.show();
        d.findChild<QLineEdit *>("txtName")->setText("/typed");
        d.close();
        QVERIFY(!d.answer().has_value());
    }
};

QTEST_MAIN(TestSnmpcPath)
#include "tst_snmpcpath_gui.moc"
