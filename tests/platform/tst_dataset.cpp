// DataSet behaviour on in-memory tables: fields and their types, navigation and
// search, events, filter and sort, batches, recordset files and the table model.
#include "platform/db/DataSetModel.h"
#include "platform/db/DbError.h"
#include "platform/db/MemTable.h"
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// ID, Name, Qty, Flag, Day; rows given as value lists.
std::unique_ptr<MemTable> table(const QList<QVariantList> &rows)
{
    // Fields go in at fixed positions, so columns 0 to 4 are always ID, Name, Qty, Flag and Day
    // for valueAt. They are added before createDataSet and rows are appended only after it. The
    // final first() leaves record 1 current, which several tests rely on (recNo 1, bof true).
    auto t = std::make_unique<MemTable>();
    t->addField(QStringLiteral("ID"), Field::Integer);
    t->addField(QStringLiteral("Name"), Field::String, 20);
    t->addField(QStringLiteral("Qty"), Field::Float);
    t->addField(QStringLiteral("Flag"), Field::Boolean);
    t->addField(QStringLiteral("Day"), Field::DateTime);
    t->createDataSet();
    for (const QVariantList &r : rows)
        t->appendRecord(r);
    t->first();
    return t;
}

QList<QVariantList> sampleRows()
{
    // Record 3 has NULL Qty, Flag and Day, which drives the NULL sort cases and the NULL locate.
    // Records 1 and 4 share the name "apple", so stable sorting and two-key locates can tell them
    // apart. "Banana" is capitalised for the case-sensitivity checks.
    return {
        {1, QStringLiteral("apple"), 10.0, true, QStringLiteral("2024-05-01 08:00:00")},
        {2, QStringLiteral("Banana"), 9.0, false, QStringLiteral("2024-04-01 00:00:00")},
        {3, QStringLiteral("张三"), QVariant(), QVariant(), QVariant()},
        {4, QStringLiteral("apple"), 2.5, true, QStringLiteral("2023-12-31 23:59:59")},
        {5, QStringLiteral("cherry"), 100.0, false, QStringLiteral("2024-05-01 09:00:00")},
    };
}

// Reads column 0 row by row through valueAt, so the list follows the current filter and sort
// without moving the current record. An appended record with no ID shows as 0 through toLongLong.
QList<qint64> ids(DataSet &ds)
{
    QList<qint64> out;
    for (int i = 0; i < ds.recordCount(); ++i)
        out << ds.valueAt(i, 0).toLongLong();
    return out;
}

// Returns the DbError message, or an empty QString when f throws nothing, so tests use isEmpty()
// to mean "no error". Other exception types, such as AbortOperation, are not caught here and
// propagate to the caller.
QString dbErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void fieldTypes_data();
    void fieldTypes();
    void invalidText_data();
    void invalidText();
    void navigation();
    void locate_data();
    void locate();
    void lookupAndBookmarks();
    void eventsInOrder();
    void abortAndStateRules();
    void filterAndSort_data();
    void filterAndSort();
    void calculatedAndLookupFields();
    void batchInMemory();
    void emptiedTableStartsClean();
    void disableControlsSendsOneReset();
    void recordsetFileRoundTrip();
    void recordsetFileRejectsDamage();
    void modelReadsAndEdits();
    void modelSkipsUntouchedNewRecord();
};

