// A clerk's F8 on a page served on 127.0.0.1: the README's worked rule collects
// its page, and a run that collects nothing says which part of its rule the page
// did not match, once, and nothing of the data layer's inside.
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Order.h"
#include "orders/OrderModules.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "orders/web/WebShopTab.h"
#include "platform/web/Browser.h"
#include "platform/widgets/Dialogs.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/orders/CollectFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using CollectFixture::addField;
using CollectFixture::addRule;
using CollectFixture::rows;

namespace {

// Routed on the fake server; only the path before '?' is matched.
const QString DetailPath = QStringLiteral("/trade/trade_detail.htm");
// Also used to tell list pages, which are already full documents, from detail bodies that still
// need wrapping.
const QString ListPath = QStringLiteral("/trade/list_sold_items.htm");

// The README's worked example as the README gives it: the page, the rule's
// settings, its field rows and the lines F8 writes.
struct WorkedExample {
    QString page;
    // Each table is a list of rows with the header row first; "---" separator rows are dropped.
    QList<QStringList> settings, fields, lines;   // tables: header row first
};

// Trims the cell and removes one pair of backticks when the cell both starts and ends with one:
// "`<B>`" becomes "<B>", while a lone "`" is kept.
QString unquoted(QString cell)
{
    cell = cell.trimmed();
    if (cell.size() >= 2 && cell.startsWith(QLatin1Char('`')) && cell.endsWith(QLatin1Char('`')))
        cell = cell.mid(1, cell.size() - 2);
    return cell;
}

// Reads the README section from the worked-example heading to the next "## " heading, or to the
// end of the file. The page is the first html fenced block. A table is each run of consecutive '|'
// lines. Aborts unless the heading exists and exactly three tables follow.
WorkedExample readWorkedExample()
{
    QFile f(TestSupport::sourceDir() + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no README.md");
    const QString readme = QString::fromUtf8(f.readAll());
    const qsizetype start = readme.indexOf(QStringLiteral("### Worked example"));
    const qsizetype end = readme.indexOf(QStringLiteral("\n## "), start);
    const QString section = readme.mid(start, end < 0 ? -1 : end - start);
    WorkedExample ex;
    const qsizetype html = section.indexOf(QStringLiteral("```html\n")) + 8;
    ex.page = section.mid(html, section.indexOf(QStringLiteral("\n```"), html) - html);
    QList<QList<QStringList>> tables;
    bool inTable = false;
    // Any line not starting with '|' ends the current table, so the next '|' line starts a new
    // one.
    for (const QString &line : section.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('|'))) {
            inTable = false;
            continue;
        }
        if (!inTable)
            tables.append(QList<QStringList>());
        inTable = true;
        QStringList cells = line.split(QLatin1Char('|'));
        // Drops the empty pieces before the leading '|' and after the trailing one.
        cells = cells.mid(1, cells.size() - 2);
        // The separator row is skipped but does not end the table.
        if (cells.value(0).trimmed().startsWith(QStringLiteral("---")))
            continue;
        for (QString &c : cells)
            c = unquoted(c);
        tables.last().append(cells);
    }
    if (start < 0 || tables.size() != 3)
        qFatal("the README's worked example has %d tables", int(tables.size()));
    ex.settings = tables.at(0);
    ex.fields = tables.at(1);
    ex.lines = tables.at(2);
    return ex;
}

// Wraps a body in an HTML document with a title.
QString servedPage(const QString &body)
{
    return QStringLiteral("<html><head><title>交易详情</title></head><body>%1</body></html>").arg(body);
}

