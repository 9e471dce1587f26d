/*
 * Sets up the read-only operation-log list on TfrmFBase1: one query over OperationLog, plus the
 * label, width and, for the date, the display format of each column.
 */
#include "admin/OperationLog.h"

TfrmOperationLog::TfrmOperationLog(QWidget *parent)
    : TfrmFBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("操作日志"));
    // Every column of every log row is read, with no order and no filter.
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM OperationLog"));
    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("MDate"), QStringLiteral("日期"), 19, true, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    setFieldDisplay(QStringLiteral("UserName"), QStringLiteral("用户名"), 30);
    setFieldDisplay(QStringLiteral("ComputerName"), QStringLiteral("计算机名"), 20);
    setFieldDisplay(QStringLiteral("MAC"), QStringLiteral("MAC"), 20);
    setFieldDisplay(QStringLiteral("IPAddr"), QStringLiteral("IP地址"), 15);
    setFieldDisplay(QStringLiteral("ModuleName"), QStringLiteral("模块"), 20);
    setFieldDisplay(QStringLiteral("Operation"), QStringLiteral("操作日志"), 50);
}
