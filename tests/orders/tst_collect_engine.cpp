/*
 * Runs the page collector end to end and checks what it writes. Each test stores rules and fields
 * through the fixture's addRule and addField, hands a page to collect(), and reads the target
 * table back with rows(), which joins a row's columns with '|'. A page is its address up to the
 * first '<' followed by its markup, and rule lookup matches a rule's URL marker against that
 * address. init gives every test a fresh program folder, resets the global SysParams and
 * CollectRun, and routes Prompt messages into m_messages; cleanup undoes this in reverse.
 * Data-driven tests list their cases in a _data method and read each row with QFETCH.
 */
#include "CollectFixture.h"
#include "foundation/Prompt.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "tests/support/Bounded.h"
#include <QTimer>
#include <memory>

using namespace CollectFixture;

namespace {

// The tests use this column list to compare written lines. The columns are in the order the
// expected strings list them.
const QString Lines = QStringLiteral(
    "SELECT OrderNO, ProductName, Qty, Price, ExpressFee, Rebate, SellerID, TaobaoName, OrderStateNO "
    "FROM [Order] ORDER BY OrderNO");

// The order-list rule of collect/orderlist.htm: records at each TBODY, lines at
// each item row, closed trades and gifts rejected, the paid total spread.
int addOrderListRule()
{
    // CycSign1 starts a record at each order's TBODY, and CycSign cuts that record into lines at
    // each item row. Fields with isCyc are read once per line; the others are read once per
    // record. On the fixture this gives three orders and six lines.
    const int r = addRule({{"URL", "itemlist.htm"}, {"CycSign1", "<TBODY class=rec>"}, {"CycSign", "<TR class=item>"}});
    // The status cell is read twice: here against the exception list, and again below for
    // OrderState through a Dispose step. collectsOrderList shows OrderStateNO values of 2 and 3.
    addField(r, "FH_Error", {{"Begin1", "<TD class=st>"}, {"End1", "</TD>"}, {"ExceptValue", "/交易关闭/"}});
    addField(r, "OrderNO", {{"Begin1", "订单号："}, {"End1", "</TD>"}});
    addField(r, "OrderState", {{"Begin1", "<TD class=st>"}, {"End1", "</TD>"}, {"Dispose", "订单状态归类"}});
    addField(r, "TaobaoName", {{"Begin1", "买家："}, {"End1", "</TD>"}});
    // With OneTimes the fee goes to the first line of its order only. In collectsOrderList, 10
    // appears on 1001-1 and not on 1001-2 or 1001-3.
    addField(r, "ExpressFee", {{"Begin1", "<TD class=fee>"}, {"End1", "</TD>"}, {"OneTimes", 1}});
    // The paid total is the value that paidTotalSpread compares with the sum of the order's lines.
    // Any difference lands as Rebate on the order's last line.
    addField(r, "Bank", {{"Begin1", "<TD class=paid>"}, {"End1", "</TD>"}, {"Dispose", "挤出折扣"}});
    // With isGG the seller may sit outside the record text. In oneOrderOfManyLines it is in a head
    // DIV before the first TBODY, and every line still gets it.
    addField(r, "SellerID", {{"Begin1", "卖家："}, {"End1", "</DIV>"}, {"isGG", 1}});
    // A field with an exception list never keeps its value: the test has a field of its own.
    addField(r, "StockAddr", {{"Begin1", "<TD class=t>"}, {"End1", "</TD>"}, {"isCyc", 1}, {"ExceptValue", "/赠品/"}});
    // These three are read per line, so one order with three item rows yields 1001-1, 1001-2 and
    // 1001-3.
    addField(r, "ProductName", {{"Begin1", "<TD class=t>"}, {"End1", "</TD>"}, {"isCyc", 1}});
    addField(r, "Price", {{"Begin1", "<TD class=p>"}, {"End1", "</TD>"}, {"isCyc", 1}});
    addField(r, "Qty", {{"Begin1", "<TD class=q>"}, {"End1", "</TD>"}, {"isCyc", 1}});
    return r;
}

// A detail page: the whole page is one record with one line.
int addDetailRule()
{
    // The rule has no CycSign1 or CycSign, so the whole page is one record with one line. The
    // OrderNO is then stored without a "-n" suffix.
    const int r = addRule({{"URL", "detail.htm"}});
    addField(r, "OrderNO", {{"Begin1", "订单号："}, {"End1", "</DIV>"}});
    addField(r, "ProductName", {{"Begin1", "<TD class=t>"}, {"End1", "</TD>"}});
    addField(r, "TaobaoName", {{"Begin1", "买家："}, {"End1", "</DIV>"}});
    return r;
}

// The text before the first '<' is the address, and it contains detail.htm, so the rule from
// addDetailRule matches it. Callers append markup after </TABLE> to add fields.
QString detailPage(const QString &orderNO, const QString &product = QStringLiteral("纯棉T恤"))
{
    return QStringLiteral("http://trade.example.com/detail.htm?id=1<DIV>订单号：%1</DIV><DIV>买家：buyer_x</DIV>"
                          "<TABLE><TR><TD class=t>%2</TD></TR></TABLE>")
        .arg(orderNO, product);
}

// Converts test text to the engine's GBK form, so markers are compared as GBK bytes rather than as
// Unicode.
GbkString g(const QString &s)
{
    return GbkString::fromUnicode(s);
}

} // namespace

