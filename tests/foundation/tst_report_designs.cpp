/*
 * Tests where ReportDesignStore looks for a report's design and where it saves it. The stores are
 * ReportTable rows, a plain .fr3, a zip container .fr7, and archives .fr8 or .rar packed with
 * TemplatePassword. Each stored design's Title text names its store, so after openForDesign or
 * loadForPrint the text shows which store won. init clears PrintSet and ReportTable, resets
 * ReportsInTable and reinstalls the archivers before every test. Prompt messages are captured
 * instead of shown.
 */
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/RarCompress.h"
#include "foundation/ReportDesigns.h"
#include "foundation/ZipFile.h"
#include "platform/report/ReportDesignXml.h"
#include "tests/support/Archivers.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestFiles.h"
#include <QtTest>

// Where designs are looked for and where they are saved, on a program folder
// with the real archiver programs.
class TestReportDesigns : public QObject {
    Q_OBJECT

    ProgramFolder m_folder;
    // Every text passed to Prompt's message handler, cleared in init.
    QStringList m_messages;
    const QString m_name = QStringLiteral("商品清单");

    // Base path without extension; each store adds its own, such as .fr3 or .fr8.
    QString base() const { return AppPath + QStringLiteral("PrintSet/") + m_name; }

    // A design that says where it was stored.
    static ReportDesign designSaying(const QString &text)
    {
        ReportDesign d;
        // The Title object's text is the marker that saying() reads back.
        d.addBand(ReportBand::ReportTitle, QStringLiteral("ReportTitle1"), Mm(10))
            .addText(QStringLiteral("Title"), Mm(0), Mm(0), Mm(50), Mm(8), text);
        return d;
    }
    static QString saying(ReportDesign &d)
    {
        const ReportObject *o = d.object(QStringLiteral("Title"));
        // Empty when the design has no Title object, for example a design just
        // default-constructed.
        return o ? o->text : QString();
    }

    // Puts the design saying `store` into that store of the report.
    void storeDesign(const QString &store)
    {
        const ReportDesign d = designSaying(store);
        // "table" inserts a row, "fr3" writes a plain file, "fr7" makes a zip, and any other value
        // becomes the extension of a RAR archive, such as "fr8" or "rar".
        if (store == QLatin1String("table")) {
            insertRow(m_name, d);
            return;
        }
        if (store == QLatin1String("fr3")) {
            QVERIFY(ReportDesignXml::saveFile(d, base() + ".fr3"));
            return;
        }
        // Packed stores first write a plain copy into src so that the archive holds a file named
        // after the report, without touching PrintSet.
        const QString plain = AppPath + QStringLiteral("src/") + m_name + ".fr3";
        QDir().mkpath(AppPath + QStringLiteral("src"));
        QVERIFY(ReportDesignXml::saveFile(d, plain));
        if (store == QLatin1String("fr7")) {
            QVERIFY(ZipPackFile(plain, base() + ".fr7", TemplatePassword(), 2, true));
        } else {
            TOBRARCompress rar;
            rar.SourceFiles = {plain};
            rar.RARFileName = base() + "." + store;
            rar.Password = TemplatePassword();
            QVERIFY(rar.Compress());
        }
        // Drops the working copy so that only the packed file remains.
        QFile::remove(plain);
    }
    void insertRow(const QString &name, const ReportDesign &d)
    {
        Query q(&DM->ADOConnection1);
        // Every inserted row is typed fr3 and holds the design as XML.
        q.setSql(QStringLiteral("INSERT INTO ReportTable (RptName, RptType, RptDesign) VALUES (:n, 'fr3', :d)"));
        q.setParam(QStringLiteral("n"), name);
        q.setParam(QStringLiteral("d"), ReportDesignXml::write(d));
        q.execSql();
    }
    QStringList reportFiles() const
    {
        // Sorted by name so the comparisons against expected lists do not depend on directory
        // order.
        return QDir(AppPath + QStringLiteral("PrintSet")).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(m_folder.connect());
        Prompt::Handlers h;
        // Records the text and answers Ok, so no message box blocks the run.
        h.message = [this](const QString &text, const QString &, Prompt::Icon, int, Prompt::Button) {
            m_messages << text;
            return Prompt::Ok;
        };
        Prompt::install(h);
    }
    void init()
    {
        ReportsInTable = false;
        m_messages.clear();
        for (const QString &f : reportFiles())
            QFile::remove(AppPath + QStringLiteral("PrintSet/") + f);
        Query q(&DM->ADOConnection1);
        q.setSql(QStringLiteral("DELETE FROM ReportTable"));
        q.execSql();
        // Reinstalled every time because failedSaveKeepsDesign replaces ZLib.DLL with a failing
        // script and then deletes it.
        Archivers::installInto(AppPath);
    }