// The rule as the README has it typed into the designer; `marks` replaces a
// field's Begin1, `loopSign` the rule's 循环标识 (both empty: as written).
void installWorkedRule(const WorkedExample &ex, const QVariantMap &marks = {}, const QString &loopSign = {})
{
    // Maps the README's setting labels to rule columns; any other label aborts the test rather
    // than being silently ignored.
    static const QHash<QString, QString> settingColumns{{"URL标识", "URL"},         {"数据表", "TableName"},
                                                        {"关键字", "KeyWordName"},  {"循环标识", "CycSign"},
                                                        {"分段标识1", "CycSign1"}, {"副关键字", "KeyWordName1"}};
    // A group rule is created first and the worked rule hangs under it through FatherId.
    const int group = addRule({{"Name", "示例"}});
    QVariantMap rule{{"Name", "交易详情页"}, {"FatherId", group}};
    for (const QStringList &row : ex.settings.mid(1)) {
        // The order-module label gives TableType 0; any other module gives 1.
        if (row.value(0) == QStringLiteral("隶属模块"))
            rule.insert("TableType", row.value(1) == QStringLiteral("网店订单") ? 0 : 1);
        else if (settingColumns.contains(row.value(0)))
            rule.insert(settingColumns.value(row.value(0)), row.value(1));
        else
            qFatal("a setting the test does not know: %s", qPrintable(row.value(0)));
    }
    // Applied after the settings, so it overrides the README's loop sign.
    if (!loopSign.isEmpty())
        rule.insert("CycSign", loopSign);
    const int id = addRule(rule);

    // Header columns not in this map are ignored, since their lookup returns an empty column name.
    static const QHash<QString, QString> fieldColumns{{"字段名", "FieldName"}, {"循环", "isCyc"},   {"Begin1", "Begin1"},
                                                      {"End1", "End1"},        {"Long1", "Long1"},  {"再处理1", "Dispose"},
                                                      {"只赋值给首行", "OneTimes"}};
    const QStringList header = ex.fields.first();
    for (const QStringList &row : ex.fields.mid(1)) {
        // Long1 defaults to 0 when the README's field table has no Long1 column.
        QVariantMap columns{{"Long1", 0}};
        QString name;
        for (int i = 0; i < header.size(); ++i) {
            const QString column = fieldColumns.value(header.at(i));
            const QString value = row.value(i);
            if (column == QLatin1String("FieldName"))
                name = value;
            else if (column == QLatin1String("isCyc") || column == QLatin1String("OneTimes"))
                columns.insert(column, value.isEmpty() ? 0 : 1);
            else if (column == QLatin1String("Long1"))
                columns.insert(column, value.toInt());
            else if (!column.isEmpty())
                columns.insert(column, value);
        }
        // A mark given for a field replaces its Begin1 after the README's value is read.
        if (marks.contains(name))
            columns.insert("Begin1", marks.value(name));
        addField(id, name, columns);
    }
}

// A sold-items list: orders in TBODY records, each with its flag and detail link.
void installListRule()
{
    const int rule = addRule({{"Name", "已卖出的宝贝"}, {"URL", "list_sold_items.htm"}, {"isMaster", 1},
                              {"CycSign1", "<TBODY class=trade>"}, {"Web2CompleteSign", "id=orderEnd"}});
    addField(rule, "OrderNO", {{"Begin1", "订单编号："}, {"End1", "<"}});
    addField(rule, "SellTag", {{"Begin1", "flag="}, {"End1", ";"}});
    addField(rule, "Detail_URL", {{"Begin1", "<A href=\""}, {"End1", "\""}, {"Long1", 200}});
}

// The page shows a seller login header, with the trades placed inside the orders table.
QString listPage(const QString &trades)
{
    return servedPage(QStringLiteral("<div id=\"headLogin\">卖家：示例小店 <a href=\"/logout.htm\">退出</a></div>"
                                     "<table class=\"orders\">%1</table>")
                          .arg(trades));
}

} // namespace

class TestCollectMessages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void workedExampleCollectsItsPage();
    void failedRunSaysWhy_data();
    void failedRunSaysWhy();
    void valuesAsThePageShowsThem();

private:
    // Returns nullptr when the window fixture is invalid or the window never becomes active;
    // callers check with QVERIFY.
    TfrmOrder *openWindow();
    // Opens the address in the web-shop tab and presses F8 there.
    void collect(TfrmOrder *w, const QString &path);
    QStringList shown() const;

    // Browser storage folder, kept for the whole run and removed with the object.
    QTemporaryDir m_profile;
    FakeHttpServer m_server;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    WorkedExample m_example;
};

void TestCollectMessages::initTestCase()
{
    // The server listens once for all tests; each test adds its own routes.
    QVERIFY(m_server.listen());
    Browser::setStorageFolder(m_profile.path());
    registerOrderModules();
    m_example = readWorkedExample();
}

void TestCollectMessages::init()
{
    // Fresh run state and scripted dialogs, with the history cleared, so shown() sees only this
    // test's messages.
    CollectRun = TCollectRun();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    Dialogs::clearHistory();
}

