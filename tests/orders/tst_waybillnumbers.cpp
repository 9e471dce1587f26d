/*
 * Checks the waybill number rules: taking numbers from a start/step/end sequence or a preset list,
 * whether an end can be reached, and the rounds plan() runs through its ask callback until the
 * parcels are numbered or the user stops. It also checks the preset file's GBK CRLF format and
 * what PrintRun stores on orders and in the INI once a PDF job goes out. Data-driven slots pair
 * each *_data table with the test of the same name. The print tests build a PrintFixture each,
 * which holds the database and settings folder and scripts prompts through answers and records
 * them in asked.
 */
#include "orders/printing/PrintRun.h"
#include "orders/printing/WaybillNumbers.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "tests/orders/PrintFixture.h"
#include "tests/support/TestFiles.h"
#include <QtTest>

using namespace WaybillNumbers;

// Waybill numbers: sequences and preset lists, the rounds of the number
// dialog, and what a print stores once its job went out.
class TestWaybillNumbers : public QObject {
    Q_OBJECT
private slots:
    void sequence_data();
    void sequence();
    void reachableEnd_data();
    void reachableEnd();
    void presetListSkipsBlankLines();
    void roundsAskAgainWhenUsedUp();
    void presetListFileIsGbkCrLf();

    void printRecordsNumbersAfterTheJob();
    void presetListOfTheRunKeepsTheUnusedLines();
    void pageRangeNumbersOnlyThePrintedParcels();
    void failedJobWritesNothing();
    void numbersOffMarksWithoutNumbers();
};

void TestWaybillNumbers::sequence_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("parcels");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("usedUp");

    // Five parcels but the range A0098 to A0100 holds three numbers, so the take stops there,
    // marks the range used up and offers A0101 next; the four-digit width is kept.
    QTest::newRow("end reached") << "A0098" << 1 << "A0100" << 5 << QStringList{"A0098", "A0099", "A0100"} << "A0101"
                                 << true;
    QTest::newRow("no end") << "123" << 1 << "" << 3 << QStringList{"123", "124", "125"} << "126" << false;
    // Counting down keeps the zero padding: 0100, 0099, 0098, next 0097.
    QTest::newRow("counting down") << "0100" << -1 << "" << 3 << QStringList{"0100", "0099", "0098"} << "0097"
                                   << false;
    // A number with no digits cannot be stepped, so it is given once, with no next and used up.
    QTest::newRow("no digits") << "TN" << 1 << "" << 3 << QStringList{"TN"} << "" << true;
    // Step 2 from 1 gives 1, 3, 5, 7, 9; the next, 11, passes 10, so the range is used up before
    // all nine parcels are numbered.
    QTest::newRow("step passes the end") << "1" << 2 << "10" << 9 << QStringList{"1", "3", "5", "7", "9"} << "11"
                                         << true;
    // Counting down stops at A000 instead of going below zero, leaving no next.
    QTest::newRow("not below zero") << "A002" << -1 << "" << 5 << QStringList{"A002", "A001", "A000"} << ""
                                    << true;
    // 99 plus 1 gives 100, one digit wider than the start.
    QTest::newRow("widens past the digits") << "99" << 1 << "" << 2 << QStringList{"99", "100"} << "101" << false;
}

void TestWaybillNumbers::sequence()
{
    QFETCH(QString, start);
    QFETCH(int, step);
    QFETCH(QString, end);
    QFETCH(int, parcels);
    const SequenceTake take = takeFromSequence({start, step, end}, parcels);
    QTEST(take.numbers, "numbers");
    QTEST(take.nextStart, "next");
    QTEST(take.usedUp, "usedUp");
}

