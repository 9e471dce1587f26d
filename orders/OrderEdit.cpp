// Editing the order lines: manual orders, the detail tab, money and address
// kept consistent, deleting, ticking and copy-down.
#include "orders/Order.h"
#include "orders/OrderColumns.h"
#include "foundation/DataModule.h"
#include "foundation/OrderStates.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ListFormBase.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }

// Wraps text in double quotes for messages and the operation log. Quotes inside the text are not
// escaped.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

void TfrmOrder::wireFieldHandlers()
{
    // Fields keep their objects across reopening; the handlers are set once they exist.
    auto onOpen = AdoItem->onFieldsDefined;
    AdoItem->onFieldsDefined = [this, onOpen] {
        if (onOpen)
            onOpen();
        auto field = [this](const char *name) -> Field & { return AdoItem->fieldByName(QString::fromLatin1(name)); };
        for (const char *flag : {"IsGet", "isPrint", "isOut"})
            field(flag).onChange = [this](Field &) { Timer3->start(); };
        for (const char *amount : {"Qty", "Price", "Rebate", "ExpressFee"}) {
            // The goods value is recomputed from all four amounts whenever any of them changes.
            // For example, Qty 3, Price 10, Rebate 5 and ExpressFee 8 give HMoney 25 and Money 33.
            // HMoney and Money have no handler of their own, so setting them starts no further
            // recomputation.
            field(amount).onChange = [this](Field &) {
                auto v = [this](const char *n) { return AdoItem->fieldByName(QString::fromLatin1(n)).asFloat(); };
                const double goods = v("Qty") * v("Price") - v("Rebate");
                AdoItem->fieldByName(QStringLiteral("HMoney")).setValue(goods);
                AdoItem->fieldByName(QStringLiteral("Money")).setValue(goods + v("ExpressFee"));
            };
        }
        // A typed part goes through composeAddress, which rebuilds Addr and then stores the part
        // itself.
        for (const char *part : {"Sheng", "Shi", "Qu", "Addr1"})
            field(part).onSetText = [this](Field &f, const QString &text) { composeAddress(f.fieldName(), text); };
        // RecNO is set to what DM->GetAddressId returns for the typed address, the buyer name and
        // the current RecNO. This happens before the address text itself is stored, which the
        // handler must do because it replaces the normal store.
        field("Addr").onSetText = [this](Field &f, const QString &text) {
            Field &recNO = AdoItem->fieldByName(QStringLiteral("RecNO"));
            recNO.setValue(DM->GetAddressId(text, AdoItem->fieldByName(QStringLiteral("EmployeeName")).asString(),
                                            int(recNO.asInteger())));
            f.setValue(text);
        };
        // The parcel key comes from the address book only.
        field("RecNO").onSetText = [](Field &, const QString &) {};
        // Shipping, the shipped question and collection go by the state's number.
        OrderStates::numberFollowsText(*AdoItem);
    };
}

void TfrmOrder::composeAddress(const QString &typedField, const QString &typedText)
{
    // The part being typed has not reached its field yet, so its new text is used in place of the
    // field's current value.
    auto part = [&](const QString &name) {
        return name == typedField ? typedText : AdoItem->fieldByName(name).asString();
    };
    Field &addr = AdoItem->fieldByName(QStringLiteral("Addr"));
    addr.setValue(composedAddress(part(QStringLiteral("Sheng")), part(QStringLiteral("Shi")), part(QStringLiteral("Qu")),
                                  part(QStringLiteral("Addr1")), addr));
    // The typed part is stored last, after Addr has been built from the new text.
    AdoItem->fieldByName(typedField).setValue(typedText);
}

QString TfrmOrder::NewExternalOrderNO()
{
    const QDate today = QDate::currentDate();
    // When no value comes back (an invalid QVariant), an empty string is passed and
    // nextExternalOrderNO works out the number from the date alone.
    const QVariant last = DM->ADOConnection1.scalar(OrderQuery::lastExternalOrderNOSql(today, DM->dialect()));
    return OrderQuery::nextExternalOrderNO(last.isValid() ? last.toString() : QString(), today);
}

void TfrmOrder::bbAdd1Click()
{
    if (!Permitted(bbAdd1))
        return;
    // The detail tab is shown and its pick lists are filled before the new row is appended, so the
    // editor opens on a ready form.
    RzPageControl1->setCurrentWidget(TabSheet2);
    FillEditPickLists();
    AdoItem->append();
    const QString orderNO = NewExternalOrderNO();
    auto set = [this](const char *name, const QVariant &v) { AdoItem->fieldByName(QString::fromLatin1(name)).setValue(v); };
    set("OrderNO", orderNO);
    // A manual order is an order of its own: its whole number is its trade key.
    set("ListNO", orderNO);
    set("IsGet", false);
    set("OrderDate", QDateTime::currentDateTime());
    set("isPrint", false);
    set("isOut", false);
    // The IsGet, isPrint and isOut assignments above started Timer3 through their change handlers;
    // stopping it here keeps that timer from acting on an unsaved row.
    Timer3->stop();   // the new line waits for save
    ApplyPermissions(true);
}

