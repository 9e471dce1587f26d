/*
 * Tests the order-state list window on the shipped database, with a fresh program folder for each
 * test. init connects, sets the current user and config file, then opens and activates one window;
 * cleanup deletes that window, then DM, then the folder. Each test drives the window through its
 * button handlers and its DataSet, then checks the table directly through DM's connection. The
 * last two tests cover rows with no key that are exact duplicates, and the order window's F5
 * refresh, which turns an order's state text into a state number.
 */
#include "foundation/DataModule.h"
#include "orders/Order.h"
#include "orders/OrderState.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/ProgramFolder.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>
#include <memory>

// The order-state window on the shipped database: a plain editable list.
class TestOrderState : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsTheStatesWithTheirLabels();
    void addChangeDeleteAndSave();
    void activationInsideTheMainWindow();
    void identicalStatesCanBeChanged();
    void refreshReadsStatesAfresh();

private:
    // Owns the program folder for one test; cleanup resets it only after DM is gone.
    std::unique_ptr<ProgramFolder> m_folder;
    // A QPointer, so the delete in cleanup does nothing if the window was already destroyed and
    // the pointer became null.
    QPointer<TfrmOrderState> m_window;
};

void TestOrderState::init()
{
    // Each test starts from a new copy of the folder; every later step uses DM through this
    // connection.
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY(m_folder->connect());
    // Globals set before the window is constructed, so it sees this user and this config file.
    CurrentUserId = QStringLiteral("system");
    UserConfigFile = m_folder->path() + QStringLiteral("UserConfig/system.qzv");
    m_window = new TfrmOrderState;
    m_window->show();
    // Called directly, as the main window does on activation; the first test checks what it set in
    // CurrentModuleName.
    m_window->FormActivate();
}

void TestOrderState::cleanup()
{
    // Torn down in this order: window, then DM, then folder. DM is set back to null so no later
    // code reaches a stale pointer.
    delete m_window.data();
    delete DM;
    DM = nullptr;
    m_folder.reset();
}

void TestOrderState::showsTheStatesWithTheirLabels()
{
    TfrmOrderState &w = *m_window;
    // The tag, caption and rights string expected for the system user.
    QCOMPARE(w.Tag, 504);
    QCOMPARE(w.Caption(), QStringLiteral("订单状态设置"));
    QCOMPARE(w.Rights(), QStringLiteral("111111"));
    QCOMPARE(CurrentModuleName, QStringLiteral("订单状态设置"));
    // The shipped table holds five states.
    QCOMPARE(w.AdoItem->recordCount(), 5);
    QStringList titles;
    for (const DataGridColumn *c : w.DBGrid1->visualColumns())
        titles << c->title();
    // The four visible grid columns, in display order.
    QCOMPARE(titles, (QStringList{"状态编号", "状态名称", "包含的详细状态", "颜色标注"}));
    QVERIFY(w.bbAdd->isEnabled());
}

void TestOrderState::addChangeDeleteAndSave()
{
    TfrmOrderState &w = *m_window;
    DataSet &ds = *w.AdoItem;
    // Adds state 6, whose OrderState value is a slash-separated list of texts it covers.
    w.bbAddClick();
    ds.fieldByName(QStringLiteral("OrderStateNO")).setValue(6);
    ds.fieldByName(QStringLiteral("OrderStateName")).setValue(QStringLiteral("退款中"));
    ds.fieldByName(QStringLiteral("OrderState")).setValue(QStringLiteral("退款中/买家申请退款/"));
    ds.post();
    // locate moves the current row to 交易关闭 before the edit; without it, the edit would land on the
    // new row.
    QVERIFY(ds.locate(QStringLiteral("OrderStateName"), {QStringLiteral("交易关闭")}));
    w.bbEditClick();
    ds.fieldByName(QStringLiteral("ColorName")).setValue(QStringLiteral("clRed"));
    ds.post();
    QVERIFY(ds.locate(QStringLiteral("OrderStateName"), {QStringLiteral("交易成功")}));
    w.bbDelClick();
    // The checks below read the table with fresh queries. The count is 5 + 1 − 1 = 5: state 6
    // added, 交易成功 deleted.
    w.bbSaveClick();

    auto &c = DM->ADOConnection1;
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OrderState")).toInt(), 5);
    QCOMPARE(c.scalar(QStringLiteral("SELECT OrderState FROM OrderState WHERE OrderStateNO = 6")).toString(),
             QStringLiteral("退款中/买家申请退款/"));
    QCOMPARE(c.scalar(QStringLiteral("SELECT ColorName FROM OrderState WHERE OrderStateName = '交易关闭'")).toString(),
             QStringLiteral("clRed"));
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OrderState WHERE OrderStateName = '交易成功'")).toInt(), 0);
    // The order text 买家申请退款，等待处理 starts with 买家申请退款, one part of state 6's list, and the expected
    // number is 6.
    QCOMPARE(DM->MatchOrderStateNO(QStringLiteral("买家申请退款，等待处理")), QStringLiteral("6"));
    QCOMPARE(ds.recordCount(), 5);
    // Refresh is enabled only when no edit is pending.
    QVERIFY(w.bbRefresh->isEnabled());
}