void TestWaybillNumbers::reachableEnd_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("reachable");
    // An empty end is always reachable; a different prefix never is; 0100 to 0090 is reachable
    // only because the step is -1.
    QTest::newRow("no end") << "A1" << 1 << "" << true;
    QTest::newRow("ahead") << "A0098" << 1 << "A0100" << true;
    QTest::newRow("behind") << "A0100" << 1 << "A0098" << false;
    QTest::newRow("behind, counting down") << "0100" << -1 << "0090" << true;
    QTest::newRow("other prefix") << "A0098" << 1 << "B0100" << false;
    QTest::newRow("same number") << "TN" << 1 << "TN" << true;
}

void TestWaybillNumbers::reachableEnd()
{
    QFETCH(QString, start);
    QFETCH(int, step);
    QFETCH(QString, end);
    QTEST(canReach(start, end, step), "reachable");
}

void TestWaybillNumbers::presetListSkipsBlankLines()
{
    // Two numbers are taken, trimmed and skipping blanks; remaining starts just after the last
    // taken line and keeps later blank or space-only lines as they were.
    const ListTake take = takeFromList({" N1 ", "", "N2", "  ", "N3", "", "N4"}, 2);
    QCOMPARE(take.numbers, (QStringList{"N1", "N2"}));
    QCOMPARE(take.remaining, (QStringList{"  ", "N3", "", "N4"}));
    QVERIFY(!take.usedUp);
    // A list shorter than the parcel count gives what it has and is used up.
    const ListTake all = takeFromList({"N1", ""}, 3);
    QCOMPARE(all.numbers, QStringList{"N1"});
    QVERIFY(all.usedUp);
    QVERIFY(all.remaining.isEmpty());
}

void TestWaybillNumbers::roundsAskAgainWhenUsedUp()
{
    QStringList shown;
    int round = 0;
    // Round 1 answers A0098 to A0100, which covers three parcels; round 2 starts at A0101 with no
    // end and is marked used up, and declining it leaves the last two parcels without numbers.
    const Plan p = plan(5, "A0098", "A0100", [&](const Round &r) {
        shown << r.start + '/' + r.end + (r.usedUp ? "/used up" : "");
        if (round++ > 0)
            return std::optional<RoundAnswer>();   // "暂不记"
        RoundAnswer a;
        a.sequence = {r.start, 1, r.end};
        return std::optional<RoundAnswer>(a);
    });
    // The second round goes on where the range stopped, and the range is done with.
    QCOMPARE(shown, (QStringList{"A0098/A0100", "A0101//used up"}));
    QCOMPARE(p.numbers, (QStringList{"A0098", "A0099", "A0100", "", ""}));
    // A0101 is the next start to store; lastNO is empty because the range was used up.
    QCOMPARE(p.nextExpressNO, std::optional<QString>(QStringLiteral("A0101")));
    QCOMPARE(p.lastNO, QString());

    // Numbers from a sequence, then from the list once the sequence ran out.
    round = 0;
    // Round 1 uses the sequence 7 to 8, round 2 the preset list, which gives P1 and P2 and keeps
    // P3; the last mode, 1, is what printUseKind records.
    const Plan mixed = plan(4, "7", "8", [&](const Round &r) {
        RoundAnswer a;
        a.mode = round++ == 0 ? 0 : 1;
        a.sequence = {r.start, 1, r.end};
        a.presetLines = {"P1", "P2", "P3"};
        return std::optional<RoundAnswer>(a);
    });
    QCOMPARE(mixed.numbers, (QStringList{"7", "8", "P1", "P2"}));
    QCOMPARE(mixed.presetLeft, std::optional<QStringList>(QStringList{"P3"}));
    QCOMPARE(mixed.printUseKind, std::optional<int>(1));
}

void TestWaybillNumbers::presetListFileIsGbkCrLf()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    // The blank line is written and read back; each line ends in CRLF in GBK.
    QVERIFY(WaybillTemplates::savePresetList("圆通", {"YT001", "", "单号2"}));
    QCOMPARE(TestFiles::read(f.path() + "PrintSet/ExpressNO/圆通.txt"), Gbk::fromUnicode("YT001\r\n\r\n单号2\r\n"));
    QCOMPARE(WaybillTemplates::loadPresetList("圆通"), (QStringList{"YT001", "", "单号2"}));
    QString error;
    // A company name that climbs out of the folder is refused with an error, and no file is
    // written.
    QVERIFY(!WaybillTemplates::savePresetList("../escape", {"1"}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(f.path() + "PrintSet/escape.txt"));
}

