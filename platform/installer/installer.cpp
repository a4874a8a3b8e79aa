#include "platform/installer/installer.h"

#include "platform/service/apppath.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace tavrel {

bool isValidProductCode(const QString &code)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return form.match(code).hasMatch();
}

ProgramInstaller::ProgramInstaller(const QProcessEnvironment &env)
{
    m_program = env.value(QStringLiteral("TAVREL_UNINSTALLER"));
    if (m_program.isEmpty())
        m_program = QFileInfo(executablePath()).absolutePath() + QStringLiteral("/tavrel-uninstall");
}

QString ProgramInstaller::programName() const
{
    return QFileInfo(m_program).fileName();
}

bool ProgramInstaller::startUninstall(const QString &productCode, QString *error)
{
    if (!isValidProductCode(productCode)) {
        if (error)
            *error = QStringLiteral("\"%1\" is no product code.").arg(productCode);
        return false;
    }
    QProcess p;
    p.setProgram(m_program);
    p.setArguments({QStringLiteral("--uninstall"), productCode});
    p.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (p.startDetached(&pid) && pid > 0)
        return true;
    if (error)
        *error = m_program + QStringLiteral(": ") + p.errorString();
    return false;
}

} // namespace tavrel
