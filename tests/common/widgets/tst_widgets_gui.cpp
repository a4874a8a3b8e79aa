// The widget helpers of the windowed programs: the Qt message box gives the button the
// operator pressed (and the escape answer when closed), shows its text as plain text, and the
// shell opener opens local documents as file URLs and web addresses only over http or https.
#include "common/widgets/messagebox.h"
#include "common/widgets/shellopener.h"

#include "support/fakewidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace tavrel::widgets;

// Drives a real Qt message box as an operator would and checks the answer, text, title and text
// format, then tests the helpers around it and the shell opener against fakes. Since showing a box
// blocks until it is closed, the key or click is queued beforehand with whenBoxShows() and runs
// inside the box's own event loop. The document and web address tests open nothing on the desktop:
// the fake opener keeps the URLs it is given, and the tests compare that list. The metatype
// declarations let the button and answer values travel through the data tables.
Q_DECLARE_METATYPE(tavrel::widgets::MsgButtons)
Q_DECLARE_METATYPE(tavrel::widgets::MsgAnswer)

class TestWidgets : public QObject {
    Q_OBJECT
private:
    // Acts on the box once it is up: presses the button with `text`, or Escape when empty.
    void whenBoxShows(const QString &press, QString *seenText = nullptr,
                      QString *seenTitle = nullptr, int *labelFormat = nullptr)
    {
        // Must be queued before show(), which does not return while the box is up. The capture by
        // value copies the button text, so it outlives this call, while the pointers lead to
        // variables of the test that is waiting in show().
        QTimer::singleShot(0, this, [=] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Text, title and format are read before the key or click, because that ends the box.
            if (seenText)
                *seenText = box->text();
            if (seenTitle)
                *seenTitle = box->windowTitle();
            if (labelFormat)
                *labelFormat = int(box->textFormat());
            if (press.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *b : box->buttons()) {
                // Button labels may carry "&" to mark the shortcut letter, so "&Yes" has to be
                // compared as "Yes".
                if (b->text().remove('&') == press) {
                    b->click();
                    return;
                }
            }
            QFAIL(qPrintable("no button " + press));
        });
    }

private slots:
    void answers_data()
    {
        // clang-format off
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("ok") << MsgButtons::Ok << "OK" << MsgAnswer::Ok;
        // With a single button Escape has no other answer to give than Ok.
        QTest::newRow("ok escaped") << MsgButtons::Ok << "" << MsgAnswer::Ok;
        QTest::newRow("yes") << MsgButtons::YesNo << "Yes" << MsgAnswer::Yes;
        QTest::newRow("no") << MsgButtons::YesNo << "No" << MsgAnswer::No;
        // There is no Cancel button here, so Escape counts as No.
        QTest::newRow("yes/no escaped") << MsgButtons::YesNo << "" << MsgAnswer::No;
        QTest::newRow("retry") << MsgButtons::RetryCancel << "Retry" << MsgAnswer::Retry;
        QTest::newRow("retry/cancel escaped") << MsgButtons::RetryCancel << "" << MsgAnswer::Cancel;
        QTest::newRow("ignore") << MsgButtons::AbortRetryIgnore << "Ignore" << MsgAnswer::Ignore;
        QTest::newRow("yes/no/cancel escaped")
            << MsgButtons::YesNoCancel << "" << MsgAnswer::Cancel;
        // clang-format on
    }
    void answers()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(QString, press);
        QString text, title;
        // Qt::PlainText is 0, so a start value of 0 would pass even if the format were never read.
        int format = -1;
        whenBoxShows(press, &text, &title, &format);
        QtMessageBoxes boxes;
        // QTEST compares the result with the "answer" column of the current row, which is why that
        // column is not fetched above.
        QTEST(boxes.show("Tavrel", "<b>not bold</b>\r\nsecond line", MsgIcon::Exclamation, buttons),
              "answer");
        QCOMPARE(title, QString("Tavrel"));
        // The tags and the line end must come through unchanged, as the box is to show them and
        // not to interpret them.
        QCOMPARE(text, QString("<b>not bold</b>\r\nsecond line"));
        QCOMPARE(format, int(Qt::PlainText));
    }

    void escapeAnswers()
    {
        QCOMPARE(escapeAnswer(MsgButtons::Ok), MsgAnswer::Ok);
        QCOMPARE(escapeAnswer(MsgButtons::OkCancel), MsgAnswer::Cancel);
        // This set has no Cancel either, and Escape gives Abort, not Ignore.
        QCOMPARE(escapeAnswer(MsgButtons::AbortRetryIgnore), MsgAnswer::Abort);
        QCOMPARE(buttonsOf(MsgButtons::YesNoCancel),
                 QList<MsgAnswer>({MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel}));
    }

    void fakeAnswersFromItsScript()
    {
        tavrel::test::FakeMessageBoxes fake;
        // The scripted answer serves one box only. The second box names button 1, counted from 0,
        // as its default and so gets No.
        fake.answerNext(MsgAnswer::No);
        QCOMPARE(fake.show("T", "first", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::No);
        // Unscripted: the default button.
        QCOMPARE(fake.show(
                     MessageBoxRequest{"T", "second", MsgIcon::Question, MsgButtons::YesNo, 1}),
                 MsgAnswer::No);
        // With no default given the first button counts, which is Yes.
        QCOMPARE(fake.show("T", "third", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::Yes);
        QCOMPARE(fake.texts(), QStringList({"first", "second", "third"}));
    }

    void documentsAsFileUrls()
    {
        tavrel::test::FakeShellOpener opener;
        // The name starts with a dash and holds a blank. As a file URL the path stays one piece
        // and cannot be read as an option.
        QVERIFY(openDocument(opener, "/opt/tavrel/-rf Tavrel.pdf"));
        QCOMPARE(opener.opened.size(), 1);
        QVERIFY(opener.opened[0].isLocalFile());
        QCOMPARE(opener.opened[0].toLocalFile(), QString("/opt/tavrel/-rf Tavrel.pdf"));
    }

    void webAddresses_data()
    {
        // clang-format off
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::newRow("https")
            << "https://www.example.com/tavrel" << "https://www.example.com/tavrel";
        // Blanks around the address are removed before it is opened.
        QTest::newRow("http with blanks") << "  http://example.com  " << "http://example.com";
        // The scheme is compared without regard to case and comes out in small letters.
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/" << "https://example.com/";
        // An address without a scheme is refused, not completed with http.
        QTest::newRow("no scheme") << "www.example.com" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("local path") << "/usr/bin/xterm" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("other scheme") << "smb://server/share" << "";
        // The scheme is allowed, but the third slash already starts the path and leaves the host
        // empty.
        QTest::newRow("no host") << "http:///path" << "";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void webAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        tavrel::test::FakeShellOpener opener;
        QCOMPARE(openWebAddress(opener, address), !opened.isEmpty());
        // A refused address must also leave the opener untouched, not just return false. For an
        // accepted one, value(0) gives an empty URL if nothing was opened, so the row fails by
        // comparison and not by a bad index.
        if (opened.isEmpty())
            QVERIFY(opener.opened.isEmpty());
        else
            QCOMPARE(opener.opened.value(0).toString(), opened);
    }
};

// Message boxes need a full QApplication, which this main creates.
QTEST_MAIN(TestWidgets)
#include "tst_widgets_gui.moc"
