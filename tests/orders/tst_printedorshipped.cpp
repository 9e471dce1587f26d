// What has left the shop stays as it left. A parcel whose waybill is printed,
// or whose trade is shipped, keeps its courier, waybill number, postage and
// address whatever a run of the program would write on it, and the run names
// what it left; every command that writes order lines is walked. A state the
// clerk chooses by hand means what it says; a waybill number goes to one
// parcel only. Trades, pages and files follow the platform's descriptions:
// the sold-items list, the open API's sold trades, its export files and the
// courier's number sheet.
#include "foundation/DataModule.h"
#include "foundation/PrintedOrShipped.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/ExpressNO.h"
#include "orders/Order.h"
#include "orders/OrderModules.h"
#include "orders/printing/WaybillPrinter.h"
#include "orders/shipping/SaleZTC.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Browser.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RadioGroup.h"
#include "tests/fakes/FakeGateway.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/orders/ApiFixture.h"
#include "tests/orders/ClerkSteps.h"
#include "tests/orders/ImportFixture.h"
#include "tests/orders/SoldListPages.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTabBar>
#include <QtTest>
#include <memory>

using namespace ClerkSteps;
using PrintedOrShipped::Run;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// A consignee as the seller pages write him, and his parts as a split stores them.
struct Consignee {
    QString name, mobile, tel, addr, postCode, sheng, shi, qu, street;
    QString pageText() const
    {
        return QStringLiteral("%1 ，%2 ，%3 ，%4 ，%5").arg(name, mobile, tel, addr, postCode);
    }
    QString pasteText() const { return QStringLiteral("%1，%2，%3，%4，%5").arg(name, mobile, tel, addr, postCode); }
};

const Consignee Chen{s("陈十"), "13800000001", "0571-88880001", s("浙江省 杭州市 西湖区 文三路1号"), "310000",
                     s("浙江省"), s("杭州市"), s("西湖区"), s("文三路1号")};
// The same buyer moved: the page now gives another street.
const Consignee ChenMoved{s("陈十"), "13800000001", "0571-88880001", s("浙江省 杭州市 西湖区 文三路9号"), "310000",
                          s("浙江省"), s("杭州市"), s("西湖区"), s("文三路9号")};
const Consignee Zhou{s("周九"), "13900000009", "", s("浙江省 宁波市 海曙区 中山路7号"), "315000",
                     s("浙江省"), s("宁波市"), s("海曙区"), s("中山路7号")};

// What a waybill and the platform were told of a parcel, and its money.
const char KeptColumns[] = "Express, ExpressNO, ExpressCost, Profit, EmployeeName, Mobile, Tel, Addr, PostCode, Sheng, Shi, "
                           "Qu, Addr1, RecNO, ExpressFee, Rebate, HMoney, Money";

QString line(const QString &where, const char *columns) { return firstLine(where, columns); }

QString trade(const QString &no, const char *columns) { return line(QStringLiteral("OrderNO='%1'").arg(no), columns); }

QStringList told() { return Dialogs::historyTexts(); }

// The message that names `parcel` under the sentence of what a run left; empty when none does.
QString namingMessage(const QString &parcel)
{
    for (const QString &t : told()) {
        const qsizetype at = t.indexOf(PrintedOrShipped::heading());
        if (at >= 0 && t.indexOf(parcel, at) > at)
            return t;
    }
    return {};
}

// A trade of one line as collected before: 围巾 1 × 10, by buyer_<no>, to `c`.
void insertTrade(const QString &no, const Consignee &c, const QString &express, const QString &expressNO, double cost,
                 bool printed, int stateNO)
{
    CollectFixture::insertRow(
        QStringLiteral("[Order]"),
        {{"OrderNO", no}, {"ListNO", no}, {"TaobaoName", "buyer_" + no}, {"SellerID", ApiFixture::Seller},
         {"EmployeeName", c.name}, {"Mobile", c.mobile}, {"Tel", c.tel}, {"Addr", c.addr}, {"PostCode", c.postCode},
         {"Sheng", c.sheng}, {"Shi", c.shi}, {"Qu", c.qu}, {"Addr1", c.street}, {"RecNO", DM->GetAddressId(c.addr, c.name)},
         {"ProductText", s("围巾")}, {"Qty", 1}, {"Price", 10}, {"Rebate", 0}, {"ExpressFee", 0}, {"HMoney", 10},
         {"Money", 10}, {"CostPrice", 4}, {"Express", express}, {"ExpressNO", expressNO}, {"ExpressCost", cost},
         {"Profit", 6 - cost}, {"SellTag", 0}, {"isPrint", printed ? 1 : 0}, {"isOut", 0},
         {"PrintBatch", printed ? QVariant(QStringLiteral("260301090000")) : QVariant()},
         {"OrderState", stateNO == 3 ? s("设为已发货") : s("买家已付款")}, {"OrderStateNO", stateNO},
         {"OrderDate", QStringLiteral("2026-03-01 08:00:00")}, {"IsGet", 0}, {"isRepeat", 0}, {"IsGet1", 0}});
}

