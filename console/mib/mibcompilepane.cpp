/*
 * Keeps two lists, the MIB files found in the folder and the entries of the compile list, and
 * turns toolbar clicks into edits of the latter. An edit goes through CompileList, and the entry
 * list is then filled again from the file rather than patched. Button states are worked out from
 * both lists after a refill or a change of selection. Compiling opens a modal MibCompileDialog,
 * which writes its log back here through the CompileLog methods.
 */
#include "console/mib/mibcompilepane.h"

#include "common/error.h"
#include "common/widgets/shellopener.h"
#include "console/mib/mibpanes.h"
#include "console/shell/consolecontext.h"
#include "console/shell/paneheader.h"
#include "console/shell/paneregistry.h"
#include "platform/mib/mibparserprocess.h"
#include "ui_mibcompilepane.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>

namespace tavrel::console {

namespace {

QToolBar *makeToolBar(QWidget *parent, const char *name)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setOrientation(Qt::Vertical);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return bar;
}

// A toolbar button under its key, with its tool tip and an arrow icon.
QAction *addButton(QToolBar *bar, const char *key, const char *tip, QStyle::StandardPixmap icon)
{
    QAction *a = bar->addAction(bar->style()->standardIcon(icon), QLatin1String(tip));
    // The click handler passes this name to EditCompileList(), so it must be one of the action
    // names compared there.
    a->setObjectName(QLatin1String(key));
    a->setToolTip(QLatin1String(tip));
    return a;
}

// The title skips three characters of the name, so the name must have at least that many. The one
// action added here is later fetched with actions().first().
QMenu *makeMenu(QWidget *parent, const char *name, const char *item)
{
    auto *menu = new QMenu(QLatin1String(name + 3), parent); // "mnuMibFileInfo" -> "MibFileInfo"
    menu->setObjectName(QLatin1String(name));
    QAction *edit = menu->addAction(QStringLiteral("Edit"));
    edit->setObjectName(QLatin1String(item));
    return menu;
}

} // namespace

MibCompilePane::MibCompilePane(ConsoleContext &context, MibShared &shared)
    : m_ctx(context), m_shared(shared), m_ui(std::make_unique<Ui::MibCompilePane>())
{
    m_ui->setupUi(this);
    setPaneHeader(m_ui->txtHeader, m_ui->txtHeader->text());

    m_tbrRightLeft = makeToolBar(this, "tbrRightLeft");
    m_add = addButton(m_tbrRightLeft, "Add", "Add", QStyle::SP_ArrowRight);
    m_remove = addButton(m_tbrRightLeft, "Remove", "Remove", QStyle::SP_ArrowLeft);
    m_ui->layRightLeft->addStretch();
    m_ui->layRightLeft->addWidget(m_tbrRightLeft);
    m_ui->layRightLeft->addStretch();
    m_tbrUpDown = makeToolBar(this, "tbrUpDown");
    m_up = addButton(m_tbrUpDown, "Up", "Move Up", QStyle::SP_ArrowUp);
    m_down = addButton(m_tbrUpDown, "Down", "Move Down", QStyle::SP_ArrowDown);
    m_ui->layUpDown->addStretch();
    m_ui->layUpDown->addWidget(m_tbrUpDown);
    m_ui->layUpDown->addStretch();
    for (QToolBar *bar : {m_tbrRightLeft, m_tbrUpDown}) {
        for (QAction *a : bar->actions()) {
            connect(a, &QAction::triggered, this, [this, bar, a] {
                // An edit can end in a message box, which lets events run; with the bar disabled,
                // no second edit can start from it meanwhile.
                bar->setEnabled(false);
                EditCompileList(a->objectName());
                bar->setEnabled(true);
            });
        }
    }

    m_mnuMibFileInfo = makeMenu(this, "mnuMibFileInfo", "mnuMibFileProperties");
    m_mnuMibCompileInfo = makeMenu(this, "mnuMibCompileInfo", "mnuMibCompileProperties");
    connect(m_mnuMibFileInfo->actions().first(), &QAction::triggered, this,
            [this] { openInViewer(selectedFile()); });
    connect(m_mnuMibCompileInfo->actions().first(), &QAction::triggered, this,
            [this] { openInViewer(selectedEntry()); });
    // Mouse presses on an item view are delivered to its viewport, so a filter on the list widget
    // itself would not see them.
    m_ui->lbxMibFileList->viewport()->installEventFilter(this);
    m_ui->lbxMibCompileList->viewport()->installEventFilter(this);

    connect(m_ui->lbxMibFileList, &QListWidget::itemSelectionChanged, this,
            [this] { UpdateToolbarButtons(); });
    connect(m_ui->lbxMibCompileList, &QListWidget::itemSelectionChanged, this,
            [this] { UpdateToolbarButtons(); });
    connect(m_ui->cmdRefresh, &QPushButton::clicked, this, [this] {
        refreshFileList();
        UpdateToolbarButtons();
    });
    connect(m_ui->cmdCompile, &QPushButton::clicked, this, [this] { cmdCompile_Click(); });
    connect(m_ui->cmdLookUpError, &QPushButton::clicked, this,
            [this] { widgets::openDocument(m_ctx.shellOpener, mibFolder() + "/compile.err"); });
}

