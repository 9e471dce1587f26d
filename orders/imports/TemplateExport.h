#pragma once
#include <QString>
#include <functional>

class DataSet;

// The order lines written into the shop's spreadsheet template: the fixed
// layout ("订单明细表") or the layout the template names by "#label#"
// placeholders ("订单明细", preferred when present). The result is a new
// workbook in TempPath; the template is never changed.
namespace TemplateExport {

// 1 "红", 2 "黄", 3 "绿", 4 "蓝", 5 "紫", otherwise empty.
QString FlagColorName(int sellTag);

QString templateFolder();   // AppPath + "PrintSet/Excel/"

struct Choice {
    QString path;        // the template file; the fixed layout's ".xlt" path when neither exists
    bool placeholders = false;
    bool exists = false;
};
// A template may be stored as .xlt, .xltx or .xlsx under its name.
Choice chooseTemplate();

// Writes every line of `lines` (in its order, its position untouched) and
// returns the workbook's path. Throws SheetError on a template or file that
// cannot be read or written.
QString exportLines(const DataSet &lines, const Choice &choice, const std::function<void(int, int)> &progress = {});

// The picture of a line, when Pic_ID names a file inside GoodsPic/; else empty.
QString picturePath(const QString &picId);

// The whole command: choice, messages ("Excel模板不存在！", "导出EXCEL出错！",
// "Excel没有正确安装！") and opening the workbook. Returns the workbook's path,
// empty when nothing was written.
QString run(const DataSet &lines, const std::function<void(int, int)> &progress = {});

} // namespace TemplateExport
