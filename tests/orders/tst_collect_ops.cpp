/*
 * Tests the collect engine's named operations and rule-driven collects against a fresh program
 * folder. For each test, init sets up the folder, resets the SysParams and CollectRun globals and
 * creates a new engine. Table-driven tests pass a value through ApplyOperation, then compare the
 * rewritten value and what the engine stored under a field name (StoredValue). Rule tests build
 * rules and fields with the fixture's addRule/addField, run collect and read rows back as
 * '|'-joined strings. API tests first call useGateway, which starts a fake gateway that replays
 * recorded answers and points the settings file and an account row at it.
 */
#include "CollectFixture.h"
#include "foundation/Api.h"
#include "orders/collect/CollectOperationNames.h"
#include "platform/ini/IniFile.h"
#include "tests/fakes/FakeGateway.h"
#include <QDir>
#include <memory>

using namespace CollectFixture;

namespace {
// The account row's AppKey; useGateway opens the API key by this same value, so the two must
// agree.
const QString AppKey = "12345678";
// Given both to the fake gateway and to the account row's AppSecret, which is what lets
// tradeNotesFromApi expect a valid request signature.
const QString Secret = "s3cr3t";
}

// Qt Test runs the slots in declaration order, with init before and cleanup after every test
// function.
class TestCollectOps : public QObject {
    Q_OBJECT
private slots:
    // Sets the product-number and salesman delimiters the title and memo rows depend on: "【TX-01】"
    // yields ProductName TX-01, and "客服:小王;" yields SalesMan 小王.
    void init();
    // Releases in reverse order of creation; DM is a global raw pointer deleted here and nulled so
    // no later test sees a dangling pointer.
    void cleanup();

    void pickListEntriesNameOperations();
    void textOperations_data();
    void textOperations();
    void colourAliasesFromCache();
    void addressSplit_data();
    void addressSplit();
    void orderStates_data();
    void orderStates();
    void salesManFromList();
    void pictures_data();
    void pictures();
    void colourPropertyOfThePage_data();
    void colourPropertyOfThePage();
    void itemNumberIntoTheProduct_data();
    void itemNumberIntoTheProduct();
    void productNOFromTheListPage_data();
    void productNOFromTheListPage();

    void tradeNotesFromApi();
    void itemFromApiThroughItsRule();
    void itemPropertiesFetchedWhenMissing();

private:
    // Only valid after init, since it writes into the program folder's settings file and account
    // table and calls through DM.
    void useGateway();
    // Program folder the whole test works in; nothing else runs if connect fails.
    std::unique_ptr<ProgramFolder> m_pf;
    // Created only by useGateway, so it stays empty for tests that never call the API.
    std::unique_ptr<FakeGateway> m_gw;
    std::unique_ptr<TCollect> m_engine;
};

void TestCollectOps::init()
{
    m_pf = std::make_unique<ProgramFolder>();
    // Every later step reads or writes this folder, so a failed connect stops the test here.
    QVERIFY(m_pf->connect());
    // SysParams and CollectRun are globals shared with the engine; resetting them keeps switches
    // such as isRidCity, isCJPNameForBJBB or CurrentFieldValue from leaking between tests.
    SysParams = TSysParams();
    SysParams.ProductNO_QZ = "【";
    SysParams.ProductNO_HZ = "】";
    SysParams.SalesMan_QZ = "客服:";
    SysParams.SalesMan_HZ = ";";
    CollectRun = TCollectRun();
    // Built after the parameters are set, so each test starts with an empty cache and no stored
    // values.
    m_engine = std::make_unique<TCollect>();
}

void TestCollectOps::cleanup()
{
    m_engine.reset();
    delete DM;
    DM = nullptr;
    m_gw.reset();
    m_pf.reset();
}

void TestCollectOps::useGateway()
{
    m_gw = std::make_unique<FakeGateway>();
    // listen picks the port, so url() is only meaningful after this succeeds.
    QVERIFY(m_gw->listen());
    m_gw->setSecret(Secret);
    m_gw->loadRecordedAnswers();
    // Writes the gateway address into the user settings, so the engine's API calls reach the fake
    // instead of a real service.
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, m_gw->url().toString());
    insertRow("[Account]", {{"AccountType", "淘宝"}, {"UserName", "示例小店"}, {"AppKey", AppKey}, {"AppSecret", Secret},
                            {"SessionKey", "session"}});
    // Selects the account row just inserted as the one whose key and secret sign the requests.
    DM->OpenApiKeyByAppKey(AppKey);
}

