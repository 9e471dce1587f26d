/*
 * Drives DesignCurrentReport end to end on a program folder with the real archivers installed.
 * Each test prepares CurrentModuleName and a ReportDesign, queues a step with whenOpen, and then
 * calls DesignCurrentReport, which runs the designer modally. The queued step inspects or edits
 * the open ReportDesigner and rejects it. Afterwards the test checks the PrintSet folder, TempPath
 * and the dialogs recorded by ScriptedDialogs. The tests share the folder, the global
 * CurrentReport and the DM dataset pointers, so each one resets what it uses before it starts.
 */
#include "foundation/DataModule.h"
#include "foundation/ReportDesigns.h"
#include "foundation/forms/ReportDesigning.h"
#include "foundation/ListPrint.h"
#include "foundation/forms/ListPrintRun.h"
#include "platform/db/MemTable.h"
#include "platform/report/ReportDesignXml.h"
#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportDesignerCanvas.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/Archivers.h"
#include "tests/support/Bounded.h"
#include "tests/support/ProgramFolder.h"
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QtTest>

// The design command from opening to saving, on a program folder.
class TestReportDesigning : public QObject {
    Q_OBJECT

    ProgramFolder m_folder;

    // Runs `step` on the designer once it is open, then closes it.
    static void whenOpen(const std::function<void(ReportDesigner &)> &step)
    {
        // A zero-delay single shot fires only once the event loop runs, which here means inside
        // the designer's modal loop, so the step sees the designer already shown. whenOpen must
        // therefore be called before DesignCurrentReport, not after it.
        QTimer::singleShot(0, [step] {
            // The active modal widget is the designer because the timer fires within its own exec.
            // If the cast fails, QVERIFY leaves the lambda before step runs.
            auto *designer = qobject_cast<ReportDesigner *>(QApplication::activeModalWidget());
            QVERIFY(designer);
            step(*designer);
            // Rejecting ends the modal loop so that DesignCurrentReport returns. Anything to be
            // kept must be saved inside step before this point.
            designer->reject();
        });
    }

private slots:
    void initTestCase()
    {
        // Designs are looked up under AppPath and in the database, so every test needs a valid
        // folder and a working connection.
        QVERIFY(m_folder.isValid());
        QVERIFY(m_folder.connect());
        // Puts the archiver programs under AppPath so that saving can pack a .fr8 archive.
        Archivers::installInto(AppPath);
    }

    void designSaveAndOpenAgain()
    {
        // Answers No to every dialog and records each one, so tests can count and read the
        // messages afterwards.
        ScriptedDialogs dialogs(Dialogs::No);
        // The module name becomes the file name under PrintSet, here 商品资料.fr8.
        CurrentModuleName = QStringLiteral("商品资料");
        ReportDesign &report = CurrentReport();
        // Resets the global report so that nothing left by an earlier test shows in the designer.
        report = ReportDesign();
        report.addBand(ReportBand::ReportTitle, QStringLiteral("ReportTitle1"), Mm(10))
            .addText(QStringLiteral("Title"), Mm(0), Mm(0), Mm(40), Mm(8), QStringLiteral("built"));

        // Nothing stored: the built report is shown; saving makes the archive.
        QString shown;
        whenOpen([&shown](ReportDesigner &d) {
            shown = d.design().bands().front().objects.front().text;
            // Selecting band 0, object 0 gives addText a place to insert. The check below then
            // expects the new object under the name Memo1.
            d.canvas()->select(0, 0);
            d.addText()->text = QStringLiteral("added");
            QVERIFY(d.save());
        });
        // Blocks until the queued step rejects. The report passed by reference comes back holding
        // the design that was saved.
        DesignCurrentReport(nullptr, report);
        QCOMPARE(shown, QStringLiteral("built"));
        // With nothing stored before, the save creates a new archive, and it is the only file in
        // PrintSet.
        QCOMPARE(QDir(AppPath + "PrintSet").entryList(QDir::Files), QStringList{"商品资料.fr8"});
        // Packing must leave no working files behind in TempPath.
        QVERIFY(QDir(TempPath).entryList(QDir::Files).isEmpty());
        QVERIFY(report.object(QStringLiteral("Memo1")));   // the report holds the design as edited

        // Opened again on a freshly built report: the stored design wins.
        report = ReportDesign();
        int objects = 0;
        whenOpen([&objects](ReportDesigner &d) { objects = int(d.design().bands().front().objects.size()); });
        DesignCurrentReport(nullptr, report);
        // The count of 2 is the built Title plus the added text. A freshly built empty report
        // would show none, so the stored archive was loaded.
        QCOMPARE(objects, 2);
        // Neither round raised any dialog.
        QVERIFY(dialogs.shown().isEmpty());
    }

