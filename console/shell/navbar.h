#pragma once
// The navigation bar (`outLookBar`): groups of items with large icons on the left, and the
// result pane of the current item on the right, with the tabs of the item's tab collection
// above one or two hosted pane windows. The bar is a plain container: what it shows is decided
// by its handlers, which it notifies before every change, in the order the console expects:
//
//   another item:      BeforeItemChange (may refuse)  -> BeforeDisplayResultPane
//   the same item:     BeforeItemChange               -> BeforeDisplayResultPane
//   another tab:       BeforeChange (may refuse)      -> BeforeDisplayResultPane
//   another group:     BeforeChange (may refuse)      -> AfterGroupChange -> BeforeDisplayResultPane
//
// The result pane scrolls a pane that needs more room than the window leaves it, so no pane
// sizes the window.
//
// The keyboard does what the mouse does: the group headers take the focus and open with the
// space bar; an arrow key in the item list chooses the item it moves to, as a click does, and
// the arrow keys on the tabs choose the tab; so the item highlighted is the item shown.
//
// A handler refuses a change by setting *refuse; the bar then stays as it was. When the console
// itself makes an item current (setCurrentItem) the bar dispatches it too, once dispatching has
// been started, so that the dispatch runs for every pane that becomes visible.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QSplitter;
class QTabBar;
class QToolBox;

namespace tavrel::console {

class NavBar : public QWidget {
    Q_OBJECT
public:
    explicit NavBar(QWidget *parent = nullptr);
    ~NavBar() override;

    // --- Building -------------------------------------------------------------------------
    void addTabCollection(const QString &key, const QIcon &tabIcon = QIcon());
    void addTab(const QString &collectionKey, const QString &tabKey, const QString &caption);
    int addGroup(const QString &caption);
    void addItem(int group, const QString &key, const QString &caption, const QIcon &icon);
    void setItemTabCollection(int group, const QString &itemKey, const QString &collectionKey);
    // The windows the item's result pane shows; `second` may be nullptr.
    void setItemPanes(int group, const QString &itemKey, QWidget *first, QWidget *second);

    // --- Reading --------------------------------------------------------------------------
    int groupCount() const { return int(m_groups.size()); }
    int currentGroup() const { return m_currentGroup; }
    QString groupCaption(int group) const;
    QStringList itemKeys(int group) const;
    QString currentItemKey() const;
    QString itemCaption(int group, const QString &itemKey) const;
    QString itemTabCollection(int group, const QString &itemKey) const;
    QStringList tabKeys(const QString &collectionKey) const;
    QString currentTabKey(const QString &collectionKey) const;
    QWidget *itemFirstPane(int group, const QString &itemKey) const;
    QWidget *itemSecondPane(int group, const QString &itemKey) const;
    // The windows the result pane hosts now.
    QWidget *shownFirstPane() const { return m_shownFirst; }
    QWidget *shownSecondPane() const { return m_shownSecond; }

    // --- Changes by the console -----------------------------------------------------------
    // Makes the item current in its group (the group becomes current too) and, once
    // dispatching has started, raises BeforeDisplayResultPane and shows the item.
    void setCurrentItem(int group, const QString &itemKey);
    // From now on the bar dispatches; dispatches the current item once.
    void startDispatching();

    // --- The operator's choices (what a click does) ---------------------------------------
    void chooseGroup(int group);
    void chooseItem(const QString &itemKey);
    void chooseTab(const QString &tabKey);

signals:
    void BeforeItemChange(int group, const QString &itemKey, bool *refuse);
    void BeforeChange(bool *refuse);
    void AfterGroupChange(int group);
    void BeforeDisplayResultPane(int group, const QString &itemKey);

private:
    struct Item {
        QString key;
        QString caption;
        QString collection;
        QPointer<QWidget> first;
        QPointer<QWidget> second;
    };
    struct Group {
        QString caption;
        QList<Item> items;
        QString currentItem;
        QListWidget *list = nullptr;
    };
    struct Collection {
        QStringList tabKeys;
        QStringList captions;
        QString currentTab;
        QIcon icon;
    };

    Item *item(int group, const QString &key);
    const Item *item(int group, const QString &key) const;
    void dispatchAndShow(int group, const QString &itemKey);
    void showResultPane(int group, const QString &itemKey);
    void detachShownPanes();
    void syncSelection();
    // The key of the item the group's list highlights.
    QString listedItem(int group) const;

    QToolBox *m_toolBox;
    QTabBar *m_tabBar;
    QSplitter *m_result;
    QObject *m_headerFocus; // draws the focus frame on the group headers
    QList<Group> m_groups;
    QHash<QString, Collection> m_collections;
    int m_currentGroup = -1;
    bool m_dispatching = false;
    int m_dispatches = 0; // dispatches raised so far (a group change checks for its own)
    int m_syncing = 0;    // > 0 while the widgets are set to the bar's state by program
    QPointer<QWidget> m_shownFirst;
    QPointer<QWidget> m_shownSecond;
};

} // namespace tavrel::console