void TestCollectOps::pickListEntriesNameOperations()
{
    const QStringList &list = CollectOperationPickList();
    // Every one of the 32 pick-list entries must be recognised by the matcher; the failing entry
    // is printed.
    QCOMPARE(list.size(), 32);
    for (const QString &entry : list)
        QVERIFY2(MatchCollectOperation(entry).op != CollectOp::None, qPrintable(entry));
    QCOMPARE(MatchCollectOperation("规格分解_淘宝Api").op, CollectOp::SpecFromApi);
    // For an operation that takes a parameter, the text after the operation name becomes the
    // parameter.
    QCOMPARE(MatchCollectOperation("前缀替换处理a->b").parameter, QString("a->b"));
    QCOMPARE(MatchCollectOperation("旗子 ").op, CollectOp::None);   // whole names compare exactly
}

void TestCollectOps::textOperations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // Parsed by section('='), so a derived value must not need an '=' in its name.
    QTest::addColumn<QString>("derived");   // name=value kept in the value set, or empty
    QTest::newRow("no operation") << "" << "a b" << "a b" << "";
    QTest::newRow("unknown operation") << "不存在的处理" << "a b" << "a b" << "";
    // Replace takes the text before "->" and substitutes the text after: here a blank becomes
    // nothing, so "a b  c" gives "abc".
    QTest::newRow("replace blanks") << "替换处理 ->" << "a b  c" << "abc" << "";
    // With nothing before the arrow there is nothing to search for, and the value is unchanged.
    QTest::newRow("replace: nothing before the arrow") << "替换处理->X" << "a b" << "a b" << "";
    // Matching ignores case: both "abc" and "AbC" become "x", giving "xx".
    QTest::newRow("replace ignoring case") << "替换处理ABC->x" << "abcAbC" << "xx" << "";
    QTest::newRow("replace with a full-width comma") << "替换处理&nbsp; ->，" << "甲&nbsp; 乙" << "甲，乙" << "";
    QTest::newRow("replace quotes") << "替换处理\"->" << "\"新款\"" << "新款" << "";
    // Whole-value replacement fires only when the entire value equals the search text, as the next
    // row shows with "是的".
    QTest::newRow("whole value replaced") << "指定值替换是->1" << "是" << "1" << "";
    QTest::newRow("longer value kept") << "指定值替换是->1" << "是的" << "是的" << "";
    QTest::newRow("DelBefor without the text") << "DelBeforXX" << "abc" << "abc" << "";
    // DelBefor removes everything up to and including the first occurrence only: "订单号：123：4" keeps
    // "123：4".
    QTest::newRow("DelBefor") << "DelBefor：" << "订单号：123：4" << "123：4" << "";
    // DelAfter drops the first occurrence and everything after it.
    QTest::newRow("DelAfter") << "DelAfter（" << "张三（北京）" << "张三" << "";
    // Plus adds its signed parameter: 10 + (-2) = 8.
    QTest::newRow("Plus") << "Plus-2" << "10" << "8" << "";
    QTest::newRow("Plus on letters") << "Plus-2" << "abc" << "0" << "";
    QTest::newRow("shipping upper-cased") << "物流方式翻译" << "ems" << "EMS" << "";
    QTest::newRow("shipping translated") << "物流方式翻译" << "free" << "卖家包邮" << "";
    // Negation also drops trailing zeros: 12.50 gives -12.5.
    QTest::newRow("negate") << "数值取反" << "12.50" << "-12.5" << "";
    // Amounts end at 元 and lose the byte before it: "5元" leaves nothing, while "10.5 元" loses only
    // the blank, so the sum is 10.5.
    QTest::newRow("amounts: the byte before 元 is dropped") << "提取金额" << "5元 10.5 元" << "10.5" << "";
    // "12.50 元" loses its blank (12.50) and "120元" loses its last 0 (12), so 12.5 + 12 = 24.5.
    QTest::newRow("amounts summed") << "提取金额" << "12.50 元 运费120元" << "24.5" << "";
    QTest::newRow("amounts: none") << "提取金额" << "包邮" << "" << "";
    QTest::newRow("paid total") << "挤出折扣" << "95.00" << "" << "";
    // Caching consumes the value; colourAliasesFromCache reads what it stores.
    QTest::newRow("cache") << "缓存待处理" << "1:2:别名;" << "" << "";
    // Quotes are stripped and the text between the 【】 delimiters is also stored as ProductName,
    // while the value keeps the delimiters.
    QTest::newRow("title") << "分解宝贝标题" << "\"新款\"T恤【TX-01】" << "新款T恤【TX-01】" << "ProductName=TX-01";
    QTest::newRow("memo") << "分解备忘" << "客服:小王;加急" << "客服:小王;加急" << "SalesMan=小王";
    // The API spec operation empties the value and stores colour and size separately; two rows are
    // used because the derived column holds one pair.
    QTest::newRow("spec from API: colour") << "规格分解_淘宝Api" << "颜色分类:红色;尺码:XL" << "" << "Color=红色";
    QTest::newRow("spec from API: size") << "规格分解_淘宝Api" << "颜色分类:红色;尺码:XL" << "" << "Spec=XL";
    // Span texts are matched on their "name:" part: the size and style texts are joined with a
    // blank into Spec, "XL 长袖".
    QTest::newRow("spec from the item page")
        << "规格分解_淘宝" << "<SPAN>颜色:红色</SPAN><SPAN>尺码: XL</SPAN><SPAN>款式: 长袖</SPAN>" << ""
        << "Spec=XL 长袖";
    // The row's cell texts are joined with a blank into Spec.
    QTest::newRow("spec from the items-on-sale row")
        << "规格分解_淘宝出售宝贝" << "<TD class=\"a\">S</TD><TD class=\"b\">M</TD>" << "" << "Spec=S M";
    // The flag operation consumes the value, leaving it empty.
    QTest::newRow("flag switched off") << "旗子" << "3" << "" << "";
}

