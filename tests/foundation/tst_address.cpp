/*
 * Exercises the data module's consignee-line parsing and its parcel-key lookup, each test against
 * a freshly connected program folder database. init connects the folder and creates the temporary
 * address dataset, and cleanup deletes the global DM before dropping the folder. parse fills one
 * row of that dataset through ParseAddressText and returns every field by name. addressRows counts
 * the [Address] table, showing whether a parse or a GetAddressId call stored a new parcel. The
 * table-driven cases fix the split into name, phones, address and post code, and then into
 * province, city, district and the rest.
 */
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include "tests/support/ProgramFolder.h"
#include <QtTest>
#include <memory>

class TestAddress : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void parseAddressText_data();
    void parseAddressText();
    void sameLineTwiceSameKey();
    void longAddressLosesPostCode();
    void addressId_data();
    void addressId();
    void addressIdJoinsCallersTransaction();
    void closedParcelTakesNoNewLines_data();
    void closedParcelTakesNoNewLines();

private:
    QVariantMap parse(const QString &line);
    int addressRows();
    std::unique_ptr<ProgramFolder> m_pf;
};

void TestAddress::init()
{
    // The folder must connect before DM is used, and cdsTempAddr needs its dataset created before
    // parse can append to it.
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->connect());
    DM->cdsTempAddr.createDataSet();
}

void TestAddress::cleanup()
{
    // The data module is deleted and nulled before the folder it was connected through is removed,
    // so the next init starts with no module left over.
    delete DM;
    DM = nullptr;
    m_pf.reset();
}

// Appends a fresh row, lets ParseAddressText fill it, posts it, then copies every field into a
// map; RecNO carries the parcel key that parsing obtained.
QVariantMap TestAddress::parse(const QString &line)
{
    MemTable &t = DM->cdsTempAddr;
    t.append();
    DM->ParseAddressText(line, t);
    t.post();
    QVariantMap m;
    for (const QString &f : t.fieldNames())
        m.insert(f, t.fieldByName(f).value());
    return m;
}

int TestAddress::addressRows()
{
    return DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Address]").toInt();
}

void TestAddress::parseAddressText_data()
{
    // Fields are split on the full-width comma, and the address is then split into province, city,
    // district and the remainder.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");   // name, mobile, tel, addr, post code
    QTest::addColumn<QStringList>("split");    // Sheng, Shi, Qu, Addr1
    QTest::newRow("full line") << "张三，13800000000，，广东省 广州市 天河区 天河路1号，510000"
                               << QStringList{"张三", "13800000000", "", "广东省 广州市 天河区 天河路1号", "510000"}
                               << QStringList{"广东省", "广州市", "天河区", "天河路1号"};
    QTest::newRow("no province") << "李四，13900000000，020-88888888，广州市天河区体育西路2号，510620"
                                 << QStringList{"李四", "13900000000", "020-88888888", "广州市天河区体育西路2号", "510620"}
                                 << QStringList{"", "广州市", "天河区", "体育西路2号"};
    // The region name is cut to "内蒙古" without 自治区, and in the next row 地区 is dropped, leaving 丽水
    // as the city.
    QTest::newRow("autonomous region") << "王五，13700000000，，内蒙古自治区呼和浩特市新城区中山路3号，010000"
                                       << QStringList{"王五", "13700000000", "", "内蒙古自治区呼和浩特市新城区中山路3号", "010000"}
                                       << QStringList{"内蒙古", "呼和浩特市", "新城区", "中山路3号"};
    QTest::newRow("county level") << "钱七，13500000000，，浙江省丽水地区云和县城关镇，323600"
                                  << QStringList{"钱七", "13500000000", "", "浙江省丽水地区云和县城关镇", "323600"}
                                  << QStringList{"浙江省", "丽水", "云和县", "城关镇"};
    // A line with only name and mobile leaves address, post code and all four split parts empty.
    QTest::newRow("fewer parts") << "赵六，13600000000" << QStringList{"赵六", "13600000000", "", "", ""}
                                 << QStringList{"", "", "", ""};
    QTest::newRow("empty line") << "" << QStringList{"", "", "", "", ""} << QStringList{"", "", "", ""};
}

