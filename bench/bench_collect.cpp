// Collecting an order-list page: 500 orders x 3 lines (about 2 MB) into a program
// folder whose [Order] already holds 100,000 lines. Targets: within 3x its floor
// and at least 10,000 order lines per second; the cost per MB of an 8 MB page
// within 10% of a 1 MB page's (or of the floor's own growth). The floor does the
// run's work through prepared statements, committed as the engine commits (a
// savepoint per order, a commit per TCollect::CommitIntervalMs): per order the
// duplicate probe, the address book, and the lines with the values the engine
// wrote. Beside them: the parts of the time, each measured alone on the same
// amount of work (cutting, operations, duplicate search, writing through a query,
// savepoints and commits, and what is left of the whole).
// Then the growth with the number of records: a sold-items list read by a list
// rule (each record kept in the in-memory list of detail pages and, with its saved
// fields, written as a row), one page of 1,000 and one of 8,000 records. Target:
// the cost per record of the larger within 1.3x that of the smaller, beside the
// floor's own growth.
// Then the clerk's whole command on the order window (open a saved page, Alt+O):
// the run's reset, the collection, the completion and the list reread, with the
// same page into an empty table and into one already holding 1,000,000 printed
// lines. Target: the command less its list reread within 1.2x of the same on the
// empty table, so that a collection costs what its page costs.
// "--wal" switches the database to WAL first, to compare with the folder's own setting.
#include "bench/BenchFloor.h"
#include "bench/BenchOrders.h"
#include "bench/BenchStart.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/Order.h"
#include "orders/collect/CollectData.h"
#include "orders/web/WebShopTab.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/text/GbkString.h"
#include "platform/web/Browser.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <cstdio>

namespace {

constexpr int BaseRows = 100000;
constexpr int PrintedRows = 1000000;

void insert(const QString &table, const QVariantMap &values)
{
    QStringList names, marks;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                            values);
}

// A field row of a rule, in the order of the calls; Long1 60 unless given.
void addField(int rule, const QString &name, QVariantMap v)
{
    static int order = 0;
    v.insert("GroupID", rule);
    v.insert("FieldName", name);
    v.insert("OrderID", ++order);
    if (!v.contains("Long1"))
        v.insert("Long1", 60);
    insert(QStringLiteral("CJRuleConfig"), v);
}

void addRule()
{
    insert(QStringLiteral("CJRule"), {{"ID", 1}, {"Name", "已卖出的宝贝"}, {"FatherId", 0}, {"URL", "itemlist.htm"},
                                      {"TableName", "[Order]"}, {"TableType", 0}, {"KeyWordName", "OrderNO"},
                                      {"CycSign1", "<TBODY class=rec>"}, {"CycSign", "<TR class=item>"}});
    const auto field = [](const QString &name, const QVariantMap &v) { addField(1, name, v); };
    field("FH_Error", {{"Begin1", "<TD class=st>"}, {"End1", "</TD>"}, {"ExceptValue", "/交易关闭/"}});
    field("OrderNO", {{"Begin1", "订单号："}, {"End1", "</TD>"}});
    field("OrderState", {{"Begin1", "<TD class=st>"}, {"End1", "</TD>"}, {"Dispose", "订单状态归类"}});
    field("TaobaoName", {{"Begin1", "买家："}, {"End1", "</TD>"}});
    field("Addr", {{"Begin1", "<TD class=addr>"}, {"End1", "</TD>"}, {"Long1", 200},
                   {"Dispose", "地址分解/EmployeeName/Mobile/Tel/Addr/PostCode/"}});
    field("ExpressFee", {{"Begin1", "<TD class=fee>"}, {"End1", "</TD>"}, {"OneTimes", 1}});
    field("Bank", {{"Begin1", "<TD class=paid>"}, {"End1", "</TD>"}, {"Dispose", "挤出折扣"}});
    field("ProductName", {{"Begin1", "<TD class=t>"}, {"End1", "</TD>"}, {"isCyc", 1}, {"Dispose", "替换处理&nbsp;->"}});
    field("Price", {{"Begin1", "<TD class=p>"}, {"End1", "</TD>"}, {"isCyc", 1}});
    field("Qty", {{"Begin1", "<TD class=q>"}, {"End1", "</TD>"}, {"isCyc", 1}});
}