void TestCollectOps::textOperations()
{
    QFETCH(QString, operation);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(QString, derived);
    m_engine->ApplyOperation(value, operation, true, false);
    QCOMPARE(value, expected);
    if (!derived.isEmpty())
        QCOMPARE(m_engine->StoredValue(derived.section('=', 0, 0)), derived.section('=', 1));
}

void TestCollectOps::colourAliasesFromCache()
{
    // Cache entries have the form "key:key:alias;" and are kept verbatim for the next operation.
    QString alias = "1627207:28320:酒红;";
    m_engine->ApplyOperation(alias, "缓存待处理", true, false);
    QCOMPARE(m_engine->cache(), QString("1627207:28320:酒红;"));
    QString props = "1627207:28320:颜色分类:红色;20509:28314:尺码:XL;bad";
    // Each "key:key:label:value;" entry whose keys match a cached alias stores the alias, so Color
    // is 酒红 rather than 红色; the size stores XL; the trailing "bad" adds nothing.
    m_engine->ApplyOperation(props, "取缓存中的颜色别名", true, false);
    QCOMPARE(props, QString());
    QCOMPARE(m_engine->StoredValue("Color"), QString("酒红"));
    QCOMPARE(m_engine->StoredValue("Spec"), QString("XL"));
}

void TestCollectOps::addressSplit_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ridCity");
    // Same order as the names read back in addressSplit.
    QTest::addColumn<QStringList>("expected");   // EmployeeName, Mobile, Tel, Addr, PostCode, Sheng, Shi, Qu, Addr1, RecNO
    // The operation name followed by slash-separated target fields, one per comma-separated part,
    // in order.
    const QString fields = "地址分解/EmployeeName/Mobile/Tel/Addr/PostCode/";
    // Addr also gets split into Sheng/Shi/Qu and the remainder Addr1; RecNO 1 is the Address row
    // written for it.
    QTest::newRow("five parts") << fields << "张三 ，13800000000 ，0571-8888 ，浙江省 杭州市 西湖区 文三路1号 ，310000"
                                << false
                                << QStringList{"张三", "13800000000", "0571-8888", "浙江省 杭州市 西湖区 文三路1号",
                                               "310000", "浙江省", "杭州市", "西湖区", "文三路1号", "1"};
    // With four parts Tel stays empty, and the address and postcode still land in Addr and
    // PostCode.
    QTest::newRow("no telephone: the later parts move up")
        << fields << "张三 ，13800000000 ，浙江省 杭州市 西湖区 文三路1号 ，310000" << false
        << QStringList{"张三", "13800000000", "", "浙江省 杭州市 西湖区 文三路1号", "310000", "浙江省", "杭州市",
                       "西湖区", "文三路1号", "1"};
    // A full-width comma separates with a blank before it or without.
    QTest::newRow("an empty telephone written as two commas")
        << fields << "客户0 ，13900000000 ，，浙江省 杭州市 西湖区 文三路0号 ，310000" << false
        << QStringList{"客户0", "13900000000", "", "浙江省 杭州市 西湖区 文三路0号", "310000", "浙江省", "杭州市", "西湖区",
                       "文三路0号", "1"};
    QTest::newRow("commas without blanks")
        << fields << "张三，13800000000，0571-8888，浙江省 杭州市 西湖区 文三路1号，310000" << false
        << QStringList{"张三", "13800000000", "0571-8888", "浙江省 杭州市 西湖区 文三路1号", "310000", "浙江省", "杭州市",
                       "西湖区", "文三路1号", "1"};
    // Text between "地址分解/" and '|' is the separator here (","), followed by a different field
    // order.
    QTest::newRow("own separator") << "地址分解/,|Addr/PostCode/EmployeeName/Tel/Mobile/"
                                   << "北京 北京市 朝阳区 建国路2号,100000,李四,010-1,139" << false
                                   << QStringList{"李四", "139", "010-1", "北京 北京市 朝阳区 建国路2号", "100000", "北京",
                                                  "北京市", "朝阳区", "建国路2号", "1"};
    // A municipality without its province word: the city, as pastes and imports store it.
    QTest::newRow("a municipality as its city") << fields << "赵六，137，，上海市 浦东新区 世纪大道100号，200120" << false
                                                << QStringList{"赵六", "137", "", "上海市 浦东新区 世纪大道100号", "200120", "",
                                                               "上海市", "浦东新区", "世纪大道100号", "1"};
    // This consignee text gives RecNO 0, no province split, Addr1 equal to the whole address, and
    // no Address row.
    QTest::newRow("no consignee") << fields << "不需收货人 ，1 ，2 ，某地 ，0" << false
                                  << QStringList{"不需收货人", "1", "2", "某地", "0", "", "", "", "某地", "0"};
    // With isRidCity the city word is removed from Addr, but Shi still holds it.
    QTest::newRow("city dropped") << fields << "王五 ，1 ，2 ，浙江省 嘉兴市 海宁市 海昌路1号 ，314400" << true
                                  << QStringList{"王五", "1", "2", "浙江省 海宁市 海昌路1号", "314400", "浙江省", "嘉兴市",
                                                 "海宁市", "海昌路1号", "1"};
}

