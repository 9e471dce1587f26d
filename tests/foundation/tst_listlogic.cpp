/*
 * Exercises the list windows' logic without opening a window, using Qt Test data-driven slots:
 * each `_data` slot builds a table of named rows, and its partner slot fetches them with QFETCH
 * and compares the result of one call. The tests turn rights strings into command flags and find
 * inputs into SQL fragments and a joined Where clause. They also write grid columns into ini
 * sections and read them back, and turn typed paths into export file names. Three helpers in the
 * anonymous namespace convert flag and column structures to and from short space-separated
 * strings, so the expectations read as text. Slots that write files each create their own
 * QTemporaryDir.
 */
#include "foundation/FindListSql.h"
#include "foundation/GridLayout.h"
#include "foundation/ListExport.h"
#include "foundation/ListRights.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include <QTemporaryDir>
#include <QtTest>

// The list windows' logic that needs no window: rights against commands, the
// combined search's SQL, the saved grid arrangement and the export file name.
class TestListLogic : public QObject {
    Q_OBJECT
private slots:
    // Rights strings checked against three command sets: the list commands, order operations and
    // report commands.
    void rightsEnableCommands_data();
    void rightsEnableCommands();
    void rightsNeverEnable();
    void orderRights_data();
    void orderRights();
    void reportRights_data();
    void reportRights();

    // Find window: one condition per field, the checks on its input, and joining conditions into a
    // Where clause, including a run against a database file.
    void findCondition_data();
    void findCondition();
    void findNumericValueMustBeNumber_data();
    void findNumericValueMustBeNumber();
    void findConditionNeverDropped_data();
    void findConditionNeverDropped();
    void findWhereJoin_data();
    void findWhereJoin();
    void findConditionsStayApartInSql();

    // Saved grid arrangement per module in an ini file, and how the frozen-column count is kept
    // within the shown columns.
    void layoutSavedAndRestored();
    void layoutVanishedFieldErases();
    void layoutVanishedFieldSkipped();
    void layoutTechnicalColumnsNotWritten();
    void frozenCountFromFile_data();
    void frozenCountFromFile();
    void frozenCountAtColumn_data();
    void frozenCountAtColumn();
    void frozenCountFromText_data();
    void frozenCountFromText();
    void hidingColumnsUnfreezesAndShowingRefreezes();

    void exportFileName_data();
    void exportFileName();
    void previewFlagPerModule();
};

namespace {

// Lists the set flags of a ListCommands as space-separated names in a fixed order, so a whole
// command state compares as one string; printPreview and gridEditable appear as "preview" and
// "grid".
QString enabledCommands(const ListCommands &c)
{
    QStringList out;
    auto add = [&](bool on, const char *name) {
        if (on)
            out << QString::fromLatin1(name);
    };
    add(c.add, "add");
    add(c.edit, "edit");
    add(c.del, "del");
    add(c.save, "save");
    add(c.cancel, "cancel");
    add(c.refresh, "refresh");
    add(c.find, "find");
    add(c.saveAs, "saveAs");
    add(c.printSetup, "printSetup");
    add(c.print, "print");
    add(c.printPreview, "preview");
    add(c.prints, "prints");
    add(c.gridEditable, "grid");
    return out.join(QLatin1Char(' '));
}

// Builds grid columns from a space-separated spec: a leading "#" marks a technical column, a
// leading "-" a hidden one. The marker is stripped from the field name, which also serves as the
// title. Example: "A -B #ID" gives visible A, hidden B and a visible technical ID.
GridColumns columns(const QString &names)
{
    GridColumns cols;
    for (const QString &n : names.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        GridColumnState c;
        c.technical = n.startsWith(QLatin1Char('#'));
        c.visible = !n.startsWith(QLatin1Char('-'));
        // Only one marker character is stripped, so "-#X" would be a hidden, non-technical column
        // named "#X".
        c.fieldName = n.mid(c.technical || !c.visible ? 1 : 0);
        c.title = c.fieldName;
        cols << c;
    }
    return cols;
}

// Inverse of columns(): writes each column back with its marker, "#" taking precedence over "-",
// so one string captures both order and visibility.
QString arrangement(const GridColumns &cols)
{
    QStringList out;
    for (const auto &c : cols)
        out << (c.technical ? QStringLiteral("#") : c.visible ? QString() : QStringLiteral("-")) + c.fieldName;
    return out.join(QLatin1Char(' '));
}

} // namespace

