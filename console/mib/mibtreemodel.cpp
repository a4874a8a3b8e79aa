/*
 * Serves the tree to Qt's views from nodes that own their children and point back to their parent.
 * The constructor reads roots and subtrees, and fetchMore() appends a subtree's objects when the
 * view asks for them. Each index carries a plain Node pointer; nodes are neither moved nor removed
 * while the model lives, so that pointer stays valid as long as the model does. The MibDb is held
 * by reference and must outlive the model.
 */
#include "console/mib/mibtreemodel.h"

#include "common/error.h"
#include "common/mibdb/mibdb.h"

namespace tavrel::console {

// Children are held through unique_ptr, so a node keeps its address when the vector grows. Nodes
// are only appended, which keeps row equal to the position in the parent's vector.
struct MibTreeModel::Node {
    int level = -1; // -1: the invisible top
    QString caption;
    QString key;
    Node *parent = nullptr;
    int row = 0;
    bool fetched = true; // a subtree's objects are read on first expansion
    std::vector<std::unique_ptr<Node>> children;

    Node *add(int childLevel, QString childCaption, QString childKey)
    {
        auto n = std::make_unique<Node>();
        n->level = childLevel;
        n->caption = std::move(childCaption);
        n->key = std::move(childKey);
        n->parent = this;
        n->row = int(children.size());
        // Only subtrees start unread: the constructor fills the roots, and objects have no
        // children.
        n->fetched = childLevel != SubTreeLevel;
        children.push_back(std::move(n));
        return children.back().get();
    }
};

MibTreeModel::MibTreeModel(mibdb::MibDb &db, QObject *parent)
    : QAbstractItemModel(parent), m_db(db), m_top(std::make_unique<Node>())
{
    db::Connection &reader = m_db.reader();
    for (const mibdb::MibRoot &root : mibdb::roots(reader)) {
        Node *r = m_top->add(RootLevel, root.name, root.oid);
        for (const mibdb::MibSubTree &sub : mibdb::subTrees(reader, root.oid))
            r->add(SubTreeLevel, sub.name, sub.oid);
    }
}

MibTreeModel::~MibTreeModel() = default;

MibTreeModel::Node *MibTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_top.get();
}

QModelIndex MibTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = nodeOf(parent);
    if (column != 0 || row < 0 || row >= int(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex MibTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Node *p = nodeOf(child)->parent;
    // A root's parent is the invisible top, which views know only as the invalid index.
    if (!p || p == m_top.get())
        return {};
    return createIndex(p->row, 0, const_cast<Node *>(p));
}

int MibTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int MibTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool MibTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Node *n = nodeOf(parent);
    // An unread subtree claims to have children without a query, so the view offers to expand it.
    return !n->fetched || !n->children.empty();
}

QVariant MibTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *n = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return n->caption;
    case KeyRole:
        return n->key;
    case LevelRole:
        return n->level;
    default:
        return {};
    }
}

bool MibTreeModel::canFetchMore(const QModelIndex &parent) const
{
    return !nodeOf(parent)->fetched;
}

void MibTreeModel::fetchMore(const QModelIndex &parent)
{
    Node *n = nodeOf(parent);
    if (n->fetched)
        return;
    // Set before the read, so a subtree that fails or turns out empty is not queried again by this
    // model.
    n->fetched = true;
    QList<mibdb::MibObject> rows;
    try {
        rows = mibdb::objects(m_db.reader(), n->key);
    } catch (const Error &) {
        emit dataChanged(parent, parent); // no objects: no expansion arrow any more
        emit readFailed();
        return;
    }
    // Qt wants the last inserted row to be no less than the first; an empty result would announce
    // rows 0 to -1.
    if (rows.isEmpty()) {
        emit dataChanged(parent, parent);
        return;
    }
    // The database read is already done, so its errors cannot leave an insertion begun but not
    // ended. Five objects are announced as rows 0 to 4.
    beginInsertRows(parent, 0, int(rows.size()) - 1);
    for (const mibdb::MibObject &o : std::as_const(rows))
        n->add(ObjectLevel, o.name, o.oid);
    endInsertRows();
}

int MibTreeModel::levelOf(const QModelIndex &index)
{
    // Without the test an invalid index would yield 0, which is the level of a root.
    return index.isValid() ? index.data(LevelRole).toInt() : -1;
}

QString MibTreeModel::keyOf(const QModelIndex &index)
{
    return index.data(KeyRole).toString();
}

QString MibTreeModel::captionOf(const QModelIndex &index)
{
    return index.data(Qt::DisplayRole).toString();
}

} // namespace tavrel::console