void TestCollectMessages::cleanup()
{
    m_dialogs.reset();
    m_fx.reset();
}

TfrmOrder *TestCollectMessages::openWindow()
{
    m_fx = std::make_unique<WindowFixture>();
    if (!m_fx->isValid())
        return nullptr;
    auto *w = m_fx->open<TfrmOrder>();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        return nullptr;
    // F8 is pressed on the web-shop tab, so that tab must be current.
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    return w;
}

void TestCollectMessages::collect(TfrmOrder *w, const QString &path)
{
    Browser *page = w->WebShop->WebBrowser1;
    page->navigate(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(path));
    // Waits up to 15 s for the collector's page-complete flag before pressing F8.
    QTRY_VERIFY_WITH_TIMEOUT(w->WebShop->Collector->pageComplete(), 15000);
    page->setFocus();
    // The key goes to whichever widget has focus, so focus must exist.
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    // The run must already be over when the key click returns.
    QVERIFY(!CollectRun.CollectRunning);
}

QStringList TestCollectMessages::shown() const
{
    return Dialogs::historyTexts();
}

void TestCollectMessages::workedExampleCollectsItsPage()
{
    m_server.route(DetailPath, [this](const FakeHttpServer::Request &) {
        return FakeHttpServer::Response::text(servedPage(m_example.page).toUtf8());
    });
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installWorkedRule(m_example);
    collect(w, DetailPath + QStringLiteral("?id=7001"));

    QStringList expected;
    for (const QStringList &line : m_example.lines.mid(1))
        expected << line.join(QLatin1Char('|'));
    // The lines table's header row lists the columns to select; each expected row is that line's
    // cells joined with '|'.
    QCOMPARE(rows(QStringLiteral("SELECT %1 FROM [Order] ORDER BY OrderNO").arg(m_example.lines.first().join(QLatin1Char(',')))),
             expected);
    // A successful run shows no message at all.
    QCOMPARE(shown(), QStringList());
    // The list shows the order's lines.
    QTRY_COMPARE(w->RzPageControl1->currentWidget(), w->TabSheet1);
    QCOMPARE(w->AdoItem->recordCount(), int(expected.size()));
}

void TestCollectMessages::failedRunSaysWhy_data()
{
    QTest::addColumn<QString>("path");        // served: the worked example's page or a list page
    QTest::addColumn<QString>("page");        // the body served there
    QTest::addColumn<QString>("rule");        // "worked", "worked, marks as a browser shows them", "worked, other lines", "list"
    QTest::addColumn<int>("flag");            // the flag box ticked; -1 none
    QTest::addColumn<QString>("message");     // the run's one message

    const QString detail = DetailPath + QStringLiteral("?id=7001");
    // The message names the rule, the kind of mark and the mark that the page did not contain.
    QTest::newRow("the key's begin mark as a browser's page source shows it")
        << detail << m_example.page << "worked, marks as a browser shows them" << -1
        << "采集规则“交易详情页”的关键字“OrderNO”的开始标识“<span id=\"orderNo\">”在页面中没有找到，未采集到记录！";
    // Price's value "1,234.50" is not accepted as a number, and the message quotes it.
    QTest::newRow("a value that is not a number")
        << detail << QString(m_example.page).replace("34.00", "1,234.50") << "worked" << -1
        << "采集规则“交易详情页”字段“Price”的值“1,234.50”无效！";
    QTest::newRow("the item lines' mark not on the page")
        << detail << m_example.page << "worked, other lines" << -1
        << "采集规则“交易详情页”的循环标识“<TR class=goods>”在页面中没有找到，未采集到记录！";
    QTest::newRow("a list page that holds no order")
        << ListPath << listPage(QString()) << "list" << -1
        << "采集规则“已卖出的宝贝”的分段标识“<TBODY class=trade>”在页面中没有找到，未采集到记录！";
    // Box 1 is ticked but the only row carries flag=0.
    QTest::newRow("list rows, none with the ticked flag")
        << ListPath
        << listPage("<tbody class=\"trade\"><tr><td>订单编号：8001</td><td>flag=0;</td>"
                    "<td><a href=\"/trade/trade_detail.htm?id=8001\">详情</a></td></tr></tbody>")
        << "list" << 1 << "未发现指定旗子的订单，请核对旗子条件！  ";
}

