// The order road through the real windows on a fresh program folder: the
// platform's export files imported (a damaged one refused), addresses pasted,
// couriers chosen, the first waybills printed with the shipped template, and
// the trades on the shipping workbench. Files and rules are written from the
// descriptions of the platform's export, the postage rules and the paste
// format, not from what the program writes.
#include "foundation/DataModule.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Order.h"
#include "orders/imports/forms/GetAddr.h"
#include "orders/imports/forms/GetExcel.h"
#include "orders/imports/forms/GetExcel_Taobao.h"
#include "orders/printing/WaybillPrinter.h"
#include "orders/shipping/SaleZTC.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/web/Browser.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RadioGroup.h"
#include "tests/orders/ClerkSteps.h"
#include "tests/orders/ImportFixture.h"
#include "tests/support/MadeFiles.h"
#include "tests/support/ScreenRoom.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace ClerkSteps;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

QStringList orderRows()
{
    return {s("8001,买家甲,jia@example.com,59.00,10.00,69.00,买家已付款，等待卖家发货,请尽快发货,张三,"
              "\"广东省 深圳市 南山区 科技路1号\",快递,'0755-1234567,'13800138000,2026-03-01 10:20:30,2,申通,,'"),
            s("8002,买家乙,yi@example.com,50.00,8.00,58.00,买家已付款，等待卖家发货,,李四,"
              "\"广西壮族自治区 南宁市 青秀区 民族大道2号\",快递,,'13900139000,2026-03-01 11:00:00,1,,,'")};
}

QStringList itemRows()
{
    return {s("8001,夏季连衣裙,39.00,1,颜色分类：红色;尺码：M"), s("8001,真皮腰带,20.00,1,颜色分类：黑色"),
            s("8002,纯棉衬衫,25.00,2,尺码：L")};
}

// The first order line whose `key` column holds `value`, its columns joined by "|".
QString lineBy(const char *key, const QString &value, const char *columns)
{
    return firstLine(QString::fromLatin1(key) + QStringLiteral("=:v"), columns, {{QStringLiteral(":v"), value}});
}

QString line(const QString &orderNO, const char *columns) { return lineBy("OrderNO", orderNO, columns); }
QString pastedLine(const QString &name, const char *columns) { return lineBy("EmployeeName", name, columns); }

} // namespace

class TestOrderRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void importChooseFirstPrintAndShip();
    void printRunsKeepTheirLinesTicked();
    void pastedAddressesAreParcelsOfTheirOwn();
    void repeatCustomersGetParcelsOfTheirOwn();
    void importedOrdersHaveTheirStateAtOnce();
    void sheetImportedAgain_data();
    void sheetImportedAgain();
    void pasteAsUsualReplacesTheClipboardText_data();
    void pasteAsUsualReplacesTheClipboardText();
    void parcelsWithoutACourierAreNamed();
    void sheetChosenByItsTab_data();
    void questionOverManyStoredNumbers();
    void questionNamesTheFileSwitchedTo();
    void longAddressCutIsNamed();
    void municipalitiesSplitAlike_data();
    void municipalitiesSplitAlike();
    void sheetChosenByItsTab();

private:
    TfrmOrder *openOrderWindow();

    QTemporaryDir m_profile;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestOrderRoad::initTestCase()
{
    Browser::setStorageFolder(m_profile.path());
}

void TestOrderRoad::init()
{
    // Nothing answers there: the workbench's consign pages fail at once.
    m_fx = std::make_unique<WindowFixture>(QStringList{"LogisticsHost=http://127.0.0.1:9"});
    QVERIFY(m_fx->isValid());
    WaitShipStateNO = QStringLiteral("2");
    ShippedStateNO = QStringLiteral("3");
    // Every question is answered Yes; messages are recorded.
    m_dialogs = std::make_unique<ScriptedDialogs>(Dialogs::Yes);
    Dialogs::clearHistory();
}

void TestOrderRoad::cleanup()
{
    m_dialogs.reset();
    m_fx.reset();
    ModuleRegistry::setOpener({});
    ModuleRegistry::unregister(503);
}

TfrmOrder *TestOrderRoad::openOrderWindow()
{
    return ClerkSteps::openOrderWindow(*m_fx);
}