void TestAddress::parseAddressText()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, split);
    const QVariantMap m = parse(line);
    QCOMPARE(m["EmployeeName"].toString(), fields[0]);
    QCOMPARE(m["Mobile"].toString(), fields[1]);
    QCOMPARE(m["Tel"].toString(), fields[2]);
    QCOMPARE(m["Addr"].toString(), fields[3]);
    QCOMPARE(m["PostCode"].toString(), fields[4]);
    QCOMPARE(m["Sheng"].toString(), split[0]);
    QCOMPARE(m["Shi"].toString(), split[1]);
    QCOMPARE(m["Qu"].toString(), split[2]);
    QCOMPARE(m["Addr1"].toString(), split[3]);
    // No address means no parcel key and no stored row. Otherwise the stored Addr has its blanks
    // removed, so "广东省 广州市 天河区 天河路1号" is stored as "广东省广州市天河区天河路1号".
    if (fields[3].isEmpty()) {
        QCOMPARE(m["RecNO"].toInt(), 0);
        QCOMPARE(addressRows(), 0);
    } else {
        QVERIFY(m["RecNO"].toInt() > 0);
        QString stored = fields[3];
        stored.remove(' ');
        QCOMPARE(DM->ADOConnection1.scalar("SELECT Addr FROM [Address] WHERE ID=" + m["RecNO"].toString()).toString(),
                 stored);
    }
}

void TestAddress::sameLineTwiceSameKey()
{
    const QString line = "张三，13800000000，，广东省 广州市 天河区 天河路1号，510000";
    const int first = parse(line)["RecNO"].toInt();
    const int second = parse(line)["RecNO"].toInt();
    // In an empty table the first key is 1. Parsing the same line again reuses that key and adds
    // no row.
    QCOMPARE(first, 1);
    QCOMPARE(second, first);
    QCOMPARE(addressRows(), 1);
    // Another consignee at the same address is another parcel.
    QCOMPARE(parse("李四，13900000000，，广东省 广州市 天河区 天河路1号，510000")["RecNO"].toInt(), 2);
}

void TestAddress::longAddressLosesPostCode()
{
    // The walk never looks past the first window, 300 + 2 bytes after the leading
    // comma: name and phones take 21 bytes, so 280 bytes (140 characters) of the
    // address remain, and the post code is lost.
    const QString address(160, QChar(u'路'));
    const QVariantMap m = parse("张三，13800000000，，" + address + "，510000");
    QCOMPARE(m["PostCode"].toString(), QString());
    // The address is cut to the 140 characters that fit in the window.
    QCOMPARE(m["Addr"].toString(), QString(140, QChar(u'路')));
}

void TestAddress::addressId_data()
{
    QTest::addColumn<QString>("addr");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("rows");
    // The book holds (5, 天河路1号, 张三) before each row.
    QTest::newRow("known pair") << "天河路1号" << "张三" << 5 << 1;
    // Blanks in the address are removed before comparing, so this still matches key 5. The name is
    // compared as given, so a trailing space makes a new pair, which gets key 6, one past the
    // maximum.
    QTest::newRow("blanks removed") << " 天河 路1号 " << "张三" << 5 << 1;
    QTest::newRow("new pair after maximum") << "天河路2号" << "张三" << 6 << 2;
    QTest::newRow("name compared unchanged") << "天河路1号" << "张三 " << 6 << 2;
    QTest::newRow("quote in name") << "天河路1号" << "O'Brien" << 6 << 2;
    // Blank or empty input returns 0 and stores nothing.
    QTest::newRow("blanks only") << "   " << "张三" << 0 << 1;
    QTest::newRow("empty") << "" << "" << 0 << 1;
}