// Every slot runs between init and cleanup, so each test starts on an empty database with no rows
// left by an earlier test.
class TestCollectEngine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void splitRecords_data();
    void splitRecords();
    void orderLineKeys_data();
    void orderLineKeys();

    void ruleLookup_data();
    void ruleLookup();
    void collectsOrderList();
    void paidTotalSpread_data();
    void paidTotalSpread();
    void fieldValues_data();
    void fieldValues();
    void addedValues_data();
    void addedValues();
    void recollect_data();
    void recollect();
    void duplicateSearchMatchesOwnLinesOnly_data();
    void duplicateSearchMatchesOwnLinesOnly();
    void listRuleWithKeepList();
    void inheritedValuesOnlyFillNulls();
    void noRuleMessageOncePerEngine();
    void productRuleCounting();
    void memoFlagAskedAfterCommit();
    void memoFlagTimesOut();

    void badPages_data();
    void badPages();
    void unknownColumnWritesNothing();
    void malformedNumberEndsRunKeepingEarlierRecords();
    void refusedLineUndoesItsRecordOnly_data();
    void refusedLineUndoesItsRecordOnly();
    void countsRecordsWrittenOnly();
    void valuesCutToTheirColumns_data();
    void valuesCutToTheirColumns();
    void oneOrderOfManyLines();

private:
    // Owns the temporary program folder. Resetting it in cleanup ends the test's database.
    std::unique_ptr<ProgramFolder> m_pf;
    // Each entry is "caption:text" for one prompt the engine showed, in the order they were shown.
    QStringList m_messages;
};

void TestCollectEngine::init()
{
    // A new folder per test keeps rules and orders from leaking between tests. connect() must
    // succeed before DM is used below.
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->connect());
    SysParams = TSysParams();
    CollectRun = TCollectRun();
    // A fixed batch lets tests compare CjBatch with a literal, as collectsOrderList does with
    // 240501120000.
    CollectRun.CollectBatch = QStringLiteral("240501120000");
    // The in-memory list table must exist before a list rule such as the one in
    // listRuleWithKeepList writes rows into it.
    DM->ClientDataSet1.createDataSet();
    m_messages.clear();
    Prompt::Handlers h;
    // The handler answers every prompt with the button it is given, so no dialog waits for a user.
    // It still records the caption and text.
    h.message = [this](const QString &text, const QString &caption, Prompt::Icon, int, Prompt::Button b) {
        m_messages << caption + QLatin1Char(':') + text;
        return b;
    };
    Prompt::install(h);
}

void TestCollectEngine::cleanup()
{
    // Prompt handlers are cleared before DM is deleted. Setting DM to null lets the next init's
    // connect() start from nothing.
    Prompt::install({});
    delete DM;
    DM = nullptr;
    m_pf.reset();
}

void TestCollectEngine::splitRecords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QStringList>("signs");   // CycSign1, CycSign2, TDSign, TDSign1
    QTest::addColumn<QStringList>("records");

    // "x" comes before the first marker and belongs to no record. Each "<R>" then opens one record
    // that runs to the next marker.
    QTest::newRow("each marker starts a record") << "x<R>a<R>b" << "" << QStringList{"<R>", "", "", ""}
                                                 << QStringList{"a", "b"};
    // "c" has no anchor after it, so it is dropped. Each kept record runs up to and including its
    // anchor, giving "a<A>" and "b<A>".
    QTest::newRow("records stop at the last anchor") << "<R>a<A><R>b<A><R>c" << "" << QStringList{"<R>", "", "<A>", ""}
                                                     << QStringList{"a<A>", "b<A>"};
    // "skip" has no anchor before the next marker, so only the record that reaches "<A>" survives.
    QTest::newRow("two markers before one anchor") << "<R>skip<R>b<A>" << "" << QStringList{"<R>", "", "<A>", ""}
                                                   << QStringList{"b<A>"};
    QTest::newRow("second sign when the first is absent") << "<S>a<S>b" << "" << QStringList{"<R>", "<S>", "", ""}
                                                          << QStringList{"a", "b"};
    // "<A>" never occurs, so the second anchor "<B>" closes the records instead.
    QTest::newRow("second anchor when the first leads nowhere")
        << "<R>a<B><R>b<B>" << "" << QStringList{"<R>", "", "<A>", "<B>"} << QStringList{"a<B>", "b<B>"};
    QTest::newRow("no marker in the page") << "nothing here" << "" << QStringList{"<R>", "", "", ""} << QStringList{};
    // With a loop marker, the text after each "<I>" becomes an entry and "head" is dropped.
    QTest::newRow("loop marker cuts a record into lines")
        << "head<I>1<I>2" << "<I>" << QStringList{"<R>", "", "", ""} << QStringList{"1", "2"};
    // GBK encodes each of these characters as two bytes. The split still gives whole characters,
    // so the search for "<R>" does not match across those bytes.
    QTest::newRow("GBK: a marker never matches inside a character")
        << "<R>一<R>二" << "" << QStringList{"<R>", "", "", ""} << QStringList{"一", "二"};
}

void TestCollectEngine::splitRecords()
{
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QFETCH(QStringList, signs);
    QFETCH(QStringList, records);
    // The four strings of the "signs" column fill the two record signs and the two anchors in that
    // order. An empty string means the sign is not used.
    TCollect::RecordSigns s;
    s.sign[0] = g(signs.at(0));
    s.sign[1] = g(signs.at(1));
    s.anchor = g(signs.at(2));
    s.anchor1 = g(signs.at(3));
    QStringList got;
    for (const GbkString &r : TCollect::SplitRecords(g(text), g(marker), s))
        got << r.toUnicode();
    QCOMPARE(got, records);
}

