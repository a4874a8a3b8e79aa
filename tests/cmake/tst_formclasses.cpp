// The configure-time check that no two Designer forms declare one class (uic's Ui::<class>
// with an inline setupUi: the linker would keep one for both). Run as the build runs it, over
// the forms of every program, and over the same forms with a clash put back.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList programForms()
{
    return QString::fromUtf8(TAVREL_FORMS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

struct Check {
    int exitCode = -1;
    QString output;
};

Check runCheck(const QStringList &forms)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TAVREL_CMAKE_COMMAND),
            {QStringLiteral("-DFORMS=") + forms.join(QLatin1Char(';')), QStringLiteral("-P"),
             QStringLiteral(TAVREL_FORM_CHECK)});
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll()).simplified()};
}

// A copy of `form` in `folder` whose own class is `cls`.
QString copyAs(const QString &form, const QString &folder, const QString &cls)
{
    QFile in(form);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(in.readAll());
    // The first <class> is the form's own; custom widgets name theirs further down.
    const QRegularExpressionMatch own =
        QRegularExpression(QStringLiteral("<class>[^<]*</class>")).match(text);
    if (!own.hasMatch())
        return {};
    text.replace(own.capturedStart(), own.capturedLength(),
                 QStringLiteral("<class>") + cls + QStringLiteral("</class>"));
    const QString path = folder + QLatin1Char('/') + QFileInfo(form).fileName();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        return {};
    return path;
}

QString formNamed(const QString &tail)
{
    for (const QString &f : programForms()) {
        if (f.endsWith(tail))
            return f;
    }
    return {};
}

} // namespace

class TestFormClasses : public QObject {
    Q_OBJECT
private slots:
    void everyProgramsFormsPass()
    {
        const QStringList forms = programForms();
        // Both programs with forms, the custom widgets' classes (named in several forms) apart.
        QVERIFY(!formNamed("/console/file_editors/addtestdialog.ui").isEmpty());
        QVERIFY(!formNamed("/upgrade/frmtavrelupg.ui").isEmpty());
        QVERIFY(!formNamed("/console/mib/objectpickerdialog.ui").isEmpty());
        const Check c = runCheck(forms);
        QVERIFY2(c.exitCode == 0, qPrintable(c.output));
    }

    void aClashFails_data()
    {
        QTest::addColumn<QString>("form"); // copied into another folder ...
        QTest::addColumn<QString>("cls");  // ... declaring this class
        // clang-format off
        QTest::newRow("the add dialogs' old class, twice")
            << "/console/snmp_editors/addtestdialog.ui" << "AddTestDialog";
        QTest::newRow("the file editors' add dialog's class again")
            << "/console/snmp_editors/addtestdialog.ui" << "FileAddTestDialog";
        QTest::newRow("a console class in the upgrade program")
            << "/upgrade/progresswindow.ui" << "AboutDialog";
        // clang-format on
    }
    void aClashFails()
    {
        QFETCH(QString, form);
        QFETCH(QString, cls);
        QTemporaryDir dir;
        QStringList forms = programForms();
        const QString source = formNamed(form);
        QVERIFY(!source.isEmpty());
        const QString clash = copyAs(source, dir.path(), cls);
        QVERIFY(!clash.isEmpty());
        forms << clash;
        if (cls == QLatin1String("AddTestDialog")) {
            // Both forms as they were before the rename.
            QDir().mkpath(dir.filePath("file"));
            forms << copyAs(formNamed("/console/file_editors/addtestdialog.ui"),
                            dir.filePath("file"), cls);
        }
        const Check c = runCheck(forms);
        QVERIFY(c.exitCode != 0);
        QVERIFY2(c.output.contains("Designer forms that declare the same class"),
                 qPrintable(c.output));
        QVERIFY2(c.output.contains(cls + ": "), qPrintable(c.output));
        QVERIFY2(c.output.contains(cls + ": " + clash), qPrintable(c.output));
    }
};

QTEST_MAIN(TestFormClasses)
#include "tst_formclasses.moc"