void TestCollectMessages::failedRunSaysWhy()
{
    QFETCH(QString, path);
    QFETCH(QString, page);
    QFETCH(QString, rule);
    QFETCH(int, flag);
    QFETCH(QString, message);
    // List pages come from listPage already wrapped; detail bodies are wrapped here.
    const QString served = path.startsWith(ListPath) ? page : servedPage(page);
    m_server.route(path.section(QLatin1Char('?'), 0, 0),
                   [served](const FakeHttpServer::Request &) { return FakeHttpServer::Response::text(served.toUtf8()); });
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    if (rule == QLatin1String("list"))
        installListRule();
    else if (rule == QLatin1String("worked, marks as a browser shows them"))
        installWorkedRule(m_example, {{"OrderNO", "<span id=\"orderNo\">"}});
    else if (rule == QLatin1String("worked, other lines"))
        installWorkedRule(m_example, {}, QStringLiteral("<TR class=goods>"));
    else
        installWorkedRule(m_example);
    // -1 leaves every flag box unticked.
    if (flag >= 0)
        QTest::mouseClick(w->WebShop->FlagBoxes[flag], Qt::LeftButton);

    collect(w, path);
    QCOMPARE(shown(), QStringList{message});
    // A failed run writes no Order rows.
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"0"});
}

// What the page shows is what is stored: entities read as their characters, a
// character outside GBK kept; a value longer than its Long1 is cut and the run
// says so once.
void TestCollectMessages::valuesAsThePageShowsThem()
{
    QString trades;
    for (const char *no : {"7301", "7302"})
        trades += QStringLiteral("<tbody class=\"trade\"><tr><td>订单编号：%1</td><td>买家：a_very_long_buyer_name_%1</td>"
                                 "<td>留言：请开发票 &amp; 周六送</td></tr>"
                                 "<tr class=\"item\"><td class=\"title\">表情😀杯 &amp; &lt;礼盒装&gt;</td>"
                                 "<td class=\"price\">12.00</td><td class=\"qty\">1</td></tr></tbody>")
                      .arg(QString::fromLatin1(no));
    const QString served = listPage(trades);
    m_server.route(ListPath, [served](const FakeHttpServer::Request &) { return FakeHttpServer::Response::text(served.toUtf8()); });
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    const int rule = addRule({{"Name", "订单列表"}, {"URL", "list_sold_items.htm"}, {"CycSign1", "<TBODY class=trade>"},
                              {"CycSign", "<TR class=item>"}});
    addField(rule, "OrderNO", {{"Begin1", "订单编号："}, {"End1", "<"}});
    // Long1 0 here leads to the cut buyer name and the single message checked at the end.
    addField(rule, "TaobaoName", {{"Begin1", "买家："}, {"End1", "<"}, {"Long1", 0}});
    addField(rule, "BuyMemo", {{"Begin1", "留言："}, {"End1", "<"}, {"Long1", 200}});
    addField(rule, "ProductText", {{"Begin1", "<TD class=title>"}, {"End1", "<"}, {"Long1", 200}, {"isCyc", 1}});
    addField(rule, "Price", {{"Begin1", "<TD class=price>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Qty", {{"Begin1", "<TD class=qty>"}, {"End1", "<"}, {"isCyc", 1}});

    collect(w, ListPath);
    // Entities are stored as their characters and the emoji is kept; both orders get the same cut
    // name.
    QCOMPARE(rows("SELECT OrderNO, TaobaoName, BuyMemo, ProductText FROM [Order] ORDER BY OrderNO"),
             (QStringList{"7301|a_very_long_buyer_n|请开发票 & 周六送|表情😀杯 & <礼盒装>",
                          "7302|a_very_long_buyer_n|请开发票 & 周六送|表情😀杯 & <礼盒装>"}));
    // Although two values were cut, exactly one message is shown.
    QCOMPARE(shown(), QStringList{"采集规则“订单列表”字段“TaobaoName”的值长于Long1（20字节，汉字每字2字节），"
                                  "已截断为“a_very_long_buyer_n”，请加大Long1。"});
}

int main(int argc, char **argv)
{
    // Qt requires this attribute to be set before the QApplication is created, which is why main
    // is written out by hand.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCollectMessages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_collectmessages.moc"
