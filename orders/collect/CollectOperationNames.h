#pragma once
#include <QString>
#include <QStringList>

// The post-processing operations of collection rules, in the order an operation
// text is matched against them. The rule designer's pick list comes from here too.
enum class CollectOp {
    None,
    TaobaoPicture,          // 采集淘宝宝贝图片
    PaipaiPicture,          // 采集拍拍宝贝图片
    SpecFromItemPage,       // 规格分解_淘宝
    SpecFromApi,            // 规格分解_淘宝Api
    SpecFromOnSaleRow,      // 规格分解_淘宝出售宝贝
    Replace,                // 替换处理 a->b
    ReplaceWhole,           // 指定值替换 a->b
    DeleteBefore,           // DelBefor t
    DeleteAfter,            // DelAfter t
    Plus,                   // Plus n
    TradeNotesByTid,        // 据tid提取订单信息_Api
    ItemByNumIid,           // 据num_iid提取商品信息_Api
    ItemProps,              // 提取ItemProps
    OrderStateMatch,        // 订单状态归类
    TradeStatusTranslate,   // 订单状态翻译归类
    ShippingTranslate,      // 物流方式翻译
    AddressSplit,           // 地址分解/fields
    TitleSplit,             // 分解宝贝标题
    MemoSplit,              // 分解备忘
    CacheValue,             // 缓存待处理
    ColorAliasFromCache,    // 取缓存中的颜色别名
    Negate,                 // 数值取反
    SumAmounts,             // 提取金额
    PaidTotal,              // 挤出折扣
    FullAddress,            // 合成全址
    Flag,                   // 旗子
    SalesManFromList,       // 提取预设客服号
    ProductNOFromListPage,  // 提取主页商家编码
};

struct CollectOpMatch {
    CollectOp op = CollectOp::None;
    QString parameter;   // the text after the keyword, for the operations that take one
};

// The first operation the text names: whole-text names compare exactly, keyword
// operations match anywhere in the text. An empty or unknown text gives None.
CollectOpMatch MatchCollectOperation(const QString &operationText);

// The 32 entries offered for the two operation columns of a field row.
const QStringList &CollectOperationPickList();
