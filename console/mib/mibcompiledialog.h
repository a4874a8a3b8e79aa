#pragma once
// frmMibCompileInfo, the modal compile window: it runs the compile as soon as it is shown,
// shows the run's status, counters and progress, and ends with Done or Abort. Closing it while
// the run waits acts as Abort; while the run goes on it cannot be closed. The compile log and
// the "&Open MIB with Row Counters" button belong to the compile-list pane.

#include "console/mib/compilerun.h"

#include <QDialog>

#include <memory>

namespace Ui {
class MibCompileDialog;
}

namespace tavrel::console {

struct ConsoleContext;

// The compile-list pane's part of what a run shows.
class CompileLog {
public:
    virtual ~CompileLog() = default;
    virtual void clearLog() = 0;
    virtual void appendLog(const QString &text) = 0;
    virtual void setLookUpErrorVisible(bool visible) = 0;
};

class MibCompileDialog : public QDialog, public CompileRunView {
    Q_OBJECT
public:
    MibCompileDialog(ConsoleContext &context, mibdb::MibDb &mibDb, mib::MibParser &parser,
                     CompileLog &log, std::function<void()> markTreeForReload,
                     QWidget *parent = nullptr);
    ~MibCompileDialog() override;

    const CompileRun &run() const { return *m_run; }

    // CompileRunView
    void setStatus(const QString &text) override;
    void showCounters(qint32 mgmt, qint32 priv, qint32 total) override;
    void setProgressRange(int maximum) override;
    void advanceProgress() override;
    void clearLog() override { m_log.clearLog(); }
    void appendLog(const QString &text) override { m_log.appendLog(text); }
    void setLookUpErrorVisible(bool visible) override { m_log.setLookUpErrorVisible(visible); }
    void beep() override;
    void showPrepareError() override;
    void idle() override;
    void setButtons(bool done, bool abort) override;
    void closeWindow() override;

public slots:
    // The close box and Escape.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ConsoleContext &m_ctx;
    CompileLog &m_log;
    std::unique_ptr<Ui::MibCompileDialog> m_ui;
    std::unique_ptr<CompileRun> m_run;
    bool m_started = false;
};

} // namespace tavrel::console