// The sold-items list as a list rule reads it: per order its number, flag and
// detail link for the list of detail pages, its buyer and state saved as a row.
void addListRule()
{
    insert(QStringLiteral("CJRule"), {{"ID", 2}, {"Name", "已卖出的宝贝列表"}, {"FatherId", 0}, {"URL", "list_sold.htm"},
                                      {"TableName", "[Order]"}, {"TableType", 0}, {"KeyWordName", "OrderNO"},
                                      {"isMaster", 1}, {"CycSign1", "<TBODY class=trade>"}});
    const auto field = [](const QString &name, const QVariantMap &v) { addField(2, name, v); };
    field("OrderNO", {{"Begin1", "订单编号："}, {"End1", "</TD>"}});
    field("SellTag", {{"Begin1", "flag="}, {"End1", ";"}});
    field("Detail_URL", {{"Begin1", "<A href=\""}, {"End1", "\""}, {"Long1", 200}});
    field("TaobaoName", {{"Begin1", "买家："}, {"End1", "</TD>"}, {"isSaveM", 1}});
    field("OrderState", {{"Begin1", "<TD class=st>"}, {"End1", "</TD>"}, {"isSaveM", 1}});
}

QString listPage(qint64 firstNo, int records)
{
    QString s = QStringLiteral("http://trade.example.com/trade/list_sold.htm?page=1<DIV class=head>卖家：示例小店</DIV>"
                               "<TABLE class=orders>\n");
    for (int i = 0; i < records; ++i)
        s += QStringLiteral("<TBODY class=trade><TR><TD class=no>订单编号：%1</TD><TD class=buyer>买家：buyer_%2</TD>"
                            "<TD class=st>买家已付款</TD><TD>flag=%3;</TD><TD><A href=\"http://trade.example.com/"
                            "detail.htm?bizOrderId=%1\" target=_blank>详情</A></TD></TR></TBODY>\n")
                 .arg(firstNo + i)
                 .arg((firstNo + i) % 997)
                 .arg(i % 6);
    return s + QStringLiteral("</TABLE>");
}

// An order of three lines in the IE form, padded with the markup a real list carries.
QString orderHtml(qint64 no)
{
    static const QString filler = QStringLiteral(
        "<DIV class=op-bar><A href=\"http://trade.example.com/detail.htm?bizOrderId=%1&amp;his=false\" target=_blank>详情</A>"
        "<SPAN class=sep>|</SPAN><A class=memo title=\"备忘\" href=\"#\">备忘</A><IMG src=\"http://img.example.com/flag0.gif\">"
        "</DIV>");
    QString s = QStringLiteral("<TBODY class=rec><TR><TD class=no>订单号：%1</TD><TD class=st>买家已付款</TD>"
                               "<TD class=buyer>买家：buyer_%2</TD><TD class=addr>张%2 ，1380000%3 ，0571-88%3 ，"
                               "浙江省 杭州市 西湖区 文三路%2号 ，310000</TD></TR>\n")
                    .arg(no)
                    .arg(no % 997)
                    .arg(no % 10000, 4, 10, QLatin1Char('0'));
    for (int i = 0; i < 3; ++i)
        s += QStringLiteral("<TR class=item><TD class=t>纯棉&nbsp;T恤%1</TD><TD class=p>%2.00</TD><TD class=q>%3</TD></TR>\n")
                 .arg(i)
                 .arg(20 + i * 5)
                 .arg(1 + i);
    s += QStringLiteral("<TR><TD class=fee>10.00</TD><TD class=paid>95.00</TD></TR>");
    const QString pad = filler.arg(no);
    s.reserve(4000);
    while (s.size() < 3900)
        s += pad;
    return s + QStringLiteral("</TBODY>\n");
}

QString page(qint64 firstNo, int orders)
{
    QString s = QStringLiteral("http://trade.example.com/trade/itemlist.htm?page=1<DIV class=head>卖家：示例小店</DIV>"
                               "<TABLE class=orders>\n");
    for (int i = 0; i < orders; ++i)
        s += orderHtml(firstNo + i);
    return s + QStringLiteral("</TABLE>");
}

