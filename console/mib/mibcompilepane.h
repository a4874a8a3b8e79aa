#pragma once
// frmMibCompile, the tab "Compile" of "MIB Database": the MIB files of the folder "mibfiles",
// the compile list "names.txt" with Add, Remove, Up and Down, the text viewer for a file or
// "compile.err", and the compile run with its log.

#include "console/mib/compilelist.h"
#include "console/mib/mibcompiledialog.h"
#include "console/shell/pane.h"

#include <QWidget>

#include <memory>

class QAction;
class QListWidget;
class QMenu;
class QToolBar;

namespace Ui {
class MibCompilePane;
}

namespace tavrel::console {

struct ConsoleContext;
struct MibShared;

class MibCompilePane : public QWidget, public Pane, public CompileLog {
    Q_OBJECT
public:
    MibCompilePane(ConsoleContext &context, MibShared &shared);
    ~MibCompilePane() override;

    QString formName() const override { return QStringLiteral("frmMibCompile"); }
    QWidget *widget() override { return this; }
    // FormStartUp_frmMibCompile. A missing folder "mibfiles" or an unreadable "names.txt"
    // reaches the shell as an exception.
    void load() override;

    // The compile list as the file holds it.
    void OpenNamesTxt();
    // The run's log as it was written, with its CR LF line ends.
    QString compileLogText() const { return m_logText; }

    // CompileLog
    void clearLog() override;
    void appendLog(const QString &text) override;
    void setLookUpErrorVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString mibFolder() const;
    void refreshFileList();
    void UpdateToolbarButtons();
    void EditCompileList(const QString &action);
    void openInViewer(const QString &name);
    void cmdCompile_Click();
    QString selectedFile() const;
    QString selectedEntry() const;

    ConsoleContext &m_ctx;
    MibShared &m_shared;
    std::unique_ptr<Ui::MibCompilePane> m_ui;
    QToolBar *m_tbrRightLeft = nullptr;
    QToolBar *m_tbrUpDown = nullptr;
    QAction *m_add = nullptr;
    QAction *m_remove = nullptr;
    QAction *m_up = nullptr;
    QAction *m_down = nullptr;
    QMenu *m_mnuMibFileInfo = nullptr;
    QMenu *m_mnuMibCompileInfo = nullptr;
    QString m_logText;
};

} // namespace tavrel::console
