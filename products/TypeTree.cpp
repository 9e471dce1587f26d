/*
 * Builds and queries the product-type tree widget from the ProductType table. fill reads every
 * type in one query, indexes the rows by ParentID and adds children recursively from parent 0,
 * either under the given root or at top level. find and secondNode walk the finished tree in
 * display order. signature renders all rows as text, so a caller can compare it with an earlier
 * value to see whether the tree must be rebuilt.
 */
#include "products/TypeTree.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <functional>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace TypeTree {

void fill(Connection &connection, QTreeWidget *tree, QTreeWidgetItem *root)
{
    // Repainting is off while items are deleted and added one by one, and it is switched back on
    // only after the whole tree is expanded.
    tree->setUpdatesEnabled(false);
    if (!root)
        tree->clear();
    else
        qDeleteAll(root->takeChildren());
    // One query for all levels; the parent links are walked here. A type whose
    // parent is missing (or a loop) is not shown, as a level-by-level build would not.
    const auto rows = connection.rows(QStringLiteral("SELECT TypeID, TypeNO, TypeName, ParentID FROM ProductType "
                                                     "ORDER BY TypeNO"));
    QMultiHash<int, int> children;   // parent -> row index, in TypeNO order
    // The rows are inserted in reverse because QMultiHash::values returns the most recently
    // inserted value first, so values(parent) comes back in TypeNO order.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        children.insert(rows.at(i).value(3).toInt(), i);
    QSet<int> placed;
    std::function<void(int, QTreeWidgetItem *)> add = [&](int parentId, QTreeWidgetItem *parent) {
        const QList<int> mine = children.values(parentId);
        for (int i : mine) {
            const QSqlRecord &r = rows.at(i);
            const int id = r.value(0).toInt();
            // An id met a second time is skipped, for example a row whose TypeID is 0, which would
            // otherwise list itself under parent 0 and recurse without end.
            if (placed.contains(id))
                continue;
            placed.insert(id);
            auto *item = new QTreeWidgetItem(QStringList(QStringLiteral("[") + r.value(1).toString()
                                                         + QStringLiteral("] ") + r.value(2).toString()));
            item->setData(0, TypeIdRole, id);
            if (parent)
                parent->addChild(item);
            else
                tree->addTopLevelItem(item);
            add(id, item);
        }
    };
    // Rows with ParentID 0 form the first level; with a null root, add puts them at top level.
    add(0, root);
    tree->expandAll();
    tree->setUpdatesEnabled(true);
}

int typeId(const QTreeWidgetItem *item)
{
    return item ? item->data(0, TypeIdRole).toInt() : 0;
}

QTreeWidgetItem *find(QTreeWidget *tree, int id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // typeId also gives 0 for a root item without data, so the isValid check keeps a search
        // for id 0 from returning such an item.
        if (typeId(*it) == id && (*it)->data(0, TypeIdRole).isValid())
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem *secondNode(QTreeWidget *tree)
{
    QTreeWidgetItemIterator it(tree);
    QTreeWidgetItem *first = *it;
    if (!first)
        return nullptr;
    ++it;
    // With root R above A and B, this returns A. With a single item, that item is returned.
    return *it ? *it : first;
}

QString signature(Connection &connection)
{
    QStringList rows;
    for (const QSqlRecord &r : connection.rows(QStringLiteral("SELECT TypeID, TypeNO, TypeName, ParentID FROM ProductType "
                                                              "ORDER BY TypeID")))
        rows << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()}
                    .join(QLatin1Char('\t'));
    // Rows are in TypeID order, with fields joined by tabs and rows by newlines, so any change to
    // a stored field changes the text.
    return rows.join(QLatin1Char('\n'));
}

} // namespace TypeTree