// The open API's sold trades as the gateway answers them, one item each.
QByteArray soldTradesAnswer(const QList<std::pair<QString, Consignee>> &trades)
{
    QString xml;
    for (const auto &[tid, c] : trades)
        xml += QStringLiteral("<trade><tid>%1</tid><buyer_nick>buyer_%1</buyer_nick><status>WAIT_SELLER_SEND_GOODS</status>"
                              "<receiver_name>%2</receiver_name><receiver_mobile>%3</receiver_mobile>"
                              "<receiver_address>%4</receiver_address><receiver_zip>%5</receiver_zip>"
                              "<orders><order><title>围巾</title><num>1</num><price>10.00</price></order></orders></trade>")
                   .arg(tid, c.name, c.mobile, c.addr, c.postCode);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?><trades_sold_get_response><total_results>%1</total_results>"
                          "<trades>%2</trades></trades_sold_get_response>")
        .arg(trades.size())
        .arg(xml)
        .toUtf8();
}

// The API rule of those trades: a line per trade, its consignee as the answer gives it.
void installApiRule()
{
    using CollectFixture::addField;
    const int rule = CollectFixture::addRule({{"URL", "taobao.trades.sold.get"}, {"CycSign1", "<trade>"}});
    addField(rule, "OrderNO", {{"Begin1", "<tid>"}, {"End1", "</tid>"}});
    addField(rule, "TaobaoName", {{"Begin1", "<buyer_nick>"}, {"End1", "</buyer_nick>"}});
    addField(rule, "EmployeeName", {{"Begin1", "<receiver_name>"}, {"End1", "</receiver_name>"}});
    addField(rule, "Mobile", {{"Begin1", "<receiver_mobile>"}, {"End1", "</receiver_mobile>"}});
    addField(rule, "Addr", {{"Begin1", "<receiver_address>"}, {"End1", "</receiver_address>"}, {"Long1", 200}});
    addField(rule, "PostCode", {{"Begin1", "<receiver_zip>"}, {"End1", "</receiver_zip>"}});
    addField(rule, "ProductText", {{"Begin1", "<title>"}, {"End1", "</title>"}});
    addField(rule, "Qty", {{"Begin1", "<num>"}, {"End1", "</num>"}});
    addField(rule, "Price", {{"Begin1", "<price>"}, {"End1", "</price>"}});
}

} // namespace

class TestPrintedOrShipped : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyRunLeavesWhatWentOut_data();
    void everyRunLeavesWhatWentOut();
    void courierTheClerkChoseStays_data();
    void courierTheClerkChoseStays();
    void stateChosenByHandMeansWhatItSays_data();
    void stateChosenByHandMeansWhatItSays();
    void waybillNumberGoesToOneParcel();

private:
    TfrmOrder *openOrderWindow();
    TfrmSaleZTC *openWorkbench();
    // Each run as the clerk starts it, over trade 7141 (printed or shipped)
    // and 7143 (neither) with what would change them: a postage rule for
    // 申通, the buyer of 7141 moved, new waybill numbers.
    void drive(Run run, const QString &variant);
    void collectPage(bool refresh);
    void collectApi();
    void chooseCouriers();
    void importSheetAgain();
    void importPlatformFiles();
    void pasteTheBuyer();
    void importWaybillNumbers();
    void fillWaybillNumbers();
    // 订单详情 of the trade: 修改 (F7), 快递公司 typed, 保存 (Ctrl+S).
    void editCourier(TfrmOrder *w, const QString &orderNO, const QString &courier);
    // 发货直通车: the waybill number typed into the trade's row, every row ticked, 发货 (F9) on the API tab.
    void shipWithNumber(const QString &orderNO, const QString &number);

    QTemporaryDir m_profile;
    FakeHttpServer m_server;
    std::unique_ptr<FakeGateway> m_gw;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestPrintedOrShipped::initTestCase()
{
    QVERIFY(m_server.listen());
    Browser::setStorageFolder(m_profile.path());
    registerOrderModules();
}

