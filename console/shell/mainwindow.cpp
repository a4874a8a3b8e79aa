/*
 * Builds the console's main window and joins the navigation bar, the panes, the edit state and the
 * service hooks. The constructor wires menus, toolbar, status bar and timer; buildPanes then makes
 * the panes and fills the bar from the pane table, and startPaneDispatch loads the first one. A
 * choice in the bar comes back through the outLookBar_ handlers: the pane shown is committed, then
 * the new one is looked up, recorded in gPaneForm and loaded. That name, shared through
 * ConsoleState, decides what the next commit works on. Menu exit, window close and idle time-out
 * meet in shutDown, which commits before destroying the panes.
 */
#include "console/shell/mainwindow.h"

#include "ui_mainwindow.h"

#include "common/db/errors.h"
#include "common/error.h"
#include "common/widgets/elidedlabel.h"
#include "console/shell/focusring.h"
#include "console/shell/navbar.h"
#include "console/shell/pane.h"
#include "console/shell/paneregistry.h"
#include "console/shell/panetable.h"
#include "console/shell/aboutdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace tavrel::console {

namespace {

// An icon drawn at `size` pixels even where its theme has only smaller pictures.
QIcon sized(const QIcon &icon, int size)
{
    // QIcon does not enlarge: asked for 32 pixels, a theme whose largest picture is 16 x 16 hands
    // back 16 x 16, which the next step scales up.
    QPixmap p = icon.pixmap(QSize(size, size));
    if (p.width() < size)
        p = p.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QIcon(p);
}

// The 15 large item icons (the pane table's icon numbers) and the small tab icon.
QIcon itemIcon(const QStyle *style, int index)
{
    // A row's icon number is a position in this array, so the order is fixed by the pane table:
    // number 3 is SP_MessageBoxWarning. A new icon goes at the end, with the 15 here and in the
    // range check raised together.
    static const QStyle::StandardPixmap pixmaps[15] = {QStyle::SP_ComputerIcon,
                                                       QStyle::SP_FileDialogDetailedView,
                                                       QStyle::SP_FileDialogListView,
                                                       QStyle::SP_MessageBoxWarning,
                                                       QStyle::SP_DriveHDIcon,
                                                       QStyle::SP_FileIcon,
                                                       QStyle::SP_DirIcon,
                                                       QStyle::SP_FileDialogInfoView,
                                                       QStyle::SP_DriveNetIcon,
                                                       QStyle::SP_DesktopIcon,
                                                       QStyle::SP_FileDialogContentsView,
                                                       QStyle::SP_DirOpenIcon,
                                                       QStyle::SP_MessageBoxCritical,
                                                       QStyle::SP_CommandLink,
                                                       QStyle::SP_MessageBoxInformation};
    // A number outside 0 to 14 gives an empty icon, and the item then shows its caption alone. 32
    // is the icon size NavBar sets on its lists.
    return index >= 0 && index < 15 ? sized(style->standardIcon(pixmaps[index]), 32) : QIcon();
}

// Starts hidden: showIndicator decides which of the three labels is visible. The parent deletes
// the label.
QLabel *indicatorLabel(QWidget *parent, const char *name, const QIcon &icon, const char *text)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setPixmap(icon.pixmap(16, 16));
    l->setToolTip(QLatin1String(text));
    l->setAccessibleName(QLatin1String(text));
    l->hide();
    return l;
}

// The place name that both failure branches of UpdateBeforeFormChange report, kept in one spot so
// that they agree.
QString commitModule()
{
    return QStringLiteral("modGeneral_UpdateBeforeFormChange");
}

} // namespace