void TestListLogic::rightsEnableCommands_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("enabled");
    // Editable and browse lists read the rights string differently, as the rows below show.
    const int E = int(ListKind::Editable), B = int(ListKind::Browse);
    QTest::newRow("all granted, browsing") << E << "111111" << false
        << "add edit del refresh find saveAs printSetup print preview prints grid";
    // Editing swaps save and cancel in for refresh, find and the print drop-down "prints"; the
    // other granted commands stay.
    QTest::newRow("all granted, editing") << E << "111111" << true
        << "add edit del save cancel saveAs printSetup print preview grid";
    QTest::newRow("add and delete only") << E << "11" << false << "add edit del refresh grid";
    // An all-zero string still leaves refresh enabled while browsing.
    QTest::newRow("no role grants: 18 zeros") << E << "000000000000000000" << false << "refresh";
    // An empty string denies every rights-bound command, and editing also drops refresh, leaving
    // only save and cancel.
    QTest::newRow("empty rights") << E << "" << true << "save cancel";
    // Only '1' grants: "2" and "X" in the first two positions deny add, edit, delete and grid
    // editing, which "11" enables.
    QTest::newRow("other characters deny") << E << "2X1111" << false
        << "refresh find saveAs printSetup print preview prints";
    // With only the fifth position granted, the print drop-down stays enabled beside print setup.
    QTest::newRow("print setup only keeps the drop-down") << E << "000010" << false << "refresh printSetup prints";
    // In every browse row, add, edit, del, save, cancel, refresh and grid stay enabled whatever
    // the string says; only find, saveAs, printSetup and the print commands vary.
    QTest::newRow("browse: print only") << B << "0001" << false
        << "add edit del save cancel refresh print preview prints grid";
    QTest::newRow("browse: all") << B << "1111" << false
        << "add edit del save cancel refresh find saveAs printSetup print preview prints grid";
    // A one-character string enables only find among the varying commands; positions past the end
    // deny.
    QTest::newRow("browse: short string") << B << "1" << false << "add edit del save cancel refresh find grid";
}

void TestListLogic::rightsEnableCommands()
{
    QFETCH(int, kind);
    QFETCH(QString, rights);
    QFETCH(bool, editing);
    QFETCH(QString, enabled);
    // Starts from a default ListCommands, so the expectation shows what the rights and editing
    // state alone leave enabled.
    QCOMPARE(enabledCommands(UpdateListCommands(ListCommands{}, ListKind(kind), rights, editing)), enabled);
}

void TestListLogic::orderRights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("denied");   // the operations the string forbids
    QTest::newRow("browse and export only") << "00010" << "edit delete collect templates";
    QTest::newRow("all five") << "11111" << "";
    // Only an explicit '0' denies here: positions past the end of the string stay allowed, as
    // print does in the first row.
    QTest::newRow("short string forbids only its own zeros") << "0" << "edit";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no role grants: 18 zeros") << "000000000000000000" << "edit delete collect saveAs templates print";
    // Any character other than '0' allows an order operation, whereas for list commands only '1'
    // grants.
    QTest::newRow("other characters allow") << "X1111" << "";
}

void TestListLogic::orderRights()
{
    QFETCH(QString, rights);
    QFETCH(QString, denied);
    // Asks OrderRightDenied once per operation in this fixed order and joins the denied names, so
    // each expected string lists them in the same order.
    const std::pair<OrderRight, const char *> names[] = {{OrderRight::Edit, "edit"},         {OrderRight::Delete, "delete"},
                                                         {OrderRight::Collect, "collect"},   {OrderRight::SaveAs, "saveAs"},
                                                         {OrderRight::Templates, "templates"}, {OrderRight::Print, "print"}};
    QStringList out;
    for (const auto &[right, name] : names)
        if (OrderRightDenied(rights, right))
            out << QString::fromLatin1(name);
    QCOMPARE(out.join(QLatin1Char(' ')), denied);
}

