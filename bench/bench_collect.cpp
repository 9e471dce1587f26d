// Collecting an order-list page: 500 orders x 3 lines (about 2 MB) into a program
// folder whose [Order] already holds 100,000 lines. Targets: at least 10,000 order
// lines per second, and an 8 MB page at most 8.5 times a 1 MB page. Beside them:
// the parts of the time, each measured alone on the same amount of work (cutting,
// operations, duplicate search, writing through a query, savepoints and commits,
// and what is left of the whole) and the floor (the same rows inserted through
// prepared statements, committed as the engine commits: a savepoint per order,
// a commit per TCollect::CommitIntervalMs).
// "--wal" switches the database to WAL first, to compare with the folder's own setting.
#include "bench/BenchOrders.h"
#include "foundation/DataModule.h"
#include "orders/collect/CollectData.h"
#include "platform/db/Query.h"
#include "platform/text/GbkString.h"
#include "tests/support/ProgramFolder.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <cstdio>

namespace {

constexpr int BaseRows = 100000;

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

void addRule()
{
    insert(QStringLiteral("CJRule"), {{"ID", 1}, {"Name", "已卖出的宝贝"}, {"FatherId", 0}, {"URL", "itemlist.htm"},
                                      {"TableName", "[Order]"}, {"TableType", 0}, {"KeyWordName", "OrderNO"},
                                      {"CycSign1", "<TBODY class=rec>"}, {"CycSign", "<TR class=item>"}});
    int order = 0;
    auto field = [&](const QString &name, QVariantMap v) {
        v.insert("GroupID", 1);
        v.insert("FieldName", name);
        v.insert("OrderID", ++order);
        if (!v.contains("Long1"))
            v.insert("Long1", 60);
        insert(QStringLiteral("CJRuleConfig"), v);
    };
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ProgramFolder folder;
    if (!folder.connect())
        qFatal("cannot open the program folder's database");
    // The program folder's own journal setting is measured; "--wal" shows the
    // figures under WAL with synchronous=NORMAL for comparison.
    if (app.arguments().contains(QStringLiteral("--wal"))) {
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
    const double whole = collect(text);
    const int lines = orders * 3;
    std::printf("%d orders x 3 lines, %.2f MB page: %.1f ms, %.0f lines/s (target >= 10000)\n", orders, mb(text), whole,
                lines / (whole / 1000));
    if (CollectRun.CollectedCount != orders)
        qFatal("collected %d orders, expected %d", CollectRun.CollectedCount, orders);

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
    {
        QSqlQuery q(DM->ADOConnection1.database());
        q.prepare(QStringLiteral("INSERT INTO [Order] (OrderNO, ProductName, Qty, Price, IsGet, CjBatch, TaobaoName, "
                                 "EmployeeName, Addr, Mobile, PostCode, RecNO) VALUES (?,?,?,?,1,'x',?,?,?,?,?,?)"));
        EngineCommits floorCommits;
        for (int i = 0; i < orders; ++i) {
            floorCommits.record([&] {
                for (int l = 1; l <= 3; ++l) {
                    const QVariantList v = {QStringLiteral("3%1-%2").arg(i).arg(l), QStringLiteral("纯棉T恤"), l, 20.0,
                                            QStringLiteral("buyer"), QStringLiteral("张三"),
                                            QStringLiteral("浙江省 杭州市 西湖区 文三路1号"), QStringLiteral("13800001234"),
                                            QStringLiteral("310000"), i};
                    for (int c = 0; c < v.size(); ++c)
                        q.bindValue(c, v.at(c));
                    if (!q.exec())
                        qFatal("insert failed");
                }
            });
        }
        floorCommits.finish();
    }
    std::printf("  floor: prepared inserts, same rows  %8.1f ms (%.0f lines/s)\n", t.nsecsElapsed() / 1e6,
                lines / (t.nsecsElapsed() / 1e9));

    // Growth: 1 MB against 8 MB in the same run. The database checkpoints its log
    // every thousand pages written, more than a 1 MB page writes, so whether a
    // small run pays for one is chance: each size is the mean of 8 MB of pages,
    // the small ones interleaved with the large ones (the machines are shared and noisy).
    double tSmall = 0, tLarge = 0;
    double smallMb = 0, largeMb = 0;
    constexpr int rounds = 2, smallPerRound = 4;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < smallPerRound; ++k) {
            const QString small = page(5000000 + (round * smallPerRound + k) * 1000, 250);
            smallMb = mb(small);
            tSmall += collect(small) / (rounds * smallPerRound);
        }
        const QString large = page(6000000 + round * 100000, 2000);
        largeMb = mb(large);
        tLarge += collect(large) / rounds;
    }
    std::printf("%.2f MB page: %.1f ms; %.2f MB page: %.1f ms; ratio %.2f (target <= 8.5)\n", smallMb, tSmall, largeMb,
                tLarge, tLarge / tSmall);
    return 0;
}
