#pragma once
#include <functional>

class DataGrid;
class QWidget;

// Where the list windows hand over to the print engine: printing a list (the
// print column list filled from the grid, then the report with or without a
// preview) and the print-setup dialog. The print engine installs both at start.
namespace ListPrinting {

using PrintList = std::function<void(DataGrid &grid, bool preview)>;
// `list`: the grid of the list being set up, whose shown columns print.
using PrintSetup = std::function<void(QWidget *owner, DataGrid *list)>;

void setPrintList(PrintList f);
void setPrintSetup(PrintSetup f);

void printList(DataGrid &grid, bool preview);
void printSetup(QWidget *owner, DataGrid *list);

} // namespace ListPrinting