// Writes records as the engine commits them: each in a savepoint of its own, the
// records committed together every TCollect::CommitIntervalMs. controlNs adds up
// the time the savepoints and commits took.
class EngineCommits {
public:
    void record(const std::function<void()> &write)
    {
        timed([this] {
            if (!m_batch) {
                m_batch = std::make_unique<Transaction>(DM->ADOConnection1);
                m_sinceCommit.start();
            }
            m_record.emplace(DM->ADOConnection1);
        });
        write();
        timed([this] {
            m_record->commit();
            m_record.reset();
            if (m_sinceCommit.elapsed() >= TCollect::CommitIntervalMs)
                commitBatch();
        });
    }
    void finish()
    {
        timed([this] { commitBatch(); });
    }
    qint64 controlNs = 0;

private:
    void commitBatch()
    {
        if (m_batch)
            std::exchange(m_batch, nullptr)->commit();
    }
    template <class F> void timed(F step)
    {
        QElapsedTimer t;
        t.start();
        step();
        controlNs += t.nsecsElapsed();
    }
    std::unique_ptr<Transaction> m_batch;
    std::optional<Savepoint> m_record;
    QElapsedTimer m_sinceCommit;
};

double mb(const QString &text)
{
    return GbkString::fromUnicode(text).size() / 1048576.0;
}

// Collects the page; milliseconds.
double collect(const QString &text)
{
    QElapsedTimer t;
    t.start();
    TCollect engine;
    engine.Setup(&DM->AdoCJDetail, text, QString(), false, false, true);
    engine.Run();
    return t.nsecsElapsed() / 1e6;
}

// The columns of [Order] a run writes: all but the row id.
QStringList orderColumns(sqlite3 *db)
{
    sqlite3_stmt *st = BenchFloor::prepare(db, QStringLiteral("SELECT * FROM [Order] LIMIT 0"));
    QStringList names;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        if (const QString name = QString::fromUtf8(sqlite3_column_name(st, i)); name != u"OrderID")
            names << QLatin1Char('[') + name + QLatin1Char(']');
    sqlite3_finalize(st);
    return names;
}

