/*
 * Imports order lines from spreadsheet rows whose first row holds the titles. importSheet maps
 * sheet titles to list columns by exact trimmed title, refuses a sheet without an order-number,
 * name or address column, and can leave out given order numbers. importPlatformFiles pairs an
 * order file with an item file by order number and writes one line per item, shifting the last
 * line's amount so the order totals its payable amount. Both write through OrderLineSink in one
 * transaction, committed after apply. The remaining functions build the texts a caller shows
 * before and after an import.
 */
#include "orders/imports/OrderImport.h"
#include "foundation/DataModule.h"
#include "orders/imports/OrderLineSink.h"
#include "platform/sheet/SheetRows.h"
#include "platform/text/MessageText.h"
#include <QHash>
#include <QSet>
#include <cmath>

namespace OrderImport {

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// Row indexes count the title row as 0, so r = 1 is shown as sheet row 2.
QString where(int row, const QString &title)
{
    return QStringLiteral("第%1行“%2”列").arg(row + 1).arg(title);
}

// A row counts as empty when no cell has non-blank text.
bool rowIsEmpty(const QVariantList &row)
{
    for (const QVariant &v : row)
        if (v.isValid() && !ImportValues::text(v).trimmed().isEmpty())
            return false;
    return true;
}

// A negative or out-of-range column reads as an invalid QVariant, so short rows and absent columns
// (-1) read as empty.
QVariant cellAt(const QVariantList &row, int col)
{
    return col >= 0 && col < row.size() ? row.at(col) : QVariant();
}

// With wholeWhenUnsplit, an address the split does not report whole() goes entirely into Addr1
// with empty province, city and district.
void setAddress(OrderLineSink &sink, const QString &addr, bool wholeWhenUnsplit)
{
    const ImportValues::AddressParts p = ImportValues::splitAddress(addr);
    if (wholeWhenUnsplit && !p.whole()) {
        sink.set(QStringLiteral("Sheng"), QString());
        sink.set(QStringLiteral("Shi"), QString());
        sink.set(QStringLiteral("Qu"), QString());
        sink.set(QStringLiteral("Addr1"), addr);
        return;
    }
    sink.set(QStringLiteral("Sheng"), p.sheng);
    sink.set(QStringLiteral("Shi"), p.shi);
    sink.set(QStringLiteral("Qu"), p.qu);
    sink.set(QStringLiteral("Addr1"), p.rest);
}

// Parcel keys of the address book, asked once per address and name in a run.
class AddressKeys {
public:
    // The NUL between address and name keeps pairs like "ab"+"c" and "a"+"bc" apart;
    // DM->GetAddressId runs once per distinct pair.
    int operator()(const QString &addr, const QString &name)
    {
        const QString key = addr + QChar(0) + name;
        auto it = m_ids.constFind(key);
        if (it == m_ids.cend())
            it = m_ids.insert(key, DM->GetAddressId(addr, name));
        return *it;
    }

private:
    QHash<QString, int> m_ids;
};

// Column positions by trimmed title; ImportError for a missing one.
class Titles {
public:
    // Titles are trimmed on both sides, so required titles with trailing blanks still match. A
    // repeated sheet title keeps its last position.
    Titles(const QVariantList &titles, const QStringList &required)
    {
        for (int i = 0; i < titles.size(); ++i)
            m_index.insert(ImportValues::text(titles.at(i)).trimmed(), i);
        for (const QString &r : required)
            if (!m_index.contains(r.trimmed()))
                throw ImportError(s("在导入数据中，未找到“") + r.trimmed() + s("”列，导入失败！"));
    }
    int operator[](const QString &title) const { return m_index.value(title.trimmed(), -1); }

private:
    QHash<QString, int> m_index;
};

// A cell's text as a text column stores it; a cell no value can be made of is
// named with its place, as the sink names the cells it takes.
template <class Where>
QString readableText(const QVariant &cell, Where where)
{
    // The place text is built only when the cell cannot be read.
    if (cell.typeId() == qMetaTypeId<UnreadableCell>())
        throw ImportError(where() + s("：") + cell.value<UnreadableCell>().why);
    return ImportValues::text(cell);
}

// Stores a value whose failure names its place; the place is spelt out only then.
template <class Where>
void setAt(OrderLineSink &sink, const QString &column, const QVariant &value, Where where)
{
    // The sink's own message is prefixed with the cell's place.
    try {
        sink.set(column, value);
    } catch (const ImportError &e) {
        throw ImportError(where() + s("：") + e.message());
    }
}

void setFlags(OrderLineSink &sink)
{
    sink.set(QStringLiteral("IsGet"), false);
    sink.set(QStringLiteral("isPrint"), false);
    sink.set(QStringLiteral("isOut"), false);
}

// Rounds to the nearest cent, halves away from zero: 0.1 * 3 gives 30, not 29.
qint64 cents(double money) { return std::llround(money * 100.0); }

} // namespace

