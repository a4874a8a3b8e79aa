/*
 * Shows groups of items on the left and, on the right, the chosen item's tabs above its panes. The
 * bar keeps its own record of current group, item and tab, and the widgets are made to follow it.
 * An operator's choice goes through chooseGroup, chooseItem or chooseTab, which first emit a
 * signal that can refuse it; an accepted one is recorded and ends in dispatchAndShow, where a
 * handler may set the panes before they are shown. While m_syncing is above zero, widget signals
 * come from the bar itself and are ignored. The panes are borrowed and are released before the bar
 * is destroyed.
 */
#include "console/shell/navbar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTabBar>
#include <QToolBox>
#include <QVBoxLayout>

#include <functional>

namespace tavrel::console {

namespace {

// Each list entry carries its item's key under this role, so entries are matched by key and not by
// row or caption.
constexpr int ItemKeyRole = Qt::UserRole;

// Marks, for the length of a scope, that the bar itself is changing its widgets. It counts instead
// of setting a flag, so guards can nest: with two alive the depth is 2, and the end of the inner
// one leaves 1, still blocking.
class Syncing {
public:
    explicit Syncing(int &depth) : m_depth(depth) { ++m_depth; }
    ~Syncing() { --m_depth; }

private:
    int &m_depth;
};

// The item list of a group. A key that moves the highlight chooses the item it lands on, as a
// click does, and a press that ends without a click leaves the highlight where the bar is: what
// is highlighted is always what is shown.
class ItemList final : public QListWidget {
public:
    std::function<void()> keyMoved;
    std::function<void()> released;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The base class moves the highlight first. The hook runs after any key, whether or not
        // the highlight moved; its receiver compares the items.
        QListWidget::keyPressEvent(event);
        if (keyMoved)
            keyMoved();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base class emits itemClicked in here, so a real click has been dealt with before the
        // hook looks at the highlight.
        QListWidget::mouseReleaseEvent(event);
        if (released)
            released();
    }
};

// Draws the focus frame on a group header that has the keyboard focus, which the header does not
// draw itself.
class HeaderFocusFrame final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *header = qobject_cast<QAbstractButton *>(watched);
        // Anything but the painting of a focused header goes its normal way.
        if (!header || event->type() != QEvent::Paint || !header->hasFocus())
            return false;
        // A direct call does not pass through the event filters, so this filter is not entered
        // again.
        watched->event(event); // the header as it paints itself
        QPainter painter(header);
        QStyleOptionFocusRect frame;
        frame.initFrom(header);
        // Two pixels in on each side: a header of 150 x 30 gets a frame of 146 x 26.
        frame.rect = header->rect().adjusted(2, 2, -2, -2);
        header->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, header);
        // Stops the normal delivery, which would paint the header again over the frame.
        return true;
    }
};

} // namespace

NavBar::NavBar(QWidget *parent)
    : QWidget(parent), m_toolBox(new QToolBox(this)), m_tabBar(new QTabBar(this)),
      m_result(new QSplitter(Qt::Vertical, this)), m_headerFocus(new HeaderFocusFrame(this))
{
    setObjectName(QStringLiteral("outLookBar"));
    setAccessibleName(QStringLiteral("Navigation bar"));
    m_toolBox->setObjectName(QStringLiteral("outLookBarGroups"));
    m_toolBox->setFixedWidth(150);
    m_tabBar->setObjectName(QStringLiteral("outLookBarTabs"));
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(true);
    m_result->setObjectName(QStringLiteral("outLookBarResultPane"));
    m_result->setChildrenCollapsible(false);
    // A pane wider or taller than the room the window leaves it scrolls there: it never sizes
    // the window, which keeps the width the dispatch gives it.
    auto *area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("outLookBarResultArea"));
    area->setFrameShape(QFrame::NoFrame);
    // The splitter fills the area while there is room, and scroll bars appear once the panes need
    // more.
    area->setWidgetResizable(true);
    area->setWidget(m_result);
    // Only a frame around the pane: the pane's own inputs take the focus, and the area scrolls
    // to whichever has it.
    area->setFocusPolicy(Qt::NoFocus);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_tabBar);
    right->addWidget(area, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBox);
    layout->addLayout(right, 1);

    // The signal also comes when the bar switches the page itself; the depth test lets only the
    // operator's choice through.
    connect(m_toolBox, &QToolBox::currentChanged, this, [this](int index) {
        if (m_syncing == 0)
            chooseGroup(index);
    });
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        // The index is -1 when no tab is left. The tab's data holds its key.
        if (m_syncing == 0 && index >= 0)
            chooseTab(m_tabBar->tabData(index).toString());
    });
}

