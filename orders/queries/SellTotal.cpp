/*
 * Lists order lines with the commission each line earns for its shop and the customer-service
 * share of that commission. Shop and staff rates are read from the T_System dictionary into the
 * memory tables cdsShop and cdsKF. Lookup fields on AdoItem fetch a line's shop rate, shop type
 * and staff rate from those tables by SellerID and SalesMan, and onCalcFields turns them into YJ
 * and TC. LoadRates runs in fillLists at every show and again before each find, so the lookups see
 * the dictionary as it stands when the query runs.
 */
#include "orders/queries/SellTotal.h"
#include "foundation/DataModule.h"
#include "foundation/forms/CriteriaBar.h"
#include "orders/queries/OrderQuerySql.h"
#include "platform/db/Sql.h"
#include <QComboBox>
#include <QLineEdit>

using namespace OrderQuerySql;

TfrmSellTotal::TfrmSellTotal(QWidget *parent)
    : OrderQueryForm(ModuleNO, QStringLiteral("客服业绩统计"), parent)
{
    RzComboBox1 = Row1->addCombo(QStringLiteral("卖家ID："));
    RzComboBox2 = Row1->addCombo(QStringLiteral("客服号："));
    RzComboBox6 = Row1->addCombo(QStringLiteral("采集批次："));
    // This box is filled only with sellers that have a name; its condition is the same SellerID
    // contains test as the first box's.
    RzComboBox5 = Row1->addCombo(QStringLiteral("卖家ID："));
    RzEdit3 = Row1->addEdit(QStringLiteral("买家留言："));
    RzEdit4 = Row2->addEdit(QStringLiteral("卖家备忘："));
    RzComboBox3 = addFlagBox(Row2, QStringLiteral("小旗子："));
    RzEdit5 = Row2->addEdit(QStringLiteral("产品名称："));
    RzEdit6 = Row2->addEdit(QStringLiteral("颜色："));
    RzEdit7 = Row2->addEdit(QStringLiteral("规格/尺码："));

    cdsShop.addField(QStringLiteral("SellerID"), Field::String, 30);
    cdsShop.addField(QStringLiteral("Rate"), Field::Float);
    cdsShop.addField(QStringLiteral("SType"), Field::Integer);
    cdsKF.addField(QStringLiteral("SalesMan"), Field::String, 30);
    cdsKF.addField(QStringLiteral("Rate"), Field::Float);
    cdsShop.createDataSet();
    cdsKF.createDataSet();

    // SRate and SType follow the line's SellerID to a cdsShop row; a SellerID missing there finds
    // no row.
    AdoItem->addLookupField(QStringLiteral("SRate"), Field::Float, 0, &cdsShop, QStringLiteral("SellerID"),
                            QStringLiteral("SellerID"), QStringLiteral("Rate"));
    AdoItem->addLookupField(QStringLiteral("SType"), Field::Integer, 0, &cdsShop, QStringLiteral("SellerID"),
                            QStringLiteral("SellerID"), QStringLiteral("SType"));
    AdoItem->addCalculatedField(QStringLiteral("YJ"), Field::Float);
    AdoItem->addLookupField(QStringLiteral("KFRate"), Field::Float, 0, &cdsKF, QStringLiteral("SalesMan"),
                            QStringLiteral("SalesMan"), QStringLiteral("Rate"));
    AdoItem->addCalculatedField(QStringLiteral("TC"), Field::Float);
    // Worked per row: SRate 0.05 with a shop type other than 1 and HMoney 200 gives YJ 10; KFRate
    // 0.1 then gives TC 1.
    AdoItem->onCalcFields = [](DataSet &ds) {
        auto value = [&ds](const char *f) { return ds.fieldByName(QString::fromUtf8(f)).asFloat(); };
        const double yj = Commission(value("SRate"), int(value("SType")), value("Qty"), value("HMoney"));
        ds.fieldByName(QStringLiteral("YJ")).setValue(yj);
        ds.fieldByName(QStringLiteral("TC")).setValue(yj * value("KFRate"));
    };

    struct Display {
        const char *field, *label;
        int width;
    };
    // Labels and widths of the grid columns. SRate, YJ, KFRate and TC are not selected by the
    // query; they come from the lookups and calculations.
    for (const Display &d : {Display{"OrderDate", "购买日期", 0}, {"TaobaoName", "买家ID", 30},
                             {"ProductText", "产品名称", 100}, {"Color", "颜色", 30}, {"Spec", "规格/尺码", 50},
                             {"Qty", "数量", 0}, {"Price", "单价", 0}, {"Rebate", "折扣", 0}, {"HMoney", "销售额", 0},
                             {"ExpressFee", "运费", 0}, {"Money", "总金额", 0}, {"SellerID", "卖家ID", 30},
                             {"SRate", "佣金率", 0}, {"YJ", "佣金", 0}, {"SalesMan", "客服号", 50},
                             {"KFRate", "提成率", 0}, {"TC", "提成", 0}, {"BuyMemo", "买家留言", 200},
                             {"Memo", "卖家备忘", 200}})
        setFieldDisplay(QString::fromUtf8(d.field), QString::fromUtf8(d.label), d.width);
    // OrderDate is set again, this time shown as a bare date.
    setFieldDisplay(QStringLiteral("OrderDate"), QStringLiteral("购买日期"), 0, true, QStringLiteral("yyyy-MM-dd"));
    // SType stays out of view; it only feeds Commission.
    setFieldDisplay(QStringLiteral("SType"), QString(), 0, false);
}