void TestDataSet::fieldTypes_data()
{
    // Each row gives a field type, the value stored, a display format, and what every typed getter
    // and displayText must return afterwards.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<qint64>("asInteger");
    QTest::addColumn<double>("asFloat");
    QTest::addColumn<bool>("asBoolean");
    QTest::addColumn<QString>("display");

    // A NULL string field reads as empty text, 0, 0.0 and false rather than throwing.
    QTest::newRow("string null") << int(Field::String) << QVariant() << "" << "" << qint64(0) << 0.0 << false << "";
    QTest::newRow("string number") << int(Field::String) << QVariant("42") << "" << "42" << qint64(42) << 42.0 << true << "42";
    QTest::newRow("string chinese") << int(Field::String) << QVariant("张三") << "" << "张三" << qint64(0) << 0.0 << false << "张三";
    // Numeric text counts as true when nonzero, as "42" and "-1" both show.
    QTest::newRow("string -1 true") << int(Field::String) << QVariant("-1") << "" << "-1" << qint64(-1) << -1.0 << true << "-1";
    // Surrounding spaces are dropped when text goes into an Integer field: " 12 " stores 12.
    QTest::newRow("integer from text") << int(Field::Integer) << QVariant(" 12 ") << "" << "12" << qint64(12) << 12.0 << true << "12";
    QTest::newRow("integer null") << int(Field::Integer) << QVariant("") << "" << "" << qint64(0) << 0.0 << false << "";
    QTest::newRow("integer format") << int(Field::Integer) << QVariant(1234567) << "#,##0" << "1234567" << qint64(1234567) << 1234567.0 << true << "1,234,567";
    QTest::newRow("float plain") << int(Field::Float) << QVariant(0.1) << "" << "0.1" << qint64(0) << 0.1 << true << "0.1";
    // The row name describes half-to-even rounding for asInteger, so 2.5 gives 2 here and -1234.5
    // gives -1234 below; the format pads the display to two decimals, giving "2.50".
    QTest::newRow("float rounds half to even") << int(Field::Float) << QVariant("2.5") << "0.00" << "2.5" << qint64(2) << 2.5 << true << "2.50";
    QTest::newRow("float money") << int(Field::Float) << QVariant(-1234.5) << "#,##0.00" << "-1234.5" << qint64(-1234) << -1234.5 << true << "-1,234.50";
    QTest::newRow("float optional digits") << int(Field::Float) << QVariant(3.0) << "0.##" << "3" << qint64(3) << 3.0 << true << "3";
    // A format with three sections separated by ';' picks the third for zero, so 0.0 shows the
    // literal third section instead of "0.00".
    QTest::newRow("float zero section") << int(Field::Float) << QVariant(0.0) << "0.00;-0.00;零" << "0" << qint64(0) << 0.0 << false << "零";
    // Characters outside the digit pattern are copied around the formatted number as literals.
    QTest::newRow("float literal") << int(Field::Float) << QVariant(8.0) << "¥0.00元" << "8" << qint64(8) << 8.0 << true << "¥8.00元";
    QTest::newRow("boolean true") << int(Field::Boolean) << QVariant("True") << "" << "True" << qint64(1) << 1.0 << true << "True";
    // For Boolean fields the format holds the true text and the false text separated by ';'; -1 is
    // stored as True.
    QTest::newRow("boolean number") << int(Field::Boolean) << QVariant(-1) << "是;否" << "True" << qint64(1) << 1.0 << true << "是";
    QTest::newRow("boolean false") << int(Field::Boolean) << QVariant(0) << "是;否" << "False" << qint64(0) << 0.0 << false << "否";
    // Loose date text with one-digit month, day and hour is accepted; asString always gives the
    // full yyyy-MM-dd HH:mm:ss form with seconds.
    QTest::newRow("datetime text") << int(Field::DateTime) << QVariant("2024-5-1 8:05") << "" << "2024-05-01 08:05:00" << qint64(0) << 0.0 << false << "2024-05-01 08:05:00";
    // With no format, a DateTime at midnight displays as the date only, while asString still
    // carries the time.
    QTest::newRow("datetime midnight") << int(Field::DateTime) << QVariant(QDateTime(QDate(2024, 5, 1), QTime(0, 0))) << "" << "2024-05-01 00:00:00" << qint64(0) << 0.0 << false << "2024-05-01";
    QTest::newRow("datetime format") << int(Field::DateTime) << QVariant("2024/05/01 13:14:15") << "yyyy年M月d日" << "2024-05-01 13:14:15" << qint64(0) << 0.0 << false << "2024年5月1日";
    QTest::newRow("date") << int(Field::Date) << QVariant(QDate(2024, 2, 29)) << "" << "2024-02-29" << qint64(0) << 0.0 << false << "2024-02-29";
    QTest::newRow("memo") << int(Field::Memo) << QVariant("第一行\r\n第二行") << "" << "第一行\r\n第二行" << qint64(0) << 0.0 << false << "第一行\r\n第二行";
    // A blob's asString is its raw bytes read as UTF-8, but its display text is the fixed "(BLOB)"
    // placeholder.
    QTest::newRow("blob") << int(Field::Blob) << QVariant(QByteArray("\x00\x01", 2)) << "" << QString::fromUtf8(QByteArray("\x00\x01", 2)) << qint64(0) << 0.0 << false << "(BLOB)";
}

void TestDataSet::fieldTypes()
{
    QFETCH(int, type);
    QFETCH(QVariant, input);
    QFETCH(QString, format);
    MemTable t;
    // Size 20 is passed for every type; only String-like fields are expected to use it.
    Field &f = t.addField(QStringLiteral("F"), Field::Type(type), 20);
    f.displayFormat = format;
    t.createDataSet();
    t.append();
    // The value is set between append and post, because setValue in Browse state throws (see
    // abortAndStateRules).
    f.setValue(input);
    t.post();
    QTEST(f.asString(), "asString");
    QTEST(f.asInteger(), "asInteger");
    QTEST(f.asFloat(), "asFloat");
    QTEST(f.asBoolean(), "asBoolean");
    QTEST(f.displayText(), "display");
    // The row/column accessor must give the same text as the field itself for row 0, column 0.
    QCOMPARE(t.displayTextAt(0, 0), f.displayText());
    // Text put into a DateTime field is stored as a QDateTime variant, not as the string.
    if (type == Field::DateTime && !f.isNull())
        QCOMPARE(f.value().typeId(), int(QMetaType::QDateTime));
    if (!input.isValid())
        QVERIFY(f.isNull());
}

void TestDataSet::invalidText_data()
{
    // The texts the exception translator turns into its Chinese messages.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("integer") << int(Field::Integer) << "12a" << "'12a' is not a valid integer value";
    // A fraction is refused by an Integer field rather than truncated.
    QTest::newRow("fraction into integer") << int(Field::Integer) << "1.5" << "'1.5' is not a valid integer value";
    QTest::newRow("float") << int(Field::Float) << "1,5x" << "'1,5x' is not a valid floating point value";
    QTest::newRow("date-time") << int(Field::DateTime) << "2011-13-45" << "'2011-13-45' is not a valid date and time";
    QTest::newRow("date") << int(Field::Date) << "abc" << "'abc' is not a valid date";
    QTest::newRow("boolean") << int(Field::Boolean) << "maybe" << "'maybe' is not a valid boolean value";
}

// A failed setText throws DbError and leaves the field NULL and the dataset unmodified, so a
// rejected entry leaves no trace in the record.
void TestDataSet::invalidText()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    MemTable t;
    Field &f = t.addField(QStringLiteral("F"), Field::Type(type));
    t.createDataSet();
    t.append();
    QTEST(dbErrorOf([&] { f.setText(text); }), "message");
    QVERIFY(f.isNull());
    QVERIFY(!t.modified());
}