void TfrmOrder::bbEditClick()
{
    if (!Permitted(bbEdit))
        return;
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    AdoItem->edit();
    ApplyPermissions(true);
    RzPageControl1->setCurrentWidget(TabSheet2);
}

void TfrmOrder::bbSaveClick()
{
    if (AdoItem->state() != DataSet::Edit && AdoItem->state() != DataSet::Insert)
        return;
    // The state and the order number are read before post(), because a successful post leaves the
    // edit and insert states.
    const bool isNew = AdoItem->state() == DataSet::Insert;
    const QString orderNO = AdoItem->fieldByName(QStringLiteral("OrderNO")).asString();
    AdoItem->post();
    // Logged once the row is written, so the log never claims a change the database refused.
    DM->WriteOperationLog(Caption(), isNew ? s("新增订单") + quoted(orderNO) : s("号码为") + quoted(orderNO) + s("的订单被修改"));
    ApplyPermissions(false);
    RzPageControl1->setCurrentWidget(TabSheet1);
}

void TfrmOrder::bbCancelClick()
{
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->cancel();
    ApplyPermissions(false);
}

void TfrmOrder::bbDel1Click()
{
    if (!Permitted(bbDel1))
        return;
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const QString orderNO = AdoItem->fieldByName(QStringLiteral("OrderNO")).asString();
    if (Dialogs::message(s("真的要删除订单号为 ") + quoted(orderNO) + s(" 的记录吗？"), s("删除录"), Dialogs::Warning,
                         Dialogs::Ok | Dialogs::Cancel, Dialogs::Ok, this)
        == Dialogs::Ok) {
        // A row that is still being inserted is not in the database yet, so it is cancelled
        // instead of deleted.
        if (AdoItem->state() == DataSet::Insert)
            AdoItem->cancel();
        else
            AdoItem->deleteRecord();
    }
    // Ticks are cleared whether or not the user confirmed the deletion.
    setSelectAll(false);
}

void TfrmOrder::bbDel2Click()
{
    if (!Permitted(bbDel2))
        return;
    if (!AdoItem->isActive())
        return;
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->post();
    const int isGet = AdoItem->fieldByName(QStringLiteral("IsGet")).index();
    const int orderID = AdoItem->fieldByName(QStringLiteral("OrderID")).index();
    QStringList ids;
    // Every loaded row is read through valueAt, so ticked lines count even when they are scrolled
    // out of view.
    for (int row = 0; row < AdoItem->recordCount(); ++row)
        if (AdoItem->valueAt(row, isGet).toBool())
            ids << AdoItem->valueAt(row, orderID).toString();
    setSelectAll(false);
    if (ids.isEmpty())
        return;
    if (Dialogs::message(s("真的要删除所勾取的记录吗？"), s("删除记录"), Dialogs::Question, Dialogs::Ok | Dialogs::Cancel,
                         Dialogs::Ok, this)
        != Dialogs::Ok)
        return;
    Prompt::Busy wait;
    bbDel->setEnabled(false);
    // Restore's destructor runs ApplyPermissions(false) on every exit path, including an exception
    // thrown from the transaction, so bbDel does not stay disabled.
    struct Restore {
        TfrmOrder *w;
        ~Restore() { w->ApplyPermissions(false); }
    } restore{this};
    // All ticked lines of the list go, or none.
    QStringList statements;
    // The ids go in groups of 500 per statement. For example, 1203 ticked lines give three DELETE
    // statements of 500, 500 and 203 ids.
    for (qsizetype i = 0; i < ids.size(); i += 500)
        statements << QStringLiteral("DELETE FROM [Order] WHERE OrderID IN(") + Sql::integerList(ids.mid(i, 500).join(QLatin1Char(',')))
                + QLatin1Char(')');
    execInTransaction(statements);
    AdoItem->refresh();
}

void TfrmOrder::execInTransaction(const QStringList &statements)
{
    // commit() is reached only when every statement has run without throwing.
    Transaction t(DM->ADOConnection1);
    for (const QString &sql : statements)
        DM->ADOConnection1.exec(sql);
    t.commit();
}

namespace {
// The grid's selected rows in list order (the current row when nothing is selected).
QList<int> selectedRows(const DataGrid *grid)
{
    QList<int> rows;
    // selectedIndexes returns one index per cell, so each row is added only once.
    for (const QModelIndex &i : grid->selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows << i.row();
    // With nothing selected, the current row stands in for the selection; with no current row
    // either, the list stays empty.
    if (rows.isEmpty() && grid->currentIndex().isValid())
        rows << grid->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    return rows;
}
} // namespace

void TfrmOrder::bbGetExecute()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const QList<int> rows = selectedRows(DBGrid1);
    try {
        for (int row : rows) {
            // setRecNo counts from 1, while grid rows count from 0.
            AdoItem->setRecNo(row + 1);
            AdoItem->edit();
            AdoItem->fieldByName(QStringLiteral("IsGet")).setValue(true);
            AdoItem->post();
        }
    } catch (...) {
        // The first line that cannot be ticked ends the run quietly.
        if (AdoItem->state() == DataSet::Edit)
            AdoItem->cancel();
    }
    // Each ticked row started Timer3 through the IsGet handler; stopping it here cancels that
    // pending timeout.
    Timer3->stop();
}

