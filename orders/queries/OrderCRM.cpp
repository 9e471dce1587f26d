/*
 * Lists each buyer record (RecNO) of the matching orders once, with the number of distinct lists
 * it appears in. Double-clicking a row shows that buyer's matching purchases in a floating grid.
 * listSql builds the filter clause, keeps it in FWhereClause and wraps it in BuildQuery.
 * ShowPurchaseHistory reuses the same clause with HistorySql for the current row. The history
 * panel sits near the bottom-right corner, moves on resize and is hidden again whenever the list's
 * data changes.
 */
#include "orders/queries/OrderCRM.h"
#include "foundation/DataModule.h"
#include "foundation/forms/CriteriaBar.h"
#include "orders/queries/OrderQuerySql.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace OrderQuerySql;

TfrmOrderCRM::TfrmOrderCRM(QWidget *parent)
    : OrderQueryForm(ModuleNO, QStringLiteral("客户信息分析"), parent)
{
    RzEdit1 = Row1->addEdit(QStringLiteral("订单编号："));
    RzEdit2 = Row1->addEdit(QStringLiteral("卖家备忘："));
    RzComboBox2 = Row2->addCombo(QStringLiteral("省份："));
    RzEdit3 = Row2->addEdit(QStringLiteral("地址："));
    RzEdit4 = Row2->addEdit(QStringLiteral("买家ID："));
    RzEdit5 = Row2->addEdit(QStringLiteral("宝贝标题："));

    // RecNO stays in the data set because ShowPurchaseHistory reads it to pick the buyer.
    setFieldDisplay(QStringLiteral("RecNO"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("TaobaoName"), QStringLiteral("买家ID"), 30);
    setFieldDisplay(QStringLiteral("EmployeeName"), QStringLiteral("姓名"), 50);
    setFieldDisplay(QStringLiteral("Mobile"), QStringLiteral("手机"), 50);
    setFieldDisplay(QStringLiteral("Tel"), QStringLiteral("电话"), 50);
    setFieldDisplay(QStringLiteral("EMail"), QString(), 30);
    setFieldDisplay(QStringLiteral("Addr"), QStringLiteral("地址"), 160);
    for (const char *hidden : {"Sheng", "Shi", "Qu", "Addr1"})
        setFieldDisplay(QString::fromUtf8(hidden), QString(), 0, false);
    setFieldDisplay(QStringLiteral("PostCode"), QStringLiteral("邮编"));
    setFieldDisplay(QStringLiteral("Num"), QStringLiteral("购买次数"));

    // ADOQuery2 declares its fields before it is opened, so the history grid gets these labels and
    // widths.
    ADOQuery2 = new Query(&DM->ADOConnection1, this);
    ADOQuery2->declareDataField(QStringLiteral("OrderDate"), Field::DateTime).displayLabel = QStringLiteral("购买日期");
    Field &product = ADOQuery2->declareDataField(QStringLiteral("ProductText"), Field::String, 100);
    product.displayLabel = QStringLiteral("宝贝");
    product.displayWidth = 30;
    Field &qty = ADOQuery2->declareDataField(QStringLiteral("Qty"), Field::Float);
    qty.displayLabel = QStringLiteral("数量");
    qty.displayWidth = 6;
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->resize(380, 169);
    auto *v = new QVBoxLayout(Panel2);
    v->setContentsMargins(0, 0, 0, 0);
    DBGrid2 = new DataGrid(Panel2);
    DBGrid2->setReadOnly(true);
    DBGrid2->setAppendAllowed(false);
    DBGrid2->setDataSet(ADOQuery2);
    v->addWidget(DBGrid2);
    // The panel stays hidden until a row is double-clicked.
    Panel2->hide();

    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { run([this] { ShowPurchaseHistory(); }); });
}