void TestCollectEngine::orderLineKeys_data()
{
    QTest::addColumn<QString>("orderNO");
    QTest::addColumn<bool>("isLine");
    QTest::newRow("the number itself") << "123" << true;
    QTest::newRow("a numbered line") << "123-2" << true;
    QTest::newRow("line ten") << "123-10" << true;
    QTest::newRow("a longer number") << "1234" << false;
    QTest::newRow("dash without digits") << "123-" << false;
    QTest::newRow("dash and letters") << "123-A" << false;
    QTest::newRow("another trade's line") << "1234-1" << false;
}

void TestCollectEngine::orderLineKeys()
{
    QFETCH(QString, orderNO);
    QFETCH(bool, isLine);
    // The same key is checked twice: by the pure function, and by DM->OrderLineNOs over a table
    // holding all seven keys. Both must agree.
    QCOMPARE(TDM::IsOrderLineOf(orderNO, "123"), isLine);
    // Rows are added once per data row. Each test starts with an empty table, so the seven keys
    // never repeat.
    for (const char *no : {"123", "123-2", "123-10", "1234", "123-", "123-A", "1234-1"})
        insertRow("[Order]", {{"OrderNO", no}});
    QCOMPARE(DM->OrderLineNOs("123").contains(orderNO), isLine);
}

void TestCollectEngine::ruleLookup_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("rule");   // name of the rule found, empty for none
    QTest::newRow("the first stored marker wins, not the longest")
        << "http://trade.example.com/trade/itemlist.htm<HTML>" << "短标记";
    QTest::newRow("markers compare with case") << "http://TRADE.example.com/x.htm<HTML>" << "";
    // For an API answer the address is everything before the first '<': the method line, the URL
    // and "SellerID:". It contains "taobao.item.get" but not "trade".
    QTest::newRow("an API answer by its method name")
        << "taobao.item.get;\r\nhttp://gw.example.com/router/rest?sign=X\r\nSellerID:<示例小店>\r\n<?xml?>"
        << "商品接口";
    // "taobao.trades.sold.get" contains "trade", so the short marker is found first here too.
    QTest::newRow("a short marker shadows the API method too")
        << "taobao.trades.sold.get;\r\nhttp://gw.example.com/router/rest\r\nSellerID:<示例小店>\r\n<?xml?>" << "短标记";
    QTest::newRow("the address ends at the first '<'") << "<HTML>trade</HTML>" << "";
    QTest::newRow("no '<' at all") << "http://trade.example.com/trade/" << "";
}

void TestCollectEngine::ruleLookup()
{
    QFETCH(QString, page);
    QFETCH(QString, rule);
    // The group row has an empty URL and is never a match. The three rules after it name it as
    // FatherId 1.
    addRule({{"Name", "分组"}, {"URL", ""}});   // a group: never chosen
    addRule({{"Name", "短标记"}, {"FatherId", 1}, {"URL", "trade"}});
    addRule({{"Name", "长标记"}, {"FatherId", 1}, {"URL", "trade/itemlist.htm"}});
    addRule({{"Name", "商品接口"}, {"FatherId", 1}, {"URL", "taobao.item.get"}});
    // FindCollectRule reports whether a rule matched and leaves AdoCJMaster showing that rule.
    // When nothing matches, it shows the three child rules without the group.
    QCOMPARE(DM->FindCollectRule(page), !rule.isEmpty());
    QStringList visible;
    for (DM->AdoCJMaster.first(); !DM->AdoCJMaster.eof(); DM->AdoCJMaster.next())
        visible << DM->AdoCJMaster.fieldByName("Name").asString();
    const QStringList expected = rule.isEmpty() ? QStringList{"短标记", "长标记", "商品接口"} : QStringList{rule};
    QCOMPARE(visible, expected);
}

void TestCollectEngine::collectsOrderList()
{
    addOrderListRule();
    collect(fixture("orderlist.htm"));
    // 1002 has a single line and keeps its bare number, while 1001 and 1003 get "-1", "-2" and so
    // on. Rebate 15 on 1001-3 is 110 from the lines and fee minus the 95.00 paid.
    QCOMPARE(rows(Lines), (QStringList{
                              "1001-1|纯棉T恤|2|30|10||示例小店|buyer_a|2",
                              "1001-2|短裤|1|20|||示例小店|buyer_a|2",
                              "1001-3|袜子|4|5||15|示例小店|buyer_a|2",
                              "1002|围巾|1|45.5|||示例小店|buyer_b|3",
                              "1003-1|帽子|1|25|||示例小店|buyer_c|2",
                              "1003-2|手套|2|15|||示例小店|buyer_c|2",
                          }));
    // A single distinct row means every written line has IsGet set, the run's batch, and the
    // print, out and repeat flags cleared.
    QCOMPARE(rows("SELECT DISTINCT IsGet, CjBatch, isPrint, isOut, isRepeat FROM [Order]"),
             QStringList{"True|240501120000|False|False|False"});
    // The count is of records, not lines: six lines from three orders give 3.
    QCOMPARE(CollectRun.CollectedCount, 3);
    QCOMPARE(CollectRun.RepeatCount, 0);
    QVERIFY(CollectRun.CollectDataChanged);
}

void TestCollectEngine::paidTotalSpread_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("rebate");
    // Order 1001's lines total 2×30 + 1×20 + 4×5 = 100, plus the fee of 10, giving 110. Paid 95.00
    // leaves a rebate of 15.
    QTest::newRow("less than the lines") << "95.00" << "15";
    QTest::newRow("equal to the lines") << "110.00" << "";
    // 110 − 112.50 gives a rebate of −2.5.
    QTest::newRow("more than the lines") << "112.50" << "-2.5";
    // 110 − 109.996 is 0.004, which rounds to 0 at the cent, so no line ends with a non-zero
    // rebate.
    QTest::newRow("to the cent") << "109.996" << "0";
    // A paid cell that is not a number leaves every Rebate null.
    QTest::newRow("no number: no spreading") << "免运费" << "";
}

