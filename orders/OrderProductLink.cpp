/*
 * Links order lines to the product table and adds products that are missing. Each lookup in
 * OrderProductLink reads the first matching product or stock row for a bound value.
 * FillLineFromProduct writes a product's fields into the current line and recomputes Profit.
 * LinkRun wraps a pass over a query's records in one transaction, with repainting off and a
 * progress bar, and restores the position afterwards. The window's commands, and
 * LinkCollectedProducts for the collected lines, run title linking, code linking and product
 * insertion through it.
 */
#include "orders/OrderProductLink.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Order.h"
#include "platform/db/Dialect.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <QCoreApplication>
#include <QProgressBar>

namespace OrderProductLink {

namespace {

// Module number of the product window, used both to read its rights and to open it.
constexpr int ProductWindowTag = 522;

// column is spliced into the SQL text, so only the column names passed in this file reach it; the
// value is bound. A blank value finds nothing, and among several matches the lowest ProductID
// wins.
std::optional<Product> findProduct(const QString &column, const QString &value)
{
    const QString key = value.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    // The value bound, not spelled into the text: one kept statement serves every line of a run.
    const QVariantList row = DM->ADOConnection1.firstRow(
        DM->dialect().limit(QStringLiteral("SELECT ProductID, ProductNO, ProductName, Num_iid, Weight, CostPrice, "
                                           "ProviderName, StockAddr FROM Product WHERE (%1 = ?) ORDER BY ProductID")
                                .arg(column),
                            1),
        {key});
    if (row.isEmpty())
        return std::nullopt;
    Product p;
    p.id = row.at(0).toLongLong();
    p.code = row.at(1).toString();
    p.name = row.at(2).toString();
    p.numIid = row.at(3).toString();
    p.weight = row.at(4).toDouble();
    p.cost = row.at(5).toDouble();
    p.provider = row.at(6).toString();
    p.stockAddr = row.at(7).toString();
    return p;
}

} // namespace

// True when at least one product row exists; without one, every link command returns at once.
bool HasAnyProduct()
{
    return DM->ADOConnection1.scalar(DM->dialect().limit(QStringLiteral("SELECT ProductID FROM Product"), 1)).isValid();
}

std::optional<Product> FindProductByTitle(const QString &title)
{
    return findProduct(QStringLiteral("ProductText"), title);
}

std::optional<Product> FindProductByNumIid(const QString &numIid)
{
    return findProduct(QStringLiteral("Num_iid"), numIid);
}

std::optional<Product> FindProductByCode(const QString &code)
{
    return findProduct(QStringLiteral("ProductNO"), code);
}

// Colour and size narrow the match only when they are not blank: with colour red and a blank size,
// a red variant of any size matches. Gives the ProductNO_D of the lowest-ID match, or an empty
// string when there is none.
QString FindSkuForLine(const QString &numIid, const QString &color, const QString &size)
{
    QString sql = QStringLiteral("SELECT ProductNO_D FROM Product_Stock WHERE Num_iid=?");
    QVariantList values{numIid.trimmed()};
    if (!color.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND Color=?");
        values << color.trimmed();
    }
    if (!size.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND Spec=?");
        values << size.trimmed();
    }
    return DM->ADOConnection1.firstValue(DM->dialect().limit(sql + QStringLiteral(" ORDER BY ID"), 1), values).toString();
}

// Finds the stock row for a variant code and gives its Num_iid and its trimmed StockAddr. A blank
// code finds nothing.
std::optional<StockPlace> FindStockPlace(const QString &code)
{
    const QString key = code.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    const QVariantList row = DM->ADOConnection1.firstRow(
        DM->dialect().limit(QStringLiteral("SELECT Num_iid, StockAddr FROM Product_Stock WHERE (ProductNO_D = ?) ORDER BY ID"), 1),
        {key});
    if (row.isEmpty())
        return std::nullopt;
    return StockPlace{row.at(0).toString(), row.at(1).toString().trimmed()};
}

// Edits and posts the line in one call. With byTitle, a blank code or product name does not
// overwrite what the line holds. Otherwise ProductName is always written and ProductNO is left
// alone. Profit is Money minus cost minus ExpressCost: 100 − 60 − 12 gives 28.
void FillLineFromProduct(DataSet &line, const Product &product, bool byTitle, const QString &code,
                         const QString &stockAddr)
{
    line.edit();
    line.fieldByName(QStringLiteral("ProductID")).setValue(product.id);
    if (byTitle) {
        if (!code.isEmpty())
            line.fieldByName(QStringLiteral("ProductNO")).setValue(code);
        if (!product.name.trimmed().isEmpty())
            line.fieldByName(QStringLiteral("ProductName")).setValue(product.name);
    } else {
        line.fieldByName(QStringLiteral("ProductName")).setValue(product.name);
    }
    line.fieldByName(QStringLiteral("Weight")).setValue(product.weight);
    line.fieldByName(QStringLiteral("CostPrice")).setValue(product.cost);
    line.fieldByName(QStringLiteral("ProviderName")).setValue(product.provider);
    line.fieldByName(QStringLiteral("StockAddr")).setValue(stockAddr);
    line.fieldByName(QStringLiteral("Profit"))
        .setValue(line.fieldByName(QStringLiteral("Money")).asFloat() - product.cost
                  - line.fieldByName(QStringLiteral("ExpressCost")).asFloat());
    line.post();
}

// The collected lines with just the columns that linking reads and writes.
QString CollectedLinesSql()
{
    return QStringLiteral("SELECT OrderID, ProductID, ProductNO, ProductName, ProductText, Color, Spec, Weight, Money, "
                          "CostPrice, ExpressCost, Profit, ProviderName, StockAddr FROM [Order]\n"
                          "WHERE ")
        + TDM::CollectedLinesCondition();
}

} // namespace OrderProductLink

