#pragma once
#include <QString>
#include <qnamespace.h>

class Connection;
class QTreeWidget;
class QTreeWidgetItem;

// The product-type tree of the type and product windows: one node per
// ProductType row, "[TypeNO] TypeName", children under their parent, ordered by
// number. Each node carries its TypeID, so a node never has to be found again by
// its text.
namespace TypeTree {

inline constexpr int TypeIdRole = Qt::UserRole + 1;

// Fills `tree` (emptied first) below `root`, or at top level when root is null;
// fully expanded.
void fill(Connection &connection, QTreeWidget *tree, QTreeWidgetItem *root);
// The TypeID of a node; 0 for the root or no node.
int typeId(const QTreeWidgetItem *item);
// The node of a TypeID, or nullptr.
QTreeWidgetItem *find(QTreeWidget *tree, int typeId);
// The second node in display order (the first below a root), or the only node.
QTreeWidgetItem *secondNode(QTreeWidget *tree);
// The stored types as one text: it changes whenever a type is added, renamed,
// moved or deleted, so a window can tell that its tree is out of date.
QString signature(Connection &connection);

} // namespace TypeTree