namespace {

// Five parcels (one line each, different receivers) ready to print.
QString fiveParcels(PrintFixture &f)
{
    QList<qint64> ids;
    for (int i = 1; i <= 5; ++i)
        ids << f.addLine({{"OrderNO", QString("T%1").arg(i)}, {"EmployeeName", QString("收件人%1").arg(i)},
                          {"TaobaoName", QString("b%1").arg(i)}});
    // Returns the new line ids in the form PrintRun::run takes.
    return PrintFixture::ids(ids);
}

WaybillNumbers::AskRound sequenceAnswer(int step, int *rounds = nullptr)
{
    // Declines any round that is already used up, so a run out range ends the asking; rounds
    // counts every call.
    return [=](const Round &r) -> std::optional<RoundAnswer> {
        if (rounds)
            ++*rounds;
        if (r.usedUp)
            return std::nullopt;
        RoundAnswer a;
        a.sequence = {r.start, step, r.end};
        return a;
    };
}

} // namespace

void TestWaybillNumbers::printRecordsNumbersAfterTheJob()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    // Recording numbers is switched on, so the run asks for them.
    SysParams.isRecWBQ_NO = true;
    const QString name = ShippedTemplates::waybillName();
    IniFile(SettingFilePath()).writeString(name, "ExpressNO", "A0098");
    IniFile(SettingFilePath()).writeString(name, "Express_LastNO", "A0100");
    const QString ids = fiveParcels(f);

    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    // A fixed start time makes the batch stamp known: 2026-03-04 05:06:07 becomes '260304050607'.
    run.startTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    int rounds = 0;
    run.askNumbers = sequenceAnswer(1, &rounds);
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, name, pdf), PrintRun::Printed);
    // Round 1 takes A0098 to A0100; round 2 is used up and declined, so the last two parcels stay
    // without numbers.
    QCOMPARE(rounds, 2);
    QCOMPARE(f.column("SELECT COALESCE(ExpressNO,'') FROM [Order] ORDER BY OrderID"),
             (QStringList{"A0098", "A0099", "A0100", "", ""}));
    // The shipped template names no courier: the lines keep theirs (none here).
    QCOMPARE(f.value("SELECT COUNT(*) FROM [Order] WHERE isPrint=1 AND PrintBatch='260304050607' AND Express IS NULL")
                 .toInt(), 5);
    IniFile ini(SettingFilePath());
    // After the job, the next start is A0101 and the spent range end is cleared.
    QCOMPARE(ini.readString(name, "ExpressNO", "unset"), QStringLiteral("A0101"));
    QCOMPARE(ini.readString(name, "Express_LastNO", "unset"), QString());
    QCOMPARE(ini.readString("USER SETTING", "Express"), name);

    // Printing the same run again asks first; Cancel writes nothing.
    f.answers = {Prompt::Cancel};
    PdfWaybillPrinter again(f.path() + "again.pdf");
    QCOMPARE(run.print(again), PrintRun::NotPrinted);
    QVERIFY(f.asked.last().contains("本次预览已打印过，请确认是否要再次打印？"));
    QVERIFY(!QFile::exists(f.path() + "again.pdf"));
}

