#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/forms/ListPrintRun.h"
#include "foundation/forms/ListPrinting.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "reports/Report.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QToolBar>
#include <QtTest>
#include <memory>

// The report viewer on an expenses report: a day, an amount list and a type
// chosen from the data; two groups, the user may run the expenses report only.
class TestReportViewer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsWhatTheRolesGrant();
    void noRightsNoReports();
    void panelFromTheConditionRows();
    void queryFindsTheDayFromMidnight();
    void conditionsNarrowTheResult();
    void nonNumberRunsNothing();
    void refusedStatementRunsNothing();
    void badDefaultsAreNamed();
    void printsTheResult();
    void refreshShowsReportsAddedSince();

private:
    void select(int id);
    QTreeWidgetItem *node(int id) const;
    std::unique_ptr<WindowFixture> m_fixture;
    TfrmReport *m_form = nullptr;
    QDate m_first;
};

void TestReportViewer::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    const QDate today = QDate::currentDate();
    m_first = QDate(today.year(), today.month(), 1);
    const QString first = m_first.toString(QStringLiteral("yyyy-MM-dd"));
    const QString before = m_first.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    m_fixture->exec({
        QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES ('%1 00:00:00', '房租', 1500, 'a'), "
                       "('%1 12:30:00', '电费', 120.5, 'b'), ('%2 23:59:59', '房租', 1500, 'c'), ('%1 08:00:00', '平台费', 30, 'd')")
            .arg(first, before),
        QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES (1, '财务', 0, NULL, NULL), "
                       "(2, '费用', 1, 'SELECT [Type], [Money], Create_Date FROM Fee', 'ORDER BY [Money]'), "
                       "(3, '库存', 0, NULL, NULL), (4, '费用', 3, 'SELECT 1; DELETE FROM Fee', ''), "
                       "(5, '隐藏', 1, 'SELECT * FROM Fee', '')"),
        QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, KJHeight, CS, "
                       "IsNum, OperSign, [Default]) VALUES "
                       "(2, 0, 1, 'Label001', 10, 10, 60, 20, '日期', 0, NULL, NULL), "
                       "(2, 2, 1, 'DtPicker001', 80, 10, 120, 22, 'Create_Date', 0, '=', '0'), "
                       "(2, 1, 1, 'Edit001', 80, 40, 120, 22, 'Money', 1, NULL, NULL), "
                       "(2, 3, 1, 'Combo001', 80, 70, 120, 22, '[Type]=', 0, NULL, 'SELECT [Type] FROM Fee GROUP BY [Type]'), "
                       "(2, 1, 2, 'Edit002', 80, 100, 120, 22, '', 0, NULL, 'year')"),
    });
    m_fixture->logInWith(QStringLiteral("clerk"), {{2, 88, true, QStringLiteral("111")}, {4, 88, true, QStringLiteral("111")}});
    m_form = m_fixture->open<TfrmReport>();
}

void TestReportViewer::cleanup()
{
    m_fixture.reset();
}