void TestPrintedOrShipped::init()
{
    // Nothing answers there: the workbench's consign pages fail at once.
    m_fx = std::make_unique<WindowFixture>(QStringList{"LogisticsHost=http://127.0.0.1:9"});
    QVERIFY(m_fx->isValid());
    m_gw = std::make_unique<FakeGateway>();
    ApiFixture::startGateway(*m_gw);
    ApiFixture::addAccount();
    WaitShipStateNO = QStringLiteral("2");
    ShippedStateNO = QStringLiteral("3");
    CollectRun = TCollectRun();
    SysParams.ViewKindAfterCJ = 0;
    // Every question is answered 是 / 确定; what is told is recorded.
    m_dialogs = std::make_unique<ScriptedDialogs>(Dialogs::Yes);
    Dialogs::clearHistory();
}

void TestPrintedOrShipped::cleanup()
{
    m_dialogs.reset();
    m_fx.reset();
    m_gw.reset();
}

TfrmOrder *TestPrintedOrShipped::openOrderWindow()
{
    return ClerkSteps::openOrderWindow(*m_fx);
}

TfrmSaleZTC *TestPrintedOrShipped::openWorkbench()
{
    auto *z = m_fx->open<TfrmSaleZTC>();
    z->resize(1400, 800);
    z->activateWindow();
    if (!QTest::qWaitForWindowActive(z))
        return nullptr;
    // Trades of every state: 订单状态 emptied, 查询 (Ctrl+F).
    z->RzComboBox1->setFocus();
    if (!QTest::qWaitFor([z] { return z->RzComboBox1->hasFocus(); }))
        return nullptr;
    z->RzComboBox1->lineEdit()->selectAll();
    QTest::keyClick(z->RzComboBox1, Qt::Key_Delete);
    QTest::keyClick(z->RzComboBox1, Qt::Key_F, Qt::ControlModifier);
    // On the API tab, where no consign page opens as the rows change.
    QTabBar *tabs = z->RzPageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    if (!QTest::qWaitFor([z] { return z->RzPageControl1->currentIndex() == 1; }))
        return nullptr;
    return z;
}

void TestPrintedOrShipped::collectPage(bool refresh)
{
    SoldListPages::installListRule();
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    if (w->WebShop->RzCheckBox8->isChecked() != refresh)
        QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    QCOMPARE(w->WebShop->RzCheckBox8->isChecked(), refresh);
    SoldListPages::collectServed(m_server, w,
                                 {SoldListPages::trade("7141", {{s("围巾"), "10.00", "1"}}, ChenMoved.pageText()),
                                  SoldListPages::trade("7143", {{s("围巾"), "10.00", "1"}}, Zhou.pageText())});
}

void TestPrintedOrShipped::collectApi()
{
    installApiRule();
    m_gw->setAnswer(QStringLiteral("taobao.trades.sold.get"), soldTradesAnswer({{"7141", ChenMoved}, {"7143", Zhou}}));
    TfrmOrder *w = ApiFixture::openOrderWindow(*m_fx);
    QVERIFY(w);
    // The trades found again are written again.
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    if (!w->WebShop->RzCheckBox8->isChecked())
        QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);
    ApiFixture::collectFromApi(*w);
}

void TestPrintedOrShipped::chooseCouriers()
{
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    // 全部: printed parcels are listed too.
    QRadioButton *all = nullptr;
    for (QRadioButton *b : w->RadioGroup1->findChildren<QRadioButton *>())
        if (b->text() == s("全部"))
            all = b;
    QVERIFY(all && all->isVisible());
    QTest::mouseClick(all, Qt::LeftButton);
    QTRY_COMPARE(w->AdoItem->recordCount(), 2);
    Dialogs::clearHistory();
    clickPopupItem(w->DBGrid1, w->PopupMenu1, w->bbPostage);
}