    void lookUpOrder_data()
    {
        QTest::addColumn<QStringList>("stores");
        QTest::addColumn<bool>("inTable");
        // An empty value means no store is used and the passed design keeps its own text,
        // "current" or "built".
        QTest::addColumn<QString>("designed");   // what the designer opens
        QTest::addColumn<QString>("printed");    // what a print loads
        QTest::newRow("nothing") << QStringList() << false << "" << "";
        QTest::newRow("plain file") << QStringList{"fr3"} << false << "fr3" << "fr3";
        QTest::newRow("container before plain") << QStringList{"fr3", "fr7"} << false << "fr7" << "fr7";
        // With .fr7 and .fr8 both present, the designer opens .fr8 but a print loads .fr7.
        QTest::newRow("archive before container; print the other way")
            << QStringList{"fr7", "fr8"} << false << "fr8" << "fr7";
        // A .rar is read only by the designer; printing keeps the built design.
        QTest::newRow("old archive name: designer only") << QStringList{"rar"} << false << "rar" << "";
        QTest::newRow("old archive before plain") << QStringList{"rar", "fr3"} << false << "rar" << "fr3";
        QTest::newRow("table before files") << QStringList{"fr8", "table"} << true << "table" << "table";
        // Table rows are consulted only when ReportsInTable is true.
        QTest::newRow("table not used") << QStringList{"fr3", "table"} << false << "fr3" << "fr3";
        // With the table on but no row for the name, lookup falls back to the files.
        QTest::newRow("table without a row") << QStringList{"fr3"} << true << "fr3" << "fr3";
    }
    void lookUpOrder()
    {
        QFETCH(QStringList, stores);
        QFETCH(bool, inTable);
        QFETCH(QString, designed);
        QFETCH(QString, printed);
        for (const QString &s : stores)
            storeDesign(s);
        ReportsInTable = inTable;

        ReportDesignStore store(m_name, base());
        ReportDesign design = designSaying(QStringLiteral("current"));
        QString error;
        // Returns which store supplied the design, or Nothing when none did.
        const auto source = store.openForDesign(design, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(saying(design), designed.isEmpty() ? QStringLiteral("current") : designed);
        QCOMPARE(source == ReportDesignStore::Nothing, designed.isEmpty());

        ReportDesign printDesign = designSaying(QStringLiteral("built"));
        // The same store object is reused for the print lookup.
        store.loadForPrint(printDesign, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(saying(printDesign), printed.isEmpty() ? QStringLiteral("built") : printed);
        // Nothing was left behind while unpacking.
        QVERIFY(QDir(TempPath).entryList(QDir::Files).isEmpty());
    }

    void saveTarget_data()
    {
        QTest::addColumn<QStringList>("stores");
        QTest::addColumn<QStringList>("filesAfter");
        QTest::newRow("nothing: a new archive") << QStringList() << QStringList{"商品清单.fr8"};
        QTest::newRow("old archive replaced") << QStringList{"rar"} << QStringList{"商品清单.fr8"};
        QTest::newRow("archive; plain file dropped") << QStringList{"fr8", "fr3"} << QStringList{"商品清单.fr8"};
        QTest::newRow("container repacked; plain file dropped") << QStringList{"fr7", "fr3"} << QStringList{"商品清单.fr7"};
        QTest::newRow("plain file stays plain") << QStringList{"fr3"} << QStringList{"商品清单.fr3"};
    }
    void saveTarget()
    {
        QFETCH(QStringList, stores);
        QFETCH(QStringList, filesAfter);
        for (const QString &s : stores)
            storeDesign(s);
        ReportDesignStore store(m_name, base());
        ReportDesign design = designSaying(QStringLiteral("current"));
        // Opened first because save writes back to where the design was found.
        store.openForDesign(design);
        QString error;
        QVERIFY2(store.save(designSaying(QStringLiteral("edited")), &error), qPrintable(error));
        // For example, {"fr7","fr3"} leaves only 商品清单.fr7: the container is repacked and the plain
        // file removed. A lone .fr3 stays plain.
        QCOMPARE(reportFiles(), filesAfter);
        QVERIFY(QDir(TempPath).entryList(QDir::Files).isEmpty());

        ReportDesign reopened;
        // A fresh store must find the edited design, showing that the save landed in the store
        // that is looked up first.
        ReportDesignStore(m_name, base()).openForDesign(reopened);
        QCOMPARE(saying(reopened), QStringLiteral("edited"));
    }

    void packedWithTemplatePassword()
    {
        ReportDesignStore store(m_name, base());
        ReportDesign design;
        // With nothing stored, this save creates the .fr8 archive.
        store.openForDesign(design);
        QVERIFY(store.save(designSaying(QStringLiteral("x"))));
        TOBRARCompress rar;
        rar.RARFileName = base() + ".fr8";
        rar.UnPath = TempPath;
        rar.Password = QStringLiteral("wrong");
        // A wrong password cannot extract, so the archive is encrypted.
        QVERIFY(!rar.Extract());
        // The default template password opens it and yields the report's plain .fr3.
        rar.Password = QStringLiteral("quark908172%&");
        QVERIFY(rar.Extract());
        QVERIFY(QFile::exists(TempPath + m_name + ".fr3"));
        QFile::remove(TempPath + m_name + ".fr3");

        // The password is a setting with that default.
        QCOMPARE(TemplatePassword(), QStringLiteral("quark908172%&"));
        // The TemplatePassWord setting overrides the default.
        m_folder.writeSettings({"[USER SETTING]", "DBType=ACCESS", "TemplatePassWord=other1"});
        QCOMPARE(TemplatePassword(), QStringLiteral("other1"));
        ReportDesign old;
        QString error;
        // Under the other password the archive made earlier cannot be opened: the result is
        // Nothing and an error is reported.
        QCOMPARE(ReportDesignStore(m_name, base()).openForDesign(old, &error), ReportDesignStore::Nothing);
        QVERIFY(!error.isEmpty());
        // Restores the settings so later tests use the default password.
        m_folder.writeSettings({"[USER SETTING]", "DBType=ACCESS"});
    }

    void tableRows()
    {
        ReportsInTable = true;
        // Two rows for the same name and one row for another name.
        insertRow(m_name, designSaying(QStringLiteral("first")));
        insertRow(m_name, designSaying(QStringLiteral("second")));
        insertRow(QStringLiteral("其他"), designSaying(QStringLiteral("other")));
        ReportDesignStore store(m_name, base());
        ReportDesign design;
        QCOMPARE(store.openForDesign(design), ReportDesignStore::Table);
        // The first inserted row is the one that is opened.
        QCOMPARE(saying(design), QStringLiteral("first"));
        // The save rewrites only the row that was opened.
        QVERIFY(store.save(designSaying(QStringLiteral("edited"))));

        Query q(&DM->ADOConnection1);
        q.setSql(QStringLiteral("SELECT RptName, RptType, LastDate, RptDesign FROM ReportTable ORDER BY ID"));
        q.open();
        QStringList texts;
        for (q.first(); !q.eof(); q.next()) {
            ReportDesign d;
            QVERIFY(ReportDesignXml::read(q.fieldByName("RptDesign").value().toByteArray(), d));
            texts << saying(d);
        }
        // Read in ID order: only the first row changed, and the second row and the other name keep
        // their texts.
        QCOMPARE(texts, (QStringList{"edited", "second", "other"}));
        q.first();
        QCOMPARE(q.fieldByName("RptType").asString(), QStringLiteral("fr3"));
        // The save stamps LastDate; within ten minutes of now counts as current.
        QVERIFY(q.fieldByName("LastDate").asDateTime().secsTo(QDateTime::currentDateTime()) < 600);
        // A save into the table writes no files.
        QVERIFY(reportFiles().isEmpty());

        // A design read from files moves into the table at its first save; the
        // file stays.
        const QString other = AppPath + QStringLiteral("PrintSet/新报表");
        QVERIFY(ReportDesignXml::saveFile(designSaying(QStringLiteral("file")), other + ".fr3"));
        ReportDesignStore fresh(QStringLiteral("新报表"), other);
        ReportDesign d;
        // With no row yet for this name, the design comes from the file.
        QCOMPARE(fresh.openForDesign(d), ReportDesignStore::Fr3);
        QVERIFY(fresh.save(designSaying(QStringLiteral("new"))));
        // Moving into the table leaves the file in place.
        QVERIFY(QFile::exists(other + ".fr3"));
        // The next open finds the row ahead of the file.
        QCOMPARE(ReportDesignStore(QStringLiteral("新报表"), other).openForDesign(d), ReportDesignStore::Table);
        QCOMPARE(saying(d), QStringLiteral("new"));
    }

    // The user's design survives a save that did not happen.
    void failedSaveKeepsDesign()
    {
        storeDesign(QStringLiteral("rar"));
        // With both .rar and .fr3 present the designer opens the .rar, so the save goes to an
        // archive.
        storeDesign(QStringLiteral("fr3"));
        const QByteArray plain = TestFiles::read(base() + ".fr3");
        ReportDesignStore store(m_name, base());
        ReportDesign design;
        QCOMPARE(store.openForDesign(design), ReportDesignStore::Rar);

        // Replaces the archiver with a script that prints progress, writes to stderr and exits 1,
        // so the packing step fails.
        const QString program = AppPath + QStringLiteral("ZLib.DLL");
        QFile::remove(program);
        TestFiles::write(program, "#!/bin/sh\necho 10%\necho 'disk full' >&2\nexit 1\n");
        QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QString error;
        QVERIFY(!store.save(designSaying(QStringLiteral("edited")), &error));
        QVERIFY(!error.isEmpty());
        // Both files remain, and the plain file is byte for byte as before.
        QCOMPARE(reportFiles(), (QStringList{"商品清单.fr3", "商品清单.rar"}));
        QCOMPARE(TestFiles::read(base() + ".fr3"), plain);

        // No archiver at all: its message, and still nothing lost.
        QFile::remove(program);
        // With the program missing, save throws AbortOperation after one Prompt message naming it.
        QVERIFY_THROWS_EXCEPTION(AbortOperation, store.save(designSaying(QStringLiteral("edited"))));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("ZLib.DLL")));
        QCOMPARE(reportFiles(), (QStringList{"商品清单.fr3", "商品清单.rar"}));
        QVERIFY(QDir(TempPath).entryList(QDir::Files).isEmpty());
    }