    void unreadableDesignIsReported()
    {
        ScriptedDialogs dialogs(Dialogs::No);
        CurrentModuleName = QStringLiteral("坏报表");
        // An unreadable .fr3 under the module's name, so the lookup finds a file but cannot read
        // it.
        QFile f(AppPath + "PrintSet/坏报表.fr3");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a design");
        f.close();
        ReportDesign report;
        report.addBand(ReportBand::PageHeader, QStringLiteral("PageHeader1"), Mm(5));
        // The designer falls back to the report it was given, whose first band is PageHeader1.
        whenOpen([](ReportDesigner &d) { QCOMPARE(d.design().bands().front().name, QStringLiteral("PageHeader1")); });
        DesignCurrentReport(nullptr, report);
        // Exactly one message, and it must name the file that failed.
        QCOMPARE(dialogs.shown().size(), 1);
        QVERIFY(dialogs.lastText().contains(QStringLiteral("坏报表.fr3")));
    }

    // A template of three 5,600 x 5,600 pictures (编辑模板 once took 24.5 s and
    // 1.6 GB to say "图片无法读取"): refused by name within the bounds, and the
    // designer opens on the report as it was.
    void designOfLargePicturesIsRefusedByName()
    {
        CurrentModuleName = QStringLiteral("大图");
        // QFile::copy does not overwrite, so any earlier copy is removed first. QN_SOURCE_DIR must
        // point to the source tree that holds the test data.
        QFile::remove(AppPath + "PrintSet/大图.fr3");
        QVERIFY(QFile::copy(qEnvironmentVariable("QN_SOURCE_DIR") + "/tests/data/hostile/reportdesign/r30s-3-pictures-5600.fr3",
                            AppPath + "PrintSet/大图.fr3"));
        QString why;
        // Bounded::passes runs the body and writes its reason into why, which QVERIFY2 prints on
        // failure.
        QVERIFY2(Bounded::passes(
                     [] {
                         // The dialogs are recorded inside the bounded body, so the single
                         // expected message belongs to this run.
                         ScriptedDialogs dialogs(Dialogs::No);
                         ReportDesign report;
                         report.addBand(ReportBand::PageHeader, QStringLiteral("PageHeader1"), Mm(5));
                         whenOpen([](ReportDesigner &d) { QCOMPARE(d.design().bands().front().name, QStringLiteral("PageHeader1")); });
                         DesignCurrentReport(nullptr, report);
                         QCOMPARE(dialogs.shown().size(), 1);
                         // The message must name both the file and the offending picture with its
                         // pixel size. The full text is printed if it does not.
                         QVERIFY2(dialogs.lastText().contains(QStringLiteral("大图.fr3"))
                                      && dialogs.lastText().contains(QStringLiteral("图片 P1 有 5600 × 5600 像素")),
                                  qPrintable(dialogs.lastText()));
                     },
                     &why),
                 qPrintable(why));
    }

