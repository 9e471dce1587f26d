#pragma once
#include <QString>

class QWidget;

// The maintenance and template commands of the "工具" menu. `owner` is the main
// window (its MDI children are closed before a compaction).
namespace Maintenance {

void BackupDatabase(QWidget *owner);    // "数据库备份"
void RestoreDatabase(QWidget *owner);   // "数据库还原"
void CompactDatabase(QWidget *owner);   // "压缩和修复数据库"
void InitialiseSystem(QWidget *owner);  // "系统初始化"
void ImportTemplates(QWidget *owner);   // "导入模板"
void BackUpTemplates(QWidget *owner);   // "备份模板"

// The print folder and its two template folders.
QString printFolder();   // AppPath + "PrintSet/"

} // namespace Maintenance