void TestListLogic::reportRights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("find");
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("all three") << "111" << true << true << true;
    QTest::newRow("no save as") << "110" << true << true << false;
    QTest::newRow("print only") << "010" << false << true << false;
    // Positions are find 0, print 1 and saveAs 2, as "110" and "010" show; unlike order rights, a
    // missing position denies, so "1" grants find only.
    QTest::newRow("short string denies the rest") << "1" << true << false << false;
    QTest::newRow("not browsable: 18 zeros") << "000000000000000000" << false << false << false;
    QTest::newRow("no report chosen") << "" << false << false << false;
}

void TestListLogic::reportRights()
{
    QFETCH(QString, rights);
    QFETCH(bool, find);
    QFETCH(bool, print);
    QFETCH(bool, saveAs);
    QCOMPARE(ReportCommandsFor(rights), (ReportCommands{find, print, saveAs}));
}

void TestListLogic::rightsNeverEnable()
{
    ListCommands c;
    c.add = false;
    c.saveAs = false;
    c.gridEditable = false;
    const ListCommands after = UpdateListCommands(c, ListKind::Editable, QStringLiteral("111111"), false);
    QVERIFY(!after.add);
    QVERIFY(!after.saveAs);
    QVERIFY(!after.gridEditable);
    QVERIFY(after.edit);
}

// Each expected fragment starts with "And " or "Or  ", padded to one width, followed by the
// parenthesized test. Quotes in the text are doubled and numeric text is trimmed. Blank numeric
// text becomes like '%%', which matches every row, and an empty field name yields an empty
// fragment.
void TestListLogic::findCondition_data()
{
    QTest::addColumn<QString>("dbType");
    QTest::addColumn<bool>("useAnd");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QDate d(2011, 4, 7);
    Q_UNUSED(d);
    // Every row runs under both database types with the same expected text, so these conditions do
    // not differ between the two dialects.
    for (const QString &db : {QStringLiteral("ACCESS"), QStringLiteral("MSSQL")}) {
        // newRow returns a stream; taking its address lets each row chain its data through
        // *row(...), with the database type prefixed to the row name.
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(db + QLatin1Char(' ') + QLatin1String(name))); };
        *row("text contains") << db << true << "ProductNO" << int(Field::String) << 6 << "A1"
                              << "And ([ProductNO] Like '%A1%')";
        *row("text equal, quote doubled") << db << true << "Name" << int(Field::String) << 0 << "O'Neil"
                                          << "And ([Name]='O''Neil')";
        *row("memo contains a quote") << db << false << "Memo" << int(Field::Memo) << 6 << "a'--"
                                      << "Or  ([Memo] Like '%a''--%')";
        *row("number greater, or") << db << false << "Qty" << int(Field::Integer) << 1 << " 5 "
                                   << "Or  ([Qty]>5)";
        *row("number empty matches all") << db << true << "Money" << int(Field::Float) << 0 << "  "
                                         << "And ([Money] like '%%')";
        *row("number not equal") << db << true << "ID" << int(Field::AutoInc) << 5 << "12"
                                 << "And ([ID]<>12)";
        *row("date equal") << db << true << "Create_Date" << int(Field::DateTime) << 0 << ""
                           << "And ([Create_Date]>='2011-04-07 00:00:00' and [Create_Date]<='2011-04-07 23:59:59')";
        *row("date greater") << db << true << "Create_Date" << int(Field::DateTime) << 1 << ""
                             << "And ([Create_Date]>'2011-04-07 23:59:59')";
        *row("date less") << db << true << "Create_Date" << int(Field::Date) << 2 << ""
                          << "And ([Create_Date]<'2011-04-07 00:00:00')";
        *row("date from") << db << true << "Create_Date" << int(Field::DateTime) << 3 << ""
                          << "And ([Create_Date]>='2011-04-07 00:00:00')";
        *row("date up to") << db << true << "Create_Date" << int(Field::DateTime) << 4 << ""
                           << "And ([Create_Date]<='2011-04-07 23:59:59')";
        *row("date not equal") << db << false << "Create_Date" << int(Field::DateTime) << 5 << ""
                               << "Or  ([Create_Date]<'2011-04-07 00:00:00' or [Create_Date]>'2011-04-07 23:59:59')";
        *row("blob contains") << db << true << "Pic" << int(Field::Blob) << 6 << "x" << "And ([Pic] Like '%x%')";
        *row("no field") << db << true << "" << int(Field::String) << 0 << "x" << "";
    }
}