    void damagedStores()
    {
        // A container whose design is no design of ours, and a plain file of garbage.
        TestFiles::write(AppPath + "src/商品清单.fr3", "<TfrxReport/>");
        QVERIFY(ZipPackFile(AppPath + "src/商品清单.fr3", base() + ".fr7", TemplatePassword(), 2, true));
        ReportDesign design = designSaying(QStringLiteral("current"));
        QString error;
        QCOMPARE(ReportDesignStore(m_name, base()).openForDesign(design, &error), ReportDesignStore::Nothing);
        // The error names the format, and the passed design is left as it was.
        QVERIFY(error.contains(QStringLiteral("报表格式")));
        QCOMPARE(saying(design), QStringLiteral("current"));

        QFile::remove(base() + ".fr7");
        // Nine bytes of binary garbage, including NUL bytes, as a plain .fr3.
        TestFiles::write(base() + ".fr3", QByteArray("\x00\x01garbage", 9));
        error.clear();
        // loadForPrint reports Nothing and an error without touching the design.
        QCOMPARE(ReportDesignStore(m_name, base()).loadForPrint(design, &error), ReportDesignStore::Nothing);
        QVERIFY(!error.isEmpty());
        QCOMPARE(saying(design), QStringLiteral("current"));
    }

    void listTemplates()
    {
        QTemporaryDir dir;
        // Mixed-case extensions, a duplicate base name, a name with an inner dot, no extension, a
        // bare extension and a directory.
        for (const char *name : {"甲.fr7", "甲.FR8", "乙.FR8", "丙.fr3", "noext", "丁.Fr", "a.b.fr8", ".fr7"})
            TestFiles::write(dir.filePath(QString::fromUtf8(name)), "x");
        QDir(dir.path()).mkdir(QStringLiteral("folder.fr7"));
        // Expected: 甲 once for its two files, 乙, 丁 from .Fr, and a.b with its inner dot kept, in
        // sorted order. 丙.fr3, noext, the bare .fr7 and the folder are left out.
        QCOMPARE(ListTemplates(dir.path()), (QStringList{"a.b", "丁", "乙", "甲"}));
        // A trailing separator on the path gives the same list.
        QCOMPARE(ListTemplates(dir.path() + "/"), ListTemplates(dir.path()));
    }
};

// No widgets are opened here, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestReportDesigns)
#include "tst_report_designs.moc"
