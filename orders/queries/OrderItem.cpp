/*
 * Lists order lines matching a wide set of criteria, restores and saves two of those criteria per
 * caption, fills the print batch list from orders waiting to ship, and exports the shown lines to
 * a workbook. listSql reads the controls into a Criteria, and BuildQuery turns it into one SELECT
 * ordered so that all lines of one RecNO sit together. WriteOrderLines depends on that order to
 * write buyer details once per RecNO. FormShow fills the lists before restoring the remembered
 * filters, so the restored choices have items to match.
 */
#include "orders/queries/OrderItem.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/forms/CriteriaBar.h"
#include "orders/queries/OrderQuerySql.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/WorkbookWriter.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScopeGuard>

using namespace OrderQuerySql;

TfrmOrderItem::TfrmOrderItem(QWidget *parent)
    : OrderQueryForm(ModuleNO, QStringLiteral("订单明细查询"), parent)
{
    RzEdit1 = Row1->addEdit(QStringLiteral("订单号："));
    RzEdit2 = Row1->addEdit(QStringLiteral("卖家备忘："));
    RzComboBox6 = Row1->addCombo(QStringLiteral("采集批次："));
    RzComboBox7 = Row1->addCombo(QStringLiteral("打印批次："));
    RzComboBox5 = Row1->addCombo(QStringLiteral("卖家ID："));
    RzEdit5 = Row1->addEdit(QStringLiteral("宝贝标题："));
    RzComboBox1 = Row2->addCombo(QStringLiteral("订单状态："));
    RzComboBox3 = addFlagBox(Row2, QStringLiteral("小旗子："));
    RzComboBox4 = Row2->addCombo(QStringLiteral("快递公司："));
    RzEdit6 = Row2->addEdit(QStringLiteral("快递单号："));
    RzEdit4 = Row2->addEdit(QStringLiteral("买家ID："));
    RzComboBox2 = Row2->addCombo(QStringLiteral("省份："));
    RzEdit3 = Row2->addEdit(QStringLiteral("收货地址："));

    struct Display {
        const char *field, *label;
        int width;
    };
    for (const Display &d : {Display{"OrderNO", "订单编号", 50}, {"Express", "快递公司", 30}, {"ExpressNO", "快递单号", 30},
                             {"TaobaoName", "买家ID", 30}, {"EmployeeName", "姓名", 50}, {"Mobile", "手机", 50},
                             {"Tel", "电话", 50}, {"EMail", "", 30}, {"Addr", "地址", 160}, {"PostCode", "邮编", 0},
                             {"BuyMemo", "买家留言", 200}, {"ProductNO", "商家编码", 50}, {"ProductName", "货号简称", 100},
                             {"ProductText", "宝贝标题", 100}, {"Color", "颜色", 30}, {"Spec", "规格/尺码", 50},
                             {"Qty", "数量", 0}, {"Price", "单价(元)", 0}, {"Rebate", "折扣", 0},
                             {"HMoney", "商品总价", 0}, {"CostPrice", "成本价", 0}, {"Profit", "利润", 0},
                             {"ExpressFee", "运费(元)", 0}, {"Money", "实收总额", 0}, {"SellerID", "卖家ID", 30},
                             {"SalesMan", "客服", 50}, {"OrderDate", "购买日期", 0}, {"Memo", "卖家备忘", 200},
                             {"OrderState", "订单状态", 30}, {"CjBatch", "采集批次", 30}})
        setFieldDisplay(QString::fromUtf8(d.field), QString::fromUtf8(d.label), d.width);
    // RecNO stays in the data set for WriteOrderLines, which groups rows by it.
    for (const char *hidden : {"RecNO", "Sheng", "Shi", "Qu", "Addr1"})
        setFieldDisplay(QString::fromUtf8(hidden), QString(), 0, false);
}