QString TfrmOrderCRM::WhereClause(const Criteria &c)
{
    // " WHERE 1=1" lets each criterion add its own piece whether or not any criterion is set.
    return QStringLiteral(" WHERE 1=1") + c.dateRange + contains(QStringLiteral("OrderNO"), c.orderNO)
           + contains(QStringLiteral("Memo"), c.memo) + contains(QStringLiteral("Addr"), c.addr)
           + contains(QStringLiteral("TaobaoName"), c.buyer) + contains(QStringLiteral("ProductText"), c.title)
           + contains(QStringLiteral("Sheng"), c.sheng);
}

QString TfrmOrderCRM::BuildQuery(const QString &whereClause)
{
    // The inner select keeps the lowest OrderID per RecNO among the filtered rows, so each RecNO
    // shows once. Num counts distinct ListNO values per RecNO over all orders, without the filter:
    // lists A, A, B give 2.
    return QStringLiteral("SELECT a.RecNO, a.TaobaoName, a.EmployeeName, a.Mobile, a.Tel, a.Addr, a.Sheng, a.Shi, "
                          "a.Qu, a.PostCode, a.Addr1, a.EMail, t.Num FROM [Order] a LEFT OUTER JOIN (SELECT RecNO, "
                          "COUNT(*) AS Num FROM (SELECT RecNO, ListNO FROM [Order] GROUP BY RecNO, ListNO) DERIVEDTBL "
                          "GROUP BY RecNO) t ON a.RecNO = t.RecNO WHERE (a.OrderID IN (SELECT MIN(OrderID) AS OrderID "
                          "FROM [ORDER]")
           + whereClause + QStringLiteral(" GROUP BY RecNO))ORDER BY a.RecNO");
}

QString TfrmOrderCRM::HistorySql(const QString &whereClause, qint64 recNO)
{
    // whereClause already starts with WHERE, so the record is added with AND. Purchases come
    // oldest first.
    return QStringLiteral("SELECT ProductText, Qty, OrderDate FROM [Order]\n") + whereClause
           + QStringLiteral("\nAND RecNO=") + Sql::number(recNO) + QStringLiteral("\nOrder by OrderDate");
}

QString TfrmOrderCRM::listSql() const
{
    Criteria c;
    c.dateRange = dateRange(QStringLiteral("OrderDate"));
    c.orderNO = RzEdit1->text();
    c.memo = RzEdit2->text();
    c.addr = RzEdit3->text();
    c.buyer = RzEdit4->text();
    c.title = RzEdit5->text();
    c.sheng = RzComboBox2->currentText();
    // Stored in a mutable member because listSql is const, and the history must use the same
    // filters as the list on screen.
    FWhereClause = WhereClause(c);
    return BuildQuery(FWhereClause);
}

void TfrmOrderCRM::fillLists()
{
    fillList(RzComboBox2, QStringLiteral("SELECT [Sheng] FROM [Order] GROUP BY [Sheng]"));
}

void TfrmOrderCRM::ShowPurchaseHistory()
{
    // A closed or empty list, or a RecNO of 0 or null, leaves the panel as it is.
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const qint64 recNO = AdoItem->fieldByName(QStringLiteral("RecNO")).value().toLongLong();
    if (recNO == 0)
        return;
    // The query is closed before its SQL changes, then reopened for the new buyer.
    ADOQuery2->close();
    ADOQuery2->setSql(HistorySql(FWhereClause, recNO));
    ADOQuery2->open();
    placePanel2();
    Panel2->show();
    Panel2->raise();
}

void TfrmOrderCRM::DataSource1DataChange()
{
    OrderQueryForm::DataSource1DataChange();
    // Hiding here keeps a history from staying on screen over data it no longer matches.
    Panel2->hide();
}

void TfrmOrderCRM::placePanel2()
{
    // For a 1000×700 form and the 380×169 panel, the panel is placed at (580, 451).
    Panel2->move(width() - Panel2->width() - 40, height() - Panel2->height() - 80);
}

void TfrmOrderCRM::resizeEvent(QResizeEvent *event)
{
    OrderQueryForm::resizeEvent(event);
    placePanel2();
}
