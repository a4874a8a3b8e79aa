/*
 * Reads the binary's path from the kernel's /proc link and derives the program folder from it,
 * unless the environment names another.
 */
#include "platform/service/apppath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace tavrel {

QString executablePath()
{
    char buf[PATH_MAX];
    // readlink adds no terminator, so the returned length bounds the string.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0)
        return QFile::decodeName(QByteArray(buf, n));
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString appPath()
{
    const QString home = qEnvironmentVariable("TAVREL_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QFileInfo(executablePath()).absolutePath();
}

} // namespace tavrel