void TestOrderState::activationInsideTheMainWindow()
{
    // As the main window opens it: an MDI child that deletes itself when closed.
    QMdiArea area;
    // The MDI area stands in for the main window; the child is added the way the main window opens
    // it.
    area.resize(900, 600);
    area.show();
    auto *child = new TfrmOrderState;
    child->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *frame = area.addSubWindow(child);
    frame->show();
    area.setActiveSubWindow(frame);
    // QTRY waits for the activation to point DM->dsPrintItem at this window's dataset.
    QTRY_COMPARE(DM->dsPrintItem.data(), static_cast<DataSet *>(child->AdoItem));
    QCOMPARE(child->AdoItem->recordCount(), 5);
    QVERIFY(frame->isMaximized());

    // Another list window becomes active, then this one again.
    DM->dsPrintItem = m_window->AdoItem;
    Base1SQL = QStringLiteral("SELECT * FROM OrderState WHERE 1=0");
    QMdiSubWindow *other = area.addSubWindow(new QWidget);
    other->show();
    area.setActiveSubWindow(other);
    area.setActiveSubWindow(frame);
    QTRY_COMPARE(DM->dsPrintItem.data(), static_cast<DataSet *>(child->AdoItem));
    QVERIFY(Base1SQL.isEmpty());
    // WA_DeleteOnClose deletes the child after the frame closes; QTRY waits until the QPointer
    // reports it gone.
    QPointer<TfrmOrderState> gone = child;
    QVERIFY(frame->close());
    QTRY_VERIFY(gone.isNull());
}

void TestOrderState::identicalStatesCanBeChanged()
{
    // The table has no key: a state typed twice is two rows alike in everything.
    auto &c = DM->ADOConnection1;
    // Two rows with the same number, name and list.
    c.exec(QStringLiteral("INSERT INTO OrderState (OrderStateNO, OrderStateName, OrderState) VALUES "
                          "(7, '退款中', '退款/'), (7, '退款中', '退款/')"));
    TfrmOrderState &w = *m_window;
    // The rows were inserted behind the window's back, so it must re-read them.
    w.RefreshData();
    DataSet &ds = *w.AdoItem;
    // locate finds the first of the twins; it gets renamed and posted.
    QVERIFY(ds.locate(QStringLiteral("OrderStateName"), {QStringLiteral("退款中")}));
    w.bbEditClick();
    ds.fieldByName(QStringLiteral("OrderStateName")).setValue(QStringLiteral("退款处理中"));
    ds.post();
    // The renamed row no longer matches, so this locate finds the other twin, which is deleted.
    QVERIFY(ds.locate(QStringLiteral("OrderStateName"), {QStringLiteral("退款中")}));
    w.bbDelClick();
    w.bbSaveClick();
    QVERIFY(w.bbRefresh->isEnabled());   // saved, nothing pending
    // One row of number 7 is left, carrying the new name, so the update and the delete each
    // touched only one of the twins.
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OrderState WHERE OrderStateNO = 7")).toInt(), 1);
    QCOMPARE(c.scalar(QStringLiteral("SELECT OrderStateName FROM OrderState WHERE OrderStateNO = 7")).toString(),
             QStringLiteral("退款处理中"));
}

void TestOrderState::refreshReadsStatesAfresh()
{
    auto &c = DM->ADOConnection1;
    // One order whose state text is 卖家已发货; its OrderStateNO is filled in by the order window's
    // refresh.
    c.exec(QStringLiteral("INSERT INTO [Order] (OrderNO, OrderState, isPrint) VALUES ('R1', '卖家已发货', 0)"));
    TfrmOrder order;
    order.resize(1000, 700);
    order.show();
    // Brings the order window forward, waits for its dataset to open, then presses F5 on its grid.
    // A failed QVERIFY here leaves only the lambda.
    auto refresh = [&order] {
        order.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&order));
        QTRY_VERIFY(order.AdoItem->isActive());
        order.DBGrid1->setFocus();
        QTest::keyClick(order.DBGrid1, Qt::Key_F5);
    };
    refresh();
    // The number the shipped states give to 卖家已发货.
    QCOMPARE(c.scalar(QStringLiteral("SELECT OrderStateNO FROM [Order] WHERE OrderNO='R1'")).toInt(), 3);

    // A state added while the order window stays open counts at its next 刷新.
    TfrmOrderState &w = *m_window;
    w.bbAddClick();
    DataSet &ds = *w.AdoItem;
    ds.fieldByName(QStringLiteral("OrderStateNO")).setValue(6);
    ds.fieldByName(QStringLiteral("OrderStateName")).setValue(QStringLiteral("退款中"));
    ds.fieldByName(QStringLiteral("OrderState")).setValue(QStringLiteral("退款中/买家申请退款/"));
    ds.post();
    // The new state is saved while the order window stays open with its own dataset.
    w.bbSaveClick();
    c.exec(QStringLiteral("INSERT INTO [Order] (OrderNO, OrderState, isPrint) VALUES ('R2', '买家申请退款，等待处理', 0)"));
    refresh();
    // R2's text matches only the new state 6, so the refresh must read the states as they stand
    // now.
    QCOMPARE(c.scalar(QStringLiteral("SELECT OrderStateNO FROM [Order] WHERE OrderNO='R2'")).toInt(), 6);
}

// Creates the QApplication and runs each slot, with init before it and cleanup after it.
QTEST_MAIN(TestOrderState)
#include "tst_orderstate.moc"