void TestCollectEngine::paidTotalSpread()
{
    QFETCH(QString, paid);
    QFETCH(QString, rebate);
    addOrderListRule();
    QString page = fixture("orderlist.htm");
    // Only the paid cell of 1001 is changed. The fixture holds it as 95.00.
    page.replace("<TD class=paid>95.00</TD>", "<TD class=paid>" + paid + "</TD>");
    collect(page);
    // The equal case writes Rebate 0 - 0; only the last line of the paid order changes.
    const QStringList got = rows("SELECT OrderNO, Rebate FROM [Order] WHERE Rebate <> 0 ORDER BY OrderNO");
    // With a rebate of 0 or none, no row passes the "Rebate <> 0" filter and the list is empty.
    QCOMPARE(got, rebate.isEmpty() || rebate == "0" ? QStringList{} : QStringList{"1001-3|" + rebate});
    // A paid total belongs to its own order: the next orders get no rebate.
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order] WHERE OrderNO NOT LIKE '1001%' AND Rebate IS NOT NULL"),
             QStringList{"0"});
}

void TestCollectEngine::fieldValues_data()
{
    QTest::addColumn<QVariantMap>("field");
    QTest::addColumn<QString>("expected");
    // Each case reads "第一第二" from the <B> cell that fieldValues appends to the detail page.
    const QVariantMap plain{{"Begin1", "<B>"}, {"End1", "</B>"}};
    QVariantMap excepted = plain;
    excepted.insert("ExceptValue", "/交易关闭/");
    excepted.insert("DefaultValue", " 默认 ");
    // "第一第二" is not "交易关闭", so the default replaces it. The default's spaces are trimmed, so " 默认
    // " is stored as "默认".
    QTest::newRow("exception list: a value not listed becomes the default") << excepted << "默认";
    QVariantMap onlyListed = plain;
    onlyListed.insert("ExceptValue", "=/第一第二/");
    onlyListed.insert("DefaultValue", "D");
    // With a leading '=', the list names the values that pass. "第一第二" is listed and is stored as
    // the default "D".
    QTest::newRow("'=' list: a listed value passes, as its default") << onlyListed << "D";
    QTest::newRow("empty Begin1 always gives the default") << QVariantMap{{"DefaultValue", "固定"}} << "固定";
    // Inside "第一第二", the text between the first "第" and the following "二" is "一第".
    QTest::newRow("second cut") << QVariantMap{{"Begin1", "<B>"}, {"End1", "</B>"}, {"Begin2", "第"}, {"End2", "二"}}
                                << "一第";
    // DelBefor第 turns "第一第二" into "一第二". The replacement then changes "一" to "1", giving "1第二", so
    // the Dispose steps run in their numbered order.
    QTest::newRow("two operations in order")
        << QVariantMap{{"Begin1", "<B>"}, {"End1", "</B>"}, {"Dispose", "DelBefor第"}, {"Dispose1", "替换处理一->1"}}
        << "1第二";
}

void TestCollectEngine::fieldValues()
{
    QFETCH(QVariantMap, field);
    QFETCH(QString, expected);
    const int r = addDetailRule();
    addField(r, "Memo", field);
    // The appended <B> cell is the one source the Memo field reads in every case.
    collect(detailPage("2001").replace("</TABLE>", "</TABLE><B>第一第二</B>"));
    QCOMPARE(rows("SELECT Memo FROM [Order]"), QStringList{expected});
}

void TestCollectEngine::addedValues_data()
{
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("calculate");
    QTest::addColumn<QString>("expected");
    // The two values are 3 and 4.5. With isCalcu they are summed to 7.5; without it they are
    // joined as text, giving "34.5".
    QTest::newRow("summed in the value set") << false << true << "7.5";
    QTest::newRow("appended in the value set") << false << false << "34.5";
    QTest::newRow("summed on the line") << true << true << "7.5";
    QTest::newRow("appended on the line") << true << false << "34.5";
}

void TestCollectEngine::addedValues()
{
    QFETCH(bool, loop);
    QFETCH(bool, calculate);
    QFETCH(QString, expected);
    // With loop the record is cut into lines at "<TABLE>" and the fields are read per line. The
    // result is the same either way.
    const int r = addRule({{"URL", "detail.htm"}, {"CycSign", loop ? "<TABLE>" : ""}});
    addField(r, "OrderNO", {{"Begin1", "订单号："}, {"End1", "</DIV>"}});
    // One column met twice in the record: the second value adds to the first.
    for (const QString mark : {"N1", "N2"})
        addField(r, "Memo", {{"Begin1", "<" + mark + ">"}, {"End1", "</" + mark + ">"}, {"isAdd", 1},
                             {"isCalcu", calculate ? 1 : 0}, {"isCyc", loop ? 1 : 0}});
    collect(detailPage("2005").replace("</TABLE>", "<N1>3</N1><N2>4.5</N2></TABLE>"));
    QCOMPARE(rows("SELECT OrderNO, Memo FROM [Order]"), QStringList{"2005|" + expected});
}

void TestCollectEngine::recollect_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("refresh off") << false;
    QTest::newRow("refresh on") << true;
}