QString TfrmOrderItem::BuildQuery(const Criteria &c)
{
    // The profit of a line here is its goods amount less its cost, worked out
    // afresh: the stored Profit also takes the postage off, or predates the cost.
    QString sql = QStringLiteral("SELECT RecNO, OrderNO, Express, ExpressNO, TaobaoName, EmployeeName, Mobile, Tel, EMail, "
                                 "Addr, Sheng, Shi, Qu, Addr1, PostCode, BuyMemo, ProductNO, ProductName, ProductText, "
                                 "Color, Spec, Qty, Price, Rebate, HMoney, CostPrice, "
                                 "COALESCE(HMoney, 0) - COALESCE(CostPrice, 0) AS Profit, ExpressFee, Money, SellerID, "
                                 "SalesMan, OrderDate, Memo, OrderState, CjBatch FROM [Order] WHERE 1=1")
                  + c.ownRows + c.dateRange
                  + contains(QStringLiteral("OrderNO"), c.orderNO) + contains(QStringLiteral("Memo"), c.memo)
                  + contains(QStringLiteral("Addr"), c.addr) + contains(QStringLiteral("TaobaoName"), c.buyer)
                  + contains(QStringLiteral("ProductText"), c.title) + contains(QStringLiteral("ExpressNO"), c.expressNO);
    // An empty state number adds no state filter; otherwise it is inserted as a number.
    if (!c.stateNO.isEmpty())
        sql += QStringLiteral(" AND (OrderStateNO = ") + Sql::number(c.stateNO) + QLatin1Char(')');
    // Sorting by TaobaoName and then RecNO keeps every line of one RecNO together, as
    // WriteOrderLines needs. Within a RecNO, the newest lines come first.
    return sql + contains(QStringLiteral("Sheng"), c.sheng) + flag(c.flagIndex) + contains(QStringLiteral("Express"), c.express)
           + contains(QStringLiteral("SellerID"), c.seller) + matches(QStringLiteral("CjBatch"), c.batch)
           + matches(QStringLiteral("PrintBatch"), c.printBatch)
           + QStringLiteral(" ORDER BY TaobaoName, RecNO, OrderDate DESC, OrderNO");
}

QStringList TfrmOrderItem::PrintBatchSql(const Dialect &dialect, const QString &waitShipStateNO)
{
    // Both queries look only at orders in the waiting-to-ship state that have a non-empty
    // PrintBatch.
    const QString where = QStringLiteral("\nFROM [Order]\nWHERE OrderStateNO =") + Sql::number(waitShipStateNO)
                          + QStringLiteral("\nAND (PrintBatch <>'')");
    // The dialect supplies its own left-substring expression for the six-character prefix.
    const QString day = dialect.left(QStringLiteral("PrintBatch"), 6);
    // The first query gives the distinct six-character prefixes and the second the full batch
    // names, both in descending string order.
    return {QStringLiteral("SELECT ") + day + QStringLiteral(" AS PrintBatch") + where + QStringLiteral("\nGROUP BY ")
                + day + QStringLiteral("\nORDER BY ") + day + QStringLiteral(" DESC"),
            QStringLiteral("SELECT PrintBatch") + where
                + QStringLiteral("\nGROUP BY PrintBatch\nORDER BY PrintBatch DESC")};
}

QString TfrmOrderItem::listSql() const
{
    Criteria c;
    c.dateRange = dateRange(QStringLiteral("OrderDate"));
    c.ownRows = ownRows(QStringLiteral("UserId"), CurrentUserIsKDPrint, CurrentUserId);
    c.orderNO = RzEdit1->text();
    c.memo = RzEdit2->text();
    c.addr = RzEdit3->text();
    c.buyer = RzEdit4->text();
    c.title = RzEdit5->text();
    c.expressNO = RzEdit6->text();
    // A blank state leaves stateNO empty, so BuildQuery adds no state filter. Otherwise the typed
    // name is looked up through GetOrderStateNO.
    if (const QString state = RzComboBox1->currentText().trimmed(); !state.isEmpty())
        c.stateNO = DM->GetOrderStateNO(state, false);
    c.flagIndex = RzComboBox3->currentIndex();
    c.sheng = RzComboBox2->currentText();
    c.express = RzComboBox4->currentText();
    c.seller = RzComboBox5->currentText();
    c.batch = RzComboBox6->currentText();
    c.printBatch = RzComboBox7->currentText();
    return BuildQuery(c);
}