using namespace OrderProductLink;

namespace {

// One run over the lines of a query: repainting suspended, progress shown, all
// writes in one transaction. A failure rolls the writes back and rereads the
// list, so it shows what the database holds; the position comes back either way.
class LinkRun {
public:
    // With ownQuery the query is reopened on the collected lines; otherwise its current rows and
    // record are used. The record number is saved before the pass moves the cursor.
    LinkRun(TfrmOrder &w, Query &query, bool ownQuery)
        : m_w(w), m_query(query), m_own(ownQuery)
    {
        if (m_own) {
            m_query.close();
            m_query.setSql(CollectedLinesSql());
            m_query.open();
        }
        m_query.disableControls();
        m_recNo = m_query.recNo();
        m_w.ShowProgressBar(m_query.recordCount(), 200);
    }
    // An owned query is closed. A borrowed one is reread only after a failed pass, and then the
    // saved record comes back when it is still in range: record 15 of 20 rows returns, record 15
    // of 10 does not.
    ~LinkRun()
    {
        m_w.HideProgressBar();
        if (m_own) {
            m_query.close();
        } else if (m_query.isActive()) {
            if (m_failed) {
                m_query.close();
                m_query.open();
            }
            if (m_recNo > 0 && m_recNo <= m_query.recordCount())
                m_query.setRecNo(m_recNo);
        }
        m_query.enableControls();
    }

