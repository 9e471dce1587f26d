/*
 * Exercises the data module's numbering and lookup services on a fresh program folder for each
 * test. It covers list numbers drawn from spare rows or from a dated counter row in SysSeting,
 * code and product id increments, order and trade state lookups, main-order detection, batch
 * lists, text file output and stock column labels. Tests that touch the database go through the
 * global DM, which cleanup deletes and nulls after each test so no rows or cached datasets carry
 * over. Pure helpers are called on TDM directly.
 */
#include "foundation/DataModule.h"
#include "platform/db/Sql.h"
#include "platform/text/Gbk.h"
#include "tests/support/ProgramFolder.h"
#include <QtTest>

namespace {

QString today()
{
    // Current date as yyyyMMdd, the prefix a list number carries when its counter row is created
    // today.
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QVariant counter(const char *column)
{
    // Reads one column of the ListNO counter row; an invalid QVariant means the row does not exist
    // yet.
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT %1 FROM SysSeting WHERE Type='ListNO'").arg(QLatin1String(column)));
}

// Stands in for a combo box: the data module only clears and adds.
struct Box {
    // Starts non-empty so collectBatches can prove that the fill clears the box before adding.
    QStringList items{QStringLiteral("stale")};
    void clear() { items.clear(); }
    void addItems(const QStringList &l) { items << l; }
};

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listNumbers();
    void listNumberKeepsCounterDate();
    void listNumberPastFourDigits();
    void spareListNumbersFirst();
    void listNumberRollsBackWithItsTransaction();
    void incCodeNumber_data();
    void incCodeNumber();
    void nextProductId();
    void orderStates();
    void tradeStatus();
    void mainOrderNO_data();
    void mainOrderNO();
    void smallServices();
    void collectBatches();
    void writeTextFile();
    void stockColumns();

private:
    std::unique_ptr<ProgramFolder> m_pf;
};

void TestNumbering::init()
{
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->isValid());
    QVERIFY(m_pf->connect());
}

void TestNumbering::cleanup()
{
    delete DM;
    DM = nullptr;
    m_pf.reset();
}

void TestNumbering::listNumbers()
{
    // With no counter row, the first call creates one at 1 and pads it to four digits; the second
    // call reuses that row, so exactly one ListNO row remains.
    QVERIFY(!counter("[NO]").isValid());
    QCOMPARE(DM->GetNextListNO(), today() + QStringLiteral("0001"));
    QCOMPARE(counter("[NO]").toInt(), 1);
    QCOMPARE(DM->GetNextListNO(), today() + QStringLiteral("0002"));
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM SysSeting WHERE Type='ListNO'")).toInt(), 1);
}

void TestNumbering::listNumberKeepsCounterDate()
{
    // The date part is the day the counter was made, also on later days.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO SysSeting (Type, [NO], SysDate) VALUES ('ListNO', 41, '2020-01-02')"));
    // The stored 41 becomes 42, padded to 0042 after the stored date 20200102 rather than today's
    // date.
    QCOMPARE(DM->GetNextListNO(), QStringLiteral("202001020042"));
    QCOMPARE(counter("[NO]").toInt(), 42);
}

void TestNumbering::listNumberPastFourDigits()
{
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO SysSeting (Type, [NO], SysDate) VALUES ('ListNO', 9999, '2020-01-02')"));
    // 9999 + 1 = 10000 is not cut to four digits, so the number grows to thirteen characters.
    QCOMPARE(DM->GetNextListNO(), QStringLiteral("2020010210000"));
}

void TestNumbering::spareListNumbersFirst()
{
    // The doubled quote is SQL escaping; the stored spare number O'1 is returned as it is and
    // deleted, and no counter row is created.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO UntappedListNO (ListNO) VALUES ('O''1')"));
    QCOMPARE(DM->GetNextListNO(), QStringLiteral("O'1"));
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM UntappedListNO")).toInt(), 0);
    QVERIFY(!counter("[NO]").isValid());
    // A spare row without a number cannot be consumed; new numbers are made instead.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO UntappedListNO (ListNO) VALUES (NULL)"));
    QCOMPARE(DM->GetNextListNO(), today() + QStringLiteral("0001"));
}

void TestNumbering::listNumberRollsBackWithItsTransaction()
{
    // Taken inside the caller's transaction: a failed save gives the number back.
    {
        // The Transaction leaves scope without a commit, and the next call again yields 0001, so
        // the counter row made inside it was undone.
        Transaction tx(DM->ADOConnection1);
        QCOMPARE(DM->GetNextListNO(), today() + QStringLiteral("0001"));
    }
    QCOMPARE(DM->GetNextListNO(), today() + QStringLiteral("0001"));
}

