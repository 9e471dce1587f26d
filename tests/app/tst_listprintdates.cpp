// Every list window prints its dates as its list shows them: a date column
// shown as dates prints dates, a value at midnight as its neighbours. The
// windows are those the menus open (walked through the module registry, so a
// window added later is a row too), printed through Ctrl+P's preview, each date
// cell read from the page as laid out and checked readable on the page as
// rendered.
#include "app/AppModules.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ModuleRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "tests/app/MainWindowRun.h"
#include "tests/support/PageImage.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QMdiArea>
#include <QtTest>
#include <memory>

namespace {

// Windows whose lists the seeds fill with dates: each must print some.
const int kDated[] = {106, 601, 705, 707, 712};

} // namespace

class TestListPrintDates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void datesPrintAsTheListShowsThem_data();
    void datesPrintAsTheListShowsThem();

private:
    QTemporaryDir m_home;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<QMdiArea> m_area;
};

void TestListPrintDates::initTestCase()
{
    QVERIFY(m_home.isValid());
    MainWindowRun::useHome(m_home);
}

// Expenses, orders, cheques, problems and log lines of today, one at
// midnight and one in the morning each.
void TestListPrintDates::init()
{
    m_fx = std::make_unique<WindowFixture>();
    QVERIFY(m_fx->isValid());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList rows;
    int n = 0;
    for (const QString &time : {QStringLiteral("00:00:00"), QStringLiteral("10:15:30")}) {
        const QString at = today + QLatin1Char(' ') + time;
        ++n;
        rows << QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES ('%1', '房租', %2, '月租')").arg(at).arg(n)
             << QStringLiteral("INSERT INTO [Order] (RecNO, ListNO, OrderNO, TaobaoName, ProductText, Qty, Price, HMoney, [Money], "
                               "SellerID, SalesMan, OrderDate, OrderStateNO) VALUES (%1, 'L%1', 'N%1', 'buyer%1', '衬衫', 1, 10, "
                               "10, 10, 'shopA', 'kf1', '%2', 1)")
                    .arg(n)
                    .arg(at)
             << QStringLiteral("INSERT INTO [Check] (CheckType, BillNO, [Date], Payee, AccountNO, [Money], Purpose) VALUES "
                               "('转账', 'ZP00%1', '%2', '杭州纸箱厂', '6222000011112222', 100, '货款')")
                    .arg(n)
                    .arg(at)
             << QStringLiteral("INSERT INTO SaleMemo (Create_Date, OrderNO, State) VALUES ('%1', 'N%2', '退货')").arg(at).arg(n)
             << QStringLiteral("INSERT INTO OperationLog (MDate, UserName, ModuleName, Operation) VALUES ('%1', 'system', '系统', '登录')").arg(at);
    }
    rows << QStringLiteral("INSERT INTO Bank (BankName, AccountNO) VALUES ('工商银行西湖支行', '6222000011112222')");
    m_fx->exec(rows);
}

void TestListPrintDates::cleanup()
{
    m_area.reset();
    m_fx.reset();
}

void TestListPrintDates::datesPrintAsTheListShowsThem_data()
{
    QTest::addColumn<int>("tag");
    for (int tag = 100; tag < 1000; ++tag)
        if (ModuleRegistry::childFactory(tag))
            QTest::addRow("%d", tag) << tag;
}

void TestListPrintDates::datesPrintAsTheListShowsThem()
{
    QFETCH(int, tag);
    m_area = std::make_unique<QMdiArea>();
    m_area->resize(1280, 720);
    QWidget *window = ModuleRegistry::childFactory(tag)();
    auto *list = qobject_cast<ListFormBase *>(window);
    if (!list) {
        delete window;
        QSKIP("not a list window");
    }
    m_area->addSubWindow(window);
    m_area->show();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
    DataGrid *grid = list->DBGrid1;
    QVERIFY(grid && list->bbPrint && list->bbIsPrintPreview);
    QTRY_VERIFY(list->AdoItem->isActive());

    // The shown date columns and what the list shows in them, row by row.
    QHash<QString, QStringList> shown;   // by cell text of the print
    for (DataGridColumn *c : grid->visualColumns()) {
        const Field *f = c->field();
        if (!c->isVisible() || !f || (f->type() != Field::Date && f->type() != Field::DateTime))
            continue;
        QStringList texts;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            texts << grid->model()->index(row, c->section()).data().toString();
        if (!texts.join(QString()).isEmpty())
            shown.insert(QStringLiteral("[frxDBDetail.\"%1\"]").arg(f->fieldName()), texts);
    }
    if (shown.isEmpty()) {
        QVERIFY2(std::find(std::begin(kDated), std::end(kDated), tag) == std::end(kDated),
                 "the seeds give this window dates");
        QSKIP("the list shows no dates");
    }

    QStringList mismatched, unreadable;
    int compared = 0;
    bool seen = false;
    whenModal<ReportPreview>([&](ReportPreview *p) {
        const PreparedReport &r = p->report();
        for (int page = 0; page < r.pages.size(); ++page) {
            QStringList printedDates;
            QHash<QString, int> rowOnPage;
            for (const PreparedItem &item : r.pages.at(page).items) {
                const auto it = shown.constFind(item.object->text);
                if (it == shown.constEnd())
                    continue;
                // The cells of a column stand in the order of the page's rows.
                const int at = rowOnPage[item.object->text]++;
                const int recNo = r.pages.at(page).rows.value(at);
                const QString expected = it->value(recNo - 1);
                ++compared;
                printedDates << item.text;
                if (item.text != expected)
                    mismatched << QStringLiteral("%1 row %2: printed \"%3\", shown \"%4\"")
                                      .arg(item.object->text).arg(recNo).arg(item.text, expected);
            }
            for (const QString &problem : PageImage::unreadable(r, page))
                for (const QString &date : std::as_const(printedDates))
                    if (!date.isEmpty() && problem.startsWith(date + QLatin1Char(':')))
                        unreadable << problem;
        }
    }, &seen);
    list->bbIsPrintPreview->setChecked(true);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(seen);
    QVERIFY(compared > 0);
    QVERIFY2(mismatched.isEmpty(), qPrintable(mismatched.join(QLatin1Char('\n'))));
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestListPrintDates)
#include "tst_listprintdates.moc"
