#pragma once
#include "platform/report/ReportRenderer.h"

class DataGrid;
class QWidget;

// The print run of a list window: the print column list filled from the grid,
// then the report built (or a stored design loaded) and shown in the preview
// or printed. Errors are shown to the user; the result says whether a job went out.
void FillPrintFields(DataGrid &grid);
// `layoutModule`: the module whose print it is. Its rights say who may change
// how the report prints for everyone (TDM::LayoutRefusal): the preview offers
// 编辑, the designer on the stored layout, to him alone, and asks again at the click.
PrintResult PrintReport(bool preview, QWidget *parent = nullptr, int layoutModule = 0);

// Connects the list windows' print and print-setup commands to the print engine.
void installListPrinting();