void TestPrintedOrShipped::importSheetAgain()
{
    // The same buyer's trade again, with a courier and number of its own, and a new trade.
    const QString file = m_fx->folder().filePath("again.csv");
    ImportFixture::writeGbk(file, {s("订单号,买家ID,姓名,地址,手机,快递公司,快递单号,数量,单价(元)"),
                                   s("7141,buyer_7141,陈十,浙江省 杭州市 西湖区 文三路1号,13800000001,申通,ST7141,1,10"),
                                   s("7144,buyer_7144,周九,浙江省 宁波市 海曙区 中山路7号,13900000009,申通,ST7144,1,10")});
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    importSheet(w, file);   // "是否再次导入这些订单号的行？" 是
}

void TestPrintedOrShipped::importPlatformFiles()
{
    const QString folder = m_fx->folder().path();
    TestFiles::write(folder + "orders.csv",
                     gbkLines({PlatformOrderTitles,
                               s("7141,buyer_7141,a@example.com,10.00,0.00,10.00,买家已付款，等待卖家发货,,陈十,"
                                 "\"浙江省 杭州市 西湖区 文三路9号\",快递,,'13800000001,2026-03-02 10:00:00,1,申通,ST7141,'"),
                               s("7144,buyer_7144,b@example.com,10.00,0.00,10.00,买家已付款，等待卖家发货,,周九,"
                                 "\"浙江省 宁波市 海曙区 中山路7号\",快递,,'13900000009,2026-03-02 11:00:00,1,,,'")}));
    TestFiles::write(folder + "items.csv", gbkLines({PlatformItemTitles, s("7141,围巾,10.00,1,"), s("7144,围巾,10.00,1,")}));
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    ClerkSteps::importPlatformFiles(w, folder + "orders.csv", folder + "items.csv");
}

void TestPrintedOrShipped::pasteTheBuyer()
{
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    pasteAddresses(w, Chen.pasteText(), 1);
}

void TestPrintedOrShipped::importWaybillNumbers()
{
    const QString file = m_fx->folder().filePath("numbers.csv");
    ImportFixture::writeGbk(file, {s("买家ID,订单号,快递单号,快递公司"), s("buyer_7141,7141,ZT7141,中通"),
                                   s("buyer_7143,7143,ZT7143,中通")});
    TfrmSaleZTC *z = openWorkbench();
    QVERIFY(z);
    z->chooseImportFile = [file](const QString &, const QString &) { return file; };
    onNextDialog([](QDialog *d) {
        auto *dlg = qobject_cast<TfrmGetExcel *>(d);
        QVERIFY(dlg);
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    });
    Dialogs::clearHistory();
    type(z->DBGrid1, Qt::Key_I, Qt::ControlModifier);
}

