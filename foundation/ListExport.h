#pragma once
#include <QString>

class DataSet;

// Export of a list's rows into a workbook, and the per-module print-preview flag.
namespace ListExport {

// The file name for what the user typed: ".xlsx" is added unless the name
// already holds it (exactly so: ".XLSX" gets it added too).
QString fileNameFor(const QString &typed);

// Writes the visible fields, secrets left out, of every visible record (filtered
// and sorted as shown) into one sheet titled `sheetTitle`: captions in row 1,
// then one row per record, numbers as numbers and dates as dates. The dataset
// keeps its position; its controls are disabled meanwhile. Throws SheetError
// when the file cannot be written.
void writeDataSet(DataSet &dataSet, const QString &path, const QString &sheetTitle);

// Print-preview flag in section "打印预览" of the user layout file; missing means on.
bool previewFlag(const QString &iniPath, const QString &module);
void setPreviewFlag(const QString &iniPath, const QString &module, bool on);

} // namespace ListExport