void TestListLogic::findCondition()
{
    QFETCH(QString, dbType);
    QFETCH(bool, useAnd);
    QFETCH(QString, field);
    QFETCH(int, type);
    QFETCH(int, op);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    FindConditionInput in;
    in.useAnd = useAnd;
    in.fieldName = field;
    in.fieldType = Field::Type(type);
    // Operator indices as the rows use them: 0 equal, 1 greater, 2 less, 3 from, 4 up to, 5 not
    // equal, 6 contains.
    in.operatorIndex = op;
    in.text = text;
    // Date fields ignore the text and use this day. Equal becomes a range from 00:00:00 to
    // 23:59:59, greater compares with the day's end, less with its start, and not equal joins both
    // sides with or.
    in.date = QDate(2011, 4, 7);
    QCOMPARE(buildFindCondition(in, Dialect::forDatabaseType(dbType)), expected);
}

void TestListLogic::findNumericValueMustBeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("injection") << "0) OR 1=1 --";
    QTest::newRow("letters") << "12a";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("comma list") << "1,2";
}

void TestListLogic::findNumericValueMustBeNumber()
{
    QFETCH(QString, text);
    FindConditionInput in;
    in.fieldName = QStringLiteral("Qty");
    in.fieldType = Field::Integer;
    in.text = text;
    // Text that is not a single number makes a numeric field throw DbError instead of returning
    // SQL, so values such as "1,2" or "12a" never reach the query.
    QVERIFY_THROWS_EXCEPTION(DbError, buildFindCondition(in, Dialect::sqlite()));
}

void TestListLogic::findConditionNeverDropped_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("op");
    QTest::addColumn<QDate>("date");
    QTest::newRow("number contains") << int(Field::Integer) << 6 << QDate(2011, 4, 7);
    QTest::newRow("no such operator") << int(Field::String) << 7 << QDate(2011, 4, 7);
    // Contains on a number, an index past the operators, and a date field without a date all
    // throw; an empty fragment would instead be skipped by joinFindWhere and widen the search.
    QTest::newRow("date without a date") << int(Field::DateTime) << 0 << QDate();

    // Every kind of field offers "包含" exactly when it can search with it.
    QCOMPARE(findOperatorCaptions(findValueKind(Field::Blob)).value(6), QStringLiteral("包含"));
    // Numeric kinds offer only indices 0 to 5, so contains (6) is absent for them, matching the
    // first row.
    QCOMPARE(findOperatorCaptions(findValueKind(Field::Float)).size(), 6);
}

void TestListLogic::findConditionNeverDropped()
{
    QFETCH(int, type);
    QFETCH(int, op);
    QFETCH(QDate, date);
    FindConditionInput in;
    in.fieldName = QStringLiteral("F");
    in.fieldType = Field::Type(type);
    in.operatorIndex = op;
    in.text = QStringLiteral("1");
    in.date = date;
    QVERIFY_THROWS_EXCEPTION(DbError, buildFindCondition(in, Dialect::sqlite()));
}

void TestListLogic::findWhereJoin_data()
{
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QString>("where");
    // The first non-blank condition loses its And/Or and gets "Where  ", with two spaces; blank
    // conditions are skipped before that choice, and a list with none gives an empty string.
    QTest::newRow("one") << QStringList{"And ([ProductNO] Like '%A1%')"} << "Where  ([ProductNO] Like '%A1%')";
    QTest::newRow("first is or") << QStringList{"Or  ([A]=1)", "And ([B]=2)"} << "Where  ([A]=1) And ([B]=2)";
    QTest::newRow("empty ones skipped") << QStringList{"", "And ([A]=1)", "  ", "Or  ([B]=2)"}
                                        << "Where  ([A]=1) Or  ([B]=2)";
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("only empty") << QStringList{""} << "";
}

void TestListLogic::findWhereJoin()
{
    QFETCH(QStringList, conditions);
    QFETCH(QString, where);
    QCOMPARE(joinFindWhere(conditions), where);
}

