/*
 * Holds the fixed catalogue of order-line columns and a few helpers built on it: lookup by name,
 * the set hidden by default, flag colour names and the composed address. orderColumns builds its
 * list once, on the first call, as a function-local static and returns a reference to it. Because
 * of that, findOrderColumn can hand out pointers into the list that stay valid for the rest of the
 * program. flagColourName reads the same list that flagFilterItems gives the filter box, shifted
 * past its leading empty item, so colour numbers and filter items stay in step.
 */
#include "orders/OrderColumns.h"

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
} // namespace

const QList<OrderColumn> &orderColumns()
{
    using F = Field;
    // Each entry gives name, field kind, label, width in characters and the hidden flag, in that
    // order. The static is initialised once, on first use, which C++ makes thread-safe.
    static const QList<OrderColumn> columns{
        {s("OrderID"), F::AutoInc, s("序号"), 6, false},
        {s("IsGet"), F::Boolean, s("选中"), 4, false},
        {s("SellTag"), F::Integer, s("旗"), 3, false},
        {s("SellTag1"), F::String, s("旗子"), 2, true},
        {s("RecNO"), F::Integer, s("地址ID"), 6, false},
        {s("OrderNO"), F::String, s("订单号"), 18, false},
        {s("isPrint"), F::Boolean, s("已打快递"), 6, false},
        {s("isOut"), F::Boolean, s("已打清单"), 6, false},
        {s("SellerID"), F::String, s("卖家ID"), 12, false},
        {s("TaobaoName"), F::String, s("买家ID"), 12, false},
        {s("EmployeeName"), F::String, s("姓名"), 8, false},
        {s("Addr"), F::String, s("地址"), 40, false},
        {s("PostCode"), F::String, s("邮编"), 7, false},
        {s("ProductNO"), F::String, s("商家编码"), 12, false},
        {s("ProductText"), F::String, s("宝贝标题"), 30, false},
        {s("ProductName"), F::String, s("货号简称"), 12, false},
        {s("Color"), F::String, s("颜色"), 8, false},
        {s("Spec"), F::String, s("规格/尺码"), 8, false},
        {s("StockAddr"), F::String, s("库位"), 8, false},
        {s("Qty"), F::Float, s("数量"), 5, false},
        {s("Price"), F::Float, s("单价(元)"), 8, false},
        {s("Unit"), F::String, QString(), 4, true},
        {s("Rebate"), F::Float, s("折扣"), 6, false},
        {s("HMoney"), F::Float, s("商品总价"), 8, false},
        {s("ExpressFee"), F::Float, s("运费(元)"), 7, false},
        {s("Money"), F::Float, s("实收总额"), 8, false},
        {s("isHK"), F::Boolean, s("汇款"), 4, false},
        {s("Bank"), F::String, s("银行"), 10, false},
        {s("MoneyText"), F::String, QString(), 20, true},
        {s("SalesMan"), F::String, s("客服"), 10, false},
        {s("Company"), F::String, s("公司"), 16, false},
        {s("EMail"), F::String, QString(), 16, false},
        {s("Country"), F::String, s("国家"), 8, false},
        {s("Sheng"), F::String, s("省"), 8, false},
        {s("Shi"), F::String, s("市"), 8, false},
        {s("Qu"), F::String, s("区"), 8, false},
        {s("Addr1"), F::String, s("详细地址"), 30, false},
        {s("Mobile"), F::String, s("手机"), 12, false},
        {s("Tel"), F::String, s("电话"), 12, false},
        {s("OrderDate"), F::DateTime, s("购买日期"), 18, false},
        {s("PayDate"), F::DateTime, s("付款时间"), 18, false},
        {s("BuyMemo"), F::String, s("买家留言"), 20, false},
        {s("Memo"), F::String, s("卖家备忘"), 20, false},
        {s("OrderState"), F::String, s("订单状态"), 12, false},
        {s("CjBatch"), F::String, s("采集批次"), 12, false},
        {s("Forward"), F::String, s("物流方式"), 10, false},
        {s("PrintBatch"), F::String, s("打印批次"), 12, false},
        {s("Express"), F::String, s("快递公司"), 10, false},
        {s("ExpressNO"), F::String, s("快递单号"), 14, false},
        {s("Pic_ID"), F::String, QString(), 20, true},
        {s("BigPic_ID"), F::String, QString(), 20, true},
        {s("ProductID"), F::Integer, QString(), 6, true},
        {s("OrderStateNO"), F::Integer, QString(), 4, true},
        {s("CostPrice"), F::Float, s("成本价"), 8, false},
        {s("ProviderName"), F::String, s("供应商"), 12, false},
        {s("Weight"), F::Float, s("重量(KG)"), 7, false},
        {s("ExpressCost"), F::Float, s("邮资成本"), 8, false},
        {s("Profit"), F::Float, s("利润"), 8, false},
        {s("UserID"), F::String, s("操作员"), 8, false},
        {s("ListNO"), F::String, QString(), 18, true},
        {s("Product"), F::String, QString(), 20, true},
        {s("ProductTextAll"), F::String, QString(), 30, true},
        {s("Agents"), F::String, s("分销商"), 12, false},
        {s("OrderKind"), F::Integer, QString(), 4, true},
    };
    return columns;
}

const OrderColumn *findOrderColumn(const QString &name)
{
    // A linear scan of the catalogue that returns the first name equal to `name` without regard to
    // case, so "orderno" finds "OrderNO".
    for (const OrderColumn &c : orderColumns())
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const QStringList &orderColumnsHiddenByDefault()
{
    // Every name here is a catalogue column whose hidden flag is false. Hidden technical columns
    // never need listing, because the grid never shows them.
    static const QStringList names{
        s("OrderID"), s("RecNO"), s("Country"), s("Color"), s("Sheng"), s("Shi"), s("Qu"),
        s("Addr1"), s("ProductName"), s("PostCode"), s("Weight"), s("CostPrice"), s("Profit"), s("ProviderName"),
        s("Company"), s("SalesMan"), s("isHK"), s("Bank"), s("StockAddr"), s("Price"), s("Rebate"),
        s("HMoney"), s("CjBatch"), s("PayDate"), s("PrintBatch"), s("UserID"), s("ExpressCost"), s("Agents"),
    };
    return names;
}

QString flagColourName(int sellTag)
{
    // Colour n is item n + 1, because the filter list starts with an empty item. For example,
    // sellTag 0 gives item 1 "灰" and 5 gives item 6 "紫". For 6 the test 7 < 7 fails, and for -1
    // the first test fails, so both return an empty string.
    const QStringList names = flagFilterItems();
    return sellTag >= 0 && sellTag + 1 < names.size() ? names.at(sellTag + 1) : QString();
}

QStringList flagFilterItems()
{
    // The empty first item is what makes index n + 1 of this list the colour with number n.
    return {QString(), s("灰"), s("红"), s("黄"), s("绿"), s("蓝"), s("紫")};
}

QString composedAddress(const QString &sheng, const QString &shi, const QString &qu, const QString &detail,
                        const Field &addr)
{
    // A part that is empty adds nothing, not even its blank. For example, sheng "A", an empty shi,
    // qu "C" and detail "D" give "A C D".
    QString prefix;
    for (const QString &part : {sheng, shi, qu})
        if (!part.isEmpty())
            prefix += part + QLatin1Char(' ');
    // The parts' own columns are far narrower than the address's: only the detail is cut.
    return addr.fitText(prefix + detail);
}
