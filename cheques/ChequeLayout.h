#pragma once
#include "platform/report/ReportDesign.h"

class IniFile;

// The fixed cheque layout printed when no stored design "支票" exists: one
// title band over the current cheque of the data set "frxDBDetail".
namespace ChequeLayout {

// The page from a print settings file, as a list's: A4 while 使用默认纸张
// is ticked, else the stored size; a non-zero Orientation swaps length and
// width.
ReportPage pageFromSettings(const IniFile &settings, const QString &section);
ReportDesign design(const ReportPage &page);

} // namespace ChequeLayout
