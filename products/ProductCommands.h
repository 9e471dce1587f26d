#pragma once
#include <QString>

// The product window's tool bar for a state and a rights string. Unlike the
// framework's lists, a position denies only when it holds "0": a missing
// character grants.
struct ProductCommands {
    bool tree = true, add = true, edit = true, del = true, collect = true;
    bool save = false, cancel = false, navigation = true, refresh = true, find = true;
    bool saveAs = true, printSetup = true, print = true, printPreview = true, prints = true;
    bool editable = true;   // the grid and the detail page take input

    bool operator==(const ProductCommands &) const = default;
};

// `typeChosen`: the selected tree node is a sub-type (products are added there only).
ProductCommands ProductToolbar(const QString &rights, bool editing, bool typeChosen);