QTreeWidgetItem *TestReportViewer::node(int id) const
{
    for (QTreeWidgetItemIterator it(m_form->TreeView1); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    return nullptr;
}

void TestReportViewer::select(int id)
{
    QTreeWidgetItem *n = node(id);
    QVERIFY(n);
    m_form->TreeView1->setCurrentItem(n);
}

void TestReportViewer::showsWhatTheRolesGrant()
{
    QCOMPARE(m_form->TreeView1->topLevelItemCount(), 2);
    QVERIFY(node(2) && node(4));
    QVERIFY(!node(5));
    // The first report is chosen at once; two of the same name each run their own.
    QCOMPARE(m_form->FReportId, 2);
    select(4);
    QCOMPARE(m_form->FReportId, 4);
    QCOMPARE(m_form->FFrontSQL, QStringLiteral("SELECT 1; DELETE FROM Fee"));
    QVERIFY(m_form->Panel2->isHidden());
}

void TestReportViewer::noRightsNoReports()
{
    m_fixture->logInWith(QStringLiteral("nobody"), {{1, 5, true, QString()}});
    auto *form = m_fixture->open<TfrmReport>();
    QCOMPARE(form->TreeView1->topLevelItemCount(), 0);
    form->bbFindClick();
    QVERIFY(!form->ADOQuery.isActive());
}

void TestReportViewer::panelFromTheConditionRows()
{
    QVERIFY(!m_form->Panel2->isHidden());
    QCOMPARE(m_form->Panel2->height(), 100 + 55);
    QCOMPARE(qobject_cast<QDateEdit *>(m_form->conditionControl(QStringLiteral("DtPicker001")))->date(), m_first);
    QCOMPARE(qobject_cast<QLineEdit *>(m_form->conditionControl(QStringLiteral("Edit002")))->text(),
             QString::number(QDate::currentDate().year()));
    auto *combo = qobject_cast<QComboBox *>(m_form->conditionControl(QStringLiteral("Combo001")));
    QCOMPARE(combo->count(), 3);
    QVERIFY(combo->currentText().isEmpty());
    QCOMPARE(m_form->conditionControl(QStringLiteral("Edit001"))->geometry(), QRect(80, 40, 120, 22));
    QCOMPARE(m_form->statusText(2), QStringLiteral("    状态：未执行"));
}

void TestReportViewer::queryFindsTheDayFromMidnight()
{
    m_form->bbFindClick();
    QVERIFY(m_form->ADOQuery.isActive());
    QCOMPARE(m_form->ADOQuery.recordCount(), 3);
    m_form->ADOQuery.first();
    QCOMPARE(m_form->ADOQuery.fieldByName(QStringLiteral("Money")).asFloat(), 30.0);
    QCOMPARE(m_form->statusText(2), QStringLiteral("  记录数：3"));
    QFile f(TempPath + QStringLiteral("SQLTemp.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(Gbk::toUnicode(f.readAll()).trimmed(), m_form->FReportSQL);
    QVERIFY(m_form->Panel8->isHidden());
    // The column menu lists the result's columns.
    QCOMPARE(m_form->PopupMenu1->actions().size(), 3);
}

void TestReportViewer::conditionsNarrowTheResult()
{
    qobject_cast<QLineEdit *>(m_form->conditionControl(QStringLiteral("Edit001")))->setText(QStringLiteral("1500, 30"));
    auto *combo = qobject_cast<QComboBox *>(m_form->conditionControl(QStringLiteral("Combo001")));
    combo->setEditText(QStringLiteral("房租"));
    m_form->bbFindClick();
    QCOMPARE(m_form->ADOQuery.recordCount(), 1);
    QCOMPARE(m_form->ADOQuery.fieldByName(QStringLiteral("Money")).asFloat(), 1500.0);
    // A value longer than 20 characters is compared whole.
    const QString longText = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三");
    combo->setEditText(longText);
    m_form->bbFindClick();
    QVERIFY(m_form->FReportSQL.contains(QStringLiteral("[Type]='") + longText + QLatin1Char('\'')));
    QCOMPARE(m_form->ADOQuery.recordCount(), 0);
    QCOMPARE(m_form->FConditionData->fieldByName(QStringLiteral("Combo001")).asString(), longText);
}

void TestReportViewer::nonNumberRunsNothing()
{
    m_form->bbFindClick();
    QVERIFY(m_form->ADOQuery.isActive());
    qobject_cast<QLineEdit *>(m_form->conditionControl(QStringLiteral("Edit001")))->setText(QStringLiteral("1) OR (1=1"));
    ScriptedDialogs dialogs;
    m_form->bbFindClick();
    QCOMPARE(dialogs.lastText(), QStringLiteral("查询值必须是数字，请重新输入！"));
    QVERIFY(!m_form->ADOQuery.isActive());
}

void TestReportViewer::refusedStatementRunsNothing()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QToolBar *bar = m_form->findChild<QToolBar *>();
    QWidget *find = nullptr;
    for (QAction *a : bar->actions())
        if (a->text() == QStringLiteral("查询"))
            find = bar->widgetForAction(a);
    QVERIFY(find);
    // First a report that runs: its columns are shown.
    QTest::mouseClick(find, Qt::LeftButton);
    QTRY_VERIFY(m_form->ADOQuery.isActive());
    QTRY_VERIFY(m_form->DBGrid1->model()->columnCount() > 0);
    select(4);
    ScriptedDialogs dialogs;
    QTest::mouseClick(find, Qt::LeftButton);
    QTRY_COMPARE(dialogs.lastText(), QStringLiteral("报表只能执行查询语句，已拒绝！"));
    QVERIFY(!m_form->ADOQuery.isActive());
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM Fee")).toInt(), 4);
    // Nothing of the earlier report stays on the screen.
    QCOMPARE(m_form->DBGrid1->model()->columnCount(), 0);
    QCOMPARE(m_form->DBGrid1->model()->rowCount(), 0);
}

void TestReportViewer::badDefaultsAreNamed()
{
    m_fixture->exec({QStringLiteral("UPDATE ReportConfig SET [Default]='x1' WHERE KJName='DtPicker001'"),
                     QStringLiteral("UPDATE ReportConfig SET [Default]='SELECT nothing FROM nowhere' WHERE KJName='Combo001'")});
    ScriptedDialogs dialogs;
    select(4);
    select(2);
    QCOMPARE(dialogs.shown().size(), 2);
    QVERIFY(dialogs.shown().at(0).text.contains(QStringLiteral("DtPicker001")));
    QVERIFY(dialogs.shown().at(1).text.contains(QStringLiteral("Combo001")));
    QVERIFY(m_form->conditionControl(QStringLiteral("Edit002")));
    QCOMPARE(qobject_cast<QDateEdit *>(m_form->conditionControl(QStringLiteral("DtPicker001")))->date(),
             QDate::currentDate());
    QCOMPARE(qobject_cast<QComboBox *>(m_form->conditionControl(QStringLiteral("Combo001")))->count(), 0);
}

void TestReportViewer::printsTheResult()
{
    ScriptedDialogs dialogs;
    m_form->bbPrintClick();   // nothing to print yet
    m_form->bbSaveAsClick();
    QCOMPARE(dialogs.lastText(), QStringLiteral("无数据需要导出！"));
    m_form->bbFindClick();
    const QString pdf = AppPath + QStringLiteral("report.pdf");
    bool previewed = false;
    ListPrinting::setPrintList([&](DataGrid &grid, bool preview) {
        previewed = preview;
        FillPrintFields(grid);
        const ListPrintSource source = prepareListReport(CurrentModuleName, DM->dsPrintItem, &DM->cdsPrintField);
        ReportEngine engine(source.design);
        engine.addDataSet(QStringLiteral("frxDBDetail"), DM->dsPrintItem);
        QVERIFY(ReportRenderer::writePdf(engine.prepare(), pdf).written());
    });
    m_form->bbPrintClick();
    ListPrinting::setPrintList({});
    QVERIFY(previewed);
    QCOMPARE(CurrentModuleName, QStringLiteral("费用"));
    QCOMPARE(DM->dsMaster.data(), m_form->FConditionData.get());
    const QString text = TestSupport::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("平台费")) && text.contains(QStringLiteral("电费")), qPrintable(text));
}

// A report added and granted while the viewer is open shows in its tree after
// 刷新 (F5); the chosen report stays chosen.
void TestReportViewer::refreshShowsReportsAddedSince()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    const QString role = DM->ADOConnection1.scalar(QStringLiteral("SELECT RoleID FROM Popedom WHERE UserID='clerk'")).toString();
    m_fixture->exec({QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES "
                                    "(6, '月度费用', 1, 'SELECT * FROM Fee', '')"),
                     QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (%1, 6, 88, 1, '111')")
                         .arg(role)});
    QVERIFY(!node(6));
    m_form->TreeView1->setFocus();
    QTest::keyClick(m_form->TreeView1, Qt::Key_F5);
    QTRY_VERIFY(node(6));
    QCOMPARE(node(6)->parent(), node(1));
    QCOMPARE(m_form->TreeView1->currentItem(), node(2));
    QCOMPARE(m_form->FReportId, 2);
}

QTEST_MAIN(TestReportViewer)
#include "tst_reportviewer.moc"