MainWindow::MainWindow(ConsoleContext &context, QWidget *parent)
    : QMainWindow(parent), m_ctx(context), m_ui(std::make_unique<Ui::MainWindow>())
{
    // Creates the actions, toolbar, status bar and navigation bar that the rest of the constructor
    // reaches through m_ui, so it has to run first.
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("frmMain"));
    m_ctx.editState.useActions(m_ui->mnuEditUndo, m_ui->mnuEditUpdate);
    // Lists and read-only texts show the keyboard focus too, in every window of the console.
    new FocusRing(this);

    const QStyle *s = style();
    m_ui->mnuEditUndo->setIcon(
        QIcon::fromTheme(QStringLiteral("edit-undo"), s->standardIcon(QStyle::SP_ArrowBack)));
    m_ui->mnuEditUpdate->setIcon(QIcon::fromTheme(QStringLiteral("document-save"),
                                                  s->standardIcon(QStyle::SP_DialogSaveButton)));
    m_ui->tbrHelp->setIcon(QIcon::fromTheme(QStringLiteral("help-contents"),
                                            s->standardIcon(QStyle::SP_MessageBoxQuestion)));
    m_ui->mnuEditUndo->setProperty("key", QStringLiteral("Undo"));
    m_ui->mnuEditUpdate->setProperty("key", QStringLiteral("Update"));
    m_ui->tbrHelp->setProperty("key", QStringLiteral("Help"));

    // The toolbar reports its buttons by key; the menus run their handlers.
    connect(m_ui->toolBar1, &QToolBar::actionTriggered, this, [this](QAction *a) {
        // The signal comes for every action of the toolbar. Undo and Update have their own
        // triggered connections below, so passing them on here too would run a commit or an undo
        // twice; tbrHelp has no other connection.
        if (a == m_ui->tbrHelp)
            toolBar1_ButtonClick(a->property("key").toString());
    });
    connect(m_ui->mnuEditUndo, &QAction::triggered, this, &MainWindow::mnuEditUndo_Click);
    connect(m_ui->mnuEditUpdate, &QAction::triggered, this, &MainWindow::mnuEditUpdate_Click);
    connect(m_ui->mnuEditKelvo, &QAction::triggered, this, &MainWindow::mnuEditKelvo_Click);
    connect(m_ui->mnuHelpTopics, &QAction::triggered, this, &MainWindow::mnuHelpTopics_Click);
    connect(m_ui->mnuHelpGettingStarted, &QAction::triggered, this,
            &MainWindow::mnuHelpGettingStarted_Click);
    connect(m_ui->mnuHelpReleaseNotice, &QAction::triggered, this,
            &MainWindow::mnuHelpReleaseNotice_Click);
    connect(m_ui->mnuHelpWeb, &QAction::triggered, this, &MainWindow::mnuHelpWeb_Click);
    connect(m_ui->mnuHelpAbout, &QAction::triggered, this, &MainWindow::mnuHelpAbout_Click);
    connect(m_ui->mnuFileRestartPoll, &QAction::triggered, this,
            &MainWindow::mnuFileRestartPoll_Click);
    connect(m_ui->mnuFileClearError, &QAction::triggered, this,
            &MainWindow::mnuFileClearError_Click);
    connect(m_ui->mnuFileService, &QAction::triggered, this, [this] {
        // The pane keeps its inputs while the window is open, so it goes ahead after a failure.
        UpdateBeforeFormChange();
        // The hooks are empty until another part sets them, and calling an empty std::function
        // throws, hence the test before each call.
        if (serviceControl)
            serviceControl();
    });
    connect(m_ui->mnuFileExit, &QAction::triggered, this, [this] { shutDown(ExitReason::Menu); });

    // Status bar: the link indicator, then the three panels.
    QStatusBar *bar = m_ui->statusBar;
    // The window is sized by its frame; the grip's width is panel 1's.
    bar->setSizeGripEnabled(false);
    m_imgSend = indicatorLabel(bar, "imgSend", s->standardIcon(QStyle::SP_ArrowUp), "Request sent");
    m_imgReSend = indicatorLabel(bar, "imgReSend", s->standardIcon(QStyle::SP_BrowserReload),
                                 "Requests unanswered");
    m_imgRecv = indicatorLabel(bar, "imgRecv", s->standardIcon(QStyle::SP_ArrowDown),
                               "Answer received");
    for (QLabel *l : {m_imgSend, m_imgReSend, m_imgRecv})
        bar->addWidget(l);
    // A label's accessible name replaces its text for assistive technology: the panels, whose
    // text changes, say what they are in their description. The service's state takes what the
    // other two leave; a text wider than its panel is cut short and whole in its tool tip, the
    // window keeping its width.
    const char *panelPurposes[3] = {"Service status", "Polled devices", "Service up-time"};
    // The up-time's width changes with its days only.
    const char *leastText[3] = {"", "", "0 days 00:00:00"};
    // Panel i of this loop is panel i + 1 to callers of panelText and setPanelText.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new widgets::ElidedLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("statusPanel%1").arg(i + 1));
        m_panels[i]->setAccessibleDescription(QLatin1String(panelPurposes[i]));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        m_panels[i]->setMargin(2);
        if (i == 0) {
            // Ignored drops the label's size hint, so a long status text cannot widen the window;
            // the stretch of 1 given below hands this panel the remaining width.
            m_panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else {
            m_panels[i]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
            // The least width is that of the sample text plus 10 pixels. Panel 2 has an empty
            // sample, so its minimum is 0 + 10 = 10 and its size hint does the rest.
            m_panels[i]->setMinimumWidth(
                m_panels[i]->fontMetrics().horizontalAdvance(QLatin1String(leastText[i])) + 10);
        }
        bar->addWidget(m_panels[i], i == 0 ? 1 : 0);
    }

    // These connections must stay direct, as they are between objects of one thread: the bar reads
    // the refuse flag as soon as its emit returns, and the pointer leads to a local variable of
    // the bar.
    NavBar *nav = outLookBar();
    connect(nav, &NavBar::BeforeDisplayResultPane, this,
            &MainWindow::outLookBar_BeforeDisplayResultPane);
    connect(nav, &NavBar::BeforeItemChange, this, &MainWindow::outLookBar_BeforeItemChange);
    connect(nav, &NavBar::BeforeChange, this, &MainWindow::outLookBar_BeforeChange);
    connect(nav, &NavBar::AfterGroupChange, this, &MainWindow::outLookBar_AfterGroupChange);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("timer1"));
    // 5000 ms goes with the 5 seconds that timer1_Timer adds per tick; change both together. The
    // timer is only prepared here, not started.
    m_timer1->setInterval(5000);
    connect(m_timer1, &QTimer::timeout, this, &MainWindow::timer1_Timer);

    // A default that can be replaced, since the hook is public. shutDown calls it last.
    exitProgram = [] { QCoreApplication::exit(0); };
    // The start-up size, 9900 x 9735 twips.
    resize(660, 649);
}