void TfrmOrderItem::fillLists()
{
    fillList(RzComboBox1, QStringLiteral("SELECT OrderStateName FROM OrderState ORDER BY OrderStateNO"));
    fillList(RzComboBox4, QStringLiteral("SELECT [Express] FROM [Order] GROUP BY [Express]"));
    fillList(RzComboBox2, QStringLiteral("SELECT [Sheng] FROM [Order] GROUP BY [Sheng]"));
    fillList(RzComboBox5, namedSellersSql());
    DM->FillCollectBatches(RzComboBox6);
    RzComboBox6->setCurrentIndex(-1);
}

void TfrmOrderItem::FillPrintBatchList()
{
    RzComboBox7->clear();
    // The state number is inserted into the SQL, so a blank or non-numeric value leaves the box
    // empty.
    if (WaitShipStateNO.trimmed().isEmpty() || !Sql::isNumber(WaitShipStateNO.trimmed()))
        return;
    const QStringList sql = PrintBatchSql(DM->dialect(), WaitShipStateNO.trimmed());
    // Each prefix gets a trailing '%', and the prefixes are listed before the full batch names.
    for (const QString &day : DM->ADOConnection1.column(sql.at(0)))
        RzComboBox7->addItem(day + QLatin1Char('%'));
    RzComboBox7->addItems(DM->ADOConnection1.column(sql.at(1)));
    // After filling, no batch is selected.
    RzComboBox7->setCurrentIndex(-1);
}

void TfrmOrderItem::RememberFilters(bool write)
{
    IniFile ini(SettingFilePath());
    const QString section = Caption();
    if (write) {
        ini.writeString(section, QStringLiteral("OrderState"), RzComboBox1->currentText());
        ini.writeInteger(section, QStringLiteral("SellTag"), RzComboBox3->currentIndex());
        return;
    }
    // The order state is restored by its text.
    RzComboBox1->setCurrentText(ini.readString(section, QStringLiteral("OrderState")));
    const int flag = ini.readInteger(section, QStringLiteral("SellTag"), 0);
    // A stored index outside the box, such as 5 when there are three items, falls back to 0.
    RzComboBox3->setCurrentIndex(flag >= 0 && flag < RzComboBox3->count() ? flag : 0);
}

void TfrmOrderItem::FormShow()
{
    const QDate today = QDate::currentDate();
    fillLists();
    FillPrintBatchList();
    RememberFilters(false);
    // The date range is reset to the last 30 days on every showing, whatever filters were stored.
    RzDateTimeEdit1->setDate(today.addDays(-30));
    RzDateTimeEdit2->setDate(today);
    // Writing back at once stores the values as the controls actually took them, so an
    // out-of-range flag is saved as 0.
    RememberFilters(true);
    TfrmFBase1::FormShow();
}

void TfrmOrderItem::bbFindClick()
{
    // The filters are saved on each search, so the next showing restores the ones last used.
    RememberFilters(true);
    OrderQueryForm::bbFindClick();
}

void TfrmOrderItem::AdoItemAfterOpen()
{
    hideColumns({QStringLiteral("OrderDate"), QStringLiteral("EMail"), QStringLiteral("Tel"), QStringLiteral("ProductNO"),
                 QStringLiteral("ProductName"), QStringLiteral("Rebate"), QStringLiteral("Express"),
                 QStringLiteral("ExpressFee"), QStringLiteral("SellerID"), QStringLiteral("SalesMan"),
                 QStringLiteral("OrderState"), QStringLiteral("CjBatch")});
    // Qty and Money go in the first list and five other money fields in the second.
    showFooterSums(QStringLiteral("ProductText"), {QStringLiteral("Qty"), QStringLiteral("Money")},
                   {QStringLiteral("Rebate"), QStringLiteral("CostPrice"), QStringLiteral("Profit"),
                    QStringLiteral("HMoney"), QStringLiteral("ExpressFee")});
    colourColumn(QStringLiteral("Price"), infoBackground());
    OrderQueryForm::AdoItemAfterOpen();
}