void TestPrintedOrShipped::fillWaybillNumbers()
{
    m_fx->exec({"UPDATE [Order] SET Express='圆通' WHERE OrderNO='7143'"});
    TfrmSaleZTC *z = openWorkbench();
    QVERIFY(z);
    QTRY_COMPARE(z->AdoItem->recordCount(), 2);
    // The first row of the list is current; its number dialog takes a start number.
    onNextDialog([](QDialog *d) {
        auto *dlg = qobject_cast<TfrmInputExpressNO *>(d);
        QVERIFY(dlg);
        dlg->RzPageControl1->setCurrentIndex(0);
        dlg->RzEdit1->setText(QStringLiteral("YT9001"));
        dlg->RzEdit2->clear();
        for (QPushButton *b : dlg->findChildren<QPushButton *>())
            if (b->text() == s("填写"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    Dialogs::clearHistory();
    clickPopupItem(z->DBGrid1, z->PopupMenu1, z->bbAddExpressNO);
}

void TestPrintedOrShipped::drive(Run run, const QString &variant)
{
    switch (run) {
    case Run::PageCollect: return collectPage(variant == s("刷新已采数据"));
    case Run::ApiCollect: return collectApi();
    case Run::ExpressChoice: return chooseCouriers();
    case Run::SheetImport: return importSheetAgain();
    case Run::PlatformImport: return importPlatformFiles();
    case Run::AddressPaste: return pasteTheBuyer();
    case Run::WaybillImport: return importWaybillNumbers();
    case Run::WaybillFill: return fillWaybillNumbers();
    }
    QFAIL("a run that writes order lines has no row in this test");
}

void TestPrintedOrShipped::everyRunLeavesWhatWentOut_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("shipped");      // 7141 shipped; else printed and awaiting shipment
    QTest::addColumn<bool>("postageRule");  // a rule gives 申通 for 浙江; without, no rule at all
    QTest::addColumn<bool>("named");        // the run would have changed 7141, and names it
    QTest::addColumn<QString>("ran");       // what the run did elsewhere, as a condition that holds after it
    for (const PrintedOrShipped::RunName &r : PrintedOrShipped::runs()) {
        QStringList variants{QString()};
        QString ran;
        bool named = true, namedWhenShipped = true, withoutRules = false;
        switch (r.run) {
        case Run::PageCollect:
            variants = {s("刷新已采数据"), s("不刷新")};
            ran = QStringLiteral("OrderNO='7143' AND (IsGet<>0 OR isRepeat<>0)");
            withoutRules = true;
            break;
        case Run::ApiCollect:
            ran = QStringLiteral("OrderNO='7143' AND (IsGet<>0 OR isRepeat<>0)");
            withoutRules = true;
            break;
        case Run::ExpressChoice:
            ran = QStringLiteral("OrderNO='7143' AND ExpressCost=10");
            break;
        case Run::SheetImport:
            ran = QStringLiteral("OrderNO='7144'");
            named = namedWhenShipped = false;
            break;
        case Run::PlatformImport:
            ran = QStringLiteral("OrderNO='7144'");
            named = namedWhenShipped = false;
            break;
        case Run::AddressPaste:
            ran = QStringLiteral("OrderNO IS NULL AND EmployeeName='陈十'");
            named = namedWhenShipped = false;
            break;
        case Run::WaybillImport:
            ran = QStringLiteral("OrderNO='7143' AND ExpressNO='ZT7143'");
            // The numbers go to trades awaiting shipment only.
            namedWhenShipped = false;
            break;
        case Run::WaybillFill:
            ran = QStringLiteral("OrderNO='7143' AND ExpressNO LIKE 'YT900%'");
            break;
        }
        for (const QString &variant : variants)
            for (const bool shipped : {false, true}) {
                const QString name = r.name + (variant.isEmpty() ? QString() : QLatin1Char(' ') + variant);
                QTest::addRow("%s, %s", qPrintable(name), shipped ? "shipped" : "printed")
                    << int(r.run) << variant << shipped << true << (shipped ? namedWhenShipped : named) << ran;
                if (withoutRules && shipped)
                    QTest::addRow("%s, shipped, no postage rule at all", qPrintable(name))
                        << int(r.run) << variant << shipped << false << true << QStringLiteral("OrderNO='7143' AND (IsGet<>0 OR isRepeat<>0)");
            }
    }
}

// Trade 7141 went out with 圆通, waybill YT7141, postage 8, to 陈十 at 文三路1号:
// printed and awaiting shipment, or shipped. Each run that writes order lines
// runs over it and over 7143, which has not gone out. 7141 keeps all it went
// out with; what the run would have written on it is named; 7143 shows that
// the run did run.
void TestPrintedOrShipped::everyRunLeavesWhatWentOut()
{
    QFETCH(int, run);
    QFETCH(QString, variant);
    QFETCH(bool, shipped);
    QFETCH(bool, postageRule);
    QFETCH(bool, named);
    QFETCH(QString, ran);
    if (postageRule)
        m_fx->exec({s("INSERT INTO Postage (Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX) "
                      "VALUES ('浙江', 1, '申通', 1, 1, 10, 5)")});
    insertTrade("7141", Chen, s("圆通"), "YT7141", 8, !shipped, shipped ? 3 : 2);
    insertTrade("7143", Zhou, QString(), QString(), 0, false, 2);
    const QString before = trade("7141", KeptColumns);
    const QString parcelKey = trade("7141", "RecNO");

    drive(Run(run), variant);
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE " + ran).toInt() > 0,
             qPrintable("the run did not run: " + ran + "\n" + told().join("\n")));
    QCOMPARE(trade("7141", KeptColumns), before);
    QCOMPARE(trade("7141", "OrderStateNO, isPrint<>0"), shipped ? QStringLiteral("3|0") : QStringLiteral("2|1"));
    // A line that came for the same buyer is a parcel of its own.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE RecNO=" + parcelKey).toInt(), 1);
    const QString message = namingMessage(QStringLiteral("7141（"));
    if (named)
        QVERIFY2(!message.isEmpty(), qPrintable(told().join("\n----\n")));
    else
        QVERIFY2(message.isEmpty(), qPrintable(message));
}

namespace {

// The grid row of the list's line `orderNO`; -1 when it is not listed.
int rowOf(DataSet *list, const QString &orderNO)
{
    const int no = list->fieldByName(QStringLiteral("OrderNO")).index();
    for (int r = 0; r < list->recordCount(); ++r)
        if (list->valueAt(r, no).toString() == orderNO)
            return r;
    return -1;
}

} // namespace

void TestPrintedOrShipped::editCourier(TfrmOrder *w, const QString &orderNO, const QString &courier)
{
    w->RzPageControl1->setCurrentWidget(w->TabSheet1);
    QTRY_VERIFY(rowOf(w->AdoItem, orderNO) >= 0);
    const QModelIndex cell = w->DBGrid1->model()->index(rowOf(w->AdoItem, orderNO), w->DBGrid1->columnIndex("OrderNO"));
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, w->DBGrid1->visualRect(cell).center());
    QTRY_COMPARE(w->AdoItem->fieldByName("OrderNO").asString(), orderNO);
    type(w->DBGrid1, Qt::Key_F7);
    auto *box = w->findChild<QComboBox *>(QStringLiteral("Detail_Express"));
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    box->lineEdit()->selectAll();
    typeText(box->lineEdit(), courier);
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(trade(orderNO, "Express"), courier);
}

void TestPrintedOrShipped::shipWithNumber(const QString &orderNO, const QString &number)
{
    m_gw->shipEachTradeOnce();
    TfrmSaleZTC *z = openWorkbench();
    QVERIFY(z);
    QTRY_VERIFY(rowOf(z->AdoItem, orderNO) >= 0);
    typeCell(z->DBGrid1, rowOf(z->AdoItem, orderNO), QStringLiteral("ExpressNO"), number);
    QTRY_COMPARE(trade(orderNO, "ExpressNO"), number);
    type(z->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    m_gw->clearRequests();
    type(z->DBGrid1, Qt::Key_F9);
    QTRY_VERIFY(z->bbStart->isEnabled());
    QVERIFY2(m_gw->requests().size() > 0 || !told().isEmpty(), qPrintable(trade(orderNO, "FH_Error")));
    z->close();
}

void TestPrintedOrShipped::courierTheClerkChoseStays_data()
{
    QTest::addColumn<bool>("refresh");       // 刷新已采数据
    QTest::addColumn<bool>("shipFirst");     // shipped by F9 before the next F8; else printed (Ctrl+K)
    QTest::addColumn<bool>("postageRule");   // a rule gives 申通 for 浙江; else there is none at all
    QTest::newRow("printed, 刷新已采数据") << true << false << true;
    QTest::newRow("printed, without 刷新已采数据") << false << false << true;
    QTest::newRow("shipped by F9, 刷新已采数据") << true << true << true;
    QTest::newRow("shipped by F9, no postage rule at all") << false << true << false;
}

// F8 on the sold-items list gives trade 7141 the courier of the postage rules
// (申通). The clerk changes it to 圆通 on 订单详情 and prints its waybill (or
// ships it with 圆通 by F9); F8 on the same list again leaves 圆通 and names
// 7141 where the rules choose otherwise; F9 tells the platform 圆通 (YTO)
// with the number on the waybill.
void TestPrintedOrShipped::courierTheClerkChoseStays()
{
    QFETCH(bool, refresh);
    QFETCH(bool, shipFirst);
    QFETCH(bool, postageRule);
    if (postageRule)
        m_fx->exec({s("INSERT INTO Postage (Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX) "
                      "VALUES ('浙江', 1, '申通', 1, 1, 10, 5)")});
    SoldListPages::installListRule();
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    if (w->WebShop->RzCheckBox8->isChecked() != refresh)
        QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);
    const QStringList page{SoldListPages::trade("7141", {{s("围巾"), "10.00", "1"}})};
    SoldListPages::collectServed(m_server, w, page);
    QCOMPARE(trade("7141", "IFNULL(Express, '')"), postageRule ? s("申通") : QString());
    // The shop's seller account, which the shop's own rules collect with its trades.
    m_fx->exec({"UPDATE [Order] SET SellerID='" + ApiFixture::Seller + "'"});

    editCourier(w, "7141", s("圆通"));
    if (shipFirst) {
        shipWithNumber("7141", "YT7141");
        QCOMPARE(m_gw->fieldOfRequests("company_code"), QStringList{"YTO"});
        QCOMPARE(trade("7141", "OrderStateNO"), QStringLiteral("3"));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    } else {
        const QString pdf = m_fx->folder().filePath("kd.pdf");
        w->makePrinter = [pdf](PrintRun::Kind) { return std::make_unique<PdfWaybillPrinter>(pdf); };
        type(w->DBGrid1, Qt::Key_G, Qt::ControlModifier);   // the current line ticked
        QTRY_COMPARE(trade("7141", "IsGet<>0"), QStringLiteral("1"));
        type(w->DBGrid1, Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(trade("7141", "isPrint<>0"), QStringLiteral("1"));
    }

    Dialogs::clearHistory();
    SoldListPages::collectServed(m_server, w, page);
    QCOMPARE(trade("7141", "Express"), s("圆通"));
    const QString message = namingMessage("7141");
    QVERIFY2(message.contains(postageRule ? s("快递公司圆通→申通") : s("快递公司圆通→空")), qPrintable(told().join("\n----\n")));

    if (!shipFirst) {
        shipWithNumber("7141", "YT7141");
        QCOMPARE(m_gw->fieldOfRequests("company_code"), QStringList{"YTO"});
        QCOMPARE(m_gw->fieldOfRequests("out_sid"), QStringList{"YT7141"});
    }
}

void TestPrintedOrShipped::stateChosenByHandMeansWhatItSays_data()
{
    QTest::addColumn<bool>("onWorkbench");   // typed into 发货直通车's 订单状态 cell; else chosen on 订单详情
    QTest::newRow("订单详情, chosen from its list") << false;
    QTest::newRow("发货直通车, typed into its cell") << true;
}

// Trade 7151 collected; on 订单详情 the clerk chooses 订单状态 已发货 from its
// list and saves (or types it into 发货直通车's cell). The state's number comes
// with it: 发货直通车 no longer lists it among the trades awaiting shipment, F9
// asks before sending it again, and the next collection leaves it shipped.
void TestPrintedOrShipped::stateChosenByHandMeansWhatItSays()
{
    QFETCH(bool, onWorkbench);
    SoldListPages::installListRule();
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    const QStringList page{SoldListPages::trade("7151", {{s("围巾"), "10.00", "1"}})};
    SoldListPages::collectServed(m_server, w, page);
    QCOMPARE(trade("7151", "OrderState, OrderStateNO"), s("买家已付款|2"));

    if (onWorkbench) {
        TfrmSaleZTC *z = openWorkbench();
        QVERIFY(z);
        QTRY_VERIFY(rowOf(z->AdoItem, "7151") >= 0);
        typeCell(z->DBGrid1, rowOf(z->AdoItem, "7151"), QStringLiteral("OrderState"), s("已发货"));
        QTRY_COMPARE(trade("7151", "OrderState, OrderStateNO"), s("已发货|3"));
        z->close();
    } else {
        w->RzPageControl1->setCurrentWidget(w->TabSheet1);
        QTRY_COMPARE(rowOf(w->AdoItem, "7151"), 0);
        type(w->DBGrid1, Qt::Key_F7);
        auto *box = w->findChild<QComboBox *>(QStringLiteral("Detail_OrderState"));
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);   // the list of states
        QTRY_VERIFY(box->view()->isVisible());
        const int item = box->findText(s("已发货"));
        QVERIFY(item >= 0);
        const QRect at = box->view()->visualRect(box->model()->index(item, 0));
        QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {}, at.center());
        QTRY_VERIFY(!box->view()->isVisible());
        QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(trade("7151", "OrderState, OrderStateNO"), s("已发货|3"));
    }

    // 发货直通车 opens on the trades awaiting shipment: not this one.
    auto *z = m_fx->open<TfrmSaleZTC>();
    QVERIFY(QTest::qWaitForWindowExposed(z));
    QCOMPARE(z->RzComboBox1->currentText(), s("等待发货"));
    QCOMPARE(rowOf(z->AdoItem, "7151"), -1);
    z->close();
    // Listed with every state, numbered and ticked, F9 asks first; 否 sends nothing.
    m_dialogs->enqueue(Dialogs::No);
    m_gw->clearRequests();
    shipWithNumber("7151", "YT7151");
    QVERIFY2(!told().filter(s("是否再次向平台发送")).isEmpty(), qPrintable(told().join("\n")));
    QCOMPARE(m_gw->fieldOfRequests("tid"), QStringList());

    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    SoldListPages::collectServed(m_server, w, page);
    QCOMPARE(trade("7151", "OrderState, OrderStateNO"), s("已发货|3"));
}