void TestListLogic::findConditionsStayApartInSql()
{
    // A day excluded with "不等于" joined by And with a type must not let rows of
    // other types through, and a row stored as the bare date belongs to its day.
    QTemporaryDir dir;
    Connection c(QStringLiteral("tst_listlogic"));
    Connection::Params p;
    p.databaseName = dir.filePath(QStringLiteral("t.db"));
    QFile empty(p.databaseName);   // an empty file is an empty database
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(c.open(p));
    // The four rows are: type A the day before, A at the day's midnight, B the day after, and B at
    // noon of the day.
    c.exec(QStringLiteral("CREATE TABLE Fee (ID INTEGER PRIMARY KEY, Create_Date datetime, [Type] varchar(20))"));
    c.exec(QStringLiteral("INSERT INTO Fee (Create_Date, [Type]) VALUES ('2011-04-06 10:00:00', 'A'), "
                          "('2011-04-07 00:00:00', 'A'), ('2011-04-08 09:00:00', 'B'), ('2011-04-07 12:00:00', 'B')"));
    FindConditionInput date;
    date.fieldName = QStringLiteral("Create_Date");
    date.fieldType = Field::DateTime;
    date.operatorIndex = 5;
    date.date = QDate(2011, 4, 7);
    FindConditionInput type;
    type.fieldName = QStringLiteral("Type");
    type.fieldType = Field::String;
    type.operatorIndex = 0;
    type.text = QStringLiteral("A");
    // Each fragment keeps its own parentheses, so the or inside the not-equal test stays grouped
    // and the And with Type applies to both sides.
    const QString where = joinFindWhere({buildFindCondition(date, c.dialect()), buildFindCondition(type, c.dialect())});
    // Excluding the day and requiring A leaves only the row from the day before: count 1.
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Fee ") + where).toInt(), 1);
    date.operatorIndex = 0;
    // Equal covers the whole day from 00:00:00, so the row stored at midnight counts along with
    // the noon row: 2.
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Fee ") + joinFindWhere({buildFindCondition(date, c.dialect())})).toInt(), 2);
    c.close();
}

void TestListLogic::layoutSavedAndRestored()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("u.qzv"));
    const QString m = QStringLiteral("经营费用登记");
    // Second column hidden, fourth moved to the front, one width changed.
    GridColumns arranged = columns(QStringLiteral("Memo Create_Date -Type Money"));
    arranged[0].width = 140;
    // Saved with one frozen column. The order, visibility and frozen count land in the module's
    // _Ordine1, _Visible1 and _DBGrid sections, checked below.
    GridLayout::save(arranged, 1, ini, m);

    // Loading starts from the design order and moves, hides and sizes columns by field name to
    // match the file.
    const GridLayout::Loaded l = GridLayout::load(columns(QStringLiteral("Create_Date Type Money Memo")), ini, m);
    QVERIFY(!l.erased);
    QCOMPARE(arrangement(l.columns), QStringLiteral("Memo Create_Date -Type Money"));
    QCOMPARE(l.columns.at(0).width, 140);
    QCOMPARE(l.frozen, 1);
    IniFile f(ini);
    // Keys follow saved position: Field0 holds the first column's name, and Field2, the hidden
    // Type, reads 0 for visibility.
    QCOMPARE(f.readString(m + QStringLiteral("_Ordine1"), QStringLiteral("Field0")), QStringLiteral("Memo"));
    QCOMPARE(f.readInteger(m + QStringLiteral("_Visible1"), QStringLiteral("Field2")), 0);
    QCOMPARE(f.readInteger(m + QStringLiteral("_DBGrid"), QStringLiteral("FrozenCols")), 1);

    // Another module of the same user is untouched.
    QCOMPARE(arrangement(GridLayout::load(columns(QStringLiteral("A B")), ini, QStringLiteral("x")).columns),
             QStringLiteral("A B"));
}