    // A list printed, then 工具 → 报表设计器: the designer shows the list as built.
    void designerOpensOnThePrintedList()
    {
        // Lets PrintReport build a list report from the dataset set below.
        installListPrinting();
        ScriptedDialogs dialogs(Dialogs::No);
        CurrentModuleName = QStringLiteral("操作日志");
        MemTable rows;
        // The display label becomes the header text of the printed column, and the test later
        // looks for 操作员 among the designer's texts.
        rows.addField(QStringLiteral("UserName"), Field::String, 20).displayLabel = QStringLiteral("操作员");
        rows.addField(QStringLiteral("Operation"), Field::String, 40).displayLabel = QStringLiteral("操作");
        rows.createDataSet();
        rows.appendRecord({QStringLiteral("system"), QStringLiteral("保存数据")});
        // Points the print at the local table, with no master dataset.
        DM->dsPrintItem = &rows;
        DM->dsMaster = nullptr;
        // Starts from an empty report, so whatever the designer shows must come from the print.
        CurrentReport() = ReportDesign();
        QTimer closer;
        // PrintReport(true, …) opens a modal preview. Polling every 20 ms and closing any modal
        // widget lets the call return.
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget *preview = QApplication::activeModalWidget())
                preview->close();
        });
        closer.start();
        PrintReport(true, nullptr);
        // Stopped before the designer opens; otherwise it would close the designer before the
        // queued step runs.
        closer.stop();
        QStringList shown;
        whenOpen([&shown](ReportDesigner &d) {
            for (const ReportBand &b : d.design().bands())
                for (const ReportObject &o : b.objects)
                    shown << o.text;
        });
        // Passes the report that PrintReport filled in.
        DesignCurrentReport(nullptr, CurrentReport());
        QVERIFY2(shown.contains(QStringLiteral("操作员")), qPrintable(shown.join(QLatin1Char('|'))));
        // The data cell refers to the Operation field through frxDBDetail.
        QVERIFY(shown.contains(QStringLiteral("[frxDBDetail.\"Operation\"]")));
        // Clears the pointer to the local table before the table goes out of scope.
        DM->dsPrintItem = nullptr;
    }

    // An empty design is refused by 保存; one stored by an older version never
    // replaces the list's print.
    void emptyDesignNeverReplacesTheList()
    {
        installListPrinting();
        ScriptedDialogs dialogs(Dialogs::No);
        CurrentModuleName = QStringLiteral("发件信息");
        ReportDesign empty;
        bool saved = true;
        // save on an empty design is expected to return false and to show a message.
        whenOpen([&saved](ReportDesigner &d) { saved = d.save(); });
        DesignCurrentReport(nullptr, empty);
        QVERIFY(!saved);
        QVERIFY2(dialogs.lastText().contains(QStringLiteral("没有任何内容")), qPrintable(dialogs.lastText()));
        // A refused save writes no file under the module's name in any format.
        QVERIFY(QDir(AppPath + "PrintSet").entryList({QStringLiteral("发件信息.*")}, QDir::Files).isEmpty());

        // An empty design stored as .fr3 stands for one saved earlier with nothing in it.
        QVERIFY(ReportDesignXml::saveFile(ReportDesign(), AppPath + QStringLiteral("PrintSet/发件信息.fr3")));
        MemTable rows;
        rows.addField(QStringLiteral("CompanyName"), Field::String, 20).displayLabel = QStringLiteral("店铺名称");
        rows.createDataSet();
        rows.appendRecord({QStringLiteral("一号店")});
        ListPrintSource source = prepareListReport(CurrentModuleName, &rows, nullptr);
        // stored false means the empty file was passed over and the list was built from the rows
        // instead.
        QVERIFY(!source.stored);
        QVERIFY(source.design.band(QStringLiteral("MasterData1")));
        // One field gives exactly one object in the master data band.
        QCOMPARE(source.design.band(QStringLiteral("MasterData1"))->objects.size(), size_t(1));
    }
};

// QTEST_MAIN creates a QApplication, which the modal designer and the preview need.
QTEST_MAIN(TestReportDesigning)
#include "tst_report_designing.moc"