void TestCollectEngine::recollect()
{
    QFETCH(bool, refresh);
    addOrderListRule();
    const QString page = fixture("orderlist.htm");
    collect(page);
    // This imitates work done after the first run, so the test can show what a second run keeps.
    DM->ADOConnection1.exec("UPDATE [Order] SET IsGet = 0, isPrint = 1, ProductName = '改过'");
    QString changed = page;
    changed.replace("袜子", "棉袜");
    // A fresh CollectRun clears the counters and sets a new batch. The expected CjBatch still
    // shows the first batch, so repeats keep their old batch.
    CollectRun = TCollectRun();
    CollectRun.CollectBatch = "240502080000";
    collect(changed, refresh);

    // In both modes every row is marked isRepeat and keeps the IsGet, isPrint and CjBatch set
    // after the first run. Only the collected columns change under refresh.
    QCOMPARE(rows("SELECT DISTINCT isRepeat, IsGet, isPrint, CjBatch FROM [Order]"),
             QStringList{"True|False|True|240501120000"});
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"6"});
    QCOMPARE(rows("SELECT ProductName FROM [Order] WHERE OrderNO = '1001-3'"),
             QStringList{refresh ? "棉袜" : "改过"});
    // Without refresh, repeated records are neither counted nor rewritten. With refresh, all three
    // are counted both as repeats and as collected.
    QCOMPARE(CollectRun.RepeatCount, refresh ? 3 : 0);
    QCOMPARE(CollectRun.CollectedCount, refresh ? 3 : 0);
    QVERIFY(CollectRun.CollectDataChanged);
}

void TestCollectEngine::duplicateSearchMatchesOwnLinesOnly_data()
{
    QTest::addColumn<QString>("collected");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("repeated");   // existing keys marked isRepeat
    QTest::addColumn<bool>("written");
    // "1234" and "1234-1" are other keys, so nothing is marked and 123 is written as new.
    QTest::newRow("123 is not 1234") << "123" << QStringList{"1234", "1234-1"} << QStringList{} << true;
    // An existing line of 123 makes the collected 123 a repeat. Only 123's own lines are marked,
    // and nothing new is written.
    QTest::newRow("the lines of 123") << "123" << QStringList{"123-1", "123-2", "1234"} << QStringList{"123-1", "123-2"}
                                      << false;
    QTest::newRow("123 itself") << "123" << QStringList{"123"} << QStringList{"123"} << false;
    QTest::newRow("dash and letters is another key") << "123" << QStringList{"123-A"} << QStringList{} << true;
    // '%' and '_' must match only themselves. If they acted as LIKE wildcards, "1234" or "12_"
    // would be marked.
    QTest::newRow("LIKE marks are plain characters") << "12%" << QStringList{"1234", "12_"} << QStringList{} << true;
    // A quote in the key must neither break the lookup nor miss "12'3-1".
    QTest::newRow("a quote in the key") << "12'3" << QStringList{"12'3-1"} << QStringList{"12'3-1"} << false;
}

void TestCollectEngine::duplicateSearchMatchesOwnLinesOnly()
{
    QFETCH(QString, collected);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, repeated);
    QFETCH(bool, written);
    addDetailRule();
    for (const QString &no : existing)
        insertRow("[Order]", {{"OrderNO", no}, {"isRepeat", 0}});
    collect(detailPage(collected));
    QCOMPARE(rows("SELECT OrderNO FROM [Order] WHERE isRepeat = 1 ORDER BY OrderNO"), repeated);
    // The table holds the seeded keys plus one row when the collected order is new.
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{QString::number(existing.size() + (written ? 1 : 0))});
    QCOMPARE(CollectRun.CollectedCount, written ? 1 : 0);
}

void TestCollectEngine::listRuleWithKeepList()
{
    // isMaster makes this a list rule. Each order row goes to the in-memory list ClientDataSet1
    // instead of being collected into [Order].
    const int r = addRule({{"URL", "list.htm"}, {"isMaster", 1}, {"CycSign1", "<TR class=o>"}});
    addField(r, "OrderNO", {{"Begin1", "no="}, {"End1", ";"}});
    // Long1 lets the link be up to 100 characters. The expected URLs are shorter.
    addField(r, "Detail_URL", {{"Begin1", "<A href="}, {"End1", ">"}, {"Long1", 100}});
    // With toSub the value is also added to the row's toSub column as "name=value|", which gives
    // "SellTag=2|".
    addField(r, "SellTag", {{"Begin1", "flag="}, {"End1", ";"}, {"toSub", 1}});
    // With isSaveM the value is written to [Order] as well as to the list.
    addField(r, "TaobaoName", {{"Begin1", "buyer="}, {"End1", ";"}, {"isSaveM", 1}});
    const QString page = "http://trade.example.com/list.htm<TABLE>"
                         "<TR class=o><TD>no=3001;flag=2;buyer=张三;<A href=http://x/d.htm?id=3001>详情</A></TD></TR>"
                         "<TR class=o><TD>no=3002;flag=0;buyer=李四;<A href=http://x/d.htm?id=3002>详情</A></TD></TR>"
                         "</TABLE>";
    collect(page);

    QStringList list;
    MemTable &c = DM->ClientDataSet1;
    for (c.first(); !c.eof(); c.next())
        list << QStringList{c.fieldByName("OrderNO").asString(), c.fieldByName("SellTag").asString(),
                            c.fieldByName("Detail_URL").asString(), c.fieldByName("toSub").asString()}
                    .join('|');
    QCOMPARE(list, (QStringList{"3001|2|http://x/d.htm?id=3001|SellTag=2|",
                                "3002|0|http://x/d.htm?id=3002|SellTag=0|"}));
    // The table gets the saved fields only, and list rows are not ticked as collected.
    QCOMPARE(rows("SELECT OrderNO, TaobaoName, SellTag, IsGet, CjBatch FROM [Order] ORDER BY OrderNO"),
             (QStringList{"3001|张三|0|False|", "3002|李四|0|False|"}));
    QCOMPARE(CollectRun.CollectedCount, 0);
}