void TestListLogic::layoutVanishedFieldErases()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("u.qzv"));
    const QString m = QStringLiteral("M");
    GridLayout::save(columns(QStringLiteral("C X -B A")), 2, ini, m);
    // Set so the checks below show that erasing the layout leaves the module's other entries
    // alone.
    ListExport::setPreviewFlag(ini, m, false);

    const GridLayout::Loaded l = GridLayout::load(columns(QStringLiteral("A B C")), ini, m);
    QVERIFY(l.erased);
    // C was placed before X failed; nothing after X is applied.
    QCOMPARE(arrangement(l.columns), QStringLiteral("C A B"));
    IniFile f(ini);
    // The order, size and visibility sections are removed, while FrozenCols and the preview flag
    // survive.
    QVERIFY(!f.sectionExists(m + QStringLiteral("_Ordine1")));
    QVERIFY(!f.sectionExists(m + QStringLiteral("_Size1")));
    QVERIFY(!f.sectionExists(m + QStringLiteral("_Visible1")));
    QCOMPARE(f.readInteger(m + QStringLiteral("_DBGrid"), QStringLiteral("FrozenCols")), 2);
    QVERIFY(!ListExport::previewFlag(ini, m));
    // The next opening shows the design arrangement.
    QCOMPARE(arrangement(GridLayout::load(columns(QStringLiteral("A B C")), ini, m).columns), QStringLiteral("A B C"));
}

void TestListLogic::layoutVanishedFieldSkipped()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("u.qzv"));
    const QString m = QStringLiteral("M");
    GridLayout::save(columns(QStringLiteral("C X -B A")), 0, ini, m);

    // With MissingField::Skip the unknown X is dropped and loading goes on, so B ends up hidden
    // and the sections stay in the file.
    const GridLayout::Loaded l = GridLayout::load(columns(QStringLiteral("A B C")), ini, m, GridLayout::MissingField::Skip);
    QVERIFY(!l.erased);
    // X is left out; the entries after it still apply.
    QCOMPARE(arrangement(l.columns), QStringLiteral("C A -B"));
    QVERIFY(IniFile(ini).sectionExists(m + QStringLiteral("_Ordine1")));
}

void TestListLogic::layoutTechnicalColumnsNotWritten()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("u.qzv"));
    GridLayout::save(columns(QStringLiteral("B #ID A")), 0, ini, QStringLiteral("M"));
    IniFile f(ini);
    // The technical #ID at position 1 gets no key, so the saved positions keep the gap: Field0 and
    // Field2.
    QCOMPARE(f.keys(QStringLiteral("M_Ordine1")), (QStringList{QStringLiteral("Field0"), QStringLiteral("Field2")}));
    // Loaded onto the design order, the technical column keeps its position.
    QCOMPARE(arrangement(GridLayout::load(columns(QStringLiteral("A #ID B")), ini, QStringLiteral("M")).columns),
             QStringLiteral("B #ID A"));
}

void TestListLogic::frozenCountFromFile_data()
{
    QTest::addColumn<QString>("cols");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("frozen");
    // A stored count is kept only when it is below the number of shown, non-technical columns;
    // otherwise, and for zero or negative values, it loads as 0. Example: "#ID A B C" counts
    // three, so 2 fits; "#ID A B" counts two, so 2 becomes 0.
    QTest::newRow("fits") << "A B C D" << 2 << 2;
    QTest::newRow("all shown columns") << "A B C D" << 4 << 0;
    QTest::newRow("beyond the shown columns") << "A -B -C D" << 2 << 0;
    QTest::newRow("technical not counted") << "#ID A B" << 2 << 0;
    QTest::newRow("one below shown") << "#ID A B C" << 2 << 2;
    QTest::newRow("zero") << "A B" << 0 << 0;
    QTest::newRow("negative") << "A B" << -1 << 0;
}

void TestListLogic::frozenCountFromFile()
{
    QFETCH(QString, cols);
    QFETCH(int, stored);
    QFETCH(int, frozen);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("u.qzv"));
    GridLayout::writeFrozenCount(ini, QStringLiteral("M"), stored);
    // Only the count is written, so this isolates the clamp from any saved arrangement.
    QCOMPARE(GridLayout::load(columns(cols), ini, QStringLiteral("M")).frozen, frozen);
}

void TestListLogic::frozenCountAtColumn_data()
{
    QTest::addColumn<QString>("cols");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("frozen");
    // The count is the number of shown, non-technical columns left of the current index. Example:
    // "A -B C D" at index 3 counts A and C, giving 2; "#ID A B C" at index 2 counts only A.
    QTest::newRow("third shown column") << "A B C D" << 2 << 2;
    QTest::newRow("hidden column left of it") << "A -B C D" << 3 << 2;
    QTest::newRow("technical column left of it") << "#ID A B C" << 2 << 1;
    QTest::newRow("first column") << "A B" << 0 << 0;
    QTest::newRow("no current column") << "A B" << -1 << 0;
}