// The floor of a run that started at `before` and has just ended: its lines read
// back, the database taken back to `before`, and the same work done again through
// prepared statements, committed as the engine commits: per order the duplicate
// probe, the address book's lookup (and the new address), and the order's lines
// with every value the engine wrote. Fatal unless it leaves exactly what the
// engine left. Milliseconds.
double floorOf(const BenchOrders::Mark &before)
{
    sqlite3 *db = BenchFloor::handleOf(DM->ADOConnection1);
    const QStringList columns = orderColumns(db);
    const QString select = QStringLiteral("SELECT %1 FROM [Order] WHERE OrderID > %2 ORDER BY ")
                               .arg(columns.join(QLatin1Char(',')))
                               .arg(before.order);
    const BenchFloor::Captured rows(db, select + QStringLiteral("OrderID"));
    const QString engineLeft = BenchFloor::signature(db, select + QStringLiteral("OrderNO"));
    BenchOrders::undo(DM->ADOConnection1, before);
    const int no = int(columns.indexOf(QStringLiteral("[OrderNO]")));
    const int name = int(columns.indexOf(QStringLiteral("[EmployeeName]")));
    const int addr = int(columns.indexOf(QStringLiteral("[Addr]")));
    auto text = [&](int row, int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(rows.value(row, column))));
    };
    auto bindText = [](sqlite3_stmt *st, int i, const QString &v) {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };

    QElapsedTimer t;
    t.start();
    sqlite3_stmt *probe = BenchFloor::prepare(
        db, QStringLiteral("SELECT 1 FROM [Order] WHERE ((OrderNO = ?1) OR (OrderNO > ?2 AND OrderNO < ?3)) LIMIT 1"));
    sqlite3_stmt *findAddress =
        BenchFloor::prepare(db, QStringLiteral("SELECT ID FROM [Address] WHERE (Addr = ?1) AND (EmployeeName = ?2)"));
    sqlite3_stmt *addAddress = BenchFloor::prepare(
        db, QStringLiteral("INSERT INTO [Address] (ID, Addr, EmployeeName) "
                           "VALUES ((SELECT IFNULL(MAX(ID), 0) + 1 FROM [Address]), ?1, ?2)"));
    QStringList marks;
    for (int i = 1; i <= columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    sqlite3_stmt *insert = BenchFloor::prepare(db, QStringLiteral("INSERT INTO [Order] (%1) VALUES (%2)")
                                                       .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    EngineCommits commits;
    for (int r = 0; r < rows.rows();) {
        const QString lineNo = text(r, no);
        const QString trade = lineNo.left(lineNo.lastIndexOf(QLatin1Char('-')));
        int end = r + 1;
        while (end < rows.rows() && text(end, no).startsWith(trade + QLatin1Char('-')))
            ++end;
        commits.record([&] {
            bindText(probe, 1, trade);
            bindText(probe, 2, trade + QLatin1Char('-'));
            bindText(probe, 3, trade + QLatin1Char('.'));
            BenchFloor::step(db, probe);
            bindText(findAddress, 1, text(r, addr).remove(QLatin1Char(' ')));
            bindText(findAddress, 2, text(r, name));
            if (sqlite3_step(findAddress) != SQLITE_ROW) {
                bindText(addAddress, 1, text(r, addr).remove(QLatin1Char(' ')));
                bindText(addAddress, 2, text(r, name));
                BenchFloor::step(db, addAddress);
            }
            sqlite3_reset(findAddress);
            for (int line = r; line < end; ++line) {
                rows.bind(insert, line);
                BenchFloor::step(db, insert);
            }
        });
        r = end;
    }
    commits.finish();
    const double ms = BenchFloor::msSince(t);
    for (sqlite3_stmt *st : {probe, findAddress, addAddress, insert})
        sqlite3_finalize(st);
    if (BenchFloor::signature(db, select + QStringLiteral("OrderNO")) != engineLeft)
        qFatal("the floor left other order lines than the engine");
    return ms;
}

struct Figure {
    double ms = 0, floorMs = 0;
};

// Collects the page `runs` times from the same state, each run's floor beside it;
// the least of each. `collected` says whether the run wrote what the page holds.
// The page's lines stay.
Figure measureWith(const QString &text, int runs, const std::function<void()> &collected,
                   double (*floor)(const BenchOrders::Mark &))
{
    Figure f;
    for (int r = 0; r < runs; ++r) {
        const BenchOrders::Mark before = BenchOrders::mark(DM->ADOConnection1);
        // A run of its own, as the window starts one: its counters and the orders it wrote.
        CollectRun.resetCounters();
        DM->ClientDataSet1.close();
        const double ms = collect(text);
        collected();
        const double floorMs = floor(before);
        f.ms = r == 0 ? ms : std::min(f.ms, ms);
        f.floorMs = r == 0 ? floorMs : std::min(f.floorMs, floorMs);
        if (r + 1 < runs)
            BenchOrders::undo(DM->ADOConnection1, before);
    }
    return f;
}

Figure measure(const QString &text, int orders, int runs)
{
    return measureWith(text, runs, [orders] {
        if (CollectRun.CollectedCount != orders)
            qFatal("collected %d orders, expected %d", CollectRun.CollectedCount, orders);
    }, floorOf);
}

// The floor of a list page's run that started at `before` and has just ended:
// per record the list pass's duplicate probe and its row in an in-memory list,
// then the table pass's probe and its row with the values the engine wrote,
// committed as the engine commits. Fatal unless it leaves what the engine left.
double listFloorOf(const BenchOrders::Mark &before)
{
    sqlite3 *db = BenchFloor::handleOf(DM->ADOConnection1);
    MemTable &list = DM->ClientDataSet1;
    QList<QStringList> listRows;
    for (list.first(); !list.eof(); list.next())
        listRows.append({list.fieldByName(QStringLiteral("OrderNO")).asString(), list.fieldByName(QStringLiteral("SellTag")).asString(),
                         list.fieldByName(QStringLiteral("Detail_URL")).asString()});
    const QStringList columns = orderColumns(db);
    const QString select = QStringLiteral("SELECT %1 FROM [Order] WHERE OrderID > %2 ORDER BY ")
                               .arg(columns.join(QLatin1Char(',')))
                               .arg(before.order);
    const BenchFloor::Captured rows(db, select + QStringLiteral("OrderID"));
    if (rows.rows() != listRows.size())
        qFatal("the list rule wrote %d rows for %d records", rows.rows(), int(listRows.size()));
    const QString engineLeft = BenchFloor::signature(db, select + QStringLiteral("OrderNO"));
    BenchOrders::undo(DM->ADOConnection1, before);
    auto bindText = [](sqlite3_stmt *st, int i, const QString &v) {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    QStringList marks;
    for (int i = 1; i <= columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);

    QElapsedTimer t;
    t.start();
    sqlite3_stmt *probe = BenchFloor::prepare(
        db, QStringLiteral("SELECT 1 FROM [Order] WHERE ((OrderNO = ?1) OR (OrderNO > ?2 AND OrderNO < ?3)) LIMIT 1"));
    sqlite3_stmt *insert = BenchFloor::prepare(db, QStringLiteral("INSERT INTO [Order] (%1) VALUES (%2)")
                                                       .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    auto probeFor = [&](const QString &no) {
        bindText(probe, 1, no);
        bindText(probe, 2, no + QLatin1Char('-'));
        bindText(probe, 3, no + QLatin1Char('.'));
        BenchFloor::step(db, probe);
    };
    std::vector<QStringList> kept;
    for (const QStringList &row : std::as_const(listRows)) {
        probeFor(row.first());
        kept.push_back(row);
    }
    EngineCommits commits;
    for (int r = 0; r < rows.rows(); ++r)
        commits.record([&] {
            probeFor(listRows.at(r).first());
            rows.bind(insert, r);
            BenchFloor::step(db, insert);
        });
    commits.finish();
    const double ms = BenchFloor::msSince(t);
    for (sqlite3_stmt *st : {probe, insert})
        sqlite3_finalize(st);
    if (BenchFloor::signature(db, select + QStringLiteral("OrderNO")) != engineLeft || kept.size() != size_t(rows.rows()))
        qFatal("the floor left other order lines than the engine");
    return ms;
}

Figure measureList(const QString &text, int records, int runs)
{
    return measureWith(text, runs, [records] {
        if (DM->ClientDataSet1.recordCount() != records)
            qFatal("the list holds %d records, expected %d", DM->ClientDataSet1.recordCount(), records);
    }, listFloorOf);
}

// One list page of 1,000 records and one of 8,000: their figures and the growth
// of the cost per record.
bool recordGrowth()
{
    addListRule();
    constexpr int small = 1000, large = 8000;
    const Figure s = measureList(listPage(7000000, small), small, 3);
    const Figure l = measureList(listPage(7100000, large), large, 3);
    bool ok = BenchFloor::report("list page, 1,000 records", s.ms, s.floorMs, 0, 0);
    ok = BenchFloor::report("list page, 8,000 records", l.ms, l.floorMs, 0, 0) && ok;
    const double growth = (l.ms / large) / (s.ms / small);
    const double floorGrowth = (l.floorMs / large) / (s.floorMs / small);
    const bool linear = growth <= 1.3;
    std::printf("%-40s per record at 8000 / at 1000: %5.2f  floor %5.2f  (target <= 1.30)  %s\n", "collection growth (records)",
                growth, floorGrowth, linear ? "ok" : "MISSED");
    return linear && ok;
}

// [Order] filled, untimed, through the C API in one transaction with `rows` lines
// that were collected, printed and shipped long ago: trades numbered below any
// the page brings, in batches before this run's.
void fillPrintedLines(sqlite3 *db, int rows)
{
    using namespace BenchFloor;
    // The indexes take the million keys faster in a larger cache; the run is measured with the folder's own.
    sqlite3_stmt *cache = prepare(db, QStringLiteral("PRAGMA cache_size"));
    sqlite3_step(cache);
    const qint64 cacheSize = sqlite3_column_int64(cache, 0);
    sqlite3_finalize(cache);
    exec(db, QStringLiteral("PRAGMA cache_size=-262144"));
    exec(db, QStringLiteral("BEGIN"));
    sqlite3_stmt *st = prepare(db, QStringLiteral(
        "INSERT INTO [Order] (IsGet, isRepeat, isPrint, isOut, SellTag, RecNO, OrderNO, ListNO, TaobaoName, EmployeeName,"
        " Sheng, Shi, Qu, Addr1, Addr, PostCode, Mobile, ProductText, Color, Spec, Qty, Price, Rebate, HMoney,"
        " ExpressFee, [Money], OrderState, OrderStateNO, CjBatch, PrintBatch, PrintDate, Express, ExpressNO)"
        " VALUES (0, 0, 1, 1, 0, ?1, ?2, ?3, ?4, '张三', '浙江省', '杭州市', '西湖区', ?5, ?6, '310000', ?7, ?8,"
        " '白色', 'XL', ?9, 59.9, 0, ?10, 8, ?11, '交易成功', 4, ?12, ?12, '2023-06-01 10:00:00', '圆通', ?13)"));
    auto text = [st](int i, const QString &v) {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    for (int i = 0; i < rows; ++i) {
        const qint64 trade = 1000000000LL + i / 2;
        const int qty = 1 + i % 3;
        sqlite3_bind_int(st, 1, i / 2);
        text(2, QStringLiteral("%1-%2").arg(trade).arg(1 + i % 2));
        text(3, QString::number(trade));
        text(4, QStringLiteral("buyer%1").arg(i % 5000));
        text(5, QStringLiteral("文三路%1号").arg(i % 900));
        text(6, QStringLiteral("浙江省 杭州市 西湖区 文三路%1号").arg(i % 900));
        text(7, QStringLiteral("1380000%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        text(8, QStringLiteral("纯棉T恤 %1").arg(i % 300));
        sqlite3_bind_int(st, 9, qty);
        sqlite3_bind_double(st, 10, 59.9 * qty);
        sqlite3_bind_double(st, 11, 59.9 * qty + 8);
        text(12, QStringLiteral("23%1120000").arg(1 + i / 100000 % 12, 2, 10, QLatin1Char('0')) + QStringLiteral("01"));
        text(13, QStringLiteral("YT%1").arg(trade));
        step(db, st);
    }
    sqlite3_finalize(st);
    exec(db, QStringLiteral("COMMIT"));
    exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    exec(db, QStringLiteral("PRAGMA cache_size=%1").arg(cacheSize));
}

struct CommandTime {
    double ms = 0, rereadMs = 0;
    double outsideMs() const { return ms - rereadMs; }
};

// The clerk's command on the order window, timed from the key to the end of the
// list reread; the reread counted from the list's reopening on.
class CollectCommand {
public:
    CollectCommand(TfrmOrder *w, const QString &pageFile) : m_w(w)
    {
        m_w->WebShop->chooseHtmlFile = [pageFile] { return pageFile; };
        DataSet::Handler before = m_w->AdoItem->beforeOpen;
        m_w->AdoItem->beforeOpen = [this, before](DataSet &d) {
            m_rereadAtNs = m_clock.nsecsElapsed();
            if (before)
                before(d);
        };
    }
    // The least of three runs, each from the same table: `prepare` runs untimed
    // before each, and what the run wrote is taken out after it.
    CommandTime best(int orders, const std::function<void()> &prepare)
    {
        CommandTime least;
        for (int r = 0; r < 3; ++r) {
            prepare();
            m_w->RzPageControl1->setCurrentWidget(m_w->TabSheet3);
            settle();
            const BenchOrders::Mark before = BenchOrders::mark(DM->ADOConnection1);
            m_rereadAtNs = -1;
            m_clock.start();
            m_w->bbOpenHtmlFile->trigger();
            const qint64 endNs = m_clock.nsecsElapsed();
            if (CollectRun.CollectedCount != orders || m_rereadAtNs < 0)
                qFatal("the command collected %d orders, expected %d, %s", CollectRun.CollectedCount, orders,
                       m_rereadAtNs < 0 ? "without rereading the list" : "and reread the list");
            const CommandTime t{endNs / 1e6, (endNs - m_rereadAtNs) / 1e6};
            if (r == 0 || t.outsideMs() < least.outsideMs())
                least.rereadMs = t.rereadMs, least.ms = t.ms;
            settle();
            BenchOrders::undo(DM->ADOConnection1, before);
        }
        return least;
    }

private:
    // Repaints and deferred work of the window done before the clock starts.
    static void settle()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    TfrmOrder *m_w;
    QElapsedTimer m_clock;
    qint64 m_rereadAtNs = -1;
};

// The command into an empty table, then into one of a million printed lines.
bool commandFigures()
{
    QTemporaryDir profile;
    Browser::setStorageFolder(profile.path());
    ScriptedDialogs answers;
    WindowFixture fx;
    if (!fx.isValid())
        qFatal("cannot open the program folder's database");
    addRule();
    auto *w = fx.open<TfrmOrder>();
    while (!w->AdoItem->isActive())
        QCoreApplication::processEvents();
    // The list shows the collected lines after a run, as the shops with large
    // tables set it; the reread is timed apart either way.
    SysParams.ViewKindAfterCJ = 1;

    const int orders = 500;
    const QString text = page(9000000000LL, orders);
    const QString file = AppPath + QStringLiteral("page.htm");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(file));
    f.close();
    CollectCommand command(w, file);

    const CommandTime empty = command.best(orders, [] {});
    sqlite3 *db = BenchFloor::handleOf(DM->ADOConnection1);
    QElapsedTimer t;
    t.start();
    fillPrintedLines(db, PrintedRows);
    std::printf("fill %d printed lines (setup)        %8.1f ms\n", PrintedRows, BenchOrders::ms(t));
    // Before each run, the lines of the run before it carry its marks, as a shop's last run leaves them.
    const qint64 lastRun = BenchOrders::mark(DM->ADOConnection1).order - orders * 3;
    const CommandTime full = command.best(orders, [lastRun] {
        DM->ADOConnection1.exec(QStringLiteral("UPDATE [Order] SET IsGet=1 WHERE OrderID > %1").arg(lastRun));
    });

    std::printf("collect command (Alt+O), %d orders x 3 lines, %.2f MB page:\n", orders, mb(text));
    const auto line = [](const char *table, const CommandTime &c) {
        std::printf("  %-28s whole %8.1f ms  list reread %8.1f ms  outside the reread %8.1f ms\n", table, c.ms,
                    c.rereadMs, c.outsideMs());
    };
    line("empty table", empty);
    line("1,000,000 printed lines", full);
    const double ratio = full.outsideMs() / empty.outsideMs();
    const bool ok = ratio <= 1.2;
    std::printf("  outside the reread, full / empty table: %.2f (target <= 1.20)  %s\n", ratio, ok ? "ok" : "MISSED");
    return ok;
}

// The engine's figures, in a program folder of their own.
bool engineFigures(bool wal)
{
    ProgramFolder folder;
    if (!folder.connect())
        qFatal("cannot open the program folder's database");
    // The program folder's own journal setting is measured; "--wal" shows the
    // figures under WAL with synchronous=NORMAL for comparison.
    if (wal) {
        DM->ADOConnection1.scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        DM->ADOConnection1.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    std::printf("journal mode: %s\n",
                qPrintable(DM->ADOConnection1.scalar(QStringLiteral("PRAGMA journal_mode")).toString()));
    BenchOrders::fillOrders(DM->ADOConnection1, BaseRows);
    addRule();
    CollectRun.CollectBatch = QStringLiteral("240501120000");

    // The 2 MB page: the figure.
    const int orders = 500;
    const QString text = page(1000000, orders);
    const int lines = orders * 3;
    const Figure figure = measure(text, orders, 3);
    const double whole = figure.ms;
    bool ok = BenchFloor::report(qPrintable(QStringLiteral("collect %1 orders x 3 lines, %2 MB page")
                                                .arg(orders)
                                                .arg(mb(text), 0, 'f', 2)),
                                 whole, figure.floorMs, 0);
    const double perSecond = lines / (whole / 1000);
    ok = perSecond >= 10000 && ok;
    std::printf("  %.0f lines/s (target >= 10000)  %s\n", perSecond, perSecond >= 10000 ? "ok" : "MISSED");

    // Where the time goes: each part measured alone on the same amount of work, done
    // the way the engine does it, so the parts do not overlap and the rest of the
    // whole is what none of them covers (reading the fields out of the records,
    // the other operations, setting the columns).
    QElapsedTimer t;
    t.start();
    double parts = 0;
    auto part = [&](const char *label) {
        const double v = BenchOrders::ms(t);
        parts += v;
        std::printf("  %-36s%8.1f ms\n", label, v);
    };
    TCollect::RecordSigns signs;
    signs.sign[0] = GbkString::fromUnicode(QStringLiteral("<TBODY class=rec>"));
    const GbkString gbk = GbkString::fromUnicode(text);
    const QList<GbkString> records = TCollect::SplitRecords(gbk, GbkString(), signs);
    for (const GbkString &r : records)
        TCollect::SplitRecords(r, GbkString::fromUnicode(QStringLiteral("<TR class=item>")), signs);
    part("cutting into records and lines");
    {
        // New addresses join the book inside the record's transaction, as in a run.
        Transaction tx(DM->ADOConnection1);
        TCollect ops;
        for (int i = 0; i < orders; ++i) {
            QString v = QStringLiteral("张%1 ，13800001234 ，0571-881234 ，浙江省 杭州市 西湖区 文三路%1号 ，310000").arg(i % 997);
            ops.ApplyOperation(v, QStringLiteral("地址分解/EmployeeName/Mobile/Tel/Addr/PostCode/"), true, false);
            QString s = QStringLiteral("买家已付款");
            ops.ApplyOperation(s, QStringLiteral("订单状态归类"), true, false);
        }
        tx.commit();
    }
    part("operations (address split, state)");
    for (int i = 0; i < orders; ++i)
        DM->OrderLineNOs(QString::number(2000000 + i));
    part("duplicate search");
    // Writing as the engine writes: one query kept open in batch mode, a record's
    // three lines applied together in a savepoint of its own, the records committed
    // together every TCollect::CommitIntervalMs; the savepoints and commits apart.
    EngineCommits commits;
    {
        Query target(&DM->ADOConnection1);
        target.setBatchMode(true);
        target.setSql(QStringLiteral("SELECT * FROM [Order] WHERE ((OrderNO = '4'))"));
        target.open();
        const QList<QPair<QString, QVariant>> record = {
            {"OrderState", "3"}, {"TaobaoName", "buyer_1"}, {"EmployeeName", "张三"}, {"Mobile", "13800001234"},
            {"Tel", "0571-881234"}, {"Addr", "浙江省 杭州市 西湖区 文三路1号"}, {"PostCode", "310000"}, {"RecNO", 1},
            {"Bank", "95"}, {"IsGet", true}, {"CjBatch", "240501120000"}, {"isPrint", false}, {"isOut", false}};
        for (int i = 0; i < orders; ++i) {
            commits.record([&] {
                for (int l = 1; l <= 3; ++l) {
                    target.append();
                    target.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("4%1-%2").arg(i).arg(l));
                    target.fieldByName(QStringLiteral("ProductName")).setValue(QStringLiteral("纯棉T恤"));
                    target.fieldByName(QStringLiteral("Qty")).setValue(l);
                    target.fieldByName(QStringLiteral("Price")).setValue(20.0);
                    for (const auto &[name, value] : record)
                        if (Field *f = target.findField(name))
                            f->setValue(value);
                    target.post();
                }
                target.applyUpdates();
            });
        }
        commits.finish();
    }
    const double control = commits.controlNs / 1e6;
    const double writing = BenchOrders::ms(t) - control;
    parts += writing + control;
    std::printf("  %-36s%8.1f ms\n", "writing: 3 lines a record, batched", writing);
    std::printf("  %-36s%8.1f ms\n", "savepoints and commits", control);
    std::printf("  %-36s%8.1f ms  (the whole less the parts above)\n", "the rest: fields, other operations",
                whole - parts);
    // Growth: 1 MB against 8 MB in the same run, each page beside its floor. The
    // database checkpoints its log every thousand pages written, more than a 1 MB
    // page writes, so whether a small run pays for one is chance: each size is the
    // mean of 8 MB of pages, the small ones interleaved with the large ones (the
    // machines are shared and noisy).
    Figure small, large;
    double smallMb = 0, largeMb = 0;
    constexpr int rounds = 2, smallPerRound = 4;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < smallPerRound; ++k) {
            const QString smallPage = page(5000000 + (round * smallPerRound + k) * 1000, 250);
            smallMb = mb(smallPage);
            const Figure f = measure(smallPage, 250, 1);
            small.ms += f.ms / (rounds * smallPerRound);
            small.floorMs += f.floorMs / (rounds * smallPerRound);
        }
        const QString largePage = page(6000000 + round * 100000, 2000);
        largeMb = mb(largePage);
        const Figure f = measure(largePage, 2000, 1);
        large.ms += f.ms / rounds;
        large.floorMs += f.floorMs / rounds;
    }
    std::printf("  %.2f MB page: %.1f ms, floor %.1f ms; %.2f MB page: %.1f ms, floor %.1f ms\n", smallMb, small.ms,
                small.floorMs, largeMb, large.ms, large.floorMs);
    ok = BenchFloor::reportGrowth("collection growth (MB)", smallMb, small.ms, small.floorMs, largeMb, large.ms,
                                  large.floorMs)
        && ok;
    ok = recordGrowth() && ok;
    delete DM;
    DM = nullptr;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::useOffscreen();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    bool ok = engineFigures(app.arguments().contains(QStringLiteral("--wal")));
    ok = commandFigures() && ok;
    return ok ? 0 : 1;
}
