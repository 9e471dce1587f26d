/*
 * Sums ordered quantities per supplier, product, colour, size, picture keys and unit over the
 * order lines that match the criteria bar. listSql reads the edits and combos into a Criteria,
 * adding the date range and the user-row restriction built from CurrentUserIsKDPrint and
 * CurrentUserId. BuildQuery turns these into one grouped SELECT. fillLists fills the batch and
 * seller combos, and AdoItemAfterOpen sets up a footer sum for Qty.
 */
#include "orders/queries/OrderGather.h"
#include "foundation/DataModule.h"
#include "foundation/forms/CriteriaBar.h"
#include "orders/queries/OrderQuerySql.h"
#include <QComboBox>
#include <QLineEdit>

using namespace OrderQuerySql;

TfrmOrderGather::TfrmOrderGather(QWidget *parent)
    : OrderQueryForm(ModuleNO, QStringLiteral("订单汇总查询"), parent)
{
    RzEdit1 = Row1->addEdit(QStringLiteral("商家编码："));
    RzEdit2 = Row1->addEdit(QStringLiteral("货号简称："));
    RzComboBox6 = Row1->addCombo(QStringLiteral("采集批次："));
    RzComboBox5 = Row1->addCombo(QStringLiteral("卖家ID："));
    RzEdit3 = Row2->addEdit(QStringLiteral("颜色："));
    RzEdit4 = Row2->addEdit(QStringLiteral("规格/尺码："));
    RzEdit5 = Row2->addEdit(QStringLiteral("供应商："));
    RzEdit6 = Row2->addEdit(QStringLiteral("宝贝标题："));

    setFieldDisplay(QStringLiteral("ProviderName"), QStringLiteral("供应商"), 50);
    setFieldDisplay(QStringLiteral("ProductNO"), QStringLiteral("商家编码"), 50);
    setFieldDisplay(QStringLiteral("ProductName"), QStringLiteral("货号简称"), 100);
    setFieldDisplay(QStringLiteral("Color"), QStringLiteral("颜色"), 30);
    setFieldDisplay(QStringLiteral("Spec"), QStringLiteral("规格/尺码"), 50);
    setFieldDisplay(QStringLiteral("Unit"), QStringLiteral("计量单位"), 10);
    setFieldDisplay(QStringLiteral("Qty"), QStringLiteral("数量"));
    // The picture keys stay for the print engine's picture view.
    setFieldDisplay(QStringLiteral("BigPic_ID"), QString(), 100, false);
    setFieldDisplay(QStringLiteral("Pic_ID"), QString(), 100, false);
}

QString TfrmOrderGather::BuildQuery(const Criteria &c)
{
    // The LEFT OUTER JOIN keeps lines whose ProductID has no Product row; their Unit is null. The
    // picture keys are grouped too, so one product with two different Pic_ID values gives two
    // rows.
    return QStringLiteral("SELECT a.ProviderName, a.ProductNO, a.ProductName, a.Color, a.Spec, a.BigPic_ID, a.Pic_ID, "
                          "p.Unit, SUM(a.Qty) AS Qty FROM [Order] a LEFT OUTER JOIN Product p ON a.ProductID = "
                          "p.ProductID WHERE 1=1")
           + c.ownRows + c.dateRange + contains(QStringLiteral("a.ProductNO"), c.productNO)
           + contains(QStringLiteral("a.ProductName"), c.productName) + contains(QStringLiteral("a.Color"), c.color)
           + containsAsTyped(QStringLiteral("a.Spec"), c.spec) + contains(QStringLiteral("a.ProviderName"), c.provider)
           + contains(QStringLiteral("a.ProductText"), c.title) + contains(QStringLiteral("SellerID"), c.seller)
           + matches(QStringLiteral("CjBatch"), c.batch)
           + QStringLiteral(" GROUP BY a.ProductNO, a.ProductName, a.ProviderName, a.Color, a.Spec, a.BigPic_ID, "
                            "a.Pic_ID, p.Unit ORDER BY a.ProviderName, a.ProductNO Desc, a.Color, a.Spec, p.Unit");
}

QString TfrmOrderGather::listSql() const
{
    Criteria c;
    c.dateRange = dateRange(QStringLiteral("a.OrderDate"));
    // Both generated pieces go into the SQL ahead of the text criteria.
    c.ownRows = ownRows(QStringLiteral("a.UserId"), CurrentUserIsKDPrint, CurrentUserId);
    c.productNO = RzEdit1->text();
    c.productName = RzEdit2->text();
    c.color = RzEdit3->text();
    c.spec = RzEdit4->text();
    c.provider = RzEdit5->text();
    c.title = RzEdit6->text();
    c.seller = RzComboBox5->currentText();
    c.batch = RzComboBox6->currentText();
    return BuildQuery(c);
}

void TfrmOrderGather::fillLists()
{
    DM->FillCollectBatches(RzComboBox6);
    // After filling, no batch is selected, so the box starts blank.
    RzComboBox6->setCurrentIndex(-1);
    fillList(RzComboBox5, namedSellersSql());
}

void TfrmOrderGather::AdoItemAfterOpen()
{
    // The footer sum for Qty is set up before the base handler runs.
    showFooterSums(QStringLiteral("ProductNO"), {QStringLiteral("Qty")});
    OrderQueryForm::AdoItemAfterOpen();
}
