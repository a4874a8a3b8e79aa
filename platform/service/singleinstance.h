#pragma once
// One running instance of a program per program folder: an exclusive flock on
// "<folder>/<program>.lock", held until release() or the end of the process. The lock file
// is not inherited by started programs, and the kernel drops the lock when the process ends,
// however it ends.

#include <QString>

namespace tavrel {

class SingleInstance {
public:
    enum class Result {
        Acquired, // this process is the one instance
        Running,  // another process holds the lock
        Failed,   // the lock file could not be opened or locked; errorText() tells why
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    Result acquire(const QString &folder, const QString &programName);
    void release();
    bool isHeld() const { return m_fd >= 0; }
    const QString &lockPath() const { return m_path; }
    const QString &errorText() const { return m_error; }

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};

} // namespace tavrel
