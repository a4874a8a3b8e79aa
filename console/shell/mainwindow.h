#pragma once
// The main window `frmMain`: menus, toolbar, the navigation bar with its result pane, the status
// bar with its three panels and the link indicator. It owns the pane dispatch (which pane the
// bar shows, its loader and help topic), the Undo dispatch and the commit of the pane shown
// (UpdateBeforeFormChange), the documents of the Edit and Help menus and the one shut-down.
// The service link, start-up and the dialogs plug in through the hooks below.

#include "console/shell/consolecontext.h"
#include "console/shell/statusdisplay.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QTimer;

namespace tavrel::widgets {
class ElidedLabel;
}

namespace Ui {
class MainWindow;
}

namespace tavrel::console {

class NavBar;

class MainWindow : public QMainWindow, public StatusDisplay {
    Q_OBJECT
public:
    explicit MainWindow(ConsoleContext &context, QWidget *parent = nullptr);
    ~MainWindow() override;

    NavBar *outLookBar() const;
    ConsoleContext &context() const { return m_ctx; }

    // --- Building (start-up) ----------------------------------------------------------------
    // The tab collections, then the groups and items; "Single Instance" ends up current.
    void InitTabCollections();
    void InitGroupsAndItems();
    // Makes every pane (hidden), builds the bar and turns the edit state off: start-up up to
    // the database. Called once.
    void buildPanes();
    // The bar starts dispatching: the first pane is loaded and shown.
    void startPaneDispatch();

    // --- Edit state, Undo and commit --------------------------------------------------------
    // Commits the pending edit of the pane gPaneForm names. False when the database refused
    // (the failure box has been shown; the pane keeps its edits and the edit state).
    bool UpdateBeforeFormChange();
    void mnuEditUndo_Click();
    // Edit > Update: the commit. A refused commit leaves the edit state on, since the edits
    // are still pending and Undo and Update are the operator's way out of them.
    void mnuEditUpdate_Click();

    // --- Handlers of the navigation bar -----------------------------------------------------
    void outLookBar_BeforeDisplayResultPane(int group, const QString &itemKey);
    void outLookBar_BeforeItemChange(int group, const QString &itemKey, bool *refuse);
    void outLookBar_BeforeChange(bool *refuse);
    void outLookBar_AfterGroupChange(int group);

    // --- Toolbar, documents -----------------------------------------------------------------
    // By the button's key: "Undo", "Update", "Help"; any other key does nothing.
    void toolBar1_ButtonClick(const QString &key);
    void mnuEditKelvo_Click();
    void mnuHelpTopics_Click();
    void mnuHelpGettingStarted_Click();
    void mnuHelpReleaseNotice_Click();
    void mnuHelpWeb_Click();
    // The maker's web address (the console setting WebAddress).
    void setWebAddress(const QString &address) { m_webAddress = address; }
    QString webAddress() const { return m_webAddress; }
    // The help topic of the pane shown (the window's help context).
    int helpTopic() const { return m_helpTopic; }

    // --- Status bar and the service link -----------------------------------------------------
    QString panelText(int panel) const override; // panels 1 to 3
    void setPanelText(int panel, const QString &text) override;
    void showIndicator(Indicator indicator) override;
    Indicator indicator() const { return m_indicator; }
    QTimer *timer1() const { return m_timer1; }

    // The tick (every 5 s once start-up has ended): a status request, then the idle count; past
    // an hour without navigation the console ends, but never while a modal window or a long
    // operation is open.
    void timer1_Timer();
    // File > Clear Error Info, File > Restart Polling..., Help > About Tavrel...
    void mnuFileClearError_Click();
    void mnuFileRestartPoll_Click();
    void mnuHelpAbout_Click();

    // --- Shut-down --------------------------------------------------------------------------
    enum class ExitReason { Close, Menu, Idle };
    // Commits the pane shown, destroys the panes and ends the program (once; later calls do
    // nothing). When the commit fails, the operator chooses to retry it, to end without the
    // edits, or to go back to the console (to copy the values first); false then. An idle exit
    // instead gives up and returns false, the console going on.
    bool shutDown(ExitReason reason);
    bool isShutDown() const { return m_shutDown; }

    // --- Hooks ------------------------------------------------------------------------------
    // The link to the service's agent (another library plugs it in; without it the window
    // sends nothing): opening it on the agent's address and port, one status request, the
    // settings-changed command of the general settings' commit, File > Clear Error Info and
    // File > Restart Polling... (which commits the pane shown itself).
    std::function<void(const QString &address, qint64 port)> openServiceLink;
    std::function<void()> requestStatus;
    std::function<void(int code)> informServerAboutDbUpdate;
    std::function<void()> clearErrorInfo;
    std::function<void()> restartPolling;
    // File > Service Control (the window lives in another library); the shell commits first.
    std::function<void()> serviceControl;
    // Ends the program; by default QCoreApplication::exit(0).
    std::function<void()> exitProgram;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void UnLoadAllForms();
    int groupIndex(const QString &caption) const;

    ConsoleContext &m_ctx;
    std::unique_ptr<Ui::MainWindow> m_ui;
    QTimer *m_timer1 = nullptr;
    widgets::ElidedLabel *m_panels[3] = {};
    QLabel *m_imgSend = nullptr;
    QLabel *m_imgReSend = nullptr;
    QLabel *m_imgRecv = nullptr;
    Indicator m_indicator = Indicator::None;
    QString m_webAddress;
    int m_helpTopic = 0;
    bool m_built = false;
    bool m_shutDown = false;
};

} // namespace tavrel::console