void TestCollectOps::addressSplit()
{
    QFETCH(QString, operation);
    QFETCH(QString, value);
    QFETCH(bool, ridCity);
    QFETCH(QStringList, expected);
    // The operation reads this global switch.
    SysParams.isRidCity = ridCity;
    const QString original = value;
    m_engine->ApplyOperation(value, operation, true, false);
    // In every row the address operation consumes the value.
    QCOMPARE(value, QString());
    QStringList got;
    for (const char *name : {"EmployeeName", "Mobile", "Tel", "Addr", "PostCode", "Sheng", "Shi", "Qu", "Addr1", "RecNO"})
        got << m_engine->StoredValue(QString::fromLatin1(name));
    QCOMPARE(got, expected);
    // The parcel key is the address book's: the same consignee and address again, the same row.
    const QString addressRows = expected.last() == "0" ? "0" : "1";
    QCOMPARE(rows("SELECT COUNT(*) FROM [Address]"), QStringList{addressRows});
    QString again = original;
    m_engine->ApplyOperation(again, operation, true, false);
    QCOMPARE(m_engine->StoredValue("RecNO"), expected.last());
    QCOMPARE(rows("SELECT COUNT(*) FROM [Address]"), QStringList{addressRows});
}

void TestCollectOps::orderStates_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("stateNO");
    // A state text is kept as written and only classified: OrderStateNO 2.
    QTest::newRow("state text") << "订单状态归类" << "买家已付款，等待卖家发货" << "买家已付款，等待卖家发货" << "2";
    // A status code is translated to its text and classified: OrderStateNO 3.
    QTest::newRow("status code") << "订单状态翻译归类" << "WAIT_BUYER_CONFIRM_GOODS" << "卖家已发货" << "3";
    // An unknown code is left unchanged with no state number.
    QTest::newRow("unknown code") << "订单状态翻译归类" << "NO_SUCH_STATUS" << "NO_SUCH_STATUS" << "";
}