void TestDataSet::navigation()
{
    auto t = table(sampleRows());
    QCOMPARE(t->recordCount(), 5);
    // bof is already true while sitting on record 1 right after first(), not only after moving
    // before it.
    QVERIFY(t->bof());
    QVERIFY(!t->eof());
    QList<qint64> seen;
    // The lowercase name "id" finds the field "ID", so fieldByName matches names without regard to
    // case.
    for (t->first(); !t->eof(); t->next())
        seen << t->fieldByName(QStringLiteral("id")).asInteger();
    QCOMPARE(seen, (QList<qint64>{1, 2, 3, 4, 5}));
    // Running off the end sets eof but recNo stays on the last record, 5, and a further next()
    // changes neither.
    QCOMPARE(t->recNo(), 5);
    t->next();
    QVERIFY(t->eof());
    QCOMPARE(t->recNo(), 5);

    QList<qint64> back;
    for (t->last(); !t->bof(); t->prior())
        back << t->fieldByName(QStringLiteral("ID")).asInteger();
    QCOMPARE(back, (QList<qint64>{5, 4, 3, 2, 1}));

    // setRecNo is 1-based: 3 selects the third sample row.
    t->setRecNo(3);
    QCOMPARE(t->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("张三"));
    QVERIFY(!t->eof() && !t->bof());

    // Deleting in an "until Eof" loop ends after the last record.
    int rounds = 0;
    // deleteRecord makes the following record current, so only kept rows call next(). Records 1
    // and 4 ("apple") go, leaving 2, 3, 5. The cap of 20 rounds ends the loop if a delete ever
    // failed to advance.
    for (t->first(); !t->eof() && rounds < 20; ++rounds) {
        if (t->fieldByName(QStringLiteral("Name")).asString() == QLatin1String("apple"))
            t->deleteRecord();
        else
            t->next();
    }
    QCOMPARE(ids(*t), (QList<qint64>{2, 3, 5}));
    t->last();
    // Deleting the last visible record sets eof and leaves the previous one, ID 3, current.
    t->deleteRecord();
    QVERIFY(t->eof());
    QCOMPARE(t->fieldByName(QStringLiteral("ID")).asInteger(), 3);

    // An unknown field name throws a DbError whose message names the field.
    QVERIFY(dbErrorOf([&] { t->fieldByName(QStringLiteral("Missing")); }).contains(QLatin1String("Missing")));
    // An empty table is both bof and eof with recNo 0, and its fields read as NULL instead of
    // throwing.
    auto empty = table({});
    QVERIFY(empty->eof() && empty->bof() && empty->isEmpty());
    QCOMPARE(empty->recNo(), 0);
    QVERIFY(empty->fieldByName(QStringLiteral("Name")).isNull());
}

void TestDataSet::locate_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("options");
    // Expected ID of the record locate should land on.
    QTest::addColumn<int>("foundId");   // 0: not found

    QTest::newRow("integer") << "ID" << QVariantList{4} << 0 << 4;
    // Text keys are converted to the field type, so "3" finds integer ID 3; "x" cannot convert and
    // locate just returns false.
    QTest::newRow("integer as text") << "ID" << QVariantList{"3"} << 0 << 3;
    QTest::newRow("not a number") << "ID" << QVariantList{"x"} << 0 << 0;
    QTest::newRow("exact is case-sensitive") << "Name" << QVariantList{"banana"} << 0 << 0;
    QTest::newRow("case-insensitive") << "Name" << QVariantList{"banana"} << int(DataSet::CaseInsensitive) << 2;
    QTest::newRow("partial") << "Name" << QVariantList{"che"} << int(DataSet::PartialKey) << 5;
    QTest::newRow("partial needs prefix") << "Name" << QVariantList{"herry"} << int(DataSet::PartialKey) << 0;
    // Several key fields are separated by ';' and paired in order with the values. Flag true picks
    // record 1 over the other "apple", record 4.
    QTest::newRow("two fields") << "Name;Flag" << QVariantList{"apple", true} << 0 << 1;
    QTest::newRow("two fields second") << "Name;Qty" << QVariantList{"apple", 2.5} << 0 << 4;
    // An invalid QVariant key matches a NULL field value, record 3 here.
    QTest::newRow("null matches null") << "Qty" << QVariantList{QVariant()} << 0 << 3;
    QTest::newRow("chinese") << "Name" << QVariantList{"张三"} << 0 << 3;
    // A QDateTime key matches a Day stored from text.
    QTest::newRow("date-time") << "Day" << QVariantList{QDateTime(QDate(2024, 4, 1), QTime(0, 0))} << 0 << 2;
}

// Starting on record 5 shows two things: a miss leaves the cursor there, and a hit on a lower ID
// proves the search covers the whole table, not just records after the cursor.
void TestDataSet::locate()
{
    QFETCH(QString, keys);
    QFETCH(QVariantList, values);
    QFETCH(int, options);
    QFETCH(int, foundId);
    auto t = table(sampleRows());
    t->last();
    QCOMPARE(t->locate(keys, values, DataSet::LocateOptions(options)), foundId != 0);
    QCOMPARE(t->fieldByName(QStringLiteral("ID")).asInteger(), foundId != 0 ? foundId : 5);
}

void TestDataSet::lookupAndBookmarks()
{
    auto t = table(sampleRows());
    // lookup returns the result field of the first match without moving the cursor, and an invalid
    // QVariant when nothing matches.
    QCOMPARE(t->lookup(QStringLiteral("ID"), {5}, QStringLiteral("Name")).toString(), QStringLiteral("cherry"));
    QVERIFY(!t->lookup(QStringLiteral("ID"), {9}, QStringLiteral("Name")).isValid());
    QCOMPARE(t->recNo(), 1);   // lookup does not move

    // A bookmark taken on record 4 stays valid across a re-sort, and gotoBookmark finds the record
    // at its new position. Deleting the record invalidates the bookmark, and gotoBookmark then
    // returns false.
    t->setRecNo(4);
    const DataSet::Bookmark b = t->bookmark();
    t->setSort(QStringLiteral("Name DESC"));
    QVERIFY(t->bookmarkValid(b));
    t->first();
    QVERIFY(t->gotoBookmark(b));
    QCOMPARE(t->fieldByName(QStringLiteral("ID")).asInteger(), 4);
    t->deleteRecord();
    QVERIFY(!t->bookmarkValid(b));
    QVERIFY(!t->gotoBookmark(b));
}