void TestAddress::addressId()
{
    QFETCH(QString, addr);
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(int, rows);
    // Each call is made twice, showing that a second lookup returns the same key and adds no row.
    DM->ADOConnection1.exec("INSERT INTO [Address] (ID, Addr, EmployeeName) VALUES (5, '天河路1号', '张三')");
    QCOMPARE(DM->GetAddressId(addr, name), id);
    QCOMPARE(addressRows(), rows);
    QCOMPARE(DM->GetAddressId(addr, name), id);
    QCOMPARE(addressRows(), rows);
}

void TestAddress::addressIdJoinsCallersTransaction()
{
    {
        // Keys taken inside the caller's transaction are rolled back with it, so afterwards the
        // table is empty and numbering restarts at 1.
        Transaction tx(DM->ADOConnection1);
        QCOMPARE(DM->GetAddressId("天河路1号", "张三"), 1);
        QCOMPARE(DM->GetAddressId("天河路2号", "张三"), 2);
        // no commit: a failed batch takes its new parcel keys with it
    }
    QCOMPARE(addressRows(), 0);
    QCOMPARE(DM->GetAddressId("天河路2号", "张三"), 1);
}

void TestAddress::closedParcelTakesNoNewLines_data()
{
    // The line text is spliced into VALUES as SQL. A NULL or empty waybill number and OrderStateNO
    // 2 leave the parcel open; printing, a typed number, or state 3 or 4 close it.
    QTest::addColumn<QString>("line");   // the parcel's line: isPrint, isOut, ExpressNO, OrderStateNO
    QTest::addColumn<int>("id");
    QTest::newRow("no line yet") << "" << 5;
    QTest::newRow("waiting, not printed") << "0, 0, NULL, 2" << 5;
    QTest::newRow("empty waybill number") << "0, 0, '', 2" << 5;
    QTest::newRow("waybill printed") << "1, 0, NULL, 2" << 6;
    QTest::newRow("packing list printed") << "0, 1, NULL, 2" << 6;
    QTest::newRow("waybill number typed") << "0, 0, 'YT1001', 2" << 6;
    QTest::newRow("shipped") << "0, 0, NULL, 3" << 6;
    QTest::newRow("trade succeeded") << "0, 0, NULL, 4" << 6;
}

// A customer who orders again, his earlier parcel printed, numbered or shipped:
// the new lines get a parcel key of their own, and the lines after them join
// that new parcel while it is open.
void TestAddress::closedParcelTakesNoNewLines()
{
    QFETCH(QString, line);
    QFETCH(int, id);
    auto &c = DM->ADOConnection1;
    c.exec("INSERT INTO [Address] (ID, Addr, EmployeeName) VALUES (5, '天河路1号', '张三')");
    // An empty line inserts no order at all, so key 5 is simply reused.
    if (!line.isEmpty())
        c.exec(QStringLiteral("INSERT INTO [Order] (RecNO, EmployeeName, Addr, isPrint, isOut, ExpressNO, OrderStateNO) "
                              "VALUES (5, '张三', '天河路1号', %1)")
                   .arg(line));
    // The blanks in " 天河路 1号" are removed, so it still matches the stored 天河路1号.
    QCOMPARE(DM->GetAddressId(" 天河路 1号", "张三"), id);
    // An unprinted line filed under the returned key keeps that parcel open, so the next lookup
    // returns the same key.
    c.exec(QStringLiteral("INSERT INTO [Order] (RecNO, EmployeeName, Addr, isPrint) VALUES (%1, '张三', '天河路1号', 0)").arg(id));
    QCOMPARE(DM->GetAddressId("天河路1号", "张三"), id);
    // One row if key 5 was reused; two if a new parcel was opened.
    QCOMPARE(addressRows(), id == 5 ? 1 : 2);
    // Another consignee at the same address is another parcel all the same.
    QCOMPARE(DM->GetAddressId("天河路1号", "李四"), id + 1);
}

// No GUI is needed here, unlike the API tests, which use the clipboard.
QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