void TestOrderRoad::importChooseFirstPrintAndShip()
{
    const QString folder = m_fx->folder().path();
    m_fx->exec({
        // The rules give 圆通 at 10 for 广东 and 中通 at 12 for 广西; 圆通 does not serve 广西.
        s("INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX, ExceptArea)"
          " VALUES (1, '广东广西', 1, '圆通', 1, 1, 10, 5, '广西')"),
        s("INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX)"
          " VALUES (2, '广西', 1, '中通', 1, 1, 12, 6)"),
    });
    TestFiles::write(folder + "orders.csv", gbkLines(QStringList{ClerkSteps::PlatformOrderTitles} + orderRows()));
    TestFiles::write(folder + "items.csv", gbkLines(QStringList{ClerkSteps::PlatformItemTitles} + itemRows()));
    // The same export with a stray quote in the first order's message.
    QStringList damaged = orderRows();
    damaged[0].replace(s("请尽快发货"), s("\"请尽快发货"));
    TestFiles::write(folder + "damaged.csv", gbkLines(QStringList{ClerkSteps::PlatformOrderTitles} + damaged));

    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    QString orderFile = folder + "damaged.csv";
    auto importWithButtons = [&] { importPlatformFiles(w, orderFile, folder + "items.csv"); };

    // 1. A damaged export is refused whole, naming the file and the line.
    importWithButtons();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order]").toInt(), 0);
    QCOMPARE(m_dialogs->shown().size(), 1);
    QVERIFY2(m_dialogs->lastText().contains(QDir::toNativeSeparators(orderFile)), qPrintable(m_dialogs->lastText()));
    QVERIFY2(m_dialogs->lastText().contains(s("第2行")), qPrintable(m_dialogs->lastText()));

    // 2. The sound export: one line per item, and a summary; again, nothing more.
    orderFile = folder + "orders.csv";
    importWithButtons();
    QCOMPARE(DM->ADOConnection1.column("SELECT OrderNO FROM [Order] ORDER BY OrderID"),
             (QStringList{"8001-1", "8001-2", "8002"}));
    QCOMPARE(line("8001-1", "TaobaoName, EmployeeName, Mobile, Tel, Sheng, Color, Spec, ExpressFee, CjBatch IS NOT NULL"),
             s("买家甲|张三|13800138000|0755-1234567|广东省|红色|M|10|1"));
    QCOMPARE(line("8002", "Qty, Price, HMoney, Money, Rebate"), s("2|25|50|58|"));
    QCOMPARE(m_dialogs->lastText(), s("导入完成：共导入3行订单。"));
    importWithButtons();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order]").toInt(), 3);
    QCOMPARE(m_dialogs->lastText(), s("导入完成：共导入0行订单。\n另有2个订单已在订单表中，未重复导入。"));

    // 3. Two addresses pasted: two lines without order numbers.
    QGuiApplication::clipboard()->setText(s("赵六，13700137000，，广东省 广州市 天河区 天河路4号，510000\r\n"
                                            "王五，13600136000，，广西壮族自治区 桂林市 象山区 漓江路3号，541000"));
    onNextDialog([](QDialog *d) {
        auto *paste = qobject_cast<TfrmGetAddr *>(d);
        QVERIFY(paste);
        QTest::mouseClick(paste->Button2, Qt::LeftButton);
        QTRY_COMPARE(paste->cdsAddr.recordCount(), 2);
        for (QAbstractButton *b : paste->RzDialogButtons1->buttons())
            if (b->text() == s("保存"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    type(w->DBGrid1, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE OrderNO IS NULL").toInt(), 2);

    // 4. 刷新 numbers the states, then 计算邮资、选用快递 over the list: each order
    //    and each pasted address is a parcel with its own courier and postage.
    type(w->DBGrid1, Qt::Key_F5);
    QCOMPARE(line("8001-2", "OrderStateNO, ListNO"), s("2|8001"));
    clickPopupItem(w->DBGrid1, w->PopupMenu1, w->bbPostage);
    QCOMPARE(line("8001-1", "Express, ExpressCost"), s("圆通|10"));
    QCOMPARE(line("8001-2", "Express"), s("圆通"));
    QCOMPARE(line("8002", "Express, ExpressCost, Profit"), s("中通|12|46"));
    QCOMPARE(pastedLine(s("赵六"), "Express, ExpressCost"), s("圆通|10"));
    QCOMPARE(pastedLine(s("王五"), "Express, ExpressCost, Profit"), s("中通|12|-12"));

    // 5. The first waybill print on this fresh folder: the shipped template, no set-up.
    QCOMPARE(IniFile(SettingFilePath()).readString(s("USER SETTING"), s("Express")), QString());
    const QString pdf = folder + "kd.pdf";
    w->makePrinter = [&](PrintRun::Kind) { return std::make_unique<PdfWaybillPrinter>(pdf); };
    type(w->DBGrid1, Qt::Key_A, Qt::ControlModifier);   // tick every listed line
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet<>0").toInt(), 5);
    Dialogs::clearHistory();
    type(w->DBGrid1, Qt::Key_K, Qt::ControlModifier);
    for (const Dialogs::Shown &shown : m_dialogs->shown())
        QVERIFY2(shown.text != s("打印格式有误，请先修正！"), "the shipped template was refused");
    QVERIFY(QFile::exists(pdf));
    const QString text = TestSupport::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char *expected : {"张三", "李四", "赵六", "王五", "科技路1号", "民族大道2号", "漓江路3号"})
        QVERIFY2(text.contains(s(expected)), expected);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE isPrint<>0 AND PrintBatch IS NOT NULL").toInt(), 5);
    // The shipped template fits any courier: the chosen ones stay.
    QCOMPARE(DM->ADOConnection1.column("SELECT Express FROM [Order] ORDER BY OrderID"),
             (QStringList{s("圆通"), s("圆通"), s("中通"), s("圆通"), s("中通")}));

    // 6. 发件人设置 (F4) opens the sender window.
    ModuleRegistry::registerMdiChild(503, [] { return new QWidget; });
    QList<int> opened;
    ModuleRegistry::setOpener([&](int tag) { opened << tag; });
    QVERIFY(w->dxBarLargeButton4->isEnabled());
    type(w->DBGrid1, Qt::Key_F4);
    QCOMPARE(opened, QList<int>{503});

    // 7. The shipping workbench lists the two trades with its own columns, titles and order.
    auto *z = m_fx->open<TfrmSaleZTC>();
    z->resize(1400, 800);
    z->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(z));
    QTRY_COMPARE(z->AdoItem->recordCount(), 2);
    QStringList titles;
    for (const DataGridColumn *c : z->DBGrid1->visualColumns())
        if (c->isVisible())
            titles << c->title();
    QCOMPARE(titles, (QStringList{s("选中"), s("快递公司"), s("快递单号"), s("买家ID"), s("打印批次"), s("地址ID"), s("姓名"),
                                  s("地址"), s("订单状态"), s("提示信息"), s("卖家ID"), s("订单号"), s("购买日期"),
                                  s("宝贝标题"), s("数量"), s("单价")}));
    // Typing a waybill number, Ctrl+A selects the typed text and ticks nothing.
    DataGrid *grid = z->DBGrid1;
    const QString firstTrade = z->AdoItem->valueAt(0, z->AdoItem->fieldByName(QStringLiteral("OrderNO")).index()).toString();
    QLineEdit *editor = openCell(grid, 0, QStringLiteral("ExpressNO"));
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("YT1001"));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(editor->selectedText(), QStringLiteral("YT1001"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(line(firstTrade, "ExpressNO, IsGet1"), s("YT1001|0"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0").toInt(), 0);
    // On the grid itself Ctrl+A ticks every trade.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0").toInt(), 2);
}

// 批打快递 (Ctrl+K) of three ticked lines of five, then 批打清单 (Ctrl+P): the
// list shows the three lines of the run, still ticked, so the packing lists
// print for the same lines; 刷新 brings the list's own query back.
void TestOrderRoad::printRunsKeepTheirLinesTicked()
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 09:00:00"));
    QStringList rows;
    for (int i = 1; i <= 5; ++i)
        rows << s("(2, 'P%1', '买家%1', '收件人%1', '广东省 广州市 天河区 花城路%1号', 1, 10, 10, '%2')").arg(i).arg(today);
    m_fx->exec({s("INSERT INTO [Order] (OrderStateNO, OrderNO, TaobaoName, EmployeeName, Addr, Qty, Price, [Money], "
                  "OrderDate) VALUES ")
                + rows.join(QLatin1Char(','))});
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    QTRY_COMPARE(w->AdoItem->recordCount(), 5);
    const QString folder = m_fx->folder().path();
    w->makePrinter = [&](PrintRun::Kind kind) {
        return std::make_unique<PdfWaybillPrinter>(folder + (kind == PrintRun::Waybill ? "kd.pdf" : "fh.pdf"));
    };

    // The second to fourth rows chosen with the mouse, ticked with Ctrl+G.
    DataGrid *grid = w->DBGrid1;
    const int col = grid->columnIndex(QStringLiteral("OrderNO"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, col)).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      grid->visualRect(grid->model()->index(3, col)).center());
    type(grid, Qt::Key_G, Qt::ControlModifier);
    QTRY_COMPARE(DM->ADOConnection1.column("SELECT OrderNO FROM [Order] WHERE IsGet<>0 ORDER BY OrderNO"),
                 (QStringList{"P2", "P3", "P4"}));

    type(grid, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(QFile::exists(folder + "kd.pdf"));
    QCOMPARE(DM->ADOConnection1.column("SELECT OrderNO FROM [Order] WHERE isPrint<>0 ORDER BY OrderNO"),
             (QStringList{"P2", "P3", "P4"}));
    QStringList listed;
    const Field &no = w->AdoItem->fieldByName(QStringLiteral("OrderNO"));
    const Field &tick = w->AdoItem->fieldByName(QStringLiteral("IsGet"));
    for (int r = 0; r < w->AdoItem->recordCount(); ++r)
        listed << w->AdoItem->valueAt(r, no.index()).toString() + (w->AdoItem->valueAt(r, tick.index()).toBool() ? "*" : "");
    listed.sort();
    QCOMPARE(listed, (QStringList{"P2*", "P3*", "P4*"}));

    Dialogs::clearHistory();
    type(grid, Qt::Key_P, Qt::ControlModifier);
    for (const Dialogs::Shown &shown : m_dialogs->shown())
        QVERIFY2(shown.text != s("请先勾选要打印的数据，然后再进行打印！"), "the packing lists found nothing ticked");
    QVERIFY(QFile::exists(folder + "fh.pdf"));
    QCOMPARE(DM->ADOConnection1.column("SELECT OrderNO FROM [Order] WHERE isOut<>0 ORDER BY OrderNO"),
             (QStringList{"P2", "P3", "P4"}));
    const QString text = TestSupport::runTool(QStringLiteral("pdftotext"), {folder + "fh.pdf", QStringLiteral("-")});
    for (const char *name : {"收件人2", "收件人3", "收件人4"})
        QVERIFY2(text.contains(s(name)), name);
    QVERIFY(!text.contains(s("收件人1")));

    // 刷新: the list's own query again, the lines without a waybill.
    type(grid, Qt::Key_F5);
    QTRY_COMPARE(w->AdoItem->recordCount(), 2);
    QVERIFY(w->AdoItem->locate(QStringLiteral("OrderNO"), {QStringLiteral("P1")}));
    QVERIFY(w->AdoItem->locate(QStringLiteral("OrderNO"), {QStringLiteral("P5")}));
}

// Three addresses pasted, without order numbers or buyer names: three parcels
// for 批打快递 with no question about one buyer's addresses, and three rows on
// the shipping workbench, each taking the waybill number typed into it.
void TestOrderRoad::pastedAddressesAreParcelsOfTheirOwn()
{
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    pasteAddresses(w, s("王五，13800000000，，浙江省杭州市西湖区文三路1号，310012\n"
                        "赵六，13700137000，，广东省 广州市 天河区 天河路4号，510000\n"
                        "孙七，13600136000，0571-8888888，浙江省 宁波市 海曙区 中山路7号，315000"),
                   3);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet<>0 AND OrderNO IS NULL").toInt(), 3);

    const QString folder = m_fx->folder().path();
    w->makePrinter = [&](PrintRun::Kind) { return std::make_unique<PdfWaybillPrinter>(folder + "kd.pdf"); };
    Dialogs::clearHistory();
    type(w->DBGrid1, Qt::Key_K, Qt::ControlModifier);
    for (const Dialogs::Shown &shown : m_dialogs->shown())
        QVERIFY2(!shown.text.contains(s("个不同的收货地址")), qPrintable(shown.text));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(DISTINCT RecNO) FROM [Order] WHERE isPrint<>0").toInt(), 3);
    const QString text = TestSupport::runTool(QStringLiteral("pdftotext"), {folder + "kd.pdf", QStringLiteral("-")});
    for (const char *name : {"王五", "赵六", "孙七"})
        QVERIFY2(text.contains(s(name)), name);

    // The workbench shows lines of every state once its state filter is emptied.
    auto *z = m_fx->open<TfrmSaleZTC>();
    z->resize(1400, 800);
    z->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(z));
    z->RzComboBox1->setFocus();
    QTRY_VERIFY(z->RzComboBox1->hasFocus());
    z->RzComboBox1->lineEdit()->selectAll();
    QTest::keyClick(z->RzComboBox1, Qt::Key_Delete);
    QTest::keyClick(z->RzComboBox1, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(z->AdoItem->recordCount(), 3);
    // On the API tab, where no consign page opens as the rows change.
    QTabBar *tabs = z->RzPageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QTRY_COMPARE(z->RzPageControl1->currentIndex(), 1);
    const Field &name = z->AdoItem->fieldByName(QStringLiteral("EmployeeName"));
    QStringList numbers;
    for (int r = 0; r < 3; ++r) {
        const QString number = QStringLiteral("YT%1").arg(501 + r);
        numbers << z->AdoItem->valueAt(r, name.index()).toString() + QLatin1Char('=') + number;
        typeCell(z->DBGrid1, r, QStringLiteral("ExpressNO"), number);
        QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE ExpressNO=:n", {{":n", number}}).toInt(), 1);
        // Enter moves on once the row is written.
        QTRY_VERIFY(z->DBGrid1->currentIndex() != z->DBGrid1->model()->index(r, z->DBGrid1->columnIndex("ExpressNO")));
    }
    numbers.sort();
    QTRY_COMPARE(DM->ADOConnection1.column("SELECT EmployeeName || '=' || ExpressNO FROM [Order] WHERE ExpressNO<>'' "
                                           "ORDER BY EmployeeName"),
                 numbers);
    QCOMPARE(numbers.size(), 3);
}

// Five addresses pasted and their waybills printed; the same five pasted again
// the next day: each new line is a parcel of its own, apart from the printed
// one. On the workbench (订单状态 empty, filtered by the address) the customer
// has two rows, and a waybill number typed into the new one goes to the new
// line only. Printed again together, old and new parcels keep their keys.
void TestOrderRoad::repeatCustomersGetParcelsOfTheirOwn()
{
    const QString lines = s("王五，13800000000，，浙江省杭州市西湖区文三路1号，310012\n"
                            "赵六，13700137000，，广东省 广州市 天河区 天河路4号，510000\n"
                            "孙七，13600136000，0571-8888888，浙江省 宁波市 海曙区 中山路7号，315000\n"
                            "周八，13500135000，，江苏省 南京市 玄武区 中山路8号，210000\n"
                            "吴九，13400134000，，上海市浦东新区世纪大道100号，200120");
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    pasteAddresses(w, lines, 5);
    const QString folder = m_fx->folder().path();
    w->makePrinter = [&](PrintRun::Kind) { return std::make_unique<PdfWaybillPrinter>(folder + "kd.pdf"); };
    type(w->DBGrid1, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(DISTINCT RecNO) FROM [Order] WHERE isPrint<>0").toInt(), 5);
    const QStringList printedKeys = DM->ADOConnection1.column("SELECT RecNO FROM [Order] ORDER BY OrderID");

    pasteAddresses(w, lines, 5);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE isPrint=0").toInt(), 5);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(DISTINCT RecNO) FROM [Order]").toInt(), 10);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] a INNER JOIN [Order] b ON a.RecNO = b.RecNO "
                                       "WHERE a.isPrint<>0 AND b.isPrint=0")
                 .toInt(),
             0);

    // The workbench: the customer's two parcels.
    auto *z = m_fx->open<TfrmSaleZTC>();
    z->resize(1400, 800);
    z->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(z));
    QTabBar *tabs = z->RzPageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QTRY_COMPARE(z->RzPageControl1->currentIndex(), 1);
    z->RzComboBox1->setFocus();
    QTRY_VERIFY(z->RzComboBox1->hasFocus());
    z->RzComboBox1->lineEdit()->selectAll();
    QTest::keyClick(z->RzComboBox1, Qt::Key_Delete);
    z->RzEdit7->setFocus();
    QTRY_VERIFY(z->RzEdit7->hasFocus());
    z->RzEdit7->setText(s("文三路1号"));   // as the input method hands it over
    QTest::keyClick(z->RzEdit7, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(z->AdoItem->recordCount(), 2);
    const Field &key = z->AdoItem->fieldByName(QStringLiteral("RecNO"));
    const int newer = z->AdoItem->valueAt(0, key.index()).toInt() > z->AdoItem->valueAt(1, key.index()).toInt() ? 0 : 1;
    const QString newKey = z->AdoItem->valueAt(newer, key.index()).toString();
    typeCell(z->DBGrid1, newer, QStringLiteral("ExpressNO"), QStringLiteral("YT900"));
    QTRY_COMPARE(DM->ADOConnection1.column("SELECT isPrint || '|' || RecNO || '|' || IFNULL(ExpressNO, '') FROM [Order] "
                                           "WHERE EmployeeName=:n ORDER BY OrderID",
                                           {{":n", s("王五")}}),
                 (QStringList{QStringLiteral("1|%1|").arg(printedKeys.first()), QStringLiteral("0|%1|YT900").arg(newKey)}));
    z->close();

    // All ten listed (全部), ticked and printed together: each line stays in its parcel.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QRadioButton *all = nullptr;
    for (QRadioButton *r : w->RadioGroup1->findChildren<QRadioButton *>())
        if (r->text() == s("全部"))
            all = r;
    QVERIFY(all);
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
    QTRY_COMPARE(w->AdoItem->recordCount(), 10);
    type(w->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet<>0").toInt(), 10);
    w->makePrinter = [&](PrintRun::Kind) { return std::make_unique<PdfWaybillPrinter>(folder + "kd2.pdf"); };
    type(w->DBGrid1, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(QFile::exists(folder + "kd2.pdf"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE isPrint<>0").toInt(), 10);
    QCOMPARE(DM->ADOConnection1.column("SELECT RecNO FROM [Order] ORDER BY OrderID").mid(0, 5), printedKeys);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(DISTINCT RecNO) FROM [Order]").toInt(), 10);
}

// Orders imported with the platform's state text "买家已付款，等待卖家发货" carry
// their state number at once: the shipping workbench, opening on its preset
// filter 等待发货, lists them without a 刷新 in the order window.
void TestOrderRoad::importedOrdersHaveTheirStateAtOnce()
{
    const QString folder = m_fx->folder().path();
    TestFiles::write(folder + "orders.csv", gbkLines(QStringList{ClerkSteps::PlatformOrderTitles} + orderRows()));
    TestFiles::write(folder + "items.csv", gbkLines(QStringList{ClerkSteps::PlatformItemTitles} + itemRows()));
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    importPlatformFiles(w, folder + "orders.csv", folder + "items.csv");
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE OrderStateNO=2").toInt(), 3);

    auto *z = m_fx->open<TfrmSaleZTC>();
    QTRY_VERIFY(z->AdoItem->isActive());
    QCOMPARE(z->RzComboBox1->currentText(), s("等待发货"));
    QStringList trades;
    for (int r = 0; r < z->AdoItem->recordCount(); ++r)
        trades << z->AdoItem->valueAt(r, z->AdoItem->fieldByName(QStringLiteral("ListNO")).index()).toString();
    trades.sort();
    QCOMPARE(trades, (QStringList{"8001", "8002"}));
}

void TestOrderRoad::sheetImportedAgain_data()
{
    QTest::addColumn<int>("answer");          // to the question naming the orders stored already
    QTest::addColumn<QStringList>("stored");  // OrderNO of every line afterwards
    QTest::addColumn<QString>("summary");
    QTest::newRow("left out (the default)") << int(Dialogs::No) << QStringList{"S1", "S2-1", "S2-2", "S3"}
                                            << s("导入完成：共导入1行订单。\n另有3行订单的订单号已在订单表中，未重复导入。");
    QTest::newRow("stored again") << int(Dialogs::Yes) << QStringList{"S1", "S1", "S2-1", "S2-1", "S2-2", "S2-2", "S3"}
                                  << s("导入完成：共导入4行订单。");
}

// 从Excel中导入 (Ctrl+O) of a sheet, then of the same sheet with one order
// more: the orders stored already are named and stored again only when the
// clerk says so.
void TestOrderRoad::sheetImportedAgain()
{
    QFETCH(int, answer);
    QFETCH(QStringList, stored);
    QFETCH(QString, summary);
    const QString folder = m_fx->folder().path();
    const QStringList sheet{s("订单号,姓名,地址,手机,数量,单价(元)"),
                            s("S1,张三,广东省 广州市 天河区 天河路1号,13800000001,1,10"),
                            s("S2-1,李四,浙江省 杭州市 西湖区 文三路2号,13800000002,1,20"),
                            s("S2-2,李四,浙江省 杭州市 西湖区 文三路2号,13800000002,2,5")};
    TestFiles::write(folder + "first.csv", gbkLines(sheet));
    TestFiles::write(folder + "again.csv", gbkLines(sheet + QStringList{s("S3,王五,江苏省 南京市 鼓楼区 中山路3号,13800000003,1,30")}));
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    importSheet(w, folder + "first.csv");
    QCOMPARE(DM->ADOConnection1.column("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), (QStringList{"S1", "S2-1", "S2-2"}));

    Dialogs::clearHistory();
    m_dialogs->enqueue(Dialogs::Button(answer));
    importSheet(w, folder + "again.csv");
    QCOMPARE(m_dialogs->shown().size(), 2);
    const Dialogs::Shown asked = m_dialogs->shown().first();
    QCOMPARE(asked.icon, Dialogs::Question);
    QVERIFY2(asked.text.contains(s("S1")) && asked.text.contains(s("S2-1")) && asked.text.contains(s("S2-2"))
                 && !asked.text.contains(s("S3")),
             qPrintable(asked.text));
    QCOMPARE(DM->ADOConnection1.column("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), stored);
    QCOMPARE(m_dialogs->lastText(), summary);
}

void TestOrderRoad::pasteAsUsualReplacesTheClipboardText_data()
{
    QTest::addColumn<bool>("clickFirst");
    QTest::newRow("Ctrl+V at once") << false;
    QTest::newRow("a click into the box, then Ctrl+V") << true;
}

// Ctrl+1 puts the clipboard into the paste box; the clerk pastes with Ctrl+V
// as anywhere else, maybe after a click into the box: the paste takes the
// place of the text put there, and each address is stored once.
void TestOrderRoad::pasteAsUsualReplacesTheClipboardText()
{
    QFETCH(bool, clickFirst);
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    const QString text = s("王五，13800000000，，浙江省杭州市西湖区文三路1号，310012\n"
                           "赵六，13700137000，，广东省 广州市 天河区 天河路4号，510000");
    QGuiApplication::clipboard()->setText(text);
    QString opened, pasted;
    onNextDialog([&](QDialog *d) {
        auto *paste = qobject_cast<TfrmGetAddr *>(d);
        QVERIFY(paste);
        QTest::qWaitFor([paste] { return paste->RzMemo1->hasFocus(); });
        opened = paste->RzMemo1->toPlainText();
        if (clickFirst) {
            QWidget *box = paste->RzMemo1->viewport();
            QVERIFY(ScreenRoom::clickSeen(box, QPoint(box->width() / 2, box->height() - 10)));
            QVERIFY(!paste->RzMemo1->textCursor().hasSelection());
        }
        QTest::keyClick(paste->RzMemo1, Qt::Key_V, Qt::ControlModifier);
        pasted = paste->RzMemo1->toPlainText();
        QTest::mouseClick(paste->Button2, Qt::LeftButton);
        QTest::qWaitFor([paste] { return paste->cdsAddr.recordCount() > 0; });
        for (QAbstractButton *b : paste->RzDialogButtons1->buttons())
            if (b->text() == s("保存"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    type(w->DBGrid1, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(opened, text);
    QCOMPARE(pasted, text);
    QCOMPARE(DM->ADOConnection1.column("SELECT EmployeeName FROM [Order] ORDER BY EmployeeName"),
             (QStringList{s("王五"), s("赵六")}));
}

// 计算邮资、选用快递 with a rule for 广东 only: a parcel to 浙江 and one without
// a province get no courier, and the clerk is told which they are.
void TestOrderRoad::parcelsWithoutACourierAreNamed()
{
    m_fx->exec({s("INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX)"
                  " VALUES (1, '广东', 1, '圆通', 1, 1, 10, 5)")});
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    pasteAddresses(w, s("赵六，13700137000，，广东省 广州市 天河区 天河路4号，510000\n"
                        "王五，13800000000，，浙江省 杭州市 西湖区 文三路1号，310012\n"
                        "孙七，13600136000，，中山路7号，315000"),
                   3);
    QTRY_COMPARE(w->AdoItem->recordCount(), 3);
    Dialogs::clearHistory();
    clickPopupItem(w->DBGrid1, w->PopupMenu1, w->bbPostage);
    QCOMPARE(pastedLine(s("赵六"), "Express, ExpressCost"), s("圆通|10"));
    QCOMPARE(pastedLine(s("王五"), "IFNULL(Express, '')"), QString());
    QCOMPARE(m_dialogs->shown().size(), 1);
    const QString told = m_dialogs->lastText();
    QVERIFY2(told.contains(s("以下2个订单没有选到快递公司")) && told.contains(s("王五")) && told.contains(s("浙江省"))
                 && told.contains(s("孙七")) && !told.contains(s("赵六")),
             qPrintable(told));
}

void TestOrderRoad::sheetChosenByItsTab_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << s("two-sheets.xlsx");
    QTest::newRow("xls") << s("two-sheets.xls");
}

// 从Excel中导入 of a workbook whose orders are on its second sheet: the clerk
// sees the sheet tabs under the rows, clicks 订单 where it is on screen, and
// its three orders are imported.
void TestOrderRoad::sheetChosenByItsTab()
{
    QFETCH(QString, file);
    const QString path = m_fx->folder().path() + file;
    const QList<QList<QVariantList>> sheets{
        {{s("说明")}, {s("本表第二页是订单")}},
        {{s("订单号"), s("姓名"), s("地址"), s("手机")},
         {s("T1"), s("张三"), s("广东省 广州市 天河区 天河路1号"), s("13800000001")},
         {s("T2"), s("李四"), s("浙江省 杭州市 西湖区 文三路2号"), s("13800000002")},
         {s("T3"), s("王五"), s("江苏省 南京市 鼓楼区 中山路3号"), s("13800000003")}}};
    const QStringList names{s("说明"), s("订单")};
    QVERIFY(file.endsWith(s(".xls")) ? ImportFixture::writeXls(path, sheets, names)
                                     : ImportFixture::writeXlsx(path, sheets, names));
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    w->chooseImportFile = [path](const QString &, const QString &) { return path; };
    QString seen, shown, count;
    onNextDialog([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmGetExcel *>(d);
        QVERIFY(dlg);
        QTabBar *tabs = dlg->TabSet1;
        QTRY_COMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), s("订单"));
        seen = ScreenRoom::unreachable(tabs, tabs->tabRect(1).center());
        if (seen.isEmpty()) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            QTRY_COMPARE(dlg->currentSheet(), s("订单"));
        }
        shown = dlg->currentSheet();
        count = dlg->Label1->text();
        if (!ScreenRoom::clickSeen(dlg->BitBtn1))
            dlg->reject();
    });
    type(w->DBGrid1, Qt::Key_O, Qt::ControlModifier);
    QVERIFY2(seen.isEmpty(), qPrintable(seen));
    QCOMPARE(shown, s("订单"));
    QCOMPARE(count, s("  记录数：3"));
    QCOMPARE(DM->ADOConnection1.column("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), (QStringList{"T1", "T2", "T3"}));
}

// A sheet of 300 orders imported twice: the question names them within the
// box and still asks it.
void TestOrderRoad::questionOverManyStoredNumbers()
{
    const QString path = m_fx->folder().path() + "many.csv";
    QStringList sheet{s("订单号,姓名,地址,手机")};
    for (int i = 1; i <= 300; ++i)
        sheet << s("2026%1,张三%1,广东省 广州市 天河区 天河路%1号,13800000000").arg(i, 6, 10, QLatin1Char('0'));
    TestFiles::write(path, gbkLines(sheet));
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    importSheet(w, path);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order]").toInt(), 300);
    Dialogs::clearHistory();
    m_dialogs->enqueue(Dialogs::No);
    importSheet(w, path);
    QVERIFY(!m_dialogs->shown().isEmpty());
    const Dialogs::Shown asked = m_dialogs->shown().first();
    QCOMPARE(asked.icon, Dialogs::Question);
    QVERIFY2(asked.text.contains(s("以下300个订单号已在订单表中")) && asked.text.contains(s("2026000001"))
                 && asked.text.endsWith(s("是否再次导入这些订单号的行？选“否”则不导入它们，只导入其余的行。")),
             qPrintable(asked.text));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order]").toInt(), 300);
}

// 从Excel中导入 of one file, then 打开Excel文件 in the window for another and
// 导入: the question about its titles names the file whose rows are imported.
void TestOrderRoad::questionNamesTheFileSwitchedTo()
{
    const QString folder = m_fx->folder().path();
    TestFiles::write(folder + "first.csv", gbkLines({s("订单号,姓名,地址,备注"), s("F1,张三,广东省 广州市 天河区 天河路1号,甲")}));
    TestFiles::write(folder + "second.csv", gbkLines({s("订单号,姓名,地址,留言"), s("S1,李四,浙江省 杭州市 西湖区 文三路2号,乙")}));
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    QStringList files{folder + "first.csv", folder + "second.csv"};
    w->chooseImportFile = [&files](const QString &, const QString &) { return files.isEmpty() ? QString() : files.takeFirst(); };
    QString held;
    onNextDialog([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmGetExcel *>(d);
        QVERIFY(dlg);
        QTRY_COMPARE(dlg->Edit1->text(), folder + "first.csv");
        QVERIFY(ScreenRoom::clickSeen(dlg->Button1));
        QTRY_COMPARE(dlg->Edit1->text(), folder + "second.csv");
        held = dlg->currentRows().value(1).value(0).toString();
        QVERIFY(ScreenRoom::clickSeen(dlg->BitBtn1));
    });
    type(w->DBGrid1, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(held, s("S1"));
    QVERIFY(!m_dialogs->shown().isEmpty());
    const QString asked = m_dialogs->shown().first().text;
    QVERIFY2(asked.contains(s("second.csv")) && asked.contains(s("“留言”")) && !asked.contains(s("first.csv")), qPrintable(asked));
    QCOMPARE(DM->ADOConnection1.column("SELECT OrderNO FROM [Order]"), QStringList{"S1"});
}

// 从Excel中导入 of an order whose address holds 3,000,000 characters: the line
// keeps what its column holds, and "导入完成" says where and how much was cut.
void TestOrderRoad::longAddressCutIsNamed()
{
    const QString path = m_fx->folder().path() + "long.csv";
    QVERIFY(MadeFiles::write(path, MadeFiles::longAddressOrders()));
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    importSheet(w, path);
    QCOMPARE(line("1", "length(Addr)"), s("160"));
    const QString told = m_dialogs->lastText();
    QVERIFY2(told.startsWith(s("导入完成：共导入1行订单。")) && told.contains(s("第2行“地址”列（3000000字，存了前160字）")),
             qPrintable(told));
}

void TestOrderRoad::municipalitiesSplitAlike_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("split");   // Sheng|Shi|Qu|Addr1, imported and pasted alike
    QTest::newRow("上海, the city written as the province") << s("上海市 浦东新区 世纪大道100号") << s("|上海市|浦东新区|世纪大道100号");
    QTest::newRow("北京, without blanks") << s("北京市朝阳区建国路2号") << s("|北京市|朝阳区|建国路2号");
    QTest::newRow("天津, the name alone") << s("天津 和平区 南京路3号") << s("|天津市|和平区|南京路3号");
    QTest::newRow("重庆, city and district in one word") << s("重庆市渝中区 解放碑4号") << s("|重庆市|渝中区|解放碑4号");
    QTest::newRow("a province, as before") << s("广东省 广州市 天河区 天河路1号") << s("广东省|广州市|天河区|天河路1号");
}

// An address in 上海, 北京, 天津 or 重庆 imported by 从Excel中导入 is split as the
// same address pasted with Ctrl+1 (the municipality is the city, the province
// empty), and 计算邮资、选用快递 finds both their courier.
void TestOrderRoad::municipalitiesSplitAlike()
{
    QFETCH(QString, address);
    QFETCH(QString, split);
    int id = 0;
    for (const char *area : {"上海", "北京", "天津", "重庆", "广东"})
        m_fx->exec({s("INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX)"
                      " VALUES (%1, '%2', 1, '圆通', 1, 1, 10, 5)")
                         .arg(++id)
                         .arg(s(area))});
    const QString path = m_fx->folder().path() + "city.csv";
    TestFiles::write(path, gbkLines({s("订单号,姓名,地址,手机"), s("I1,张三,%1,13800000001").arg(address)}));
    TfrmOrder *w = openOrderWindow();
    QVERIFY(w);
    importSheet(w, path);
    pasteAddresses(w, s("李四，13800000002，，%1，200000").arg(address), 1);
    const char *parts = "IFNULL(Sheng, '') || '|' || IFNULL(Shi, '') || '|' || IFNULL(Qu, '') || '|' || IFNULL(Addr1, '')";
    QCOMPARE(line("I1", parts), split);
    QCOMPARE(pastedLine(s("李四"), parts), split);

    QTRY_COMPARE(w->AdoItem->recordCount(), 2);
    Dialogs::clearHistory();
    clickPopupItem(w->DBGrid1, w->PopupMenu1, w->bbPostage);
    QCOMPARE(line("I1", "Express"), s("圆通"));
    QCOMPARE(pastedLine(s("李四"), "Express"), s("圆通"));
    QVERIFY2(m_dialogs->shown().isEmpty(), qPrintable(m_dialogs->lastText()));
}

QTEST_MAIN(TestOrderRoad)
#include "tst_orderroad.moc"