void TestCollectEngine::inheritedValuesOnlyFillNulls()
{
    addDetailRule();
    // The fourth argument holds inherited pairs separated by '|'. TaobaoName is already set by the
    // page and is kept, while Memo and SellTag were null and are filled.
    collect(detailPage("2002"), false, true, "TaobaoName=列表买家|Memo=来自列表|SellTag=3|Mobile=丢弃");
    QCOMPARE(rows("SELECT TaobaoName, Memo, SellTag, Mobile FROM [Order]"),
             // The text after the last "|" is no pair.
             QStringList{"buyer_x|来自列表|3|"});
}

void TestCollectEngine::noRuleMessageOncePerEngine()
{
    addDetailRule();
    // One engine runs twice. The no-rule message is shown on its first run only, while noRuleCount
    // counts both runs.
    TCollect engine;
    for (int i = 0; i < 2; ++i) {
        engine.Setup(&DM->AdoCJDetail, "http://elsewhere.example.com/page.htm<BODY></BODY>", {}, false, false, true);
        engine.Run();
    }
    QCOMPARE(m_messages, QStringList{"消息:采集规则未定义(不存在)！"});
    QCOMPARE(engine.noRuleCount(), 2);

    // A NoRuleMessage in CollectRun replaces the standard text. Each collect() call adds one
    // message here, giving 1 + 2 = 3.
    CollectRun.NoRuleMessage = "当前页面无订单可采集";
    collect("no address marker here");
    // The page starts with '<', so its address is empty and "detail.htm" in the body does not
    // select a rule.
    collect("<HTML>detail.htm</HTML>");   // the address is empty: no rule, whatever the text holds
    QCOMPARE(m_messages.size(), 3);
    QCOMPARE(m_messages.last(), QString("消息:当前页面无订单可采集"));
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"0"});
}

void TestCollectEngine::productRuleCounting()
{
    // TableType 1 with KeyWordName writes to Product and checks repeats on Num_iid, not on
    // OrderNO.
    const int r = addRule({{"URL", "onsale.htm"}, {"TableName", "[Product]"}, {"TableType", 1}, {"KeyWordName", "Num_iid"},
                           {"CycSign1", "<TR class=i>"}});
    addField(r, "Num_iid", {{"Begin1", "id="}, {"End1", ";"}});
    addField(r, "ProductText", {{"Begin1", "title="}, {"End1", ";"}});
    const QString page = "http://seller.example.com/onsale.htm<TABLE><TR class=i>id=11;title=T恤;"
                         "<TR class=i>id=12;title=短裤;</TABLE>";
    // The seeded product has ProductID 40, so the new ones get 41 and 42, each above the highest
    // existing ID.
    insertRow("Product", {{"ProductID", 40}, {"ProductNO", "P40"}});
    CollectRun.NewProductTypeId = 7;
    collect(page, false, false);
    // Each new product gets the next ProductID and CollectRun.NewProductTypeId as its TypeID.
    QCOMPARE(rows("SELECT Num_iid, ProductText, ProductID, TypeID FROM Product WHERE Num_iid IS NOT NULL ORDER BY Num_iid"),
             (QStringList{"11|T恤|41|7", "12|短裤|42|7"}));
    QCOMPARE(CollectRun.CollectedCount, 2);

    // Counters are reset between runs, so each pair of counts below belongs to one run only.
    CollectRun.resetCounters();
    collect(page, false, false);
    QCOMPARE(CollectRun.RepeatCount, 2);
    QCOMPARE(CollectRun.CollectedCount, 0);
    CollectRun.resetCounters();
    // With refresh the two repeats are rewritten and counted as collected. The row count below
    // shows none is added.
    collect(page, true, false);
    QCOMPARE(CollectRun.RepeatCount, 2);
    QCOMPARE(CollectRun.CollectedCount, 2);
    // Three rows: the seeded product plus the two collected ones, which repeated runs never
    // duplicate.
    QCOMPARE(rows("SELECT COUNT(*) FROM Product"), QStringList{"3"});
}

void TestCollectEngine::memoFlagAskedAfterCommit()
{
    SysParams.isCJSellTag = true;
    SysParams.isUpdateSellTag = true;
    const int r = addDetailRule();
    addField(r, "SellTag", {{"Begin1", "买家："}, {"End1", "</DIV>"}, {"Dispose", "旗子"}});
    bool askedInTransaction = true;
    QString asked;
    // The memo page's timer answers the hand-over a moment later.
    QTimer memoPage;
    // The timer stands in for the memo page. It answers only while a request is pending, and it
    // records whether the connection was inside a transaction at that moment.
    connect(&memoPage, &QTimer::timeout, [&] {
        if (!CollectRun.MemoRequestBusy)
            return;
        askedInTransaction = DM->ADOConnection1.inTransaction();
        asked = CollectRun.MemoRequestText;
        CollectRun.MemoRequestText = "4";
        CollectRun.MemoRequestBusy = false;
    });
    // A 5 ms interval answers while collect() waits, so the engine must keep the event loop
    // running during the wait.
    memoPage.start(5);
    collect(detailPage("2003"));
    // The text asked for is the SellTag field's cut, "buyer_x". The answer "4" is what gets
    // stored.
    QCOMPARE(asked, QString("buyer_x"));
    QVERIFY(!askedInTransaction);
    QCOMPARE(rows("SELECT OrderNO, SellTag FROM [Order]"), QStringList{"2003|4"});
}

