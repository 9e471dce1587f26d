#pragma once
// What a clerk does in the order windows, as events on the real widgets: a
// key typed into the active window, a dialog a command opens answered, a grid
// cell typed, an item of a grid's pop-up menu clicked.
#include "foundation/DataModule.h"
#include "orders/Order.h"
#include "orders/imports/forms/GetAddr.h"
#include "orders/imports/forms/GetExcel.h"
#include "orders/imports/forms/GetExcel_Taobao.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/ScreenRoom.h"
#include "tests/support/TypeText.h"
#include "tests/support/WindowFixture.h"
#include <QAbstractButton>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace ClerkSteps {

// The first order line `where` picks, its `columns` joined by "|"; "<none>" when none.
inline QString firstLine(const QString &where, const char *columns, const QVariantMap &values = {})
{
    const QList<QSqlRecord> rows = DM->ADOConnection1.rows(
        QStringLiteral("SELECT %1 FROM [Order] WHERE %2 ORDER BY OrderID").arg(QString::fromLatin1(columns), where), values);
    if (rows.isEmpty())
        return QStringLiteral("<none>");
    QStringList joined;
    for (int i = 0; i < rows.first().count(); ++i)
        joined << rows.first().value(i).toString();
    return joined.join(QLatin1Char('|'));
}

// The order window, active, its list read and focused; nullptr when it did not come up.
inline TfrmOrder *openOrderWindow(WindowFixture &fx)
{
    auto *w = fx.open<TfrmOrder>();
    w->resize(1400, 800);
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w) || !QTest::qWaitFor([w] { return w->AdoItem->isActive(); }, 5000))
        return nullptr;
    w->DBGrid1->setFocus();
    return w;
}

// Runs `script` on the next modal dialog once it is up (the commands run their dialogs with exec()).
inline void onNextDialog(std::function<void(QDialog *)> script)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, script] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        script(d);
    });
    poll->start();
}

// A key typed into a widget of the active window, as after a dialog closed.
inline void type(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *window = target->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, key, modifiers);
}

// A click into the cell and, a moment later as a clerk takes, F2 (or the click
// already opened it): the cell's editor, nullptr when none opened.
inline QLineEdit *openCell(DataGrid *grid, int row, const QString &field)
{
    const QModelIndex cell = grid->model()->index(row, grid->columnIndex(field));
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::qWaitFor([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; });
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

// The cell's text replaced by `text`, then Enter.
inline void typeCell(DataGrid *grid, int row, const QString &field, const QString &text)
{
    QLineEdit *editor = openCell(grid, row, field);
    QVERIFY(editor);
    editor->selectAll();
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// `item` of the grid's pop-up `menu`, opened by a right click on the first row.
inline void clickPopupItem(DataGrid *grid, QMenu *menu, QAction *item)
{
    // The right click as the window system reports it: a press, then the menu's event.
    const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

// The platform's sold-orders export: one row per order, titles as the platform
// writes them (some end in a blank), GBK with CRLF line ends.
inline const QString PlatformOrderTitles =
    QStringLiteral("订单编号,买家会员名,买家支付宝账号,买家应付货款,买家应付邮费,总金额,订单状态,买家留言,"
                   "收货人姓名,收货地址 ,运送方式,联系电话 ,联系手机,订单创建时间,宝贝总数量,物流公司,物流单号 ,订单备注");
// ... and one row per item.
inline const QString PlatformItemTitles = QStringLiteral("订单编号,标题,价格,购买数量,商品属性");

inline QByteArray gbkLines(const QStringList &lines)
{
    return Gbk::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// 导入订单及宝贝 (Ctrl+I): both files chosen with their buttons, then 导入 (or 取消
// when the dialog does not let the import start).
inline void importPlatformFiles(TfrmOrder *w, const QString &orderFile, const QString &itemFile)
{
    w->chooseImportFile = [orderFile, itemFile](const QString &caption, const QString &) {
        return caption.contains(QStringLiteral("订单")) ? orderFile : itemFile;
    };
    onNextDialog([](QDialog *d) {
        auto *dlg = qobject_cast<TfrmGetExcel_Taobao *>(d);
        QVERIFY(dlg);
        QTest::mouseClick(dlg->Button1, Qt::LeftButton);
        QTest::mouseClick(dlg->Button2, Qt::LeftButton);
        if (dlg->BitBtn1->isEnabled())
            QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        else
            QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
    });
    type(w->DBGrid1, Qt::Key_I, Qt::ControlModifier);
}

// 从Excel中导入 (Ctrl+O) of `file`, then 导入 where the clerk sees it.
inline void importSheet(TfrmOrder *w, const QString &file)
{
    w->chooseImportFile = [file](const QString &, const QString &) { return file; };
    onNextDialog([](QDialog *d) {
        auto *dlg = qobject_cast<TfrmGetExcel *>(d);
        QVERIFY(dlg);
        QVERIFY(ScreenRoom::clickSeen(dlg->BitBtn1));
    });
    type(w->DBGrid1, Qt::Key_O, Qt::ControlModifier);
}

// Ctrl+1 with `text` on the clipboard: 采集, then 保存 once the rows are parsed.
inline void pasteAddresses(TfrmOrder *w, const QString &text, int rows)
{
    QGuiApplication::clipboard()->setText(text);
    onNextDialog([rows](QDialog *d) {
        auto *paste = qobject_cast<TfrmGetAddr *>(d);
        QVERIFY(paste);
        QTest::mouseClick(paste->Button2, Qt::LeftButton);
        QTRY_COMPARE(paste->cdsAddr.recordCount(), rows);
        for (QAbstractButton *b : paste->RzDialogButtons1->buttons())
            if (b->text() == QStringLiteral("保存"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    type(w->DBGrid1, Qt::Key_1, Qt::ControlModifier);
}

} // namespace ClerkSteps