void TestCollectOps::orderStates()
{
    QFETCH(QString, operation);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(QString, stateNO);
    m_engine->ApplyOperation(value, operation, true, false);
    QCOMPARE(value, expected);
    QCOMPARE(m_engine->StoredValue("OrderStateNO"), stateNO);
}

void TestCollectOps::salesManFromList()
{
    // Salesman numbers come from T_System rows; one of them is a blank.
    for (const char *no : {" ", "小王", "小李"})
        insertRow("T_System", {{"SystemType", "客服号及提成率"}, {"SystemNO", no}});
    QString value = "客服小李 接待";
    m_engine->ApplyOperation(value, "提取预设客服号", true, false);
    // Before ADOKeFu is opened the operation finds no list and stores nothing.
    QCOMPARE(m_engine->StoredValue("SalesMan"), QString());   // the list is opened by the caller
    DM->ADOKeFu.open();
    m_engine->ApplyOperation(value, "提取预设客服号", true, false);
    QCOMPARE(value, QString("客服小李 接待"));
    // The blank entry is not taken even though the text contains a blank; 小李 is found inside "客服小李
    // 接待", and the value is left as it was.
    QCOMPARE(m_engine->StoredValue("SalesMan"), QString("小李"));
}

void TestCollectOps::pictures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("bigPic");
    // The address is reduced to its file name plus "_sum.jpg", and a "_160x160.jpg" variant is
    // also queued and stored as BigPic_ID.
    QTest::newRow("main platform") << "采集淘宝宝贝图片" << "http://img.example.com/bao/a1.jpg" << "a1.jpg_sum.jpg"
                                   << QStringList{"a1.jpg_sum.jpg", "a1.jpg_160x160.jpg"} << "a1.jpg_160x160.jpg";
    // A picture already at 160x160 is queued once, with no big picture.
    QTest::newRow("main platform, small picture") << "采集淘宝宝贝图片" << "http://img.example.com/b_160x160.jpg"
                                                  << "b_160x160.jpg" << QStringList{"b_160x160.jpg"} << "";
    // A gif empties the value and queues nothing.
    QTest::newRow("gif") << "采集淘宝宝贝图片" << "http://img.example.com/x.gif" << "" << QStringList{} << "";
    // A value that is not an address is left unchanged and queues nothing.
    QTest::newRow("not an address") << "采集淘宝宝贝图片" << "a1.jpg" << "a1.jpg" << QStringList{} << "";
    // The second platform's big picture replaces ".2" with ".3" in the name.
    QTest::newRow("second platform") << "采集拍拍宝贝图片" << "http://img.example.com/p/c.2.jpg" << "c.2.jpg"
                                     << QStringList{"c.2.jpg", "c.3.jpg"} << "c.3.jpg";
    // The "_sum" file created in the test body already exists, so only the 160x160 variant is
    // queued.
    QTest::newRow("already on disk") << "采集淘宝宝贝图片" << "http://img.example.com/have.jpg_sum.jpg"
                                     << "have.jpg_sum.jpg" << QStringList{"have.jpg_160x160.jpg"} << "have.jpg_160x160.jpg";
}

void TestCollectOps::pictures()
{
    QFETCH(QString, operation);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(QStringList, queued);
    QFETCH(QString, bigPic);
    // Opening WriteOnly creates an empty file; every row creates it, but only the "already on
    // disk" row refers to it.
    QFile(AppPath + "GoodsPic/have.jpg_sum.jpg").open(QIODevice::WriteOnly);
    m_engine->ApplyOperation(value, operation, true, false);
    QCOMPARE(value, expected);
    QStringList got;
    MemTable &pics = DM->cdsPic;
    // cdsPic may never be opened when nothing is queued, in which case got stays empty.
    if (pics.isActive())
        for (pics.first(); !pics.eof(); pics.next())
            got << pics.fieldByName("PicFileName").asString();
    QCOMPARE(got, queued);
    QCOMPARE(m_engine->StoredValue("BigPic_ID"), bigPic);
}

