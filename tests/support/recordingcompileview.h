#pragma once
// A compile window and compile log that record what a MIB compile run shows.

#include "console/mib/compilerun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrel::test {

class RecordingCompileView : public console::CompileRunView {
public:
    QStringList statuses;
    QList<qint32> totalsShown; // the Total counter each time the counters were shown
    qint32 mgmt = 0, priv = 0, total = 0;
    int progressMax = -1;
    int progress = 0;
    QString log;
    bool lookUpErrorVisible = false;
    int beeps = 0;
    int prepareErrors = 0;
    int idles = 0;
    bool doneEnabled = false, abortEnabled = false;
    bool closed = false;
    std::function<void()> onIdle;                  // runs at every idle (a test looks in mid-run)
    std::function<void(const QString &)> onStatus; // runs at every status shown

    QString status() const { return statuses.value(statuses.size() - 1); }

    void setStatus(const QString &text) override
    {
        statuses << text;
        if (onStatus)
            onStatus(text);
    }
    void showCounters(qint32 m, qint32 p, qint32 t) override
    {
        mgmt = m;
        priv = p;
        total = t;
        totalsShown << t;
    }
    void setProgressRange(int maximum) override
    {
        progressMax = maximum;
        progress = 0;
    }
    void advanceProgress() override { ++progress; }
    void clearLog() override { log.clear(); }
    void appendLog(const QString &text) override { log += text; }
    void setLookUpErrorVisible(bool visible) override { lookUpErrorVisible = visible; }
    void beep() override { ++beeps; }
    void showPrepareError() override { ++prepareErrors; }
    void idle() override
    {
        ++idles;
        if (onIdle)
            onIdle();
    }
    void setButtons(bool done, bool abort) override
    {
        doneEnabled = done;
        abortEnabled = abort;
    }
    void closeWindow() override { closed = true; }
};

} // namespace tavrel::test