MainWindow::~MainWindow()
{
    // The panes belong to the registry; never leave them to this window's destruction.
    m_ctx.panes.destroyAll();
}

NavBar *MainWindow::outLookBar() const
{
    return m_ui->outLookBar;
}

// --- Building -------------------------------------------------------------------------------

void MainWindow::InitTabCollections()
{
    // Each collection is added before its tabs, because addTabCollection puts an empty collection
    // under the key and would wipe tabs added earlier.
    try {
        const QIcon small = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
        for (const TabCollection &c : tabCollections()) {
            outLookBar()->addTabCollection(c.key, c.smallIcons ? small : QIcon());
            for (const TabDef &t : c.tabs)
                outLookBar()->addTab(c.key, t.key, t.caption);
        }
    } catch (const std::exception &) {
        // What was added before the failure stays in the bar, and start-up goes on after the box.
        m_ctx.showModuleError(QStringLiteral("modGeneral_InitTabCollections"));
    }
}

// Needs the panes from createAll and the collections from InitTabCollections: a pane is fetched
// from the registry here, and setItemTabCollection leaves an item without tabs if its collection
// is not known yet.
void MainWindow::InitGroupsAndItems()
{
    try {
        NavBar *nav = outLookBar();
        for (const QString &caption : paneGroups()) {
            const int g = nav->addGroup(caption);
            QString lastItem;
            for (const PaneRow &row : paneTable()) {
                // An item has one table row per tab, and its first row supplies caption, icon and
                // panes. Only neighbours are compared: keys A, A, B make two items, while A, B, A
                // would make three, so the rows of an item must stand together in the table.
                if (row.group != caption || row.itemKey == lastItem)
                    continue;
                lastItem = row.itemKey;
                nav->addItem(g, row.itemKey, row.itemCaption, itemIcon(style(), row.icon));
                // The item's key doubles as the key of its tab collection.
                nav->setItemTabCollection(g, row.itemKey, row.itemKey);
                Pane *pane = m_ctx.panes.pane(row.firstForm);
                // One Pane object supplies both widgets; a form without a pane in the registry
                // leaves the item with nothing to show.
                nav->setItemPanes(g, row.itemKey, pane ? pane->widget() : nullptr,
                                  pane ? pane->secondWidget() : nullptr);
            }
        }
        // Only marks the item as current, because the bar does not dispatch before
        // startPaneDispatch. No pane is loaded at this point.
        nav->setCurrentItem(0, QStringLiteral("Poll_Single"));
    } catch (const std::exception &) {
        m_ctx.showModuleError(QStringLiteral("modGeneral_InitGroupsAndItems"));
    }
}