void TestNumbering::incCodeNumber_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("next");
    // The rows show the last run of digits raised by n, zero-padded to its old width and widened
    // on carry; surrounding blanks are trimmed, and a code without digits gives an empty string.
    QTest::newRow("no digits") << "ABC" << 1 << "";
    QTest::newRow("empty") << "" << 1 << "";
    QTest::newRow("blanks around") << " 0009 " << 1 << "0010";
    QTest::newRow("plain") << "12" << 5 << "17";
    QTest::newRow("carry keeps width") << "A0099" << 1 << "A0100";
    QTest::newRow("grows a digit") << "999" << 1 << "1000";
    QTest::newRow("digit inside") << "SF12A7" << 2 << "SF12A9";
    // Only the last eight digits count: 99999999 + 1 = 100000000 after the leftover leading 9
    // gives 9100000000, while in EMS123456789012 the tail 56789012 becomes 56789013.
    QTest::newRow("nine digits: last eight count") << "999999999" << 1 << "9100000000";
    QTest::newRow("long waybill number") << "EMS123456789012" << 1 << "EMS123456789013";
}

void TestNumbering::incCodeNumber()
{
    QFETCH(QString, code);
    QFETCH(int, n);
    QFETCH(QString, next);
    QCOMPARE(TDM::IncCodeNumber(code, n), next);
}

void TestNumbering::nextProductId()
{
    // An empty Product table starts at 1; otherwise the result is the highest id plus one, here
    // max(7, 3) + 1 = 8, whatever the insert order.
    QCOMPARE(DM->GetNextProductID(), qint64(1));
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Product (ProductID, ProductName) VALUES (7, 'x')"));
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Product (ProductID, ProductName) VALUES (3, 'y')"));
    QCOMPARE(DM->GetNextProductID(), qint64(8));
}

void TestNumbering::orderStates()
{
    // The exact text gives its number with either flag value, while part of a name, an unknown
    // name and quote-laden text all give "0".
    QCOMPARE(DM->GetOrderStateNO(QStringLiteral("已发货"), true), QStringLiteral("3"));
    QCOMPARE(DM->GetOrderStateNO(QStringLiteral("已发货"), false), QStringLiteral("3"));
    QCOMPARE(DM->GetOrderStateNO(QStringLiteral("发货"), false), QStringLiteral("0"));
    QCOMPARE(DM->GetOrderStateNO(QStringLiteral("不存在的状态"), true), QStringLiteral("0"));
    QCOMPARE(DM->GetOrderStateNO(QStringLiteral("x' OR '1'='1"), false), QStringLiteral("0"));

    // Matching finds a state's synonyms inside longer text and returns an empty string, not "0",
    // when none match.
    QCOMPARE(DM->MatchOrderStateNO(QStringLiteral("卖家已发货，等待买家确认")), QStringLiteral("3"));
    QCOMPARE(DM->MatchOrderStateNO(QStringLiteral("买家已付款")), QStringLiteral("2"));
    QCOMPARE(DM->MatchOrderStateNO(QStringLiteral("交易被关闭")), QStringLiteral("5"));
    QCOMPARE(DM->MatchOrderStateNO(QStringLiteral("退款中")), QString());
    // A state text without the closing "/" still splits; empty synonyms never match.
    DM->ADOConnection1.exec(QStringLiteral("UPDATE OrderState SET OrderState='//退款' WHERE OrderStateNO=4"));
    // Closing the module's state dataset makes the next match read the edited row instead of the
    // rows it had already loaded.
    DM->AdoOrderState.close();
    QCOMPARE(DM->MatchOrderStateNO(QStringLiteral("退款中")), QStringLiteral("4"));
    QCOMPARE(DM->MatchOrderStateNO(QString()), QString());
}

void TestNumbering::tradeStatus()
{
    QCOMPARE(DM->GetTradeStatusCode(QStringLiteral("交易成功")), QStringLiteral("TRADE_FINISHED"));
    // Only the full state text maps to a code; a shorter prefix gives an empty string.
    QCOMPARE(DM->GetTradeStatusCode(QStringLiteral("交易")), QString());
}

void TestNumbering::mainOrderNO_data()
{
    QTest::addColumn<QString>("orderNO");
    QTest::addColumn<QString>("listNO");
    QTest::addColumn<bool>("main");
    // By these rows, a dashed number is a later line only when its serial is a number above 1 and
    // the key is empty or equals the part before the dash; a key equal to the whole number, a
    // different key, a non-numeric serial or serial 1 keeps it main.
    QTest::newRow("single line") << "123456789" << "" << true;
    QTest::newRow("single line numbered") << "123456789" << "123456789" << true;
    QTest::newRow("first line") << "123456789-1" << "123456789" << true;
    QTest::newRow("second line") << "123456789-2" << "123456789" << false;
    QTest::newRow("tenth line") << "123456789-10" << "123456789" << false;
    QTest::newRow("eleventh line, not yet numbered") << "123456789-11" << "" << false;
    QTest::newRow("nineteenth line") << "123456789-19" << "123456789" << false;
    QTest::newRow("manual, own key") << "20240501-003" << "20240501-003" << true;
    QTest::newRow("manual from 100, own key") << "20240501-100" << "20240501-100" << true;
    QTest::newRow("manual 001 without key") << "20240501-001" << "" << true;
    QTest::newRow("manual 003 without key") << "20240501-003" << "" << false;
    QTest::newRow("serial not a number") << "123456789-A" << "" << true;
    QTest::newRow("key differs from number") << "555-2" << "777" << true;
}

