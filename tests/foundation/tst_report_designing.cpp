#include "foundation/DataModule.h"
#include "foundation/ReportDesigns.h"
#include "foundation/forms/ReportDesigning.h"
#include "platform/report/ReportDesignXml.h"
#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportDesignerCanvas.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/Archivers.h"
#include "tests/support/ProgramFolder.h"
#include <QApplication>
#include <QTimer>
#include <QtTest>

// The design command from opening to saving, on a program folder.
class TestReportDesigning : public QObject {
    Q_OBJECT

    ProgramFolder m_folder;

    // Runs `step` on the designer once it is open, then closes it.
    static void whenOpen(const std::function<void(ReportDesigner &)> &step)
    {
        QTimer::singleShot(0, [step] {
            auto *designer = qobject_cast<ReportDesigner *>(QApplication::activeModalWidget());
            QVERIFY(designer);
            step(*designer);
            designer->reject();
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(m_folder.connect());
        Archivers::installInto(AppPath);
    }

    void designSaveAndOpenAgain()
    {
        ScriptedDialogs dialogs(Dialogs::No);
        CurrentModuleName = QStringLiteral("商品资料");
        ReportDesign &report = CurrentReport();
        report = ReportDesign();
        report.addBand(ReportBand::ReportTitle, QStringLiteral("ReportTitle1"), Mm(10))
            .addText(QStringLiteral("Title"), Mm(0), Mm(0), Mm(40), Mm(8), QStringLiteral("built"));

        // Nothing stored: the built report is shown; saving makes the archive.
        QString shown;
        whenOpen([&shown](ReportDesigner &d) {
            shown = d.design().bands().front().objects.front().text;
            d.canvas()->select(0, 0);
            d.addText()->text = QStringLiteral("added");
            QVERIFY(d.save());
        });
        DesignCurrentReport(nullptr, report);
        QCOMPARE(shown, QStringLiteral("built"));
        QCOMPARE(QDir(AppPath + "PrintSet").entryList(QDir::Files), QStringList{"商品资料.fr8"});
        QVERIFY(QDir(TempPath).entryList(QDir::Files).isEmpty());
        QVERIFY(report.object(QStringLiteral("Memo1")));   // the report holds the design as edited

        // Opened again on a freshly built report: the stored design wins.
        report = ReportDesign();
        int objects = 0;
        whenOpen([&objects](ReportDesigner &d) { objects = int(d.design().bands().front().objects.size()); });
        DesignCurrentReport(nullptr, report);
        QCOMPARE(objects, 2);
        QVERIFY(dialogs.shown().isEmpty());
    }

    void unreadableDesignIsReported()
    {
        ScriptedDialogs dialogs(Dialogs::No);
        CurrentModuleName = QStringLiteral("坏报表");
        QFile f(AppPath + "PrintSet/坏报表.fr3");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a design");
        f.close();
        ReportDesign report;
        report.addBand(ReportBand::PageHeader, QStringLiteral("PageHeader1"), Mm(5));
        whenOpen([](ReportDesigner &d) { QCOMPARE(d.design().bands().front().name, QStringLiteral("PageHeader1")); });
        DesignCurrentReport(nullptr, report);
        QCOMPARE(dialogs.shown().size(), 1);
        QVERIFY(dialogs.lastText().contains(QStringLiteral("坏报表.fr3")));
    }
};

QTEST_MAIN(TestReportDesigning)
#include "tst_report_designing.moc"
