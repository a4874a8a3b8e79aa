#pragma once
// The compiled MIB tree of "TavrelMib.mdb" as the browser and the object pickers show it:
// roots (level 0), their subtrees (level 1) and the subtrees' objects (level 2), each captioned
// with its name and in table order. Every item carries its row's key (the root's, subtree's or
// object's OID), so that what a click shows is looked up by key, never by a name that may
// repeat or be cut.
//
// Roots and subtrees are read when the model is made; a subtree's objects when it is first
// expanded, so a tree of many thousands of objects opens at once. Every read goes through the
// MIB database's one owner and keeps no query open.

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <vector>

namespace tavrel::mibdb {
class MibDb;
}

namespace tavrel::console {

class MibTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole, // the OID the item's row is keyed by
        LevelRole,              // 0 root, 1 subtree, 2 object
    };
    enum Level { RootLevel = 0, SubTreeLevel = 1, ObjectLevel = 2 };

    // Reads the roots and their subtrees; throws tavrel::Error when the database cannot be read.
    explicit MibTreeModel(mibdb::MibDb &db, QObject *parent = nullptr);
    ~MibTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static int levelOf(const QModelIndex &index);
    static QString keyOf(const QModelIndex &index);
    static QString captionOf(const QModelIndex &index);

signals:
    // A subtree's objects could not be read; the subtree shows none.
    void readFailed();

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;

    mibdb::MibDb &m_db;
    std::unique_ptr<Node> m_top;
};

} // namespace tavrel::console
