/*
 * Starts the uninstaller as a detached process. ProgramInstaller settles the program's path once,
 * in its constructor; startUninstall() checks the product code and leaves the launch to
 * startDetachedProgram().
 */
#include "platform/installer/installer.h"

#include "platform/service/apppath.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace tavrel {

bool startDetachedProgram(const QString &program, const QStringList &arguments,
                          const QString &workingFolder, const QProcessEnvironment &env,
                          QString *error)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    // An empty environment means inheriting ours, so a caller cannot ask for a process without any
    // variables.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    // On success `error` is left untouched, so callers should go by the return value.
    if (p.startDetached(&pid) && pid > 0)
        return true;
    if (error)
        *error = program + QStringLiteral(": ") + p.errorString();
    return false;
}

bool isValidProductCode(const QString &code)
{
    // Built once and reused. The braces are required, and digits may be in either case.
    static const QRegularExpression form(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return form.match(code).hasMatch();
}

ProgramInstaller::ProgramInstaller(const QProcessEnvironment &env)
{
    // An empty variable counts as unset.
    m_program = env.value(QStringLiteral("TAVREL_UNINSTALLER"));
    if (m_program.isEmpty())
        m_program = QFileInfo(executablePath()).absolutePath()
                    + QStringLiteral("/tavrel-uninstall");
}

QString ProgramInstaller::programName() const
{
    return QFileInfo(m_program).fileName();
}

bool ProgramInstaller::startUninstall(const QString &productCode, QString *error)
{
    // Checked before the launch, so text of another form never becomes an argument.
    if (!isValidProductCode(productCode)) {
        if (error)
            *error = QStringLiteral("\"%1\" is no product code.").arg(productCode);
        return false;
    }
    return startDetachedProgram(m_program, {QStringLiteral("--uninstall"), productCode}, {}, {},
                                error);
}

} // namespace tavrel