void MainWindow::buildPanes()
{
    if (m_built)
        return;
    // Set before the work, so a second call returns at once even if the first one ended in an
    // exception.
    m_built = true;
    // The order matters: panes first, then collections, then the items that refer to both.
    m_ctx.panes.createAll();
    InitTabCollections();
    InitGroupsAndItems();
    // Building the panes may not leave Undo and Update enabled, as the operator has edited nothing
    // yet.
    m_ctx.editState.SetUndoUpdateEnabled(false);
}

void MainWindow::startPaneDispatch()
{
    outLookBar()->startDispatching();
}

int MainWindow::groupIndex(const QString &caption) const
{
    for (int g = 0; g < outLookBar()->groupCount(); ++g) {
        if (outLookBar()->groupCaption(g) == caption)
            return g;
    }
    return -1;
}

// --- Pane dispatch --------------------------------------------------------------------------

void MainWindow::outLookBar_BeforeDisplayResultPane(int group, const QString &itemKey)
{
    // Runs inside the bar's dispatch, just before the bar shows the item. The panes set here are
    // therefore the ones that appear.
    ConsoleState &st = m_ctx.state;
    // Reset ahead of the skip test, so that choosing the current item again counts as activity
    // too.
    st.gIdleSeconds = 0;
    // outLookBar_BeforeItemChange found the item already shown. Loading it again would replace
    // inputs that were not committed.
    if (st.gSkipPaneUpdate)
        return;
    try {
        NavBar *nav = outLookBar();
        const QString caption = nav->groupCaption(group);
        const PaneRow *row = nullptr;
        if (paneGroups().contains(caption)) {
            // An item without a tab collection finds no row, and gPaneForm keeps its earlier
            // value.
            const QString k = nav->itemTabCollection(group, itemKey);
            if (!k.isEmpty())
                row = findPaneRow(caption, k, nav->currentTabKey(k));
        }
        if (row) {
            Pane *first = m_ctx.panes.pane(row->firstForm);
            // The second form is not looked up by itself: its widget comes from the same Pane
            // object, and the row only says whether it is to be shown.
            Pane *second = row->secondForm.isEmpty() ? nullptr : first;
            nav->setItemPanes(group, itemKey, first ? first->widget() : nullptr,
                              second ? second->secondWidget() : nullptr);
            // Brings a normal window back to the start-up width of 660 and keeps its height. A
            // minimized, maximized or full-screen window is left alone.
            if (!(windowState()
                  & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
                resize(660, height());
            // Recorded before the load, since the lookup below, the next commit and the same-item
            // test all go by this name.
            st.gPaneForm = row->firstForm;
        }
        // The previous pane was committed before the bar changed, so no edit is pending when the
        // new one loads.
        m_ctx.editState.SetUndoUpdateEnabled(false);
        // Goes by gPaneForm and not by the row found above, so when no row was found the pane
        // recorded earlier is loaded again.
        if (const PaneRow *shown = findPaneByForm(st.gPaneForm)) {
            if (Pane *pane = m_ctx.panes.pane(shown->firstForm)) {
                pane->load();
                m_helpTopic = pane->helpTopic();
            }
        }
    } catch (const std::exception &) {
        m_ctx.showModuleError(QStringLiteral("frmMain_outLookBar_BeforeDisplayResultPane"));
    }
}

void MainWindow::outLookBar_BeforeItemChange(int group, const QString &itemKey, bool *refuse)
{
    ConsoleState &st = m_ctx.state;
    try {
        // The flag outlives a dispatch, so each choice starts by clearing it.
        st.gSkipPaneUpdate = false;
        if (const PaneRow *row = findPaneByForm(st.gPaneForm)) {
            // The same item is recognised by its caption, not its key. A hit means no commit and
            // no reload: the edits stay pending in the pane.
            if (outLookBar()->itemCaption(group, itemKey) == row->itemCaption)
                st.gSkipPaneUpdate = true;
        }
        if (!st.gSkipPaneUpdate) {
            // A refused commit keeps the pane and its edits.
            if (!UpdateBeforeFormChange() && refuse)
                *refuse = true;
            st.gSkipPaneUpdate = false;
        }
    } catch (const std::exception &) {
        m_ctx.message(commitFailureText(Error(db::err::Locked, QString()),
                                        QStringLiteral("frmMain_outLookBar_BeforeItemChange")),
                      widgets::MsgIcon::Critical);
    }
}

// Asked before a change of group and before a change of tab alike.
void MainWindow::outLookBar_BeforeChange(bool *refuse)
{
    // Choosing the current item again leaves the flag set; without this reset the dispatch after
    // the change would return before loading the new pane.
    m_ctx.state.gSkipPaneUpdate = false;
    if (!UpdateBeforeFormChange() && refuse)
        *refuse = true;
}

void MainWindow::outLookBar_AfterGroupChange(int group)
{
    m_ctx.state.gIdleSeconds = 0;
    try {
        NavBar *nav = outLookBar();
        // The group's first item with the first pane of its first tab.
        const QString caption = nav->groupCaption(group);
        // The first row of the group in table order; with none, the bar goes on to show the
        // group's current item by itself.
        const PaneRow *first = nullptr;
        for (const PaneRow &row : paneTable()) {
            if (row.group == caption) {
                first = &row;
                break;
            }
        }
        if (!first)
            return;
        nav->setItemTabCollection(group, first->itemKey, first->itemKey);
        Pane *pane = m_ctx.panes.pane(first->firstForm);
        // Provisional: the dispatch started below sets the panes once more from the collection's
        // current tab, which need not be the first.
        nav->setItemPanes(group, first->itemKey, pane ? pane->widget() : nullptr,
                          pane ? pane->secondWidget() : nullptr);
        // Dispatches the item at once when the bar is dispatching. The bar notices this by its
        // dispatch count and does not show the group a second time.
        nav->setCurrentItem(group, first->itemKey);
    } catch (const std::exception &) {
        m_ctx.showModuleError(QStringLiteral("frmMain_outLookBar_AfterGroupChange"));
    }
}

// --- Edit state, Undo and commit ------------------------------------------------------------

bool MainWindow::UpdateBeforeFormChange()
{
    // Works on the pane shown. A form that is no editor, or is CommitSkipForm, has nothing to
    // commit and counts as a success.
    const QString form = m_ctx.state.gPaneForm;
    if (form != QLatin1String(CommitSkipForm) && editorForms().contains(form)) {
        // The cast also yields null for a pane that is missing or is no EditorPane, and the commit
        // is then passed over.
        auto *editor = dynamic_cast<EditorPane *>(m_ctx.panes.pane(form));
        if (editor && editor->hasRecords()) {
            try {
                editor->commit();
            } catch (const Error &e) {
                // Returning here, before the edit state is turned off, is what keeps Undo and
                // Update available for the edits still pending.
                m_ctx.showCommitFailure(e, commitModule());
                return false;
            } catch (const std::exception &e) {
                // Another exception carries just its what() text, so it is wrapped as
                // db::err::Failed to go through the same failure box.
                m_ctx.showCommitFailure(Error(db::err::Failed, QString::fromLocal8Bit(e.what())),
                                        commitModule());
                return false;
            }
        }
        // Tells the service that its settings changed. A failed commit has already returned, so it
        // sends no command, and neither does a link shown as failed in panel 1.
        if (form == QLatin1String(GeneralSettingsForm)
            && panelText(1) != QLatin1String(LinkFailedText) && informServerAboutDbUpdate)
            informServerAboutDbUpdate(1);
    }
    m_ctx.editState.SetUndoUpdateEnabled(false);
    return true;
}

void MainWindow::mnuEditUndo_Click()
{
    // Undo follows gEditForm, the form named by the edit state, whereas the commit follows
    // gPaneForm.
    const QString form = m_ctx.state.gEditForm;
    if (!editorForms().contains(form))
        return;
    if (auto *editor = dynamic_cast<EditorPane *>(m_ctx.panes.pane(form)))
        editor->Undo();
}

void MainWindow::mnuEditUpdate_Click()
{
    // A successful commit has turned the edit state off; a refused one keeps the edits.
    UpdateBeforeFormChange();
}

// --- Toolbar and documents ------------------------------------------------------------------

void MainWindow::toolBar1_ButtonClick(const QString &key)
{
    if (key == QLatin1String("Undo"))
        mnuEditUndo_Click();
    else if (key == QLatin1String("Update"))
        mnuEditUpdate_Click();
    else if (key == QLatin1String("Help"))
        mnuHelpTopics_Click();
}

void MainWindow::mnuEditKelvo_Click()
{
    widgets::openDocument(m_ctx.shellOpener, m_ctx.state.gAppPath + QStringLiteral("/Kelvo.txt"));
}

void MainWindow::mnuHelpTopics_Click()
{
    widgets::openDocument(m_ctx.shellOpener, m_ctx.state.gAppPath + QStringLiteral("/Tavrel.chm"));
}

void MainWindow::mnuHelpGettingStarted_Click()
{
    widgets::openDocument(m_ctx.shellOpener, m_ctx.state.gAppPath + QStringLiteral("/Tavrel.pdf"));
}

void MainWindow::mnuHelpReleaseNotice_Click()
{
    widgets::openDocument(m_ctx.shellOpener, m_ctx.state.gAppPath + QStringLiteral("/readme.txt"));
}

void MainWindow::mnuHelpWeb_Click()
{
    widgets::openWebAddress(m_ctx.shellOpener, m_webAddress);
}

// --- Status bar -----------------------------------------------------------------------------

QString MainWindow::panelText(int panel) const
{
    // Panels count from 1 and the array from 0: panel 3 is m_panels[2]. Any other number reads as
    // empty text, and setPanelText ignores it.
    return panel >= 1 && panel <= 3 ? m_panels[panel - 1]->text() : QString();
}

void MainWindow::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 3)
        m_panels[panel - 1]->setText(text);
}