void TestDataSet::eventsInOrder()
{
    auto t = table(sampleRows());
    QStringList log;
    // Builds a handler that only logs the given name, so the log shows the order in which the
    // dataset fires its events.
    auto on = [&log](const char *name) { return [&log, name](DataSet &) { log << QString::fromLatin1(name); }; };
    t->beforeInsert = on("beforeInsert");
    t->afterInsert = on("afterInsert");
    // onNewRecord runs with the record already in Insert state, so it can assign default values.
    t->onNewRecord = [&log](DataSet &ds) {
        log << QStringLiteral("onNewRecord");
        ds.fieldByName(QStringLiteral("Qty")).setValue(1);
    };
    t->beforeEdit = on("beforeEdit");
    t->afterEdit = on("afterEdit");
    t->beforePost = on("beforePost");
    t->afterPost = on("afterPost");
    t->beforeCancel = on("beforeCancel");
    t->afterCancel = on("afterCancel");
    t->beforeDelete = on("beforeDelete");
    t->afterDelete = on("afterDelete");
    t->beforeScroll = on("beforeScroll");
    t->afterScroll = on("afterScroll");
    Field &name = t->fieldByName(QStringLiteral("Name"));
    // onChange is attached to Name only, so the Qty assignment in onNewRecord does not log it.
    name.onChange = [&log](Field &) { log << QStringLiteral("onChange"); };

    // The expected order shows append scrolling to the new record inside the insert events:
    // beforeInsert, then beforeScroll, then onNewRecord, then afterInsert, then afterScroll.
    t->append();
    QCOMPARE(t->state(), DataSet::Insert);
    QCOMPARE(t->fieldByName(QStringLiteral("Qty")).asFloat(), 1.0);   // default from onNewRecord
    name.setValue(QStringLiteral("new"));
    t->post();
    QCOMPARE(log, (QStringList{"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll", "onChange",
                                "beforePost", "afterPost"}));

    // Moving off an edited record posts it first.
    log.clear();
    // first() logs a scroll pair. next() then posts the edited record (beforePost/afterPost)
    // before its own scroll pair, and first() afterwards shows the value was kept.
    t->first();
    t->edit();
    name.setValue(QStringLiteral("changed"));
    t->next();
    QCOMPARE(log, (QStringList{"beforeScroll", "afterScroll", "beforeEdit", "afterEdit", "onChange", "beforePost",
                                "afterPost", "beforeScroll", "afterScroll"}));
    t->first();
    QCOMPARE(name.asString(), QStringLiteral("changed"));

    // A new record nobody typed into is dropped, not posted, when the user moves on.
    log.clear();
    // Qty was set by onNewRecord, yet the record still counts as untouched: moving away cancels it
    // (beforeCancel/afterCancel) before scrolling, and the count is unchanged.
    const int count = t->recordCount();
    t->append();
    t->first();
    QCOMPARE(t->recordCount(), count);
    QCOMPARE(log, (QStringList{"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll",
                                "beforeCancel", "afterCancel", "beforeScroll", "afterScroll"}));

    // Insert goes before the current record.
    t->setRecNo(2);
    // insert places the new record at the current position, 2, pushing the old record 2 down to
    // position 3.
    t->insert();
    name.setValue(QStringLiteral("inserted"));
    t->post();
    QCOMPARE(t->recNo(), 2);
    t->setRecNo(3);
    QCOMPARE(t->fieldByName(QStringLiteral("ID")).asInteger(), 2);

    log.clear();
    // On delete, beforeScroll comes between beforeDelete and afterDelete, and afterScroll comes
    // last.
    t->deleteRecord();
    QCOMPARE(log, (QStringList{"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));
}

void TestDataSet::abortAndStateRules()
{
    auto t = table(sampleRows());
    Field &name = t->fieldByName(QStringLiteral("Name"));
    // Changing a field while browsing throws a DbError with this fixed message.
    QCOMPARE(dbErrorOf([&] { name.setValue(QStringLiteral("x")); }), QStringLiteral("数据集不在编辑或插入状态"));
    // post() in Browse state does nothing and throws nothing.
    t->post();   // browsing: nothing to do
    QCOMPARE(t->state(), DataSet::Browse);

    // Throwing AbortOperation from beforePost cancels the post and leaves the record in Edit
    // state.
    t->beforePost = [](DataSet &ds) {
        if (ds.fieldByName(QStringLiteral("Name")).asString().trimmed().isEmpty())
            throw AbortOperation();
    };
    t->edit();
    name.setValue(QStringLiteral(" "));
    QVERIFY_THROWS_EXCEPTION(AbortOperation, t->post());
    QCOMPARE(t->state(), DataSet::Edit);
    // A move is refused too: the record stays current and in edit.
    QVERIFY_THROWS_EXCEPTION(AbortOperation, t->next());
    QCOMPARE(t->recNo(), 1);
    // cancel() restores the value the record had before edit().
    t->cancel();
    QCOMPARE(name.asString(), QStringLiteral("apple"));

    t->beforeDelete = [](DataSet &) { throw AbortOperation(); };
    QVERIFY_THROWS_EXCEPTION(AbortOperation, t->deleteRecord());
    QCOMPARE(t->recordCount(), 5);
    // Clearing the handler with nullptr stops later deletes from being refused.
    t->beforeDelete = nullptr;

    Field &id = t->fieldByName(QStringLiteral("ID"));
    // required is checked at post time: a new record with ID left NULL fails with this message,
    // and cancel() drops it.
    id.required = true;
    t->append();
    QCOMPARE(dbErrorOf([&] { name.setValue(QStringLiteral("no id")); t->post(); }), QStringLiteral("Field 'ID' must have a value"));
    t->cancel();

    // A read-only dataset refuses edit(); a read-only field refuses setValue even while the
    // dataset is in Edit.
    t->readOnly = true;
    QVERIFY(!dbErrorOf([&] { t->edit(); }).isEmpty());
    t->readOnly = false;
    id.readOnly = true;
    t->edit();
    QVERIFY(!dbErrorOf([&] { id.setValue(9); }).isEmpty());
    t->cancel();
}

void TestDataSet::filterAndSort_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QList<qint64>>("order");

    // Equal keys keep their order; NULL first ascending; numbers by value; text ignoring case.
    QTest::newRow("text ignoring case, stable") << "Name" << false << QList<qint64>{1, 4, 2, 5, 3};
    // Qty ascending: NULL(3), 2.5(4), 9(2), 10(1), 100(5). DESC reverses this fully, so NULL goes
    // last.
    QTest::newRow("numbers, null first") << "Qty" << false << QList<qint64>{3, 4, 2, 1, 5};
    QTest::newRow("descending, null last") << "Qty DESC" << false << QList<qint64>{5, 1, 2, 4, 3};
    // The "apple" tie is broken by Qty DESC: 10 (ID 1) before 2.5 (ID 4).
    QTest::newRow("two keys") << "Name, Qty DESC" << false << QList<qint64>{1, 4, 2, 5, 3};
    // A bracketed field name is accepted. Flag DESC puts the true records 4 and 1 first, ordered
    // by Day (2023 before 2024). The false records 2 and 5 follow, and the NULL record 3 comes
    // last.
    QTest::newRow("two keys other way") << "[Flag] DESC, Day" << false << QList<qint64>{4, 1, 2, 5, 3};
    QTest::newRow("date-time") << "Day" << false << QList<qint64>{3, 4, 2, 1, 5};
    // The filter keeps Qty > 5: IDs 1 (10), 2 (9) and 5 (100). NULL Qty in record 3 reads as 0, so
    // it is filtered out.
    QTest::newRow("filter") << "" << true << QList<qint64>{1, 2, 5};
    QTest::newRow("filter and sort") << "Qty" << true << QList<qint64>{2, 1, 5};
}

void TestDataSet::filterAndSort()
{
    QFETCH(QString, sort);
    QFETCH(bool, filtered);
    auto t = table(sampleRows());
    // The filter function is installed regardless and only applied when setFiltered(true) is
    // called.
    t->setFilter([](const DataSet &ds) { return ds.fieldByName(QStringLiteral("Qty")).asFloat() > 5; });
    t->setFiltered(filtered);
    t->setSort(sort);
    QTEST(ids(*t), "order");
    // The current record stays current where it is still visible.
    QCOMPARE(t->fieldByName(QStringLiteral("ID")).asInteger(), 1);
    // Clearing the filter and the sort returns to insertion order.
    t->setFiltered(false);
    t->setSort(QString());
    QCOMPARE(ids(*t), (QList<qint64>{1, 2, 3, 4, 5}));
}

void TestDataSet::calculatedAndLookupFields()
{
    // Source table for the lookup field, keyed by Code; it has no codes 3 to 5.
    MemTable names;
    names.addField(QStringLiteral("Code"), Field::Integer);
    names.addField(QStringLiteral("Text"), Field::String);
    names.createDataSet();
    names.appendRecord({1, QStringLiteral("红")});
    names.appendRecord({2, QStringLiteral("绿")});

    auto t = table(sampleRows());
    t->addCalculatedField(QStringLiteral("Double"), Field::Float);
    // The arguments are the new field's name, type and size, the source dataset, the key field
    // here, the key field in the source, and the source field to show. ID 1 shows 红, ID 2 shows 绿,
    // and IDs with no matching code read as NULL.
    t->addLookupField(QStringLiteral("Colour"), Field::String, 10, &names, QStringLiteral("ID"), QStringLiteral("Code"),
                      QStringLiteral("Text"));
    int calls = 0;
    // Double = Qty * 2 for each record: record 5 gives 200, and record 3 with NULL Qty gives 0.
    // calls counts how often the dataset recomputes.
    t->onCalcFields = [&calls](DataSet &ds) {
        ++calls;
        ds.fieldByName(QStringLiteral("Double")).setValue(ds.fieldByName(QStringLiteral("Qty")).asFloat() * 2);
    };
    t->first();
    QCOMPARE(t->fieldByName(QStringLiteral("Double")).asFloat(), 20.0);
    QCOMPARE(t->fieldByName(QStringLiteral("Colour")).asString(), QStringLiteral("红"));
    const int dbl = t->fieldByName(QStringLiteral("Double")).index();
    QCOMPARE(t->valueAt(4, dbl).toDouble(), 200.0);
    QCOMPARE(t->valueAt(1, t->fieldByName(QStringLiteral("Colour")).index()).toString(), QStringLiteral("绿"));
    QVERIFY(t->valueAt(2, t->fieldByName(QStringLiteral("Colour")).index()).isNull());

    // Reading again does not recompute; a change of the record does.
    const int before = calls;
    QCOMPARE(t->valueAt(4, dbl).toDouble(), 200.0);
    QCOMPARE(calls, before);
    t->edit();
    // Changing Qty during an edit recomputes Double at once: 7 * 2 = 14.
    t->fieldByName(QStringLiteral("Qty")).setValue(7);
    QCOMPARE(t->fieldByName(QStringLiteral("Double")).asFloat(), 14.0);
    t->post();
    // Calculated fields take values only inside onCalcFields, and sort like data.
    QVERIFY(!dbErrorOf([&] { t->edit(); t->fieldByName(QStringLiteral("Double")).setValue(1); }).isEmpty());
    t->cancel();
    // The sort works on the calculated values: 200(5), 18(2), 14(1, edited to Qty 7), 5(4), 0(3).
    t->setSort(QStringLiteral("Double DESC"));
    QCOMPARE(ids(*t), (QList<qint64>{5, 2, 1, 4, 3}));
}

void TestDataSet::batchInMemory()
{
    auto t = table(sampleRows());
    // In batch mode each posted change gets an update status and keeps old values until applied or
    // cancelled.
    t->setBatchMode(true);
    Field &name = t->fieldByName(QStringLiteral("Name"));
    t->setRecNo(2);
    t->edit();
    name.setValue(QStringLiteral("BANANA"));
    t->post();
    QCOMPARE(t->updateStatus(), DataSet::Modified);
    // oldValue keeps the value from before the edit.
    QCOMPARE(name.oldValue().toString(), QStringLiteral("Banana"));
    t->setRecNo(3);
    // The edit, this delete and the append below make changeCount 3. The deleted record 3
    // disappears from the visible rows, and the new record, having no ID, shows as 0.
    t->deleteRecord();
    t->append();
    name.setValue(QStringLiteral("new"));
    t->post();
    QCOMPARE(t->updateStatus(), DataSet::Inserted);
    QCOMPARE(t->changeCount(), 3);
    QCOMPARE(ids(*t), (QList<qint64>{1, 2, 4, 5, 0}));

    // cancelUpdates brings back the deleted record, removes the inserted one and reverts the edit,
    // restoring order 1 to 5.
    t->cancelUpdates();
    QCOMPARE(t->changeCount(), 0);
    QCOMPARE(ids(*t), (QList<qint64>{1, 2, 3, 4, 5}));
    t->setRecNo(2);
    QCOMPARE(name.asString(), QStringLiteral("Banana"));
    QCOMPARE(t->updateStatus(), DataSet::Unmodified);

    // Applying keeps the values and forgets the statuses.
    t->edit();
    name.setValue(QStringLiteral("B2"));
    t->post();
    // applyUpdates keeps current values, clears the statuses and makes oldValue equal to the
    // value.
    t->applyUpdates();
    QCOMPARE(t->changeCount(), 0);
    QCOMPARE(name.asString(), QStringLiteral("B2"));
    QCOMPARE(name.oldValue().toString(), QStringLiteral("B2"));
}

// Emptied and filled again, a table shows only what its new rows hold: where a new
// row has no value, nothing of the rows before shows through, past the first
// block of rows as well.
void TestDataSet::emptiedTableStartsClean()
{
    // The 5000 old rows fill every column, including Qty, so any value left over after
    // emptyDataSet would show in the new rows.
    MemTable t;
    t.addField(QStringLiteral("ID"), Field::Integer);
    t.addField(QStringLiteral("Name"), Field::String, 20);
    t.addField(QStringLiteral("Picture"), Field::Blob);
    t.addField(QStringLiteral("Qty"), Field::Float);
    t.createDataSet();
    for (int i = 0; i < 5000; ++i)
        t.appendRecord({i, QStringLiteral("old %1").arg(i), QByteArray("old"), 1.5});
    t.emptyDataSet();
    QCOMPARE(t.recordCount(), 0);
    // Only three values are given, so Qty is left NULL in every new row. Even rows also leave Name
    // and Picture NULL. The checked rows cover both ends and the rows around 4096.
    for (int i = 0; i < 4200; ++i) {
        const bool odd = i % 2;
        t.appendRecord({i, odd ? QVariant(QStringLiteral("n%1").arg(i)) : QVariant(),
                        odd ? QVariant(QByteArray::number(i)) : QVariant()});
    }
    QCOMPARE(t.recordCount(), 4200);
    for (const int row : {0, 1, 4095, 4096, 4097, 4199}) {
        const QString where = QStringLiteral("row %1").arg(row);
        const bool odd = row % 2;
        QCOMPARE(t.valueAt(row, 0).toLongLong(), row);
        QVERIFY2(odd ? t.valueAt(row, 1).toString() == QStringLiteral("n%1").arg(row) : t.valueAt(row, 1).isNull(),
                 qPrintable(where));
        QVERIFY2(odd ? t.valueAt(row, 2).toByteArray() == QByteArray::number(row) : t.valueAt(row, 2).isNull(),
                 qPrintable(where));
        QVERIFY2(t.valueAt(row, 3).isNull(), qPrintable(where));
    }
}

// The calls nest: two disableControls need two enableControls, and only the last one sends a
// single layoutReset. No recordChanged is sent for the edits in between, and by then
// currentChanged has fired once; normal navigation emits it again.
void TestDataSet::disableControlsSendsOneReset()
{
    auto t = table(sampleRows());
    QSignalSpy resets(t.get(), &DataSet::layoutReset);
    QSignalSpy records(t.get(), &DataSet::recordChanged);
    QSignalSpy current(t.get(), &DataSet::currentChanged);
    t->disableControls();
    t->disableControls();
    for (t->first(); !t->eof(); t->next()) {
        t->edit();
        t->fieldByName(QStringLiteral("Qty")).setValue(1);
        t->post();
    }
    t->enableControls();
    QCOMPARE(resets.count(), 0);
    t->enableControls();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(records.count(), 0);
    QCOMPARE(current.count(), 1);
    t->first();
    QCOMPARE(current.count(), 2);
}

void TestDataSet::recordsetFileRoundTrip()
{
    QTemporaryDir dir;
    // Recordset file written and read back in the same temporary directory, removed when dir goes
    // out of scope.
    const QString path = dir.filePath(QStringLiteral("rows.qzv"));
    MemTable src;
    src.addField(QStringLiteral("Text"), Field::String, 50);
    src.addField(QStringLiteral("N"), Field::Integer);
    src.addField(QStringLiteral("F"), Field::Float);
    src.addField(QStringLiteral("B"), Field::Boolean);
    src.addField(QStringLiteral("T"), Field::DateTime);
    src.addField(QStringLiteral("D"), Field::Date);
    src.addField(QStringLiteral("M"), Field::Memo);
    src.addField(QStringLiteral("Bin"), Field::Blob);
    src.addField(QStringLiteral("Auto"), Field::AutoInc);
    src.createDataSet();
    // The length is given explicitly so the embedded zero byte is kept; the bytes include 0x00 and
    // 0xff to check binary data survives exactly.
    const QByteArray bytes("\x00\xff\x10 zero", 9);
    // The values test quotes in text, an integer above 32 bits, a double that 0.1 + 0.2 makes
    // inexact, a leap day, CRLF in a memo and raw bytes.
    src.appendRecord({QStringLiteral("收件人'张三\""), qint64(1) << 40, 0.1 + 0.2, true, QStringLiteral("2024-05-01 13:14:15"),
                      QDate(2024, 2, 29), QStringLiteral("多行\r\n备注"), bytes, 7});
    // Record 2 keeps an empty string apart from NULL and holds a very small negative double;
    // record 3 is entirely NULL.
    src.appendRecord({QString(""), 0, -1e-300, false, QVariant(), QVariant(), QVariant(), QByteArray(), QVariant()});
    src.appendRecord({});   // all NULL
    // Batch changes before saving: record 1's F is edited (old value 0.1 + 0.2), record 2 is
    // deleted and a new record is appended, so the loaded copy must report changeCount 3.
    src.setBatchMode(true);
    src.first();
    src.edit();
    src.fieldByName(QStringLiteral("F")).setValue(1.0 / 3.0);
    src.post();
    src.next();
    src.deleteRecord();
    src.append();
    src.fieldByName(QStringLiteral("Text")).setValue(QStringLiteral("新"));
    src.post();
    // This edit is still open during saveToFile, and the file holds only posted values; cancel()
    // closes it afterwards.
    src.edit();   // an unposted edit is not saved
    src.fieldByName(QStringLiteral("Text")).setValue(QStringLiteral("unposted"));
    src.saveToFile(path);
    src.cancel();

    MemTable dst;
    // Loading into a MemTable with no fields creates the fields from the file and leaves the table
    // active.
    dst.loadFromFile(path);
    QVERIFY(dst.isActive());
    QCOMPARE(dst.fieldNames(), src.fieldNames());
    QCOMPARE(dst.fieldByName(QStringLiteral("Text")).size(), 50);
    QCOMPARE(dst.fieldByName(QStringLiteral("Auto")).type(), Field::AutoInc);
    QCOMPARE(dst.recordCount(), src.recordCount());
    QCOMPARE(dst.changeCount(), 3);
    for (int r = 0; r < src.recordCount(); ++r) {
        // Statuses and values are compared per visible row, with NULL checked separately from
        // equality.
        QCOMPARE(dst.statusAt(r), src.statusAt(r));
        for (int c = 0; c < src.fieldCount(); ++c) {
            const QVariant a = src.valueAt(r, c), b = dst.valueAt(r, c);
            QCOMPARE(b.isNull(), a.isNull());
            QCOMPARE(b, a);
        }
    }
    dst.first();
    QCOMPARE(dst.fieldByName(QStringLiteral("F")).asFloat(), 1.0 / 3.0);
    // The old value of the edited field is saved and loaded along with the current one.
    QCOMPARE(dst.fieldByName(QStringLiteral("F")).oldValue().toDouble(), 0.1 + 0.2);
    QCOMPARE(dst.fieldByName(QStringLiteral("Bin")).value().toByteArray(), bytes);
    // Visible row index 1 is the all-NULL record, since the record with "" was deleted.
    QVERIFY(dst.valueAt(1, 0).isNull());   // NULL stays NULL ...
    // Undoing the loaded batch restores the deleted record and drops the new one, giving 3
    // records. Record 2 is the one with "" text and -1e-300.
    dst.cancelUpdates();
    QCOMPARE(dst.recordCount(), 3);
    dst.setRecNo(2);
    QVERIFY(!dst.fieldByName(QStringLiteral("Text")).isNull());   // ... and "" stays ""
    QCOMPARE(dst.fieldByName(QStringLiteral("F")).asFloat(), -1e-300);
}

void TestDataSet::recordsetFileRejectsDamage()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.qzv"));
    auto t = table(sampleRows());
    // The good file is saved and read whole, so the damaged copies can be derived from its bytes.
    t->saveToFile(good);
    QFile f(good);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    f.close();

    auto write = [&dir](const QString &name, const QByteArray &data) {
        QFile out(dir.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(data);
        return out.fileName();
    };
    // m holds one known record; each failed load must throw DbError and leave that record as it
    // was.
    MemTable m;
    m.addField(QStringLiteral("X"), Field::String);
    m.createDataSet();
    m.appendRecord({QStringLiteral("kept")});
    // Four bad inputs: the good file cut short by 5 bytes, plain text, the good file with two
    // bytes at offset 4 replaced (same length), and a path that does not exist.
    for (const QString &bad : {write(QStringLiteral("short.qzv"), all.left(all.size() - 5)),
                               write(QStringLiteral("text.qzv"), "not a recordset"),
                               write(QStringLiteral("newer.qzv"), all.left(4) + QByteArray("\x00\x09", 2) + all.mid(6)),
                               dir.filePath(QStringLiteral("missing.qzv"))}) {
        QVERIFY2(!dbErrorOf([&] { m.loadFromFile(bad); }).isEmpty(), qPrintable(bad));
        QCOMPARE(m.fieldByName(QStringLiteral("X")).asString(), QStringLiteral("kept"));
    }
}

void TestDataSet::modelReadsAndEdits()
{
    auto t = table(sampleRows());
    t->setBatchMode(true);
    // The hidden Flag field has no column, so 5 fields give 4 columns, Day moves to column 3, and
    // columnOf("Flag") returns -1.
    t->fieldByName(QStringLiteral("Flag")).visible = false;
    t->fieldByName(QStringLiteral("Qty")).displayLabel = QStringLiteral("数量");
    t->fieldByName(QStringLiteral("Qty")).displayFormat = QStringLiteral("0.00");
    DataSetModel model(t.get());
    // The tester checks the model's consistency on every change it signals during the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 4);
    // The header shows displayLabel, while FieldNameRole still gives the field name.
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("数量"));
    QCOMPARE(model.headerData(2, Qt::Horizontal, DataSetModel::FieldNameRole).toString(), QStringLiteral("Qty"));
    // DisplayRole applies displayFormat ("0.00" turns 10 into "10.00"); EditRole gives the raw
    // typed value.
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("10.00"));
    QCOMPARE(model.index(0, 2).data(Qt::EditRole).toDouble(), 10.0);
    QCOMPARE(model.index(0, 3).data(Qt::EditRole).typeId(), int(QMetaType::QDateTime));
    QCOMPARE(model.columnOf(QStringLiteral("Day")), 3);
    QCOMPARE(model.columnOf(QStringLiteral("Flag")), -1);

    // Editing a cell moves to the record, edits, and posts when the grid moves on.
    QSignalSpy moved(&model, &DataSetModel::currentRowChanged);
    // Model row 3 is record 4: setData moves the cursor there, opens Edit and emits
    // currentRowChanged once. Moving the grid to row 0 posts the edit, which batch mode marks
    // Modified.
    QVERIFY(model.setData(model.index(3, 1), QStringLiteral("pear")));
    QCOMPARE(t->recNo(), 4);
    QCOMPARE(t->state(), DataSet::Edit);
    QCOMPARE(moved.count(), 1);
    QVERIFY(model.setCurrentRow(0));
    QCOMPARE(t->state(), DataSet::Browse);
    QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("pear"));
    QCOMPARE(model.index(3, 0).data(DataSetModel::UpdateStatusRole).toInt(), int(DataSet::Modified));
    QCOMPARE(model.index(2, 0).data(DataSetModel::UpdateStatusRole).toInt(), int(DataSet::Unmodified));

    QSignalSpy failed(&model, &DataSetModel::editFailed);
    // Text that the field refuses makes setData return false and emits editFailed with the DbError
    // message.
    QVERIFY(!model.setData(model.index(1, 2), QStringLiteral("lots")));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("'lots' is not a valid floating point value"));
    t->cancel();

    // Rows come and go with the dataset.
    t->append();
    QCOMPARE(model.rowCount(), 6);
    t->cancel();
    QCOMPARE(model.rowCount(), 5);
    t->setRecNo(3);
    t->deleteRecord();
    QCOMPARE(model.rowCount(), 4);
    t->setSort(QStringLiteral("ID DESC"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("5"));
    // A read-only model drops ItemIsEditable. setFieldNames chooses the columns and their order,
    // so ID moves to column 1. Closing the dataset leaves no rows.
    model.setReadOnly(true);
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
    model.setFieldNames({QStringLiteral("Name"), QStringLiteral("ID")});
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("5"));
    t->close();
    QCOMPARE(model.rowCount(), 0);
}