void TestCollectEngine::memoFlagTimesOut()
{
    SysParams.isCJSellTag = true;
    SysParams.isUpdateSellTag = true;
    const int r = addDetailRule();
    addField(r, "SellTag", {{"Begin1", "买家："}, {"End1", "</DIV>"}, {"Dispose", "旗子"}});
    // No one answers here. After flagTimeoutMs the engine stores flagDefault and clears
    // MemoRequestBusy.
    TCollectServices s;
    s.flagTimeoutMs = 30;
    s.flagDefault = "1";
    collect(detailPage("2004"), false, true, {}, s);
    QCOMPARE(rows("SELECT OrderNO, SellTag FROM [Order]"), QStringList{"2004|1"});
    QVERIFY(!CollectRun.MemoRequestBusy);
}

void TestCollectEngine::badPages_data()
{
    QTest::addColumn<QString>("edit");     // "cut:<text>" cuts the page before it; "drop:<text>" removes it
    QTest::addColumn<QStringList>("lines");
    // The cut falls inside 1002's price cell, yet 1002 is still written. Every order before the
    // cut point is kept.
    QTest::newRow("truncated in the second order") << "cut:<TD class=p>45.50"
                                                   << QStringList{"1001-1", "1001-2", "1001-3", "1002"};
    // The cut falls inside 1002's TBODY marker, so only 1001's three lines remain.
    QTest::newRow("truncated inside a marker") << "cut:class=rec><TR><TD class=no>订单号：1002"
                                               << QStringList{"1001-1", "1001-2", "1001-3"};
    // Only 1002's order-number cell is removed. 1002 writes nothing, while 1003 before and after
    // it is unaffected.
    QTest::newRow("a marker missing mid-record") << "drop:<TD class=no>订单号：1002</TD>"
                                                 << QStringList{"1001-1", "1001-2", "1001-3", "1003-1", "1003-2"};
}

void TestCollectEngine::badPages()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, lines);
    addOrderListRule();
    QString page = fixture("orderlist.htm");
    // The text after the first ':' is what gets cut or dropped.
    const QString what = edit.section(':', 1);
    if (edit.startsWith("cut:"))
        page.truncate(page.indexOf(what));
    else
        page.remove(what);
    collect(page);
    QCOMPARE(rows("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), lines);
}

void TestCollectEngine::unknownColumnWritesNothing()
{
    const int r = addOrderListRule();
    // The field names a column [Order] lacks. The run must fail with a CollectError naming it,
    // before any row is written.
    addField(r, "NoSuchColumn", {{"Begin1", "<TD class=st>"}, {"End1", "</TD>"}});
    try {
        collect(fixture("orderlist.htm"));
        QFAIL("the run went on");
    } catch (const CollectError &e) {
        QVERIFY2(e.message().contains("NoSuchColumn"), qPrintable(e.message()));
    }
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"0"});
}

void TestCollectEngine::malformedNumberEndsRunKeepingEarlierRecords()
{
    const int r = addOrderListRule();
    // Weight is read per line and negated, so a value of 0.5 is stored as −0.5.
    addField(r, "Weight", {{"Begin1", "<TD class=w>"}, {"End1", "</TD>"}, {"isCyc", 1}, {"Dispose", "数值取反"}});
    QString page = fixture("orderlist.htm");
    page.replace("<TD class=p>45.50</TD>", "<TD class=p>45.50</TD><TD class=w>0.5</TD>");   // 1002
    // "2x" is not a number, so the run stops at 1003's last line.
    page.replace("<TD class=q>2</TD></TR>\n</TBODY>", "<TD class=q>2</TD><TD class=w>2x</TD></TR>\n</TBODY>");   // 1003's last line
    try {
        collect(page);
        QFAIL("the run went on");
    } catch (const CollectError &e) {
        // The message must name the rule, the field and the bad value.
        for (const char *part : {"规则", "Weight", "2x"})
            QVERIFY2(e.message().contains(QString::fromUtf8(part)), qPrintable(e.message()));
    }
    // 1001 has no Weight cell and stores null. 1002 is kept with −0.5, and 1003 is absent because
    // its record is undone.
    QCOMPARE(rows("SELECT OrderNO, Weight FROM [Order] ORDER BY OrderNO"),
             (QStringList{"1001-1|", "1001-2|", "1001-3|", "1002|-0.5"}));
}

void TestCollectEngine::refusedLineUndoesItsRecordOnly_data()
{
    QTest::addColumn<QString>("raise");
    QTest::addColumn<bool>("allKept");
    // RAISE(ABORT) undoes only the refused statement, and the engine undoes the rest of 1003's
    // record.
    QTest::newRow("statement refused") << "ABORT" << true;
    // The database ends the whole transaction (as on a full disk): the records not
    // yet committed go with it, and its own message says why.
    QTest::newRow("transaction ended") << "ROLLBACK" << false;
}

void TestCollectEngine::refusedLineUndoesItsRecordOnly()
{
    QFETCH(QString, raise);
    QFETCH(bool, allKept);
    addOrderListRule();
    // The database refuses the second line of 1003, after its first went in.
    DM->ADOConnection1.exec("CREATE TRIGGER refuse BEFORE INSERT ON [Order] WHEN NEW.OrderNO = '1003-2' "
                            "BEGIN SELECT RAISE(" + raise + ", 'refused'); END");
    try {
        collect(fixture("orderlist.htm"));
        QFAIL("the run went on");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("refused"), qPrintable(e.message()));
    }
    // Whatever the database did, the engine must not leave a transaction open.
    QVERIFY(!DM->ADOConnection1.inTransaction());
    const QStringList before{"1001-1", "1001-2", "1001-3", "1002"};
    const QStringList kept = rows("SELECT OrderNO FROM [Order] ORDER BY OrderNO");
    if (allKept)
        QCOMPARE(kept, before);
    else   // whole records only, those committed before
        QVERIFY2(QList<QStringList>({{}, before.mid(0, 3), before}).contains(kept), qPrintable(kept.join(',')));
    // The connection goes on: the next page is written.
    DM->ADOConnection1.exec("DROP TRIGGER refuse");
    // The same page collected again now writes 1003's two lines. 1001 and 1002 are repeats if they
    // were kept.
    collect(fixture("orderlist.htm"));
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order] WHERE OrderNO LIKE '1003-%'"), QStringList{"2"});
}