void TfrmOrderItem::WriteOrderLines(DataSet &lines, const QString &path)
{
    WorkbookWriter book(path);
    book.addSheet(QStringLiteral("sheet1"));
    const QStringList titles{QStringLiteral("买家ID"), QStringLiteral("买家地址姓名邮编"), QStringLiteral("买家留言"),
                             QStringLiteral("数量"), QStringLiteral("款式/尺码"), QStringLiteral("实收款")};
    // Row 0 holds the six headings, and each column is 12 wide.
    for (int col = 0; col < titles.size(); ++col) {
        book.setColumnWidth(col, 12);
        book.writeText(0, col, titles.at(col));
    }
    auto text = [&lines](const char *field) { return lines.fieldByName(QString::fromUtf8(field)).asString(); };
    QVariant previousParcel;
    int row = 1;
    // row starts at 1 and advances with each line, so data rows sit under the headings.
    for (lines.first(); !lines.eof(); lines.next(), ++row) {
        const QVariant parcel = lines.fieldByName(QStringLiteral("RecNO")).value();
        // Buyer, contact and message columns are written only on the first line of each RecNO.
        // RecNO 5, 5, 8 fills them on rows 1 and 3 and leaves them blank on row 2. The check
        // relies on BuildQuery's ordering; without it, a buyer would be written again each time
        // its RecNO came back.
        if (row == 1 || parcel != previousParcel) {
            book.writeText(row, 0, text("TaobaoName"));
            // Name, mobile, phone, address and postcode are joined with a full-width comma; empty
            // parts still leave their separators.
            book.writeText(row, 1, QStringList{text("EmployeeName"), text("Mobile"), text("Tel"), text("Addr"), text("PostCode")}
                                       .join(QStringLiteral("，")));
            QString message = text("BuyMemo");
            // Spreadsheet programs would take it for a formula.
            if (message.startsWith(QLatin1Char('=')))
                message.prepend(QLatin1Char(' '));
            book.writeText(row, 2, message);
        }
        previousParcel = parcel;
        // Qty and Money are written with their own value type. Colour and size are joined with no
        // separator.
        book.write(row, 3, lines.fieldByName(QStringLiteral("Qty")).value());
        book.writeText(row, 4, text("Color") + text("Spec"));
        book.write(row, 5, lines.fieldByName(QStringLiteral("Money")).value());
    }
    book.close();
}

void TfrmOrderItem::bbSaveAsClick()
{
    // An empty list has nothing to export.
    if (AdoItem->isEmpty())
        return;
    CurrentModuleName = Caption();
    const QString name = DM->AskExportFileName();
    // An empty file name writes nothing.
    if (name.isEmpty())
        return;
    // Writing moves the cursor through every line, so the position is bookmarked and the controls
    // are disabled. The guard restores both on every way out, including the SheetError return.
    const DataSet::Bookmark at = AdoItem->bookmark();
    AdoItem->disableControls();
    const auto restore = qScopeGuard([this, at] {
        AdoItem->gotoBookmark(at);
        AdoItem->enableControls();
    });
    try {
        // The busy indicator lasts only while the workbook is written and ends before any message
        // box appears.
        Prompt::Busy busy;
        WriteOrderLines(*AdoItem, name);
    } catch (const SheetError &e) {
        // On a workbook error, the message is shown and the file is not opened.
        Dialogs::information(e.message(), QStringLiteral("系统提示"), this);
        return;
    }
    Prompt::openWrittenFile(name);
}
