#include "foundation/forms/FBase1.h"
#include "foundation/Prompt.h"
#include "foundation/DataModule.h"
#include "platform/widgets/DataGrid.h"
#include <QCloseEvent>
#include <QLabel>

QString FBase1SQL;

TfrmFBase1::TfrmFBase1(QWidget *parent)
    : ListFormBase(ListKind::Browse, parent)
{
    FBase1SQL.clear();
    CurrentModuleName.clear();

    StatusPanel1->setText(QStringLiteral("[F5：刷新]  [Ctrl+F：查找记录]  [Ctrl+P：打印]..."));
    DBGrid1->setReadOnly(true);
    DBGrid1->setAppendAllowed(false);
    DBGrid1->setStatusColor(DataSet::Inserted, QColor(0, 0, 255));
}

void TfrmFBase1::FormShow()
{
    CurrentModuleName = Caption();
    FRights = DM->GetModuleRights(QString::number(Tag));
    bbIsPrintPreview->setChecked(DM->GetPrintPreviewFlag(UserConfigFile));
    TDM::ActivateIme(CurrentImeName);
    RefreshData();
}

void TfrmFBase1::FormActivate()
{
    DM->dsPrintItem = AdoItem;
    DM->dsMaster = nullptr;
    CurrentModuleName = Caption();
    DBGrid1->setFocus();
    FBase1SQL.clear();
}

void TfrmFBase1::RefreshData()
{
    {
        Prompt::Busy busy;
        AdoItem->close();
        AdoItem->clearParams();
        if (!FBase1SQL.isEmpty())
            AdoItem->setSql(FBase1SQL);
        AdoItem->open();
    }
    DBGrid1->setFocus();
    UpdateButtons(false);
    writeLog(QStringLiteral("查看 [") + Caption() + QStringLiteral("]模块"));
}

void TfrmFBase1::FormClose(QCloseEvent *event)
{
    event->accept();
}