double TfrmSellTotal::Commission(double shopRate, int shopType, double qty, double goodsAmount)
{
    // Per piece, rate 2 and qty 3 give 6; otherwise rate 0.05 on goods worth 200 gives 10.
    return shopRate * (shopType == 1 ? qty : goodsAmount);
}

double TfrmSellTotal::RateOf(const QString &text)
{
    bool ok = false;
    // Spaces are trimmed first: " 0.05 " gives 0.05, while "5%" is no number and gives 0.
    const double rate = text.trimmed().toDouble(&ok);
    return ok ? rate : 0;
}

QString TfrmSellTotal::BuildQuery(const Criteria &c)
{
    // Memo keeps its spaces through containsAsTyped, and the batch list's entry goes through
    // matches. Every other text matches anywhere in its column, and empty criteria add nothing.
    return QStringLiteral("SELECT OrderDate, TaobaoName, ProductText, Color, Spec, Qty, Price, Rebate, HMoney, "
                          "ExpressFee, Money, SellerID, SalesMan, BuyMemo, Memo FROM [Order] WHERE 1=1")
           + c.dateRange + contains(QStringLiteral("SellerID"), c.seller) + contains(QStringLiteral("SalesMan"), c.salesMan)
           + flag(c.flagIndex) + contains(QStringLiteral("BuyMemo"), c.buyMemo)
           + containsAsTyped(QStringLiteral("Memo"), c.memo) + contains(QStringLiteral("ProductText"), c.product)
           + contains(QStringLiteral("Color"), c.color) + contains(QStringLiteral("Spec"), c.spec)
           + contains(QStringLiteral("SellerID"), c.namedSeller) + matches(QStringLiteral("CjBatch"), c.batch)
           + QStringLiteral(" ORDER BY OrderDate");
}

QString TfrmSellTotal::listSql() const
{
    Criteria c;
    c.dateRange = dateRange(QStringLiteral("OrderDate"));
    c.seller = RzComboBox1->currentText();
    c.salesMan = RzComboBox2->currentText();
    // The list index is used, not its text: flag turns indexes 1 to 6 into SellTag 0 to 5.
    c.flagIndex = RzComboBox3->currentIndex();
    c.buyMemo = RzEdit3->text();
    c.memo = RzEdit4->text();
    c.product = RzEdit5->text();
    c.color = RzEdit6->text();
    c.spec = RzEdit7->text();
    c.namedSeller = RzComboBox5->currentText();
    c.batch = RzComboBox6->currentText();
    return BuildQuery(c);
}

void TfrmSellTotal::fillLists()
{
    fillList(RzComboBox1, QStringLiteral("SELECT [SellerID] FROM [Order] GROUP BY [SellerID]"));
    fillList(RzComboBox2, QStringLiteral("SELECT [SalesMan] FROM [Order] GROUP BY [SalesMan]"));
    fillList(RzComboBox5, namedSellersSql());
    // The index is reset so no batch is chosen until the user picks one.
    DM->FillCollectBatches(RzComboBox6);
    RzComboBox6->setCurrentIndex(-1);
    LoadRates();
}

void TfrmSellTotal::LoadRates()
{
    Query &q = DM->qryShare;
    // Each table is emptied before it is read, so a reload never appends to the previous rates.
    cdsShop.emptyDataSet();
    q.close();
    q.setSql(QStringLiteral("SELECT SystemNO,SystemName,Memo FROM T_System WHERE SystemType =")
             + Sql::quote(QStringLiteral("店铺提成率")) + QStringLiteral(" Order by SystemNO"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        // Shops whose dictionary note mentions 按件 get SType 1 and are paid per piece; the others
        // store no SType.
        const bool perPiece = q.fieldByName(QStringLiteral("Memo")).asString().contains(QStringLiteral("按件"));
        cdsShop.appendRecord({q.fieldByName(QStringLiteral("SystemNO")).asString(),
                              RateOf(q.fieldByName(QStringLiteral("SystemName")).asString()),
                              perPiece ? QVariant(1) : QVariant()});
    }
    cdsKF.emptyDataSet();
    q.close();
    q.setSql(QStringLiteral("SELECT SystemNO,SystemName FROM T_System WHERE SystemType =")
             + Sql::quote(QStringLiteral("客服号及提成率")) + QStringLiteral(" Order by SystemNO"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        cdsKF.appendRecord({q.fieldByName(QStringLiteral("SystemNO")).asString(),
                            RateOf(q.fieldByName(QStringLiteral("SystemName")).asString())});
    // The shared query is closed for its next user.
    q.close();
}

void TfrmSellTotal::bbFindClick()
{
    // Rates are loaded first, so the lines opened by the find look up the current dictionary
    // values.
    LoadRates();
    OrderQueryForm::bbFindClick();
}

void TfrmSellTotal::AdoItemAfterOpen()
{
    // Colour, size and the two notes stay in the data but are kept out of the grid.
    hideColumns({QStringLiteral("Color"), QStringLiteral("Spec"), QStringLiteral("BuyMemo"), QStringLiteral("Memo")});
    showFooterSums(QStringLiteral("ProductText"), {QStringLiteral("Money"), QStringLiteral("YJ"), QStringLiteral("TC")},
                   {QStringLiteral("Qty"), QStringLiteral("Rebate"), QStringLiteral("HMoney"), QStringLiteral("ExpressFee")});
    // The sales-amount cells and their footer are drawn in the highlight colour.
    colourColumn(QStringLiteral("HMoney"), infoBackground());
    OrderQueryForm::AdoItemAfterOpen();
}
