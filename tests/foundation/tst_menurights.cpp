/*
 * Checks the SQL that MenuRights builds for the menu and side bar, and its caption matching,
 * against a fresh program folder for each test. Each queries row inserts rights rows, grants roles
 * 2 and 3 to one user and role 9 to another, then runs the generated SQL through the data module's
 * connection and compares the first column of the results. column() and queries() reach the
 * database only through the global DM, so they rely on init having connected and must not run
 * after cleanup has deleted it.
 */
#include "foundation/DataModule.h"
#include "foundation/MenuRights.h"
#include "platform/db/Sql.h"
#include "tests/support/ProgramFolder.h"
#include <QtTest>

namespace {

// Runs sql on the data module's connection and returns the chosen column of every row as text, in
// the order the query yields them; a query with no rows gives an empty list.
QStringList column(const QString &sql, int col = 0)
{
    Query q(&DM->ADOConnection1);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(col).asString();
    return out;
}

} // namespace

// The queries behind the main window's menu and side bar, run on the shipped
// module table with the rights rows of each case.
class TestMenuRights : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void queries_data();
    void queries();
    void granted_data();
    void granted();

private:
    std::unique_ptr<ProgramFolder> m_pf;
};

void TestMenuRights::init()
{
    // Each test gets its own folder, and a folder that fails to validate or connect stops the test
    // before any rows are written.
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->isValid());
    QVERIFY(m_pf->connect());
}

void TestMenuRights::cleanup()
{
    // The data module is deleted before the folder it was connected from, and DM is nulled so
    // nothing keeps pointing at the freed module.
    delete DM;
    DM = nullptr;
    m_pf.reset();
}

void TestMenuRights::queries_data()
{
    // rights: role:module:mainId:browse, held by user "o'neil" unless the role is 9.
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<QStringList>("names");     // permitted names, sorted
    QTest::addColumn<QStringList>("groups");    // side-bar groups
    QTest::addColumn<QStringList>("items");     // entries of the first group
    QTest::newRow("one module") << QStringList{"2:701:7:1"} << QStringList{"网店订单"} << QStringList{"7"} << QStringList{"701"};
    QTest::newRow("menu module brings its header") << QStringList{"2:105:1:1"} << QStringList{"参数设置", "系统(&S)"} << QStringList{}
                                                   << QStringList{};
    QTest::newRow("not browsing") << QStringList{"2:701:7:0"} << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("report rights left out") << QStringList{"2:3:88:1", "2:506:5:1"} << QStringList{"快递自动选择设定"} << QStringList{"5"}
                                            << QStringList{"506"};
    QTest::newRow("role not held") << QStringList{"9:701:7:1"} << QStringList{} << QStringList{} << QStringList{};
    // Rights are inserted out of order (512 before 501), yet the expected groups and items come
    // back ascending, so the side-bar queries must order their own rows.
    QTest::newRow("two groups in order") << QStringList{"2:701:7:1", "3:512:5:1", "3:501:5:1"}
                                         << QStringList{"供应商资料", "基础资料设定", "网店订单"} << QStringList{"5", "7"}
                                         << QStringList{"501", "512"};
}

void TestMenuRights::queries()
{
    QFETCH(QStringList, rights);
    QFETCH(QStringList, names);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, items);
    const QString user = QStringLiteral("o'neil");
    Connection &c = DM->ADOConnection1;
    for (const QString &r : rights) {
        const QStringList p = r.split(QLatin1Char(':'));
        // Each right gets Popedom '1111' and only the browse flag varies; the parts are pasted in
        // unquoted, so every part of a rights string must be a number.
        c.exec(QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (%1, %2, %3, %4, '1111')")
                   .arg(p[0], p[1], p[2], p[3]));
    }
    // The user name carries an apostrophe, so Sql::quote is what keeps this insert valid.
    for (int role : {2, 3})
        c.exec(QStringLiteral("INSERT INTO Popedom (UserId, RoleID, IsHave) VALUES (%1, %2, 1)").arg(Sql::quote(user)).arg(role));
    c.exec(QStringLiteral("INSERT INTO Popedom (UserId, RoleID, IsHave) VALUES ('other', 9, 1)"));

    // The order of the permitted names is not checked, so they are sorted first; groups and items
    // are compared in query order.
    QStringList permitted = column(MenuRights::permittedNamesSql(user));
    permitted.sort();
    QCOMPARE(permitted, names);
    QCOMPARE(column(MenuRights::sideBarGroupsSql(user)), groups);
    // Rows with no group expect no items either, and sideBarItemsSql is only asked about the first
    // group.
    if (!groups.isEmpty())
        QCOMPARE(column(MenuRights::sideBarItemsSql(user, groups.first())), items);
    // Quoting keeps another id from reaching the rows.
    QCOMPARE(column(MenuRights::permittedNamesSql(QStringLiteral("x' OR '1'='1"))), QStringList());
}

void TestMenuRights::granted_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("moduleName");
    QTest::addColumn<QStringList>("permitted");
    QTest::addColumn<bool>("granted");
    // By these rows, a longer permitted name that starts with the caption grants it but a shorter
    // one does not, and a non-empty moduleName is matched in place of the caption.
    QTest::newRow("same name") << "报表查询(&Q)" << "" << QStringList{"报表查询(&Q)"} << true;
    QTest::newRow("longer permitted name") << "设置" << "" << QStringList{"设置输入法"} << true;
    QTest::newRow("shorter name does not keep it") << "设置输入法" << "" << QStringList{"设置"} << false;
    QTest::newRow("stored under another name") << "报表设计器" << "FastReport" << QStringList{"FastReport"} << true;
    QTest::newRow("nothing permitted") << "网店订单" << "" << QStringList{} << false;
}

void TestMenuRights::granted()
{
    QFETCH(QString, caption);
    QFETCH(QString, moduleName);
    QFETCH(QStringList, permitted);
    QFETCH(bool, granted);
    QCOMPARE(MenuRights::isGranted(caption, moduleName, permitted), granted);
    // groupCaption drops the accelerator suffix, so 基础信息(&B) becomes 基础信息; this check does not
    // depend on the row and runs with each one.
    QCOMPARE(MenuRights::groupCaption(QStringLiteral("基础信息(&B)")), QStringLiteral("基础信息"));
}

QTEST_GUILESS_MAIN(TestMenuRights)
#include "tst_menurights.moc"