void TestCollectOps::colourPropertyOfThePage_data()
{
    QTest::addColumn<bool>("checkColour");
    QTest::addColumn<QString>("head");   // the page before the item's cells
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("spec");
    // Without a colour match, every cell's inner text is joined with a blank into Spec, span tag
    // included.
    const QString cellsAsSpec = "<SPAN title=红色></SPAN> XL";
    // The first cell's title goes to Color only when a colour label follows a J_sell-property
    // marker, including a second marker.
    QTest::newRow("colour class after the marker") << true << "<DIV id=J_sell-property>颜色分类：</DIV>" << "红色" << "XL";
    QTest::newRow("colour after the second marker")
        << true << "<DIV id=J_sell-property>尺码：</DIV><DIV id=J_sell-property>颜色：</DIV>" << "红色" << "XL";
    // A colour label before the first marker does not count.
    QTest::newRow("colour only before the marker") << true << "颜色分类：<DIV id=J_sell-property>尺码：</DIV>" << ""
                                                   << cellsAsSpec;
    QTest::newRow("no marker") << true << "<DIV>颜色分类：</DIV>" << "" << cellsAsSpec;
    QTest::newRow("rule does not ask") << false << "<DIV id=J_sell-property>颜色分类：</DIV>" << "" << cellsAsSpec;
}

void TestCollectOps::colourPropertyOfThePage()
{
    QFETCH(bool, checkColour);
    QFETCH(QString, head);
    QFETCH(QString, colour);
    QFETCH(QString, spec);
    const int r = addRule({{"URL", "onsale.htm"}, {"TableName", "Product_Stock"}, {"TableType", 1},
                           {"KeyWordName", "Sku_id"}, {"CheckColorExist", checkColour ? 1 : 0}});
    addField(r, "Sku_id", {{"Begin1", "sku="}, {"End1", ";"}});
    // Long1 200 leaves room for the whole cell markup before the operation splits it.
    addField(r, "Spec", {{"Begin1", "cells="}, {"End1", ";;"}, {"Long1", 200}, {"Dispose", "规格分解_淘宝出售宝贝"}});
    collect("http://seller.example.com/onsale.htm" + head
            + "<P>sku=5;cells=<TD class=\"c\"><SPAN title=红色></SPAN></TD><TD class=\"s\">XL</TD>;;</P>");
    // Exactly one stock row, Sku_id|Color|Spec.
    QCOMPARE(rows("SELECT Sku_id, Color, Spec FROM Product_Stock"), QStringList{"5|" + colour + "|" + spec});
}

void TestCollectOps::itemNumberIntoTheProduct_data()
{
    // The page's item number is written into Product.ProductName only when the rule switch, the
    // setting and an inherited Num_iid all hold.
    QTest::addColumn<bool>("collectNumbers");   // the rule's switch
    QTest::addColumn<bool>("settingOn");        // the settings row's switch
    QTest::addColumn<QString>("subValues");
    QTest::addColumn<QString>("input");         // the item number's input box on the page
    QTest::addColumn<QString>("productName");
    const QString box = "<INPUT value=HH-01 type=text name=outer_id>";
    QTest::newRow("written") << true << true << "Num_iid=2000000001|" << box << "HH-01";
    // A quote in the number is stored intact.
    QTest::newRow("quote in the number") << true << true << "Num_iid=2000000001|"
                                         << "<INPUT value=O'K-1 type=text name=outer_id>" << "O'K-1";
    // When the page has no item-number box, the matched product's name becomes empty.
    QTest::newRow("no number on the page") << true << true << "Num_iid=2000000001|" << "<INPUT name=other>" << "";
    QTest::newRow("setting off") << true << false << "Num_iid=2000000001|" << box << "旧名";
    QTest::newRow("rule does not ask") << false << true << "Num_iid=2000000001|" << box << "旧名";
    // Sub-values without Num_iid leave every product unchanged.
    QTest::newRow("no item id inherited") << true << true << "Color=红|" << box << "旧名";
}