void TestDataSet::modelSkipsUntouchedNewRecord()
{
    // A record inserted above and left empty goes away when the grid moves on; the
    // text typed into the row below must reach the record shown there.
    auto t = table(sampleRows());
    DataSetModel model(t.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    t->setRecNo(2);
    // The inserted empty record becomes model row 1, so rows 2 to 5 show IDs 2 to 5 and the count
    // is 6.
    t->insert();
    QCOMPARE(model.rowCount(), 6);
    // Row 3 shows ID 3 when setData is called. Leaving the empty record drops it, and ID 3 moves
    // up to row 2, but the text still lands on ID 3 and the count falls back to 5.
    QVERIFY(model.setData(model.index(3, 1), QStringLiteral("typed")));   // shows ID 3
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(t->fieldByName(QStringLiteral("ID")).asInteger(), qint64(3));
    QCOMPARE(t->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("typed"));
    t->post();
    // After the post, row 3 shows ID 4 with its original name, so the typed text did not shift
    // onto the next record.
    QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("apple"));   // ID 4 untouched

    t->setRecNo(2);
    t->insert();
    // Moving to the new record's own row keeps it in Insert state.
    QVERIFY(model.setCurrentRow(1));   // the new record itself: kept
    QCOMPARE(t->state(), DataSet::Insert);
    // Row 4 shows ID 4 before the empty record is dropped, and the same record is at row 3
    // afterwards.
    QVERIFY(model.setCurrentRow(4));   // shows ID 4
    QCOMPARE(t->fieldByName(QStringLiteral("ID")).asInteger(), qint64(4));
    QCOMPARE(model.currentRow(), 3);
}

// Runs the tests without a GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
