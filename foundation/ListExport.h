#pragma once
#include <QString>
#include <functional>

class DataSet;

// Export of a list's rows into a workbook, and the per-module print-preview flag.
namespace ListExport {

// The file name for what the user typed: ".xlsx" is added unless the name
// already holds it (exactly so: ".XLSX" gets it added too).
QString fileNameFor(const QString &typed);

// Writes the visible fields of every visible record (filtered and sorted as
// shown) into one sheet titled `sheetTitle`: captions in row 1, then one row per
// record, numbers as numbers and dates as dates. The dataset keeps its position;
// its controls are disabled meanwhile. Throws SheetError when the file cannot
// be written.
void writeDataSet(DataSet &dataSet, const QString &path, const QString &sheetTitle);

// Print-preview flag in section "打印预览" of the user layout file; missing means on.
bool previewFlag(const QString &iniPath, const QString &module);
void setPreviewFlag(const QString &iniPath, const QString &module, bool on);

// Seams for the parts that need a person or the desktop: the save dialog
// (given the proposed path, returns the chosen one or empty) and opening the
// written file. Tests replace them; empty functions restore the defaults.
using AskSaveName = std::function<QString(const QString &proposedPath)>;
using OpenFile = std::function<void(const QString &path)>;
void setAskSaveName(AskSaveName f);
void setOpenFile(OpenFile f);
QString askSaveName(const QString &proposedPath);
void openFile(const QString &path);

} // namespace ListExport