void TestCollectOps::itemNumberIntoTheProduct()
{
    QFETCH(bool, collectNumbers);
    QFETCH(bool, settingOn);
    QFETCH(QString, subValues);
    QFETCH(QString, input);
    QFETCH(QString, productName);
    SysParams.isCJPNameForBJBB = settingOn;
    insertRow("Product", {{"ProductID", 1}, {"Num_iid", "2000000001"}, {"ProductName", "旧名"}});
    // A second product whose name must never change proves the update is keyed by Num_iid.
    insertRow("Product", {{"ProductID", 2}, {"Num_iid", "2000000002"}, {"ProductName", "别的"}});
    const int r = addRule({{"URL", "item.htm"}, {"TableName", "Product_Stock"}, {"TableType", 1},
                           {"KeyWordName", "Sku_id"}, {"isCjHuoHao", collectNumbers ? 1 : 0}});
    addField(r, "Sku_id", {{"Begin1", "sku="}, {"End1", ";"}});
    collect("http://seller.example.com/item.htm<LI>货号：" + input + "</LI><P>sku=9;</P>", false, true, subValues);
    QCOMPARE(rows("SELECT ProductName FROM Product ORDER BY ProductID"), (QStringList{productName, "别的"}));
    // The stock row is written in every case, whether or not the product name changes.
    QCOMPARE(rows("SELECT Sku_id FROM Product_Stock"), QStringList{"9"});
}

void TestCollectOps::productNOFromTheListPage_data()
{
    QTest::addColumn<QString>("listPage");
    QTest::addColumn<QStringList>("expected");   // OrderNO|ProductName|ProductNO per line
    // For each line's ProductName, the list page's text after that title is searched for the code
    // that follows "商家编码:", up to the complaint link.
    QTest::newRow("each line its own code")
        << "<DIV>纯棉T恤</DIV><DIV>商家编码:TX-01</DIV><DIV>丝袜</DIV><DIV>商家编码:SW-02</DIV><A>投诉维权</A>"
        << QStringList{"77-1|纯棉T恤|TX-01", "77-2|丝袜|SW-02"};
    // The first title's code lies past a complaint link, so that line gets no ProductNO.
    QTest::newRow("code after the complaint link is not taken")
        << "<DIV>纯棉T恤</DIV><A>投诉维权</A><DIV>商家编码:TX-01</DIV><DIV>丝袜</DIV><DIV>商家编码:SW-02</DIV>投诉维权"
        << QStringList{"77-1|纯棉T恤|", "77-2|丝袜|SW-02"};
    // A title missing from the list page gives an empty ProductNO.
    QTest::newRow("title not on the list page") << "<DIV>别的</DIV><DIV>商家编码:X</DIV>投诉维权"
                                                << QStringList{"77-1|纯棉T恤|", "77-2|丝袜|"};
}

void TestCollectOps::productNOFromTheListPage()
{
    QFETCH(QString, listPage);
    QFETCH(QStringList, expected);
    // The list page text the operation searches.
    CollectRun.CollectPageText = listPage;
    // CycSign "<LI>" splits the page into the order's lines.
    const int r = addRule({{"URL", "detail.htm"}, {"CycSign", "<LI>"}});
    addField(r, "OrderNO", {{"Begin1", "订单号："}, {"End1", "<"}});
    // On the order level the operation has no line to write on.
    addField(r, "Memo", {{"Begin1", "备注："}, {"End1", "<"}, {"Dispose", "提取主页商家编码"}});
    addField(r, "ProductName", {{"Begin1", "<B>"}, {"End1", "</B>"}, {"isCyc", 1}, {"Dispose", "提取主页商家编码"}});
    collect("http://trade.example.com/detail.htm<P>订单号：77<P>备注：纯棉T恤<UL><LI><B>纯棉T恤</B><LI><B>丝袜</B></UL>");
    // Each line's OrderNO is "77" followed by its line number: 77-1, 77-2.
    QCOMPARE(rows("SELECT OrderNO, ProductName, ProductNO FROM [Order] ORDER BY OrderNO"), expected);
    // The Memo field uses the same operation but is left as it was on every line.
    QCOMPARE(rows("SELECT DISTINCT Memo FROM [Order]"), QStringList{"纯棉T恤"});
}

void TestCollectOps::tradeNotesFromApi()
{
    useGateway();
    QString tid = "1001";
    // The tid value itself is returned unchanged; the trade's seller and buyer memos are stored
    // from the recorded answer.
    m_engine->ApplyOperation(tid, "据tid提取订单信息_Api", false, false);
    QCOMPARE(tid, QString("1001"));
    QCOMPARE(m_engine->StoredValue("Memo"), QString("客服:小王 红色 M码"));
    QCOMPARE(m_engine->StoredValue("BuyMemo"), QString("请周末送货"));
    QCOMPARE(m_gw->lastRequest().apiMethod, QString("taobao.trade.get"));
    QCOMPARE(m_gw->lastRequest().field("tid"), QString("1001"));
    // The request went out as taobao.trade.get for this tid, signed with the account's secret.
    QVERIFY(m_gw->lastRequest().signatureValid);
}