void MainWindow::showIndicator(Indicator indicator)
{
    // At most one label is visible, and Indicator::None hides all three.
    m_indicator = indicator;
    m_imgSend->setVisible(indicator == Indicator::Send);
    m_imgReSend->setVisible(indicator == Indicator::ReSend);
    m_imgRecv->setVisible(indicator == Indicator::Recv);
    // repaint draws immediately instead of waiting for the event loop, so the change is seen even
    // if the caller goes on working.
    for (QLabel *l : {m_imgSend, m_imgReSend, m_imgRecv})
        l->repaint();
}

// --- Tick, service commands, About ---------------------------------------------------------

void MainWindow::timer1_Timer()
{
    // The panes are gone after shut-down; a late tick must neither send a request nor start
    // another exit.
    if (m_shutDown)
        return;
    if (requestStatus)
        requestStatus();
    ConsoleState &st = m_ctx.state;
    st.gIdleSeconds += 5;
    // Counting from 0, tick 720 reaches exactly 3600 and does not pass the test; tick 721 makes
    // 3605 and ends the console. The count runs on behind a modal window or a long operation, so
    // the exit may follow at the first tick after it has closed.
    if (st.gIdleSeconds > 3600 && !QApplication::activeModalWidget() && st.busyOperations == 0) {
        // A refused commit keeps the console (and the count) for the next tick.
        shutDown(ExitReason::Idle);
    }
}