void TestListLogic::frozenCountAtColumn()
{
    QFETCH(QString, cols);
    QFETCH(int, current);
    QFETCH(int, frozen);
    QCOMPARE(GridLayout::frozenCountAtColumn(columns(cols), current), frozen);
}

void TestListLogic::frozenCountFromText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("frozen");
    QTest::newRow("fits") << "2" << 2;
    QTest::newRow("as many as shown") << "3" << 0;
    QTest::newRow("no number") << "zwei" << 0;
    QTest::newRow("cancelled") << "" << 0;
    QTest::newRow("negative") << "-1" << 0;
}

void TestListLogic::frozenCountFromText()
{
    QFETCH(QString, typed);
    QFETCH(int, frozen);
    // These columns show three, so a typed count is kept only below three; non-numbers, an empty
    // cancelled entry and negatives give 0.
    QCOMPARE(GridLayout::frozenCountFromText(columns(QStringLiteral("A B -X C")), typed), frozen);
}

void TestListLogic::hidingColumnsUnfreezesAndShowingRefreezes()
{
    GridColumns cols = columns(QStringLiteral("A B C D"));
    // Flips the column's visibility and returns the frozen count for the new state: the stored
    // count (fourth argument) when it is below the shown columns, otherwise 0. Hiding D leaves
    // three shown, and 2 fits.
    int frozen = GridLayout::toggleColumn(cols, 3, 2, 2);   // hide D: three shown, two frozen
    QCOMPARE(frozen, 2);
    frozen = GridLayout::toggleColumn(cols, 2, frozen, 2);  // hide C: only the two frozen remain
    QCOMPARE(frozen, 0);
    QCOMPARE(arrangement(cols), QStringLiteral("A B -C -D"));
    frozen = GridLayout::toggleColumn(cols, 2, frozen, 2);  // show C: the stored two fit again
    QCOMPARE(frozen, 2);
    QCOMPARE(arrangement(cols), QStringLiteral("A B C -D"));
    cols = columns(QStringLiteral("A B -C"));
    // Showing C makes three shown, and a stored count of 3 is not below that, so the result is 0.
    QCOMPARE(GridLayout::toggleColumn(cols, 2, 0, 3), 0);   // stored count too big for three: nothing frozen
}

void TestListLogic::exportFileName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/d/经营费用登记" << "/d/经营费用登记.xlsx";
    QTest::newRow("extension") << "/d/a.xlsx" << "/d/a.xlsx";
    // A trailing .xlsx, .xls or .xlt in any case becomes .xlsx; no extension or another one gets
    // .xlsx appended. The last row shows that a name already containing .xlsx further in is left
    // as typed.
    QTest::newRow("upper-case extension") << "/d/a.XLSX" << "/d/a.xlsx";
    QTest::newRow("older spreadsheet extension") << "/d/x.xls" << "/d/x.xlsx";
    QTest::newRow("template extension") << "/d/x.XLT" << "/d/x.xlsx";
    QTest::newRow("other extension kept") << "/d/x.txt" << "/d/x.txt.xlsx";
    QTest::newRow("extension inside the name") << "/d/a.xlsx.bak" << "/d/a.xlsx.bak";
}

void TestListLogic::exportFileName()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QCOMPARE(ListExport::fileNameFor(typed), written);
}

void TestListLogic::previewFlagPerModule()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("u.qzv"));
    QVERIFY(ListExport::previewFlag(ini, QStringLiteral("订单状态设置")));   // missing means on
    ListExport::setPreviewFlag(ini, QStringLiteral("订单状态设置"), false);
    QVERIFY(!ListExport::previewFlag(ini, QStringLiteral("订单状态设置")));
    QVERIFY(ListExport::previewFlag(ini, QStringLiteral("经营费用登记")));
    // The flag is written as "0" under the module's own key in one shared section, so each module
    // keeps a separate setting.
    QCOMPARE(IniFile(ini).readString(QStringLiteral("打印预览"), QStringLiteral("订单状态设置")), QStringLiteral("0"));
}

// Runs with a core application only, since no slot creates a widget.
QTEST_GUILESS_MAIN(TestListLogic)
#include "tst_listlogic.moc"