NavBar::~NavBar()
{
    // The panes belong to the console's registry, not to the bar.
    detachShownPanes();
}

void NavBar::addTabCollection(const QString &key, const QIcon &tabIcon)
{
    Collection c;
    c.icon = tabIcon;
    // An existing collection of this key is replaced, together with its tabs.
    m_collections.insert(key, c);
}

void NavBar::addTab(const QString &collectionKey, const QString &tabKey, const QString &caption)
{
    // An unknown key creates a collection without an icon.
    Collection &c = m_collections[collectionKey];
    c.tabKeys << tabKey;
    c.captions << caption;
    // The first tab added is the current one. It is kept per collection, so an item comes back
    // with the tab it was left on.
    if (c.currentTab.isEmpty())
        c.currentTab = tabKey;
}

int NavBar::addGroup(const QString &caption)
{
    // The first page put into an empty QToolBox becomes current and emits currentChanged, which
    // must not count as a choice.
    Syncing syncing(m_syncing);
    Group g;
    g.caption = caption;
    auto *list = new ItemList;
    g.list = list;
    g.list->setObjectName(QStringLiteral("outLookBarItems%1").arg(m_groups.size()));
    g.list->setAccessibleName(caption);
    g.list->setViewMode(QListView::IconMode);
    g.list->setFlow(QListView::TopToBottom);
    g.list->setWrapping(false);
    g.list->setMovement(QListView::Static);
    g.list->setResizeMode(QListView::Adjust);
    g.list->setIconSize(QSize(32, 32));
    g.list->setGridSize(QSize(136, 68));
    g.list->setUniformItemSizes(true);
    g.list->setWordWrap(true);
    g.list->setFrameShape(QFrame::NoFrame);
    // The lambdas below keep this number; it stays right because groups are only appended.
    const int index = int(m_groups.size());
    auto choose = [this, index](QListWidgetItem *it) {
        if (m_syncing == 0 && index == m_currentGroup)
            chooseItem(it->data(ItemKeyRole).toString());
    };
    connect(g.list, &QListWidget::itemClicked, this, choose);
    // Where the platform activates on a single click, one click brings both signals, and
    // chooseItem runs a second time for the item that is by then current.
    connect(g.list, &QListWidget::itemActivated, this, choose);
    list->keyMoved = [this, index] {
        // A key that left the highlight in place, or an empty list, changes nothing.
        const QString key = listedItem(index);
        if (m_syncing == 0 && index == m_currentGroup && !key.isEmpty()
            && key != m_groups[index].currentItem)
            chooseItem(key);
    };
    list->released = [this, index] {
        // Pressing on B while A is shown highlights B; if the button is released elsewhere, no
        // click follows and the highlight goes back to A.
        if (m_syncing == 0 && index == m_currentGroup
            && listedItem(index) != m_groups[index].currentItem)
            syncSelection();
    };
    m_groups << g;
    m_toolBox->addItem(g.list, caption);
    // The group headers take the focus (Tab) and open their group with the space bar.
    for (QAbstractButton *header :
         m_toolBox->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The search also finds the headers of earlier groups. The filter is taken off before it
        // is put on, so each header has it once.
        header->setFocusPolicy(Qt::StrongFocus);
        header->removeEventFilter(m_headerFocus);
        header->installEventFilter(m_headerFocus);
    }
    // The box holds each group's list in a scroll area of its own, which would be a Tab stop
    // that shows nothing and says nothing: the list takes the focus instead.
    for (QScrollArea *page :
         m_toolBox->findChildren<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly))
        page->setFocusPolicy(Qt::NoFocus);
    if (m_currentGroup < 0)
        m_currentGroup = index;
    return index;
}

void NavBar::addItem(int group, const QString &key, const QString &caption, const QIcon &icon)
{
    Syncing syncing(m_syncing);
    // The index is not checked: it has to be one that addGroup returned.
    Group &g = m_groups[group];
    g.items << Item{key, caption, QString(), nullptr, nullptr};
    // Giving the list as parent appends the entry to it and makes the list its owner.
    auto *it = new QListWidgetItem(icon, caption, g.list);
    it->setData(ItemKeyRole, key);
    it->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    it->setSizeHint(QSize(136, 64));
    it->setToolTip(caption);
    // The group's first item becomes its current one, without being dispatched.
    if (g.currentItem.isEmpty())
        g.currentItem = key;
}

NavBar::Item *NavBar::item(int group, const QString &key)
{
    if (group < 0 || group >= m_groups.size())
        return nullptr;
    // The first match counts if a key occurs twice. The pointer leads into the group's list, so do
    // not keep it across an addItem.
    for (Item &it : m_groups[group].items) {
        if (it.key == key)
            return &it;
    }
    return nullptr;
}

