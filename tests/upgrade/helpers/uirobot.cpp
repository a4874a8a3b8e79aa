// Not a test: a Qt plug-in that a test loads into the real TavrelUpg (QT_PLUGIN_PATH naming the
// folder above "generic", QT_QPA_GENERIC_PLUGINS=tavrel-uirobot) to act as its operator. It
// presses "&Continue" in the start-up window, answers each message box with its accepting button
// (OK, Retry), and presses the button of a progress window once the run has enabled it. Each
// thing it sees is a line of the file TAVREL_UIROBOT_LOG:
//   box <text>          a message box, before it is answered (a line break in it as \n)
//   continue            "&Continue" pressed
//   end <info> | <button>  a finished progress window: its label and its button's caption

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

class Robot : public QObject {
public:
    Robot() : m_log(qEnvironmentVariable("TAVREL_UIROBOT_LOG"))
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &Robot::look);
        timer->start(50);
    }

private:
    void note(const QString &line)
    {
        QFile f(m_log);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(line.toUtf8() + '\n');
    }

    void look()
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                answer(box);
                return;
            }
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (w->objectName() == QLatin1String("frmTavrelUpg") && !m_continued) {
                if (auto *b = w->findChild<QPushButton *>(QStringLiteral("cmdContinue"))) {
                    m_continued = true;
                    note(QStringLiteral("continue"));
                    QTimer::singleShot(0, b, &QAbstractButton::click);
                    return;
                }
            }
            if (w->objectName() == QLatin1String("frmUpgrading")
                || w->objectName() == QLatin1String("frmNewInst")) {
                auto *ok = w->findChild<QPushButton *>(QStringLiteral("cmdOK"));
                auto *info = w->findChild<QLabel *>(QStringLiteral("lblInfo"));
                if (ok && info && ok->isEnabled() && !w->property(Seen).toBool()) {
                    w->setProperty(Seen, true);
                    note(QStringLiteral("end ") + info->text() + QStringLiteral(" | ")
                         + ok->text());
                    QTimer::singleShot(0, ok, &QAbstractButton::click);
                    return;
                }
            }
        }
    }

    void answer(QMessageBox *box)
    {
        if (box->property(Seen).toBool())
            return;
        box->setProperty(Seen, true);
        note(QStringLiteral("box ") + QString(box->text()).replace(u'\n', QLatin1String("\\n")));
        QAbstractButton *choice = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            if (box->buttonRole(b) == QMessageBox::AcceptRole) {
                choice = b;
                break;
            }
        }
        if (!choice && !box->buttons().isEmpty())
            choice = box->buttons().first();
        if (choice)
            QTimer::singleShot(0, choice, &QAbstractButton::click);
    }

    static constexpr char Seen[] = "tavrelUiRobotSeen";
    QString m_log;
    bool m_continued = false;
};

} // namespace

class UiRobotPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "uirobot.json")
public:
    QObject *create(const QString &, const QString &) override { return new Robot; }
};

#include "uirobot.moc"
