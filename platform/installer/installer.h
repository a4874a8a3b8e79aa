#pragma once
// The uninstall step of a Tavrel installation, which the upgrade program hands over to once it
// has removed the service (on Windows the system's installer did this part).
//
// The uninstaller is a program of the installation: TAVREL_UNINSTALLER when that is set, else
// "tavrel-uninstall" beside the running program. It is started detached, with an argument
// vector and never through a shell, as
//     <uninstaller> --uninstall <product code>
// and not waited for.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavrel {

// Starts `program` with `arguments` (an argument vector, never a shell), detached and with no
// input, in `workingFolder` (empty: ours) with `env` (empty: ours); does not wait for it. False
// when no process was started; `error` then says why.
bool startDetachedProgram(const QString &program, const QStringList &arguments,
                          const QString &workingFolder = {}, const QProcessEnvironment &env = {},
                          QString *error = nullptr);

// A product code as installations carry it: "{" 8-4-4-4-12 hexadecimal digits "}".
bool isValidProductCode(const QString &code);

class Installer {
public:
    virtual ~Installer() = default;
    // The uninstaller's file name, for messages.
    virtual QString programName() const = 0;
    // Starts the uninstall of the installation `productCode` (a valid code) and returns at once.
    // False when no process could be started; `error` then says why.
    virtual bool startUninstall(const QString &productCode, QString *error = nullptr) = 0;
};

class ProgramInstaller final : public Installer {
public:
    // The uninstaller chosen from `env` as above.
    explicit ProgramInstaller(
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

    QString program() const { return m_program; }
    QString programName() const override;
    bool startUninstall(const QString &productCode, QString *error = nullptr) override;

private:
    QString m_program;
};

} // namespace tavrel