void MainWindow::mnuFileClearError_Click()
{
    if (clearErrorInfo)
        clearErrorInfo();
}

void MainWindow::mnuFileRestartPoll_Click()
{
    if (restartPolling)
        restartPolling();
}

void MainWindow::mnuHelpAbout_Click()
{
    AboutDialog dialog(m_ctx, this);
    // exec makes the box modal, which also holds off the idle exit while it is open.
    dialog.exec();
}

// --- Shut-down ------------------------------------------------------------------------------

bool MainWindow::shutDown(ExitReason reason)
{
    // A repeated call, such as a close event after the menu exit, reports success without
    // committing again.
    if (m_shutDown)
        return true;
    // Each failed round has already shown the database's own failure box; the question below only
    // asks how to go on. Yes repeats the loop and so the commit.
    while (!UpdateBeforeFormChange()) {
        if (reason == ExitReason::Idle)
            return false; // the edits stay; the next idle tick tries again
        const widgets::MsgAnswer a =
            m_ctx.message(QStringLiteral("The changes of the pane shown could not be saved.\r\n\r\n"
                                         "Yes tries to save them again.\r\n"
                                         "No ends Tavrel without them.\r\n"
                                         "Cancel goes back to Tavrel, where they are still shown."),
                          widgets::MsgIcon::Exclamation, widgets::MsgButtons::YesNoCancel);
        // Leaves the loop with the edits uncommitted; they go when the panes are destroyed.
        if (a == widgets::MsgAnswer::No)
            break;
        if (a != widgets::MsgAnswer::Yes)
            return false; // Cancel or the box closed: nothing is lost
    }
    // Set before the panes are destroyed, so that a tick or close event arriving meanwhile returns
    // at once and does not reach for them.
    m_shutDown = true;
    m_timer1->stop();
    UnLoadAllForms();
    if (exitProgram)
        exitProgram();
    return true;
}

void MainWindow::UnLoadAllForms()
{
    // The exception ends here, so shutDown still gets to exitProgram when destroying a pane fails.
    try {
        m_ctx.panes.destroyAll();
    } catch (const std::exception &) {
        m_ctx.showModuleError(QStringLiteral("modGeneral_UnLoadAllForms"));
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A true result also covers a shut-down that was finished earlier, in which case the window
    // simply closes.
    if (shutDown(ExitReason::Close))
        event->accept();
    else
        event->ignore(); // the operator went back to the console
}

} // namespace tavrel::console