// Only the line count is always stated; each further sentence appears only when its count or list
// is non-empty.
QString summary(const Result &result)
{
    QString text = s("导入完成：共导入%1行订单。").arg(result.lines);
    if (result.skipped > 0)
        text += s("\n另有%1个订单已在订单表中，未重复导入。").arg(result.skipped);
    if (result.skippedLines > 0)
        text += s("\n另有%1行订单的订单号已在订单表中，未重复导入。").arg(result.skippedLines);
    if (!result.cut.isEmpty())
        text += s("\n以下%1处的内容长于订单表的列，只存了前面的部分，请核对：\n").arg(result.cut.size())
            + MessageText::items(result.cut, s("\n"), MessageText::RowColumns);
    return text;
}

const QStringList &systemFields()
{
    // The empty name also makes a column with no name not importable; isImportableField compares
    // ignoring case.
    static const QStringList names{QStringLiteral("OrderID"), QStringLiteral("IsGet"),   QStringLiteral("isPrint"),
                                   QStringLiteral("isOut"),   QStringLiteral("PrintBatch"), QStringLiteral("RecNO"),
                                   QStringLiteral("CjBatch"), QString()};
    return names;
}

bool isImportableField(const QString &name)
{
    for (const QString &n : systemFields())
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

QList<QPair<QString, int>> sheetMapping(const QVariantList &titles, const QList<ListColumn> &columns)
{
    QHash<QString, int> byTitle;
    // Walking titles backwards lets the first of two equal titles win, since insert overwrites.
    // Blank titles are never mapped.
    for (int i = titles.size() - 1; i >= 0; --i) {
        const QString t = ImportValues::text(titles.at(i)).trimmed();
        if (!t.isEmpty())
            byTitle.insert(t, i);
    }
    QList<QPair<QString, int>> map;
    // Pairs follow the list's column order, at most 100; two list columns with the same title map
    // to the same sheet column.
    for (const ListColumn &c : columns) {
        if (!isImportableField(c.name))
            continue;
        const int col = byTitle.value(c.title.trimmed(), -1);
        if (col >= 0 && map.size() < 100)
            map.append({c.name, col});
    }
    return map;
}

namespace {
// The columns without one of which a row is no order line.
const QStringList &keyColumns()
{
    static const QStringList names{QStringLiteral("OrderNO"), QStringLiteral("EmployeeName"), QStringLiteral("Addr")};
    return names;
}

// Thousands of titles are named by the first of them and their number.
QString quotedList(const QStringList &texts)
{
    return MessageText::items(texts, s("、"), MessageText::RowColumns / 2, s("“"), s("”"));
}
} // namespace

// captions lists every importable column's title for the messages. hasKey is set when any mapped
// field is OrderNO, EmployeeName or Addr.
SheetTitles sheetTitles(const QVariantList &titles, const QList<ListColumn> &columns)
{
    SheetTitles t;
    QStringList keys;
    QSet<QString> taken;
    for (const ListColumn &c : columns) {
        if (!isImportableField(c.name))
            continue;
        t.captions << c.title.trimmed();
        if (keyColumns().contains(c.name, Qt::CaseInsensitive))
            keys << c.title.trimmed();
    }
    for (const QPair<QString, int> &m : sheetMapping(titles, columns)) {
        taken.insert(ImportValues::text(titles.at(m.second)).trimmed());
        t.hasKey = t.hasKey || keyColumns().contains(m.first, Qt::CaseInsensitive);
    }
    // A non-blank sheet title is not taken unless its text was mapped; a repeat of a mapped title
    // counts as taken, and a repeated unmapped title is listed each time.
    for (const QVariant &v : titles)
        if (const QString title = ImportValues::text(v).trimmed(); !title.isEmpty() && !taken.contains(title))
            t.notTaken << title;
    return t;
}

QString SheetTitles::refusal() const
{
    QString text = s("工作表中没有“订单号”、“姓名”或“地址”列，未导入任何数据。");
    if (!notTaken.isEmpty())
        text += s("\n\n未导入的标题：") + quotedList(notTaken);
    return text + s("\n\n列的标题须与订单列表的标题完全相同，可导入的标题有：\n") + captions.join(s("、"));
}

QString SheetTitles::question() const
{
    // An empty question means every sheet title is imported, so there is nothing to ask.
    if (notTaken.isEmpty())
        return {};
    return s("工作表中以下标题不是订单列表的标题，这些列不会导入：\n") + quotedList(notTaken)
        + s("\n\n列的标题须与订单列表的标题完全相同，可导入的标题有：\n") + captions.join(s("、"))
        + s("\n\n是否导入其余各列？");
}

namespace {

// The sheet column that fills the order number; -1 when none.
int orderNumberColumn(const QVariantList &titles, const QList<ListColumn> &columns)
{
    for (const QPair<QString, int> &m : sheetMapping(titles, columns))
        if (m.first.compare(QLatin1String("OrderNO"), Qt::CaseInsensitive) == 0)
            return m.second;
    return -1;
}

} // namespace

// Numbers are compared case-folded and each is looked up once; the first spelling met is reported,
// in sheet order.
QStringList storedOrderNumbers(const QList<QVariantList> &rows, const QList<ListColumn> &columns)
{
    QStringList stored;
    if (rows.isEmpty())
        return stored;
    const int col = orderNumberColumn(rows.first(), columns);
    if (col < 0)
        return stored;
    QSet<QString> asked;
    for (int r = 1; r < rows.size(); ++r) {
        const QString number = ImportValues::text(cellAt(rows.at(r), col)).trimmed();
        if (number.isEmpty() || asked.contains(number.toCaseFolded()))
            continue;
        asked.insert(number.toCaseFolded());
        if (findImportedOrder(number))
            stored << number;
    }
    return stored;
}

QString storedQuestion(const QStringList &numbers)
{
    return s("工作表中以下%1个订单号已在订单表中：\n%2\n\n是否再次导入这些订单号的行？"
             "选“否”则不导入它们，只导入其余的行。")
        .arg(numbers.size())
        .arg(MessageText::items(numbers));
}

// Only list columns the sink has are mapped. A sheet without a key column is refused with the
// titles it offers.
Result importSheet(const QList<QVariantList> &rows, const QList<ListColumn> &columns, const Progress &progress,
                   const QStringList &leaveOut)
{
    Result result;
    if (rows.isEmpty())
        throw ImportError(s("工作表是空的，没有可导入的数据。"));
    OrderLineSink sink;
    QList<ListColumn> usable;
    for (const ListColumn &c : columns)
        if (sink.hasColumn(c.name))
            usable << c;
    const auto map = sheetMapping(rows.first(), usable);
    if (const SheetTitles titles = sheetTitles(rows.first(), usable); !titles.hasKey)
        throw ImportError(titles.refusal());
    const QVariantList &titles = rows.first();

    QSet<QString> left;
    for (const QString &n : leaveOut)
        left.insert(n.trimmed().toCaseFolded());
    // The order-number column is looked up only when there are numbers to leave out.
    const int numberAt = left.isEmpty() ? -1 : orderNumberColumn(titles, usable);

    Transaction tx(DM->ADOConnection1);
    AddressKeys addressId;
    const int total = int(rows.size()) - 1;
    for (int r = 1; r < rows.size(); ++r) {
        const QVariantList &row = rows.at(r);
        if (rowIsEmpty(row))
            continue;
        // Left-out rows count in skippedLines and report no progress.
        if (numberAt >= 0 && left.contains(ImportValues::text(cellAt(row, numberAt)).trimmed().toCaseFolded())) {
            ++result.skippedLines;
            continue;
        }
        sink.append();
        for (const auto &m : map)
            setAt(sink, m.first, cellAt(row, m.second), [&] { return where(r, ImportValues::text(titles.at(m.second)).trimmed()); });
        setFlags(sink);
        // Address and name are read back as the sink stored them, so the parcel key uses the
        // stored text.
        const QString addr = sink.value(QStringLiteral("Addr")).toString();
        sink.set(QStringLiteral("RecNO"), addressId(addr, sink.value(QStringLiteral("EmployeeName")).toString()));
        setAddress(sink, addr, true);
        // A text cut to its column is named with its place; a part split from
        // a value named already is not named again.
        bool named = false;
        for (const OrderLineSink::CutValue &c : sink.takeCuts()) {
            QString title;
            for (const auto &m : map)
                if (m.first.compare(c.column, Qt::CaseInsensitive) == 0)
                    title = ImportValues::text(titles.at(m.second)).trimmed();
            if (title.isEmpty() && named)
                continue;
            // Example entry: "第3行“地址”列（200字，存了前160字）".
            result.cut << where(r, title.isEmpty() ? c.column : title) + s("（%1字，存了前%2字）").arg(c.length).arg(c.kept);
            named = true;
        }
        if (progress)
            progress(r, total);
    }
    // Nothing is committed until every row is applied; result.lines is the sink's count of lines.
    sink.apply();
    tx.commit();
    result.lines = sink.pending();
    return result;
}

const QStringList &platformOrderTitles()
{
    // Some titles carry a trailing blank; Titles trims both sides, so only the trimmed text has to
    // match.
    static const QStringList titles{s("宝贝总数量"), s("订单编号"),   s("买家会员名"), s("收货人姓名"), s("买家应付货款"),
                                    s("买家应付邮费"), s("总金额"),   s("收货地址 "),  s("运送方式"),   s("联系手机"),
                                    s("联系电话 "),  s("订单状态"),   s("订单创建时间"), s("物流公司"), s("物流单号 "),
                                    s("买家支付宝账号"), s("订单备注"), s("买家留言")};
    return titles;
}

const QStringList &platformItemTitles()
{
    static const QStringList titles{s("订单编号"), s("标题"), s("购买数量"), s("价格"), s("商品属性")};
    return titles;
}

// An empty number is never counted as imported. The order table is checked by ListNO first, then
// DM->OrderLineNOs.
bool findImportedOrder(const QString &orderNumber)
{
    if (orderNumber.isEmpty())
        return false;
    // Asked once per order of the file: the number is bound, the statement kept.
    if (DM->ADOConnection1.firstValue(DM->dialect().limit(QStringLiteral("SELECT 1 FROM [Order] WHERE ListNO = ?"), 1), {orderNumber})
            .isValid())
        return true;
    return !DM->OrderLineNOs(orderNumber).isEmpty();
}

// Pairs are split on ';' and the full-width colon; pairs without the colon are dropped. The first
// name containing "颜色" gives the colour, and every other value joins the spec. Example:
// "颜色分类：红色;尺码：XL" gives "红色" and "XL".
void parseProperties(const QString &properties, QString &color, QString &spec)
{
    color.clear();
    QStringList others;
    bool haveColor = false;
    for (const QString &pair : properties.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int c = pair.indexOf(s("："));
        if (c < 0)
            continue;
        const QString name = pair.left(c).trimmed();
        const QString value = pair.mid(c + 1).trimmed();
        if (!haveColor && name.contains(s("颜色"))) {
            color = value;
            haveColor = true;
        } else {
            others << value;
        }
    }
    spec = others.join(QLatin1Char(' '));
}

// Every "no:" in any case is removed, not only a leading one: "No:123 " gives "123".
QString waybillNumber(const QString &text)
{
    QString t = text;
    t.remove(QStringLiteral("no:"), Qt::CaseInsensitive);
    return t.trimmed();
}

// Item rows are grouped by order number (text marker stripped, trimmed) in file order. Each order
// row then gives one sink line per item. Duplicate or already stored orders count as skipped,
// while rows without a positive quantity or without items are passed over uncounted.
Result importPlatformFiles(const QList<QVariantList> &orderRows, const QList<QVariantList> &itemRows,
                           const QString &batch, const Progress &progress)
{
    Result result;
    if (orderRows.isEmpty())
        throw ImportError(s("在导入数据中，未找到“订单编号”列，导入失败！"));
    if (itemRows.isEmpty())
        throw ImportError(s("在导入数据中，未找到“标题”列，导入失败！"));
    const Titles o(orderRows.first(), platformOrderTitles());
    const Titles it(itemRows.first(), platformItemTitles());
    // Column positions looked up once, not per cell.
    const int count = o[s("宝贝总数量")], orderNo = o[s("订单编号")], buyer = o[s("买家会员名")], consignee = o[s("收货人姓名")],
              payableAt = o[s("买家应付货款")], postage = o[s("买家应付邮费")], address = o[s("收货地址 ")],
              forward = o[s("运送方式")], mobile = o[s("联系手机")], tel = o[s("联系电话 ")], state = o[s("订单状态")],
              created = o[s("订单创建时间")], company = o[s("物流公司")], waybill = o[s("物流单号 ")],
              account = o[s("买家支付宝账号")], memoAt = o[s("订单备注")], message = o[s("买家留言")];
    const int itemNo = it[s("订单编号")], titleAt = it[s("标题")], qtyAt = it[s("购买数量")], priceAt = it[s("价格")],
              propertiesAt = it[s("商品属性")];

    // Items grouped by order once, in file order.
    QHash<QString, QList<int>> items;
    for (int r = 1; r < itemRows.size(); ++r)
        items[ImportValues::withoutTextMarker(ImportValues::text(cellAt(itemRows.at(r), itemNo))).trimmed()] << r;

    OrderLineSink sink;
    Transaction tx(DM->ADOConnection1);
    AddressKeys addressId;
    QSet<QString> seen;
    const int total = int(orderRows.size()) - 1;
    for (int r = 1; r < orderRows.size(); ++r) {
        const QVariantList &row = orderRows.at(r);
        // Progress is reported before any check, so rows that are passed over still advance it.
        if (progress)
            progress(r, total);
        // at names a place by its fixed title, while text names it by the title as the file spells
        // it.
        auto at = [&](const char *title) { return [r, title] { return s("订单文件") + where(r, s(title).trimmed()); }; };
        auto text = [&](int col) {
            return readableText(cellAt(row, col), [&] { return s("订单文件") + where(r, ImportValues::text(cellAt(orderRows.first(), col)).trimmed()); });
        };
        if (rowIsEmpty(row))
            continue;
        bool ok = false;
        const double quantity = text(count).trimmed().toDouble(&ok);
        if (!ok || quantity <= 0)
            continue;
        const QString number = ImportValues::withoutTextMarker(text(orderNo)).trimmed();
        if (seen.contains(number) || findImportedOrder(number)) {
            ++result.skipped;
            continue;
        }
        seen.insert(number);
        const QList<int> lines = items.value(number);
        if (lines.isEmpty())
            continue;

        const QString payableText = text(payableAt);
        double payable = payableText.trimmed().toDouble(&ok);
        // Blank payable text means 0. Text that is not a number, is infinite or NaN, or exceeds
        // MaxNumber stops the whole import.
        if ((!ok && !payableText.trimmed().isEmpty()) || !std::isfinite(payable))
            throw ImportError(at("买家应付货款")() + s("：“") + payableText + s("”不是数字"));
        if (std::abs(payable) > ImportValues::MaxNumber)
            throw ImportError(at("买家应付货款")() + s("：“") + payableText + s("”超出数值的范围"));
        if (!ok)
            payable = 0;
        const QString memo = ImportValues::withoutTextMarker(text(memoAt));
        QString express = text(company);
        QString salesMan;
        // Sales man and express are cut from the memo only when their prefix is set; a found
        // express replaces the file's company.
        if (!SysParams.SalesMan_QZ.isEmpty())
            salesMan = TDM::GetMidText(memo, 50, SysParams.SalesMan_QZ, SysParams.SalesMan_HZ);
        if (!SysParams.Express_QZ.isEmpty()) {
            const QString e = TDM::GetMidText(memo, 50, SysParams.Express_QZ, SysParams.Express_HZ);
            if (!e.isEmpty())
                express = e;
        }
        const QString addr = text(address);
        const QString name = text(consignee);
        const int recNo = addressId(addr, name);
        const ImportValues::AddressParts parts = ImportValues::splitAddress(addr);
        // What every line of the order repeats, read from its cells once.
        const QString buyerText = text(buyer), forwardText = text(forward),
                      mobileText = ImportValues::withoutTextMarker(text(mobile)),
                      telText = ImportValues::withoutTextMarker(text(tel)), stateText = text(state),
                      waybillText = waybillNumber(text(waybill)), accountText = text(account), messageText = text(message);
        const QVariant postageCell = cellAt(row, postage), createdCell = cellAt(row, created);

        double sum = 0;
        for (int k = 0; k < lines.size(); ++k) {
            const QVariantList &item = itemRows.at(lines.at(k));
            auto iw = [&](const char *column) {
                return [line = lines.at(k), column] { return s("宝贝文件第%1行").arg(line + 1) + s(column); };
            };
            sink.append();
            // Orders with several items number their lines "-1", "-2" and so on; ListNO keeps the
            // plain number that findImportedOrder looks up.
            sink.set(QStringLiteral("OrderNO"), lines.size() > 1 ? number + QLatin1Char('-') + QString::number(k + 1) : number);
            setFlags(sink);
            sink.set(QStringLiteral("CjBatch"), batch);
            sink.set(QStringLiteral("ListNO"), number);
            sink.set(QStringLiteral("TaobaoName"), buyerText);
            sink.set(QStringLiteral("EmployeeName"), name);
            // Postage goes on the first line only, so it is counted once per order.
            setAt(sink, QStringLiteral("ExpressFee"), k == 0 ? postageCell : QVariant(0.0), at("买家应付邮费"));
            sink.set(QStringLiteral("Addr"), addr);
            sink.set(QStringLiteral("Forward"), forwardText);
            sink.set(QStringLiteral("Mobile"), mobileText);
            sink.set(QStringLiteral("Tel"), telText);
            sink.set(QStringLiteral("OrderState"), stateText);
            setAt(sink, QStringLiteral("OrderDate"), createdCell, at("订单创建时间"));
            sink.set(QStringLiteral("Express"), express);
            sink.set(QStringLiteral("ExpressNO"), waybillText);
            sink.set(QStringLiteral("EMail"), accountText);
            sink.set(QStringLiteral("Memo"), memo);
            if (!salesMan.isEmpty())
                sink.set(QStringLiteral("SalesMan"), salesMan);
            sink.set(QStringLiteral("BuyMemo"), messageText);
            sink.set(QStringLiteral("RecNO"), recNo);
            sink.set(QStringLiteral("Sheng"), parts.sheng);
            sink.set(QStringLiteral("Shi"), parts.shi);
            sink.set(QStringLiteral("Qu"), parts.qu);
            sink.set(QStringLiteral("Addr1"), parts.rest);

            const auto itemText = [&](int col) {
                return readableText(cellAt(item, col), [&] {
                    return s("宝贝文件") + where(lines.at(k), ImportValues::text(cellAt(itemRows.first(), col)).trimmed());
                });
            };
            const QString title = itemText(titleAt);
            sink.set(QStringLiteral("ProductText"), title);
            if (!SysParams.ProductNO_QZ.isEmpty())
                sink.set(QStringLiteral("ProductName"),
                         TDM::GetMidText(title, 50, SysParams.ProductNO_QZ, SysParams.ProductNO_HZ));
            setAt(sink, QStringLiteral("Qty"), cellAt(item, qtyAt), iw("“购买数量”列"));
            setAt(sink, QStringLiteral("Price"), cellAt(item, priceAt), iw("“价格”列"));
            QString color, spec;
            parseProperties(itemText(propertiesAt).trimmed(), color, spec);
            sink.set(QStringLiteral("Color"), color);
            sink.set(QStringLiteral("Spec"), spec);

            // Quantity and price are read back as the sink converted them.
            const double qty = sink.value(QStringLiteral("Qty")).toDouble();
            const double price = sink.value(QStringLiteral("Price")).toDouble();
            sum += qty * price;
            double rebate = 0;
            // The last line absorbs the gap between item total and payable. Example: 2×30.00 +
            // 1×15.50 against payable 70.00 gives a rebate of 5.50, so the last line's goods
            // amount is 10.00 and the order's lines add to 70.00. A negative gap raises the last
            // line.
            if (k == lines.size() - 1) {
                const qint64 d = cents(sum) - cents(payable);
                if (d != 0) {
                    rebate = d / 100.0;
                    sink.set(QStringLiteral("Rebate"), rebate);
                }
            }
            const double goods = (cents(qty * price) - cents(rebate)) / 100.0;
            sink.set(QStringLiteral("HMoney"), goods);
            // Money is this line's goods amount plus its stored ExpressFee, added in whole cents.
            sink.set(QStringLiteral("Money"), (cents(goods) + cents(sink.value(QStringLiteral("ExpressFee")).toDouble())) / 100.0);
        }
    }
    // All orders are applied, then committed together.
    sink.apply();
    tx.commit();
    result.lines = sink.pending();
    return result;
}

} // namespace OrderImport