void TestCollectEngine::countsRecordsWrittenOnly()
{
    addOrderListRule();
    QString page = fixture("orderlist.htm");
    // Only 1003's last line has the price 15.00, so the bad number hits the second line of a
    // record whose first line was already written.
    page.replace("<TD class=p>15.00</TD>", "<TD class=p>面议</TD>");   // the last line of 1003
    try {
        collect(page);
        QFAIL("the run went on");
    } catch (const CollectError &e) {
        QVERIFY2(e.message().contains("面议"), qPrintable(e.message()));
    }
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order] WHERE OrderNO LIKE '1003%'"), QStringList{"0"});
    // 1001 and 1002 are in the table; 1003 was undone after its first line.
    QCOMPARE(CollectRun.CollectedCount, 2);
}

void TestCollectEngine::valuesCutToTheirColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    // 100000 characters is larger than every column below. Each case checks that the value is cut
    // to its column.
    const QString memo = QString(100000, QLatin1Char('m'));
    QTest::newRow("buyer memo into varchar(200)") << "[Order]" << "BuyMemo" << false << memo << QString(200, QLatin1Char('m'));
    // Notes.Note is a text column, so it takes the 300 characters the value set holds for it
    // rather than the whole page value.
    QTest::newRow("a text column takes what the value set holds: 300")
        << "Notes" << "Note" << false << memo << QString(300, QLatin1Char('m'));
    QTest::newRow("a title of a line into varchar(100)")
        << "[Order]" << "ProductText" << true << QString(150, QChar(0x5B57)) << QString(100, QChar(0x5B57));
    QTest::newRow("a value that fits stays") << "[Order]" << "BuyMemo" << false << "请发顺丰" << "请发顺丰";
}

void TestCollectEngine::valuesCutToTheirColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(bool, loop);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    // The Notes table is created in every run, but only the row naming it as the table uses it.
    DM->ADOConnection1.exec("CREATE TABLE Notes (OrderNO varchar(50), Note text)");
    // TableType is 1 only for Notes, which has no [Order] columns.
    const int r = addRule({{"URL", "detail.htm"}, {"TableName", table}, {"TableType", table == "Notes" ? 1 : 0},
                           {"CycSign", loop ? QVariant("<TR class=item>") : QVariant()}});
    addField(r, "OrderNO", {{"Begin1", "订单号："}, {"End1", "</DIV>"}});
    // Long1 is far above every column width, so the column, not Long1, decides the cut.
    addField(r, field, {{"Begin1", "<TD class=v>"}, {"End1", "</TD>"}, {"Long1", 300000}, {"isCyc", loop ? 1 : 0}});
    collect("http://trade.example.com/detail.htm?id=1<DIV>订单号：5001</DIV><TABLE><TR class=item><TD class=v>" + value
            + "</TD></TR></TABLE>");
    const QStringList written = rows(QStringLiteral("SELECT %1 FROM %2").arg(field, table));
    QCOMPARE(written.size(), 1);
    // Lengths are compared first, so a failing case reports a length difference before printing
    // two long strings.
    QCOMPARE(written.first().size(), stored.size());
    QCOMPARE(written.first(), stored);
}

// A seller page of one order with 33,000 item lines (10 MB): each line is
// written once, not looked for among the lines written before it.
void TestCollectEngine::oneOrderOfManyLines()
{
    addOrderListRule();
    // Shadows the file's Lines query inside this method. Here it is the number of item lines.
    constexpr int Lines = 33000;
    QString page = QStringLiteral("http://trade.example.com/itemlist.htm<DIV class=head>卖家：示例小店</DIV><TABLE>"
                                  "<TBODY class=rec><TR><TD class=no>订单号：7001</TD><TD class=st>买家已付款</TD>"
                                  "<TD class=buyer>买家：buyer_a</TD></TR>\n");
    // The padding makes each line about 300 characters, which brings the page to the size the
    // method's comment gives.
    const QString pad(160, QLatin1Char('.'));
    for (int i = 1; i <= Lines; ++i)
        page += QStringLiteral("<TR class=item><TD class=t>纯棉T恤%1</TD><TD class=p>59.90</TD><TD class=q>1</TD><TD>%2</TD></TR>\n")
                    .arg(i)
                    .arg(pad);
    page += QStringLiteral("</TBODY></TABLE>");
    QString why;
    // Bounded::passes runs the block and reports in why when it does not pass within its bound.
    // This guards against work that grows with each line written before.
    QVERIFY2(Bounded::passes(
                 [&] {
                     collect(page);
                     QCOMPARE(rows("SELECT COUNT(*), MIN(OrderNO), MAX(OrderNO) FROM [Order]"),
                              QStringList{QStringLiteral("%1|7001-1|7001-9999").arg(Lines)});
                     QCOMPARE(rows("SELECT ProductName FROM [Order] WHERE OrderNO = '7001-33000'"), QStringList{"纯棉T恤33000"});
                 },
                 &why),
             qPrintable(why));
}

QTEST_MAIN(TestCollectEngine)
#include "tst_collect_engine.moc"