void TestWaybillNumbers::presetListOfTheRunKeepsTheUnusedLines()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    SysParams.isRecWBQ_NO = true;
    const QString name = ShippedTemplates::waybillName();
    QVERIFY(WaybillTemplates::savePresetList(name, {"P1", "", "P2", "P3", "P4", "P5", "P6"}));
    const QString ids = fiveParcels(f);
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    run.askNumbers = [&](const Round &) {
        RoundAnswer a;
        a.mode = 1;
        a.presetLines = WaybillTemplates::loadPresetList(name);
        return std::optional<RoundAnswer>(a);
    };
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, name, pdf), PrintRun::Printed);
    // The blank line is skipped, so five parcels take P1 to P5.
    QCOMPARE(f.column("SELECT ExpressNO FROM [Order] ORDER BY OrderID"), (QStringList{"P1", "P2", "P3", "P4", "P5"}));
    // Only P6 is left in the file; the blank line before P2 went with the taken lines.
    QCOMPARE(TestFiles::read(f.path() + "PrintSet/ExpressNO/" + name + ".txt"), QByteArray("P6\r\n"));
    QCOMPARE(IniFile(SettingFilePath()).readInteger(name, "PrintUseKind"), 1);
}

void TestWaybillNumbers::pageRangeNumbersOnlyThePrintedParcels()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    SysParams.isRecWBQ_NO = true;
    const QString name = ShippedTemplates::waybillName();
    IniFile(SettingFilePath()).writeString(name, "ExpressNO", "123");
    const QString ids = fiveParcels(f);
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    run.askNumbers = sequenceAnswer(1);
    // Only pages 2 and 3 are printed, so only parcels 2 and 3 get 123 and 124 and are marked; the
    // next start stored is 125.
    PdfWaybillPrinter pages(f.path() + "w.pdf", 2, 3);
    QCOMPARE(run.run(ids, name, pages), PrintRun::Printed);
    QCOMPARE(pages.pagesWritten(), 2);
    QCOMPARE(f.column("SELECT COALESCE(ExpressNO,'-') || ':' || isPrint FROM [Order] ORDER BY RecNO"),
             (QStringList{"-:0", "123:1", "124:1", "-:0", "-:0"}));
    QCOMPARE(IniFile(SettingFilePath()).readString(name, "ExpressNO"), QStringLiteral("125"));
}

void TestWaybillNumbers::failedJobWritesNothing()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    SysParams.isRecWBQ_NO = true;
    const QString name = ShippedTemplates::waybillName();
    IniFile(SettingFilePath()).writeString(name, "ExpressNO", "123");
    QVERIFY(WaybillTemplates::savePresetList(name, {"P1"}));
    const QString ids = fiveParcels(f);
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    run.askNumbers = sequenceAnswer(1);
    // The folder does not exist, so the job fails and nothing is recorded: no marks, numbers or
    // batch, and the INI values stay as they were.
    PdfWaybillPrinter nowhere(f.path() + "no/such/folder/w.pdf");
    QCOMPARE(run.run(ids, name, nowhere), PrintRun::NotPrinted);
    QVERIFY(!run.printedOnce());
    QVERIFY(f.asked.last().contains("无法写入文件"));
    QCOMPARE(f.value("SELECT COUNT(*) FROM [Order] WHERE isPrint=1 OR ExpressNO IS NOT NULL OR PrintBatch IS NOT NULL")
                 .toInt(), 0);
    QCOMPARE(IniFile(SettingFilePath()).readString(name, "ExpressNO"), QStringLiteral("123"));
    QCOMPARE(IniFile(SettingFilePath()).readString("USER SETTING", "Express"), QString());
}

void TestWaybillNumbers::numbersOffMarksWithoutNumbers()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    // With recording off, askNumbers is not called and the lines are marked printed with a batch
    // but no number.
    SysParams.isRecWBQ_NO = false;
    const QString name = ShippedTemplates::waybillName();
    const QString ids = fiveParcels(f);
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    bool asked = false;
    run.askNumbers = [&](const Round &) {
        asked = true;
        return std::optional<RoundAnswer>();
    };
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, name, pdf), PrintRun::Printed);
    QVERIFY(!asked);
    QCOMPARE(f.value("SELECT COUNT(*) FROM [Order] WHERE isPrint=1 AND ExpressNO IS NULL AND PrintBatch IS NOT NULL")
                 .toInt(), 5);
}

QTEST_MAIN(TestWaybillNumbers)
#include "tst_waybillnumbers.moc"