void TestNumbering::mainOrderNO()
{
    QFETCH(QString, orderNO);
    QFETCH(QString, listNO);
    QFETCH(bool, main);
    QCOMPARE(TDM::IsMainOrderNO(orderNO, listNO), main);
    // The one-argument form is only checked where the key is empty, the case it has to agree with.
    if (listNO.isEmpty())
        QCOMPARE(TDM::IsMainOrderNO(orderNO), main);
}

void TestNumbering::smallServices()
{
    QCOMPARE(TDM::GetDecimalMask(2), QStringLiteral("0.00"));
    // Zero places gives # rather than a bare 0.
    QCOMPARE(TDM::GetDecimalMask(0), QStringLiteral("#"));
    QCOMPARE(TDM::ZeroText(3), QStringLiteral("000"));
    QCOMPARE(TDM::ZeroText(0), QString());
    QCOMPARE(TDM::FirstDayOfMonth(QDate(2024, 2, 29)), QDate(2024, 2, 1));
    // An invalid date yields today's date, not the first day of this month.
    QCOMPARE(TDM::FirstDayOfMonth(QDate()), QDate::currentDate());
    QCOMPARE(TDM::GetYear(QDate(2011, 10, 1)), 2011);
    QCOMPARE(TDM::GetMonth(QDate(2011, 10, 1)), 10);

    // The date is read both before and after the call, so a run that crosses midnight still
    // passes.
    const QString before = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    const QString unique = TDM::GetUniqueNo();
    QCOMPARE(unique.size(), 16);
    QVERIFY(unique.contains(QRegularExpression(QStringLiteral("^\\d{16}$"))));
    QVERIFY(unique.startsWith(before) || unique.startsWith(QDate::currentDate().toString(QStringLiteral("yyMMdd"))));
    // By this check, the last two digits never exceed 98.
    QVERIFY(unique.right(2).toInt() <= 98);

    // Id 0 matches the desktop location, and an unknown id gives an empty string.
    QCOMPARE(TDM::GetSpecialFolder(0), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QVERIFY(!TDM::GetSpecialFolder(38).isEmpty());
    QCOMPARE(TDM::GetSpecialFolder(9999), QString());
    TDM::ActivateIme(QString());   // no input method to switch: nothing happens, nothing fails
}

void TestNumbering::collectBatches()
{
    // Only orders in the waiting state count: the state-3 row, the row without a batch and the
    // repeated batch are all left out.
    WaitShipStateNO = QStringLiteral("2");
    for (const char *row : {"2:240501120000", "2:240501093000", "2:240430180000", "2:", "3:240502080000", "2:240501120000"})
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO [Order] (OrderStateNO, CjBatch) VALUES (%1, %2)")
                                    .arg(QString::fromLatin1(row).section(QLatin1Char(':'), 0, 0),
                                         Sql::quote(QString::fromLatin1(row).section(QLatin1Char(':'), 1))));
    Box box;
    DM->FillCollectBatches(&box);
    // Day patterns (the first six characters plus %) come first, newest day first, then each
    // distinct batch newest first; "stale" is gone, so the box was cleared.
    QCOMPARE(box.items, (QStringList{"240501%", "240430%", "240501120000", "240501093000", "240430180000"}));
}

void TestNumbering::writeTextFile()
{
    const QString path = m_pf->filePath(QStringLiteral("Temp/dump.txt"));
    // The second write replaces the first, and the file holds GBK bytes ending in CRLF.
    TDM::WriteTextFile(QStringLiteral("订单"), path);
    TDM::WriteTextFile(QStringLiteral("页面"), path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), Gbk::fromUnicode(QStringLiteral("页面")) + "\r\n");
    // A missing folder is reported by throwing, not by a return value.
    QVERIFY_THROWS_EXCEPTION(std::exception, TDM::WriteTextFile(QStringLiteral("x"), m_pf->filePath(QStringLiteral("nowhere/x.txt"))));
}

void TestNumbering::stockColumns()
{
    MemTable shops;
    shops.addField("Name", Field::String, 20);
    shops.createDataSet();
    shops.appendRecord({QStringLiteral("一店")});
    shops.appendRecord({QStringLiteral("二店")});
    Query q(&DM->ADOConnection1);
    q.setSql("SELECT 'A' AS ProductNO, 1.5 AS Qty1, 2 AS Qty2");
    // No field is added, so fieldCount stays 3; Qty1 and Qty2 take the first and second shop names
    // after the label prefix, and they use the 0.00 format.
    TDM::AddStockColumns(q, shops, "Qty", QStringLiteral("库存-"), "0.00");
    q.open();
    QCOMPARE(q.fieldCount(), 3);
    const Field &second = q.fieldByName("Qty2");
    QCOMPARE(second.displayLabel, QStringLiteral("库存-二店"));
    // Width and tag are set only on the stock columns; ProductNO keeps tag 0.
    QCOMPARE(second.displayWidth, 10);
    QCOMPARE(second.tag, 6);
    QCOMPARE(q.fieldByName("Qty1").displayText(), QString("1.50"));
    QCOMPARE(q.fieldByName("ProductNO").tag, 0);
}

QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