const NavBar::Item *NavBar::item(int group, const QString &key) const
{
    return const_cast<NavBar *>(this)->item(group, key);
}

void NavBar::setItemTabCollection(int group, const QString &itemKey, const QString &collectionKey)
{
    if (Item *it = item(group, itemKey))
        it->collection = m_collections.contains(collectionKey) ? collectionKey : QString();
}

void NavBar::setItemPanes(int group, const QString &itemKey, QWidget *first, QWidget *second)
{
    if (Item *it = item(group, itemKey)) {
        // Only records the panes; they appear at the next showResultPane. Null means no pane in
        // that place.
        it->first = first;
        it->second = second;
    }
}

QString NavBar::listedItem(int group) const
{
    // This is what the list highlights, which can differ for a moment from the group's
    // currentItem, the record of what is shown.
    const QListWidgetItem *it = m_groups[group].list->currentItem();
    return it ? it->data(ItemKeyRole).toString() : QString();
}

QString NavBar::groupCaption(int group) const
{
    return group >= 0 && group < m_groups.size() ? m_groups[group].caption : QString();
}

QStringList NavBar::itemKeys(int group) const
{
    QStringList keys;
    if (group >= 0 && group < m_groups.size()) {
        for (const Item &it : m_groups[group].items)
            keys << it.key;
    }
    return keys;
}

QString NavBar::currentItemKey() const
{
    return m_currentGroup >= 0 ? m_groups[m_currentGroup].currentItem : QString();
}

QString NavBar::itemCaption(int group, const QString &itemKey) const
{
    const Item *it = item(group, itemKey);
    return it ? it->caption : QString();
}

QString NavBar::itemTabCollection(int group, const QString &itemKey) const
{
    const Item *it = item(group, itemKey);
    return it ? it->collection : QString();
}

QStringList NavBar::tabKeys(const QString &collectionKey) const
{
    // value() returns an empty collection for an unknown key and, unlike the index operator, does
    // not insert one.
    return m_collections.value(collectionKey).tabKeys;
}

QString NavBar::currentTabKey(const QString &collectionKey) const
{
    return m_collections.value(collectionKey).currentTab;
}

QWidget *NavBar::itemFirstPane(int group, const QString &itemKey) const
{
    const Item *it = item(group, itemKey);
    return it ? it->first.data() : nullptr;
}

QWidget *NavBar::itemSecondPane(int group, const QString &itemKey) const
{
    const Item *it = item(group, itemKey);
    return it ? it->second.data() : nullptr;
}

void NavBar::setCurrentItem(int group, const QString &itemKey)
{
    // An unknown group or key changes nothing. No Before signal asks for permission here, so a
    // caller with pending edits must have them committed first.
    if (!item(group, itemKey))
        return;
    m_currentGroup = group;
    m_groups[group].currentItem = itemKey;
    syncSelection();
    // Until startDispatching has run, the choice is just remembered.
    if (m_dispatching)
        dispatchAndShow(group, itemKey);
}

void NavBar::startDispatching()
{
    m_dispatching = true;
    // Shows the item that was made current during building.
    if (m_currentGroup >= 0)
        dispatchAndShow(m_currentGroup, currentItemKey());
}

void NavBar::chooseGroup(int group)
{
    if (group < 0 || group >= m_groups.size() || group == m_currentGroup) {
        // The tool box may already have turned to another page, so the return brings it back to
        // the recorded group.
        syncSelection();
        return;
    }
    bool refuse = false;
    emit BeforeChange(&refuse);
    if (refuse) {
        // A refusal leaves m_currentGroup untouched, and the sync reopens that group's page.
        syncSelection();
        return;
    }
    // Recorded before AfterGroupChange, so its handler already finds the new group current.
    m_currentGroup = group;
    syncSelection();
    // If the handler calls setCurrentItem, the count rises, say from 7 to 8, and the pane is not
    // loaded a second time below.
    const int before = m_dispatches;
    emit AfterGroupChange(group);
    // A handler that made no item current leaves the group's current item to be shown.
    if (m_dispatches == before && m_currentGroup == group)
        dispatchAndShow(group, currentItemKey());
}

void NavBar::chooseItem(const QString &itemKey)
{
    if (m_currentGroup < 0 || !item(m_currentGroup, itemKey))
        return;
    // Kept in a local, so the item is recorded in the group it was chosen in even if a handler
    // makes another group current.
    const int group = m_currentGroup;
    bool refuse = false;
    // Also emitted for the item that is already current; the handler decides what that means.
    emit BeforeItemChange(group, itemKey, &refuse);
    if (refuse) {
        syncSelection();
        return;
    }
    m_groups[group].currentItem = itemKey;
    syncSelection();
    dispatchAndShow(group, itemKey);
}