void TestCollectOps::itemFromApiThroughItsRule()
{
    useGateway();
    // A rule whose URL is the API method name parses that method's answer into Product.
    const int r = addRule({{"URL", "taobao.item.get"}, {"TableName", "[Product]"}, {"TableType", 1},
                           {"KeyWordName", "Num_iid"}});
    addField(r, "Num_iid", {{"Begin1", "<num_iid>"}, {"End1", "</num_iid>"}});
    addField(r, "ProductText", {{"Begin1", "<title>"}, {"End1", "</title>"}});
    addField(r, "Cid", {{"Begin1", "<cid>"}, {"End1", "</cid>"}});
    // Set before the call to check that the nested rule run restores it afterwards.
    CollectRun.CurrentFieldValue = "outer";
    QString numIid = "2000000001";
    m_engine->ApplyOperation(numIid, "据num_iid提取商品信息_Api", true, false);
    QCOMPARE(numIid, QString("2000000001"));
    QCOMPARE(CollectRun.CurrentFieldValue, QString("outer"));
    QCOMPARE(m_gw->lastRequest().field("num_iid"), QString("2000000001"));
    // One Product row is built from the answer's num_iid, title and cid.
    QCOMPARE(rows("SELECT ProductID, Num_iid, ProductText, Cid FROM Product"),
             QStringList{"1|2000000001|纯棉短袖T恤|50000436"});
}

void TestCollectOps::itemPropertiesFetchedWhenMissing()
{
    useGateway();
    // The property names come from the API answer through the rule of its method.
    const int props = addRule({{"URL", "taobao.itemprops.get"}, {"TableName", "ItemProps"}, {"TableType", 1},
                               {"KeyWordName", "vid"}, {"CycSign1", "<prop_value>"}});
    // isGG fields pid and pName give every section the same property id and name.
    addField(props, "pid", {{"Begin1", "<pid>"}, {"End1", "</pid>"}, {"isGG", 1}});
    // pName is the first name after the closing pid tag.
    addField(props, "pName", {{"Begin1", "</pid>"}, {"End1", "</name>"}, {"Begin2", "<name>"}, {"isGG", 1}});
    addField(props, "vid", {{"Begin1", "<vid>"}, {"End1", "</vid>"}});
    addField(props, "name", {{"Begin1", "<name>"}, {"End1", "</name>"}});
    // A detail page of an item: its size and colour by property ids.
    const int sku = addRule({{"URL", "sku.htm"}, {"TableName", "Product_Stock"}, {"TableType", 1}, {"KeyWordName", "Sku_id"}});
    addField(sku, "Sku_id", {{"Begin1", "sku="}, {"End1", ";"}});
    addField(sku, "Num_iid", {{"Begin1", "iid="}, {"End1", ";"}});
    // For each id pair in Spec missing from ItemProps, asks the gateway for the properties, using
    // the Cid of the product with this row's Num_iid.
    addField(sku, "Spec", {{"Begin1", "props="}, {"End1", ";;"}, {"Dispose", "提取ItemProps"}});
    // Provides the Cid 50000436 the property requests carry.
    insertRow("Product", {{"ProductID", 1}, {"Num_iid", "2000000001"}, {"Cid", "50000436"}});

    collect("http://seller.example.com/sku.htm<P>sku=77;iid=2000000001;props=1627207:28320;20509:28314;;</P>");
    QCOMPARE(rows("SELECT pid, pName, vid, [name] FROM ItemProps ORDER BY vid"),
             (QStringList{"1627207|颜色|28320|红色", "1627207|颜色|28341|黑色"}));
    // Color is 红色, from the stored vid 28320; Spec is empty because the size property was not in
    // the answer.
    QCOMPARE(rows("SELECT Sku_id, Num_iid, Color, Spec FROM Product_Stock"), QStringList{"77|2000000001|红色|"});
    QStringList asked;
    for (const FakeGateway::Request &req : m_gw->requests())
        asked << req.field("cid") + "/" + req.field("pid");
    // 20509 is not in the answer: asked for and skipped.
    QCOMPARE(asked, (QStringList{"50000436/1627207", "50000436/20509"}));
}

QTEST_MAIN(TestCollectOps)
#include "tst_collect_ops.moc"
