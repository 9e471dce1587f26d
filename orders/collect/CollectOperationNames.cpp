/*
 * Maps the operation text of a collection rule's field row to a CollectOp and its parameter, and
 * builds the pick list the rule designer offers. One table of 28 entries drives both:
 * MatchCollectOperation walks it in order, comparing whole-text names exactly and finding keyword
 * names anywhere, while CollectOperationPickList turns each entry into one or more sample texts.
 * The UTF-8 names are converted to QString only once, on first use, in function-local statics.
 */
#include "orders/collect/CollectOperationNames.h"
#include <array>

namespace {

struct OpName {
    CollectOp op;
    const char *name;
    bool keyword;   // matched anywhere in the text, the rest is its parameter
};

// Matching order matters: "规格分解_淘宝" is tried before the names it begins.
const std::array<OpName, 28> Operations = {{
    {CollectOp::TaobaoPicture, "采集淘宝宝贝图片", false},
    {CollectOp::PaipaiPicture, "采集拍拍宝贝图片", false},
    {CollectOp::SpecFromItemPage, "规格分解_淘宝", false},
    {CollectOp::SpecFromApi, "规格分解_淘宝Api", false},
    {CollectOp::SpecFromOnSaleRow, "规格分解_淘宝出售宝贝", false},
    {CollectOp::Replace, "替换处理", true},
    {CollectOp::ReplaceWhole, "指定值替换", true},
    {CollectOp::DeleteBefore, "DelBefor", true},
    {CollectOp::DeleteAfter, "DelAfter", true},
    {CollectOp::Plus, "Plus", true},
    {CollectOp::TradeNotesByTid, "据tid提取订单信息_Api", false},
    {CollectOp::ItemByNumIid, "据num_iid提取商品信息_Api", false},
    {CollectOp::ItemProps, "提取ItemProps", false},
    {CollectOp::OrderStateMatch, "订单状态归类", false},
    {CollectOp::TradeStatusTranslate, "订单状态翻译归类", false},
    {CollectOp::ShippingTranslate, "物流方式翻译", false},
    {CollectOp::AddressSplit, "地址分解/", true},
    {CollectOp::TitleSplit, "分解宝贝标题", false},
    {CollectOp::MemoSplit, "分解备忘", false},
    {CollectOp::CacheValue, "缓存待处理", false},
    {CollectOp::ColorAliasFromCache, "取缓存中的颜色别名", false},
    {CollectOp::Negate, "数值取反", false},
    {CollectOp::SumAmounts, "提取金额", false},
    {CollectOp::PaidTotal, "挤出折扣", false},
    {CollectOp::FullAddress, "合成全址", false},
    {CollectOp::Flag, "旗子", false},
    {CollectOp::SalesManFromList, "提取预设客服号", false},
    {CollectOp::ProductNOFromListPage, "提取主页商家编码", false},
}};

// The names as text, converted once: every value of a run is matched against them.
const std::array<QString, Operations.size()> &operationNames()
{
    // Built on the first call and shared by every later one; the array follows Operations index
    // for index, so entry i here is the text of Operations[i].
    static const std::array<QString, Operations.size()> names = [] {
        std::array<QString, Operations.size()> n;
        for (size_t i = 0; i < Operations.size(); ++i)
            n[i] = QString::fromUtf8(Operations[i].name);
        return n;
    }();
    return names;
}

} // namespace

CollectOpMatch MatchCollectOperation(const QString &operationText)
{
    if (operationText.isEmpty())
        return {};
    // The first matching entry in table order wins, so a text holding two keyword names takes the
    // one listed first: "DelAfterPlus1" gives DeleteAfter with the parameter "Plus1".
    for (size_t i = 0; i < Operations.size(); ++i) {
        const OpName &o = Operations[i];
        const QString &name = operationNames()[i];
        // A whole-text name must equal the text, case and all; a longer text that holds it falls
        // through to the keyword entries, or to None.
        if (!o.keyword) {
            if (operationText == name)
                return {o.op, QString()};
            continue;
        }
        // The search is case-sensitive. Text before the keyword is dropped, and everything after
        // its first occurrence is the parameter: "Plus-2" gives Plus with "-2".
        const qsizetype at = operationText.indexOf(name);
        if (at >= 0)
            return {o.op, operationText.mid(at + name.size())};
    }
    return {};
}

const QStringList &CollectOperationPickList()
{
    // Each entry gives its bare name, except the keyword operations, which give sample texts with
    // a parameter: Replace and AddressSplit three each, the others one, 32 entries in all.
    static const QStringList list = [] {
        QStringList l;
        for (const OpName &o : Operations) {
            const QString name = QString::fromUtf8(o.name);
            switch (o.op) {
            case CollectOp::Replace:
                l << name + QStringLiteral(" ->") << name + QStringLiteral("&nbsp; ->，")
                  << name + QStringLiteral("\"->");
                break;
            case CollectOp::ReplaceWhole:
                l << name + QStringLiteral(" ->");
                break;
            case CollectOp::DeleteBefore:
            case CollectOp::DeleteAfter:
                l << name + QStringLiteral("XX");
                break;
            case CollectOp::Plus:
                l << name + QStringLiteral("-2");
                break;
            case CollectOp::AddressSplit:
                l << name + QStringLiteral("EmployeeName/Mobile/Tel/Addr/PostCode/")
                  << name + QStringLiteral(",|EmployeeName/Mobile/Tel/Addr/PostCode/")
                  << name + QStringLiteral("Addr/PostCode/EmployeeName/Tel/Mobile/");
                break;
            default:
                l << name;
            }
        }
        return l;
    }();
    return list;
}
