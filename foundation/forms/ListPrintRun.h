#pragma once
#include "platform/report/ReportRenderer.h"

class DataGrid;
class QWidget;

// The print run of a list window: the print column list filled from the grid,
// then the report built (or a stored design loaded) and shown in the preview
// or printed. Errors are shown to the user; the result says whether a job went out.
void FillPrintFields(DataGrid &grid);
PrintResult PrintReport(bool preview, QWidget *parent = nullptr);

// Connects the list windows' print and print-setup commands to the print engine.
void installListPrinting();
