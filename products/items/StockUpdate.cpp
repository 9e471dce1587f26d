/*
 * Builds the multi-shop stock comparison. Two checkboxes, both checked at start, choose whether
 * only SKUs with more than one V_Stock row are kept and whether SKUs averaging zero stock are
 * hidden. Each time the list opens, listSql first reads the qualifying shop names and declares
 * their quantity columns on the closed list. It then returns one grouped statement with a quantity
 * column per shop, numbered in the order the shops were read.
 */
#include "products/items/StockUpdate.h"
#include "foundation/DataModule.h"
#include "foundation/forms/CriteriaBar.h"
#include "platform/db/Sql.h"
#include <QCheckBox>

TfrmStockUpdate::TfrmStockUpdate(QWidget *parent)
    : TfrmFBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("多店库存同步"));
    CriteriaBar *bar = addCriteriaBar();
    CheckBox1 = bar->add(QString(), new QCheckBox(QStringLiteral("只显示“多店共有”的宝贝")));
    CheckBox2 = bar->add(QString(), new QCheckBox(QStringLiteral("不显示库存为0的宝贝")));
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);

    setFieldDisplay(QStringLiteral("ProductNO_D"), QStringLiteral("商家编码"), 16);
    setFieldDisplay(QStringLiteral("Color"), QStringLiteral("颜色"), 10);
    setFieldDisplay(QStringLiteral("Spec"), QStringLiteral("规格/尺码"), 10);
    setFieldDisplay(QStringLiteral("Times"), QStringLiteral("宝贝数"), 6, false);
    setFieldDisplay(QStringLiteral("Qty"), QStringLiteral("平均库存"), 10, true, QStringLiteral("#.#"));
}

QString TfrmStockUpdate::ShopListSql(bool onlyShared)
{
    // With onlyShared, a shop is listed only if it has a row of a SKU that occurs in more than one
    // V_Stock row; e.g. code A01, colour 红, no size, held by shops X and Y, gives two rows, so
    // both X and Y are listed.
    QString sql = QStringLiteral("SELECT a.seller_nick AS Name FROM V_Stock a");
    // A SKU without colour or size is compared too, so its shops get their columns.
    if (onlyShared)
        sql += QStringLiteral(" INNER JOIN (SELECT ProductNO_D, Color, Spec FROM V_Stock GROUP BY ProductNO_D, Color, Spec"
                              " HAVING (COUNT(*) > 1)) p ON a.ProductNO_D = p.ProductNO_D"
                              " AND (a.Spec = p.Spec OR (a.Spec IS NULL AND p.Spec IS NULL))"
                              " AND (a.Color = p.Color OR (a.Color IS NULL AND p.Color IS NULL))");
    // Grouping yields each shop name once, sorted by name, and that order fixes the numbering of
    // the columns Qty1..QtyN.
    return sql + QStringLiteral(" GROUP BY a.seller_nick ORDER BY a.seller_nick");
}

QString TfrmStockUpdate::StockSql(const QStringList &shops, bool onlyShared, bool hideZero)
{
    // One conditional average per shop instead of one joined subquery per shop:
    // the same figures in a single pass over the view.
    QString columns;
    // For shops {X, Y} this adds an AVG over a CASE that passes s.Qty only for X's rows, named
    // Qty1, and the same for Y as Qty2; other rows give NULL, which AVG skips, so a shop without
    // the SKU leaves its column empty.
    for (int n = 1; n <= shops.size(); ++n)
        columns += QStringLiteral(", AVG(CASE WHEN s.seller_nick = %1 THEN s.Qty END) AS Qty%2")
                       .arg(Sql::quote(shops.at(n - 1)))
                       .arg(n);
    // COUNT(*) counts the SKU's rows in the view, and GROUP BY puts NULL colours or sizes
    // together, as the NULL-equal join of ShopListSql does.
    QString sql = QStringLiteral("SELECT s.ProductNO_D, s.Color, s.Spec, COUNT(*) AS Times, AVG(s.Qty) AS Qty") + columns
                  + QStringLiteral(" FROM V_Stock s GROUP BY s.ProductNO_D, s.Color, s.Spec");
    if (onlyShared)
        sql += QStringLiteral(" HAVING (COUNT(*) > 1)");
    // HAVING is written once: with onlyShared the zero test joins the existing clause by AND,
    // otherwise it opens its own.
    if (hideZero)
        sql += onlyShared ? QStringLiteral(" AND (AVG(s.Qty) > 0)") : QStringLiteral(" HAVING (AVG(s.Qty) > 0)");
    return sql + QStringLiteral(" ORDER BY s.ProductNO_D, s.Color, s.Spec");
}

QString TfrmStockUpdate::listSql() const
{
    const bool onlyShared = CheckBox1->isChecked();
    ADOQuery1->close();
    ADOQuery1->setSql(ShopListSql(onlyShared));
    ADOQuery1->open();
    QStringList shops;
    // The loop leaves ADOQuery1 open at its end; it is closed only after AddStockColumns has been
    // handed it.
    for (ADOQuery1->first(); !ADOQuery1->eof(); ADOQuery1->next())
        shops << ADOQuery1->fieldByName(QStringLiteral("Name")).asString();
    // The shop columns are declared on the closed list; columns of shops that
    // are gone are simply not produced by the next query.
    AdoItem->close();
    TDM::AddStockColumns(*AdoItem, *ADOQuery1, QStringLiteral("QTY"), QString(), QString());
    ADOQuery1->close();
    // The names go to StockSql in the order read, so QtyN belongs to the Nth shop row.
    return StockSql(shops, onlyShared, CheckBox2->isChecked());
}

void TfrmStockUpdate::AdoItemAfterOpen()
{
    TfrmFBase1::AdoItemAfterOpen();
    showFooterSums(QStringLiteral("ProductNO_D"), {QStringLiteral("Qty")});
}