// Five parcels, waybill numbering on. Ctrl+K; the number dialog takes the range
// 7700002001–7700002003. It comes back going on after the range (7700002004),
// saying that three parcels have their numbers. 7700002001 typed again is
// refused, naming the parcel that has it, and so is a range reaching
// 7700002005, which parcel 7006 holds from before; 7700002006 numbers the rest.
void TestPrintedOrShipped::waybillNumberGoesToOneParcel()
{
    const QStringList names{s("甲一"), s("乙二"), s("丙三"), s("丁四"), s("戊五"), s("己六")};
    for (int i = 0; i < names.size(); ++i) {
        Consignee c = Zhou;
        c.name = names.at(i);
        insertTrade(QStringLiteral("700%1").arg(i + 1), c, QString(), i == 5 ? QStringLiteral("7700002005") : QString(), 0,
                    i == 5, 2);
    }
    SysParams.isRecWBQ_NO = true;   // 快递打印时提示记录面单号
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    QTRY_COMPARE(w->AdoItem->recordCount(), 5);   // 未打快递: the five
    const QString pdf = m_fx->folder().filePath("kd.pdf");
    w->makePrinter = [pdf](PrintRun::Kind) { return std::make_unique<PdfWaybillPrinter>(pdf); };

    // Each round of the dialog as the clerk answers it: what it showed, then start and end typed, 记单号.
    struct Round {
        QString start, end;
    };
    const QList<Round> answers{{"7700002001", "7700002003"}, {"7700002001", ""}, {"7700002004", ""}, {"7700002006", ""}};
    QStringList shown;
    std::function<void(int)> answer = [&](int round) {
        onNextDialog([&, round](QDialog *d) {
            auto *dlg = qobject_cast<TfrmInputExpressNO *>(d);
            QVERIFY(dlg);
            shown << dlg->RzEdit1->text() + '/' + dlg->RzEdit2->text();
            dlg->RzPageControl1->setCurrentIndex(0);
            dlg->RzEdit1->setText(answers.at(round).start);
            dlg->RzEdit2->setText(answers.at(round).end);
            for (QPushButton *b : dlg->findChildren<QPushButton *>())
                if (b->text() == s("记单号"))
                    QTest::mouseClick(b, Qt::LeftButton);
            if (round + 1 < answers.size())
                answer(round + 1);
        });
    };
    answer(0);
    type(w->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet<>0").toInt(), 5);
    Dialogs::clearHistory();
    type(w->DBGrid1, Qt::Key_K, Qt::ControlModifier);
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE isPrint<>0").toInt(), 6);

    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown.at(1), QStringLiteral("7700002004/"));
    const QStringList warnings = told().filter(s("快递单号"));
    QVERIFY2(told().filter(s("纸张不足")).value(0).contains(s("已有3个包裹记了快递单号（7700002001至7700002003），还有2个包裹没有单号")),
             qPrintable(told().join("\n")));
    QVERIFY2(!told().filter(s("快递单号7700002001已记录在本次打印的第1个包裹上")).isEmpty(), qPrintable(told().join("\n")));
    QVERIFY2(!told().filter(s("快递单号7700002005已记录在订单7006上")).isEmpty(), qPrintable(told().join("\n")));
    QCOMPARE(DM->ADOConnection1.column("SELECT ExpressNO FROM [Order] WHERE ExpressNO<>'' ORDER BY ExpressNO"),
             (QStringList{"7700002001", "7700002002", "7700002003", "7700002005", "7700002006", "7700002007"}));
    QCOMPARE(trade("7006", "ExpressNO"), QStringLiteral("7700002005"));
}

QTEST_MAIN(TestPrintedOrShipped)
#include "tst_printedorshipped.moc"
