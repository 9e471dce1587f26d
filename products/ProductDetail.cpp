/*
 * Builds the detail page on TabSheet2 as a horizontal row whose first member is a form of edits.
 * Each edit is bound through FieldBinding to the AdoItem column named beside its caption. The type
 * box takes its ids and captions from ADOProductType.
 */
#include "products/Product.h"
#include "foundation/DataModule.h"
#include "platform/widgets/EnterMovesFocus.h"
#include "platform/widgets/FieldBinding.h"
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

// The detail page "宝贝详情": the edits of one product, beside its pictures.
void TfrmProduct::buildDetailPage()
{
    auto *row = new QHBoxLayout(TabSheet2);
    auto *fields = new QWidget;
    fields->setObjectName(QStringLiteral("DetailFields"));
    auto *form = new QFormLayout(fields);
    cbType = new LookupComboBox;
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setList(ADOProductType, QStringLiteral("TypeID"), QStringLiteral("TypeName"));
    form->addRow(QStringLiteral("类别："), cbType);
    FieldBinding::bind(cbType, AdoItem, QStringLiteral("TypeID"));
    // Adds a captioned line edit bound to one field. Number fields get a double validator in
    // standard notation, which accepts "12.50" but refuses exponent input such as "1e3".
    const auto edit = [&](const char *caption, const char *field, bool number = false) {
        QLineEdit *e = FieldBinding::addLineEdit(form, QString::fromUtf8(caption), AdoItem, QString::fromLatin1(field));
        if (number) {
            auto *v = new QDoubleValidator(e);
            v->setNotation(QDoubleValidator::StandardNotation);
            e->setValidator(v);
        }
        return e;
    };
    edProductText = edit("宝贝标题：", "ProductText");
    edProductNO = edit("商家编码：", "ProductNO");
    edProductName = edit("货号简称：", "ProductName");
    edProviderName = edit("供应商：", "ProviderName");
    edBarcode = edit("条码：", "Barcode");
    cbUnit = new QComboBox;
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    // Editable, so a unit missing from the list can still be typed.
    cbUnit->setEditable(true);
    form->addRow(QStringLiteral("单位："), cbUnit);
    FieldBinding::bind(cbUnit, AdoItem, QStringLiteral("Unit"));
    edCostPrice = edit("进价：", "CostPrice", true);
    edPrice = edit("售价：", "Price", true);
    edkcQty = edit("库存数：", "kcQty", true);
    edxsQty = edit("已售数：", "xsQty", true);
    edWeight = edit("重量(KG)：", "Weight", true);
    edStockAddr = edit("库位：", "StockAddr");
    edStockAddr->setToolTip(QStringLiteral("库位的“四号定位”管理，即：库、架、层、位."));
    edMemo = edit("备注：", "Memo");
    EnterMovesFocus::install(fields);
    // Stretch 1 hands the form whatever width the row's later widgets leave over.
    row->addWidget(fields, 1);
}