void NavBar::chooseTab(const QString &tabKey)
{
    const QString collection = itemTabCollection(m_currentGroup, currentItemKey());
    auto c = m_collections.find(collection);
    // No tabs, a key that is not in the collection, or the tab already shown: the tab bar is only
    // set right again.
    if (c == m_collections.end() || !c->tabKeys.contains(tabKey) || c->currentTab == tabKey) {
        syncSelection();
        return;
    }
    bool refuse = false;
    emit BeforeChange(&refuse);
    if (refuse) {
        syncSelection();
        return;
    }
    // Looked up afresh, because a handler of the signal may have changed the collections and left
    // the iterator invalid.
    m_collections[collection].currentTab = tabKey;
    syncSelection();
    dispatchAndShow(m_currentGroup, currentItemKey());
}

void NavBar::dispatchAndShow(int group, const QString &itemKey)
{
    // chooseGroup compares this count to learn whether a handler has already dispatched.
    ++m_dispatches;
    // Comes before the showing, since the handler may call setItemPanes for this very item.
    emit BeforeDisplayResultPane(group, itemKey);
    showResultPane(group, itemKey);
}

void NavBar::showResultPane(int group, const QString &itemKey)
{
    const Item *it = item(group, itemKey);
    if (!it)
        return;
    {
        // Removing and adding tabs emits currentChanged, which would otherwise pass for the
        // operator's choice. The block ends the guard once the tabs stand.
        Syncing syncing(m_syncing);
        while (m_tabBar->count() > 0)
            m_tabBar->removeTab(0);
        const Collection c = m_collections.value(it->collection);
        for (int i = 0; i < c.tabKeys.size(); ++i) {
            const int t = m_tabBar->addTab(c.icon, c.captions[i]);
            // chooseTab and syncSelection identify a tab by this key.
            m_tabBar->setTabData(t, c.tabKeys[i]);
            m_tabBar->setTabToolTip(t, c.captions[i]);
        }
        m_tabBar->setCurrentIndex(int(c.tabKeys.indexOf(c.currentTab)));
    }
    // Loading the same panes again leaves them where they are; only a different pair is exchanged.
    if (it->first != m_shownFirst || it->second != m_shownSecond) {
        detachShownPanes();
        m_shownFirst = it->first;
        m_shownSecond = it->second;
        for (QWidget *w : {m_shownFirst.data(), m_shownSecond.data()}) {
            // The splitter becomes the parent, which detachShownPanes must undo before the bar is
            // destroyed.
            if (w)
                m_result->addWidget(w);
        }
        // With two panes, the upper one is given a stretch of 1 to take up extra height.
        if (m_shownFirst && m_shownSecond)
            m_result->setStretchFactor(0, 1);
    }
    for (QWidget *w : {m_shownFirst.data(), m_shownSecond.data()}) {
        // A pane that was detached earlier was hidden explicitly and would stay so in the splitter
        // without this call.
        if (w)
            w->show();
    }
}

void NavBar::detachShownPanes()
{
    for (QWidget *w : {m_shownFirst.data(), m_shownSecond.data()}) {
        if (w) {
            w->hide();
            // Without a parent the pane is no longer deleted along with the splitter.
            w->setParent(nullptr);
        }
    }
    // Cleared so that the next showResultPane puts its panes in afresh.
    m_shownFirst = nullptr;
    m_shownSecond = nullptr;
}

void NavBar::syncSelection()
{
    // Brings tool box, list and tab bar to the recorded choice. The guard keeps the resulting
    // signals from being taken for new choices.
    Syncing syncing(m_syncing);
    if (m_currentGroup < 0)
        return;
    m_toolBox->setCurrentIndex(m_currentGroup);
    const Group &g = m_groups[m_currentGroup];
    for (int i = 0; i < g.list->count(); ++i) {
        if (g.list->item(i)->data(ItemKeyRole).toString() == g.currentItem)
            g.list->setCurrentRow(i);
    }
    const QString collection = itemTabCollection(m_currentGroup, g.currentItem);
    const int tab = int(m_collections.value(collection).tabKeys.indexOf(currentTabKey(collection)));
    // After a change of item the bar still holds the old item's tabs until showResultPane rebuilds
    // them. If the new tab's position is 1, tab 1 may thus belong to the old item; comparing the
    // key keeps it from being selected.
    if (tab >= 0 && tab < m_tabBar->count()
        && m_tabBar->tabData(tab).toString() == currentTabKey(collection))
        m_tabBar->setCurrentIndex(tab);
}

} // namespace tavrel::console
