#pragma once
// Cases about what cannot be read (a locked folder, a file without read permission) need an
// ordinary user: root reads everything. Run as root (as on a CI machine), such a case runs again
// in this test program started afresh as "nobody".

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrel::test {

// "nobody" and "nogroup", as Debian's base-passwd fixes them.
inline constexpr uid_t NobodyUid = 65534;
inline constexpr gid_t NobodyGid = 65534;

// Makes this process "nobody", without supplementary groups. Only calls that a child of fork()
// may make.
inline bool becomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(NobodyGid) == 0 && ::setuid(NobodyUid) == 0;
}

// Cases that need an ordinary user begin with `if (test::rerunAsNobody()) return;`. As an
// ordinary user this returns false and the case goes on. As root it runs the current case again
// in this test program started afresh as "nobody", fails the case here when that run fails, and
// returns true; that run makes its temporary folders as that user. Started afresh, not forked:
// the threads Qt runs are not in a fork.
inline bool rerunAsNobody()
{
    if (::geteuid() != 0)
        return false;
    const auto failed = [](const QString &why) {
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        return true;
    };
    QByteArray testCase = QTest::currentTestFunction();
    if (QTest::currentDataTag())
        testCase += ':' + QByteArray(QTest::currentDataTag());
    QByteArray program = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    QByteArray silent = "-silent";
    char *const argv[] = {program.data(), silent.data(), testCase.data(), nullptr};
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    // Opened while the path is ours to walk: nobody need not reach the build folder.
    const int exe = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (exe < 0)
        return failed(QStringLiteral("the test program could not be opened"));

    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const auto leave = [](const char *why) {
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, why, std::strlen(why));
            ::_exit(127);
        };
        if (!becomeNobody())
            leave("as nobody: could not become nobody\n");
        if (::access(temp.constData(), W_OK | X_OK) != 0)
            leave("as nobody: nobody may not write in the temporary folder\n");
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::fexecve(exe, argv, environ);
        leave("as nobody: the test program could not be started\n");
    }
    ::close(exe);
    if (pid < 0)
        return failed(QStringLiteral("fork() failed"));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return failed(
            QStringLiteral("the case failed as nobody (%1 %2)")
                .arg(WIFEXITED(status) ? QStringLiteral("exit status") : QStringLiteral("signal"))
                .arg(WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)));
    }
    return true;
}

} // namespace tavrel::test