    // m_failed is set before the transaction and cleared only after the commit. An exception from
    // perLine or from commit therefore leaves it true, and the destructor rereads the list.
    template <class PerLine> void run(PerLine perLine)
    {
        m_failed = true;
        Transaction tx(DM->ADOConnection1);
        const int count = m_query.recordCount();
        for (m_query.first(); !m_query.eof(); m_query.next()) {
            perLine(m_query);
            // A step of the bar is enough: every line would repaint it ten thousand times.
            const int at = m_query.recNo();
            // With 200 records the bar moves at 64, 128 and 192, and at 200. User input is
            // excluded, so no command can start in the middle of a pass.
            if (at % 64 == 0 || at == count) {
                if (m_w.FProgressBar)
                    m_w.FProgressBar->setValue(at);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        }
        tx.commit();
        m_failed = false;
    }

private:
    TfrmOrder &m_w;
    Query &m_query;
    bool m_own;
    bool m_failed = false;
    int m_recNo = 0;
    Prompt::Busy m_busy;
};

// A field's text with surrounding spaces removed, so blank values compare as empty.
QString text(const DataSet &line, const char *field)
{
    return line.fieldByName(QString::fromLatin1(field)).asString().trimmed();
}

} // namespace

// Matches each line by its ProductText title. Unless skipVariant is set, the code is the product's
// own ProductNO, replaced by the variant found for its Num_iid, colour and size.
void TfrmOrder::LinkOrderProducts(Query &query, bool ownQuery, bool skipVariant)
{
    if (!HasAnyProduct())
        return;
    // The LinkRun is a temporary that lives to the end of this statement, so the position and the
    // controls come back right after the pass.
    LinkRun(*this, query, ownQuery).run([skipVariant](DataSet &line) {
        const std::optional<Product> product = FindProductByTitle(text(line, "ProductText"));
        if (!product)
            return;
        QString code;
        if (!skipVariant) {
            code = product->code;
            if (const QString variant = FindSkuForLine(product->numIid, text(line, "Color"), text(line, "Spec"));
                !variant.isEmpty())
                code = variant;
        }
        FillLineFromProduct(line, *product, true, code.trimmed(), product->stockAddr);
    });
}

// A code found in Product_Stock leads to the product through the stock row's Num_iid and takes
// that row's place. Any other code is looked up as a product's ProductNO. The line's place falls
// back to the product's StockAddr when none comes from stock.
void TfrmOrder::LinkProductsByCode(Query &query, bool ownQuery)
{
    if (!HasAnyProduct())
        return;
    LinkRun(*this, query, ownQuery).run([](DataSet &line) {
        const QString code = text(line, "ProductNO");
        QString place;
        std::optional<Product> product;
        if (const std::optional<StockPlace> stock = FindStockPlace(code)) {
            place = stock->stockAddr;
            product = FindProductByNumIid(stock->numIid);
        } else {
            product = FindProductByCode(code);
        }
        if (!product)
            return;
        FillLineFromProduct(line, *product, false, QString(), place.isEmpty() ? product->stockAddr : place);
    });
}

// Adds a product, with unit 件 under the first leaf type, for each listed title that no product has
// yet; blank titles are skipped. Returns whether anything was added.
bool TfrmOrder::InsertNewProducts()
{
    bool added = false;
    {
        const int type = DM->GetFirstLeafTypeId();
        LinkRun(*this, *AdoItem, false).run([&added, type](DataSet &line) {
            const QString title = text(line, "ProductText");
            if (title.isEmpty() || FindProductByTitle(title))
                return;
            DM->InsertProduct(QString::number(DM->GetNextProductID()), text(line, "ProductNO"), title,
                              QStringLiteral("件"), QString::number(type));
            added = true;
        });
    }
    return added;
}

void TfrmOrder::bbInsertProductClick()
{
    if (!Permitted(bbInsertProduct))
        return;
    // The products are 产品资料's: adding them takes its 新增 (read as that window
    // reads its rights) besides this list's 修改.
    if (!RightNotDenied(DM->GetModuleRights(QString::number(ProductWindowTag)), 1)) {
        Dialogs::warning(NoRightText(QStringLiteral("产品资料"), QStringLiteral("新增/修改")), Dialogs::defaultCaption(), this);
        return;
    }
    // The product window opens only when something was added; otherwise a message says every
    // listed product already exists.
    if (InsertNewProducts())
        ModuleRegistry::openChild(ProductWindowTag);
    else
        Dialogs::information(QStringLiteral("列表中的宝贝在产品资料中都已存在，没有新宝贝可导入！"), Dialogs::defaultCaption(), this);
}

void TfrmOrder::bbGetProductIDClick()
{
    if (Permitted(bbGetProductID))
        LinkOrderProducts(*AdoItem, false, false);
}

void TfrmOrder::N10Click()
{
    if (Permitted(N10))
        LinkProductsByCode(*AdoItem, false);
}

// Takes the three commands out of m_later, enables them, and connects each to its click handler
// through run(). It also sets LinkCollectedProducts, which links the collected lines in ADOQuery1
// first by title, with api passed as skipVariant, then by code.
void TfrmOrder::wireProductLinks()
{
    for (QAction *a : {bbInsertProduct, bbGetProductID, N10}) {
        m_later.remove(a);
        a->setEnabled(true);
    }
    connect(bbInsertProduct, &QAction::triggered, this, [this] { run([this] { bbInsertProductClick(); }); });
    connect(bbGetProductID, &QAction::triggered, this, [this] { run([this] { bbGetProductIDClick(); }); });
    connect(N10, &QAction::triggered, this, [this] { run([this] { N10Click(); }); });
    LinkCollectedProducts = [this](bool api) {
        LinkOrderProducts(*ADOQuery1, true, api);
        LinkProductsByCode(*ADOQuery1, true);
    };
}