void TfrmOrder::CheckBoxAllClick()
{
    // While FInSelectAll is set, the box can change without running the update.
    if (FInSelectAll)
        return;
    Prompt::Busy wait;
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->post();
    // One statement ticks or unticks every line of the shown filter plus FExtraWhere, and
    // TickedIds is passed along with it. The list is then read again instead of editing row by
    // row.
    DM->ADOConnection1.exec(OrderQuery::selectAllSql(CheckBoxAll->isChecked(), m_shownWhere, FExtraWhere, TickedIds));
    AdoItem->refresh();
}

void TfrmOrder::ChooesAllExecute()
{
    CheckBoxAll->setChecked(!CheckBoxAll->isChecked());
}

void TfrmOrder::bbTheSameExecute()
{
    if (!Permitted(bbTheSame))
        return;
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const int column = DBGrid1->currentColumn();
    if (column < 0)
        return;
    const QString name = DBGrid1->column(column).fieldName();
    // Copy-down works only in the ProductNO and ProductName columns; in any other column the
    // command does nothing.
    if (name != QLatin1String("ProductNO") && name != QLatin1String("ProductName"))
        return;
    if (Dialogs::message(s("真的要执行选中区域的值自动复制的操作吗？"), s("请确认"), Dialogs::Question,
                         Dialogs::Ok | Dialogs::Cancel, Dialogs::Cancel, this)
        != Dialogs::Ok)
        return;
    const QList<int> rows = selectedRows(DBGrid1);
    // The first selected row is the source, so at least one more row is needed. For example, rows
    // 2, 5 and 7 copy row 2's value into rows 5 and 7.
    if (rows.size() < 2)
        return;
    Field &f = AdoItem->fieldByName(name);
    AdoItem->setRecNo(rows.first() + 1);
    const QVariant value = f.value();
    for (qsizetype i = 1; i < rows.size(); ++i) {
        AdoItem->setRecNo(rows.at(i) + 1);
        AdoItem->edit();
        f.setValue(value);
        AdoItem->post();
    }
}

void TfrmOrder::FillEditPickLists()
{
    // A field fills only when a pick-list box is registered for it in m_pickLists.
    auto fill = [this](const char *field, const QString &sql) {
        if (QComboBox *box = m_pickLists.value(QString::fromLatin1(field)))
            fillList(box, sql);
    };
    auto distinct = [](const char *column) {
        const QString c = QString::fromLatin1(column);
        return QStringLiteral("SELECT [%1] FROM [Order] GROUP BY [%1]").arg(c);
    };
    // All eight boxes are cleared first, so a box that is not refilled below (ExpressNO, Mobile
    // and Tel when FManyOrders is set) is left empty rather than stale.
    for (const char *field : {"Sheng", "Bank", "Country", "Color", "Spec", "ExpressNO", "Mobile", "Tel"})
        if (QComboBox *box = m_pickLists.value(QString::fromLatin1(field)))
            box->clear();
    fill("Country", distinct("Country"));
    fill("Sheng", distinct("Sheng"));
    fill("Bank", distinct("Bank"));
    // With FManyOrders set, the express numbers, mobile numbers and phone numbers are not read
    // through GROUP BY over the whole table.
    if (!FManyOrders) {
        fill("ExpressNO", distinct("ExpressNO"));
        fill("Mobile", distinct("Mobile"));
        fill("Tel", distinct("Tel"));
    }
    // Colour and size lists come from T_System rows of the given SystemType, ordered by SystemNO.
    auto lookup = [](const QString &type) {
        return QStringLiteral("SELECT SystemName FROM T_System WHERE SystemType =") + Sql::quote(type)
            + QStringLiteral(" Order by SystemNO");
    };
    fill("Color", lookup(s("颜色")));
    fill("Spec", lookup(s("规格尺码")));
}

void TfrmOrder::RzDBEdit7Select()
{
    // The city list holds only the cities already used with the chosen province.
    fillList(m_shiBox, QStringLiteral("SELECT [Shi] FROM [Order] WHERE [Sheng]=") + Sql::quote(m_shengBox->currentText())
                           + QStringLiteral(" GROUP BY [Shi]"));
}

void TfrmOrder::RzDBEdit8Select()
{
    // The district list holds only the districts already used with the chosen city.
    fillList(m_quBox, QStringLiteral("SELECT [Qu] FROM [Order] WHERE [Shi]=") + Sql::quote(m_shiBox->currentText())
                          + QStringLiteral(" GROUP BY [Qu]"));
}
