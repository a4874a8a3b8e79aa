#pragma once
// The MIB parser as a child process: every load runs tavrel-mibparse once, so each load gets a
// fresh libsmi instance, and a MIB file that crashes the parser or keeps it busy past the time
// limit fails its own load instead of taking the console down. The child ends with the process
// that started it.

#include "platform/mib/mibparser.h"

namespace tavrel::mib {

class MibParserProcess : public MibParser {
public:
    // `program`: the path of tavrel-mibparse. `timeLimitMs`: the longest one load may take.
    explicit MibParserProcess(QString program, int timeLimitMs = DefaultTimeLimitMs);

    static constexpr int DefaultTimeLimitMs = 30000;
    // tavrel-mibparse beside the running program.
    static QString defaultProgram();

    MibLoad load(const QString &folder, const QStringList &files,
                 const std::function<void()> &idle = {}) override;

private:
    QString m_program;
    int m_timeLimitMs;
};

} // namespace tavrel::mib
