/*
 * Sets up the read-only browse window: a grid that neither edits nor appends, refreshes that focus
 * the grid and log a view, and a close that never asks.
 */
#include "foundation/forms/FBase1.h"
#include "platform/widgets/DataGrid.h"
#include <QCloseEvent>
#include <QLabel>

QString FBase1SQL;

TfrmFBase1::TfrmFBase1(QWidget *parent)
    : TfrmFBase1(0, parent)
{
}

TfrmFBase1::TfrmFBase1(int moduleNO, QWidget *parent)
    : ListFormBase(ListKind::Browse, FBase1SQL, moduleNO, parent)
{
    StatusPanel1->setText(QStringLiteral("[F5：刷新]  [Ctrl+F：查找记录]  [Ctrl+P：打印]..."));
    DBGrid1->setReadOnly(true);
    DBGrid1->setAppendAllowed(false);
    // Rows with the Inserted status are drawn in blue.
    DBGrid1->setStatusColor(DataSet::Inserted, QColor(0, 0, 255));
}

void TfrmFBase1::RefreshData()
{
    ListFormBase::RefreshData();
    DBGrid1->setFocus();
    writeLog(QStringLiteral("查看 [") + Caption() + QStringLiteral("]模块"));
}

void TfrmFBase1::FormClose(QCloseEvent *event)
{
    event->accept();
}