MibCompilePane::~MibCompilePane() = default;

QString MibCompilePane::mibFolder() const
{
    return m_ctx.state.gAppPath + QStringLiteral("/mibfiles");
}

QString MibCompilePane::selectedFile() const
{
    // The current item need not be selected, so both tests are needed. An empty string stands for
    // no selection, and UpdateToolbarButtons() relies on that.
    const QListWidgetItem *i = m_ui->lbxMibFileList->currentItem();
    return i && i->isSelected() ? i->text() : QString();
}

QString MibCompilePane::selectedEntry() const
{
    const QListWidgetItem *i = m_ui->lbxMibCompileList->currentItem();
    return i && i->isSelected() ? i->text() : QString();
}

void MibCompilePane::load()
{
    // QDir lists a missing folder as empty, so without this test the file list could not tell it
    // from a folder with no MIB files.
    if (!QFileInfo(mibFolder()).isDir())
        throw Error(76, QStringLiteral("Path not found: ") + mibFolder());
    // The file list comes first because OpenNamesTxt() ends by setting the buttons from both
    // lists.
    refreshFileList();
    OpenNamesTxt();
    m_ctx.editState.SetUndoUpdateEnabled(false);
}

void MibCompilePane::refreshFileList()
{
    // The selected name is remembered because clear() drops the items. Signals are blocked while
    // the list is half filled, so the buttons do not follow by themselves: the caller must see to
    // it that UpdateToolbarButtons() runs afterwards.
    const QString keep = selectedFile();
    QListWidget *list = m_ui->lbxMibFileList;
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(
        QDir(mibFolder())
            .entryList({QStringLiteral("*.mib")}, QDir::Files, QDir::Name | QDir::IgnoreCase));
    if (!keep.isEmpty()) {
        const QList<QListWidgetItem *> found = list->findItems(keep, Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
    }
}

void MibCompilePane::OpenNamesTxt()
{
    QListWidget *list = m_ui->lbxMibCompileList;
    {
        // The inner block frees the signals before the buttons are set. When read() throws, the
        // list is already empty and the error goes on to the caller: from load() to the shell,
        // from EditCompileList() to a message.
        const QSignalBlocker block(list);
        list->clear();
        list->addItems(CompileList(mibFolder()).read());
    }
    UpdateToolbarButtons();
}

void MibCompilePane::UpdateToolbarButtons()
{
    const QListWidget *entries = m_ui->lbxMibCompileList;
    const QListWidgetItem *current = entries->currentItem();
    // Row of the selected entry, or -1 when there is none; a current but unselected item counts as
    // none.
    const int index = current && current->isSelected() ? entries->row(current) : -1;
    const CompileList::Buttons b = CompileList::buttons(m_ui->lbxMibFileList->count(),
                                                        !selectedFile().isEmpty(), entries->count(),
                                                        index);
    m_add->setEnabled(b.add);
    m_remove->setEnabled(b.remove);
    m_up->setEnabled(b.up);
    m_down->setEnabled(b.down);
    m_ui->cmdCompile->setEnabled(b.compile);
}

// The edit works on names, not on rows, and CompileList answers with a result and the entry to
// select afterwards. An unknown action name returns without an edit.
void MibCompilePane::EditCompileList(const QString &action)
{
    CompileList list(mibFolder());
    CompileList::Edit e;
    try {
        if (action == QLatin1String("Add"))
            e = list.add(selectedFile(), selectedEntry());
        else if (action == QLatin1String("Remove"))
            e = list.remove(selectedEntry());
        else if (action == QLatin1String("Up"))
            e = list.up(selectedEntry());
        else if (action == QLatin1String("Down"))
            e = list.down(selectedEntry());
        else
            return;
    } catch (const Error &) {
        m_ctx.showModuleError(QStringLiteral("frmMibCompile_EditCompileList"));
        return;
    }
    switch (e.result) {
    case CompileList::Result::Unchanged:
        return;
    case CompileList::Result::StandardNotRemovable:
        m_ctx.message(QStringLiteral("The standard.mib could not be removed."),
                      widgets::MsgIcon::Information);
        return;
    case CompileList::Result::StandardFirst:
        m_ctx.message(QStringLiteral("The standard.mib must be compiled first."),
                      widgets::MsgIcon::Information);
        return;
    case CompileList::Result::NotAFileName:
        m_ctx.message(QStringLiteral("\"%1\" is not the name of a MIB file of the folder "
                                     "mibfiles.")
                          .arg(selectedFile()),
                      widgets::MsgIcon::Information);
        return;
    case CompileList::Result::Changed:
        break;
    }
    try {
        OpenNamesTxt();
    } catch (const Error &) {
        m_ctx.showModuleError(QStringLiteral("frmMibCompile_EditCompileList"));
        return;
    }
    QListWidget *entries = m_ui->lbxMibCompileList;
    // The refill dropped the selection. MatchFixedString ignores case, so a select of "IF.MIB"
    // finds the entry "if.mib"; of several matches the first is taken.
    if (!e.select.isEmpty()) {
        QList<QListWidgetItem *> found = entries->findItems(e.select, Qt::MatchFixedString);
        if (!found.isEmpty()) {
            entries->setCurrentItem(found.first());
            entries->setFocus();
        }
    }
    // OpenNamesTxt() set the buttons while no entry was selected, so they are worked out again
    // with the new selection.
    UpdateToolbarButtons();
}

void MibCompilePane::openInViewer(const QString &name)
{
    // Only a file of the folder: an entry of a hand-edited list may name anything.
    if (!CompileList::isMibFileName(name))
        return;
    widgets::openDocument(m_ctx.shellOpener, mibFolder() + QLatin1Char('/') + name);
}

bool MibCompilePane::eventFilter(QObject *watched, QEvent *event)
{
    // A right click shows the list's menu and leaves the selection as it is.
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // Returning true swallows the press before the list can move its selection. The menu's
        // Edit therefore acts on the selected row, which need not be the one under the pointer.
        if (watched == m_ui->lbxMibFileList->viewport()) {
            m_mnuMibFileInfo->popup(at);
            return true;
        }
        if (watched == m_ui->lbxMibCompileList->viewport()) {
            m_mnuMibCompileInfo->popup(at);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MibCompilePane::cmdCompile_Click()
{
    m_ui->cmdLookUpError->setVisible(false);
    // Both objects live on the stack for the length of exec(). The parser is declared first so
    // that it outlives the dialog, whose run was given a reference to it.
    mib::MibParserProcess parser(m_shared.parserProgram, m_shared.parseTimeLimitMs);
    MibCompileDialog dialog(
        m_ctx, m_shared.db, parser, *this,
        [this] {
            if (auto *tree = m_ctx.panes.paneAs<MibTreeReload>(QStringLiteral("frmMibTree")))
                tree->markForReload();
        },
        this);
    dialog.exec();
}

void MibCompilePane::clearLog()
{
    // Both copies go: text left in m_logText would come back with the next appendLog().
    m_logText.clear();
    m_ui->txtCompileLog->clear();
}

void MibCompilePane::appendLog(const QString &text)
{
    // The stored text keeps CR LF for compileLogText(), while the box gets a copy with plain LF.
    // Converting the whole text each time also catches a pair split over two calls. setPlainText()
    // puts the cursor back at the start, hence the move to the end, which keeps the newest line in
    // view.
    m_logText += text;
    QString shown = m_logText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_ui->txtCompileLog->setPlainText(shown);
    m_ui->txtCompileLog->moveCursor(QTextCursor::End);
    m_ui->txtCompileLog->repaint();
}

void MibCompilePane::setLookUpErrorVisible(bool visible)
{
    m_ui->cmdLookUpError->setVisible(visible);
}

} // namespace tavrel::console
