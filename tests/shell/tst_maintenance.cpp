/*
 * Drives the database maintenance and template commands of the main window against a fresh program
 * folder for each test: backup, restore, compaction, system initialisation, the server backup and
 * restore dialogs, and template backup and import. init builds the folder, connects the data
 * module, puts the archivers into AppPath and opens the main window. It then replaces the file
 * chooser with a lambda that records each request in m_asked and hands out answers queued in
 * m_answers, and replaces the program end with a flag. Each test runs a command by its menu tag,
 * reads the message boxes recorded by Dialogs to see what the clerk was told, and queries the
 * database to see what changed. cleanup removes both hooks before it destroys the window, the data
 * module and the folder.
 */
#include "foundation/DataModule.h"
#include "foundation/ReportDesigns.h"
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/forms/WidgetPrompt.h"
#include "platform/db/SqliteFile.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "shell/ClearData.h"
#include "shell/DataBak.h"
#include "shell/DataResume.h"
#include "shell/Main.h"
#include "shell/Maintenance.h"
#include "shell/MaintenanceFiles.h"
#include "shell/ShellModules.h"
#include "tests/support/Archivers.h"
#include "tests/support/Bounded.h"
#include "tests/support/MadeDatabases.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SqliteShell.h"
#include "tests/support/TestArchives.h"
#include "tests/support/TestFiles.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QDirIterator>
#include <QTimer>
#include <QtTest>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

// A child window that refuses to close, as one does when its save question is cancelled.
class StubbornChild : public QWidget {
protected:
    // Ignoring the event leaves the child open, so a command that must close every child before it
    // works sees this one refuse.
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

} // namespace

// The maintenance and template commands of the "工具" menu on the embedded database.
class TestMaintenance : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_pf;
    // Made anew in every init and reset first in cleanup, before the data module it works with is
    // deleted.
    std::unique_ptr<TfrmMain> m_main;
    // Every request the chooser was handed, in call order; tests check how many were made and the
    // file name each one suggested.
    QList<MaintenanceFiles::Request> m_asked;
    QStringList m_answers;   // what the file dialogs answer, in turn
    // Set only by the program-end hook. A successful restore must set it, and every refused or
    // failed one must leave it false.
    bool m_ended = false;

    // Counts the T_System rows of one SystemType. Tests add marker rows with addType and count
    // them afterwards to tell which database is open after a restore or a compaction. The type is
    // pasted into the SQL as it stands, so it must hold no single quote.
    int types(const QString &type)
    {
        return DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '%1'").arg(type)).toInt();
    }
    // Marker rows added before and after a backup show which state a restore brought back: in
    // restoreEndsTheProgram the earlier row is found and the later one is gone.
    void addType(const QString &type)
    {
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('%1', '1')").arg(type));
    }
    // Looks the menu item up by its numeric tag and runs it as the window would on a click, so the
    // command's own dialogs and hooks are all reached.
    void run(int tag) { m_main->RunItem(m_main->itemByTag(tag)); }
    // Joins caption and text of the newest recorded box with '|'; a caption 提示 and text X give
    // "提示|X". Returns an empty string when no box was shown since the history was last cleared.
    QString lastBox() const
    {
        const auto &h = Dialogs::history();
        return h.isEmpty() ? QString() : h.last().caption + QLatin1Char('|') + h.last().text;
    }

private slots:
    // Runs once for the whole class, so the prompt hook and the shell modules stay installed
    // across every test and every data row.
    void initTestCase()
    {
        installWidgetPrompt();
        registerShellModules();
    }
    // Each test starts from a new folder whose database is connected before the user name is read
    // from it and before the main window is built. Both hooks and both lists are reset so nothing
    // carries over from the previous test.
    void init()
    {
        m_pf = std::make_unique<ProgramFolder>();
        QVERIFY(m_pf->isValid());
        QVERIFY(m_pf->connect());
        // The archivers go into AppPath, where the template commands find them;
        // templateImportFailures removes the extractor from there to reach the missing-program
        // message.
        Archivers::installInto(AppPath);
        CurrentUserId = QStringLiteral("system");
        CurrentUserName = DM->GetUserName(CurrentUserId);
        m_main = std::make_unique<TfrmMain>();
        m_main->show();
        m_asked.clear();
        m_answers.clear();
        m_ended = false;
        // Takes the place of the file dialog. The request is kept in m_asked, and the first queued
        // answer is returned, or an empty path once the queue is used up.
        MaintenanceFiles::setChooser([this](const MaintenanceFiles::Request &r) {
            m_asked << r;
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
        // Only records that the program was told to end, so a restore that ends it leaves the test
        // running with m_ended true.
        MaintenanceFiles::setProgramEnd([this] { m_ended = true; });
        Dialogs::clearHistory();
    }
    // The hooks are cleared first, so no later command reaches lambdas that capture this test
    // object; then the window is destroyed before the data module and the folder it stands on.
    void cleanup()
    {
        MaintenanceFiles::setChooser({});
        MaintenanceFiles::setProgramEnd({});
        m_main.reset();
        delete DM;
        m_pf.reset();
    }

    // Each typed name maps to the file written. .bak is added only when the name lacks it in any
    // letter case, so shop.BAK stays shop.BAK, and trailing blanks are dropped, so "b4.bak " gives
    // b4.bak and never "b4.bak .bak".
    void backupNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain name") << "shop" << "shop.bak";
        QTest::newRow("typed with .bak") << "shop.bak" << "shop.bak";
        QTest::newRow("typed with .BAK") << "shop.BAK" << "shop.BAK";
        // Blanks at the end of a name are no part of it, as on the shop's desktop.
        QTest::newRow("typed with .bak and a blank") << "b4.bak " << "b4.bak";
    }
    // The chooser is asked exactly once, with a suggested name framed by the product prefix and
    // the version suffix. The written file must pass the SQLite check, and no doubled-extension or
    // trailing-blank name may appear in the folder.
    void backupNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        ScriptedDialogs dialogs;
        // The absolute path of the typed name is the chooser's only answer.
        m_answers << m_pf->filePath(typed);
        run(209);
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(m_asked.first().fileName.startsWith(QStringLiteral("Tollan网店数据备份")));
        QVERIFY(m_asked.first().fileName.endsWith(QStringLiteral(" V3.22")));
        QCOMPARE(lastBox(), QStringLiteral("提示|数据库备份成功！"));
        QCOMPARE(SqliteFile::check(m_pf->filePath(written)), QString());
        // The two patterns catch the two wrong results: a name ending twice in .bak, and a name
        // ending in a blank.
        QCOMPARE(QDir(m_pf->path()).entryList({QStringLiteral("*.bak*.bak"), QStringLiteral("* ")}, QDir::Files), QStringList());
    }

    // The typed name "old" gains .bak and so meets the existing old.bak. The answer No keeps its
    // bytes unchanged; a second run answered Yes replaces it with a database that passes the
    // check.
    void backupAsksBeforeReplacing()
    {
        const QString target = m_pf->filePath(QStringLiteral("old.bak"));
        TestFiles::write(target, "an older backup");
        ScriptedDialogs dialogs;
        dialogs.enqueue(Dialogs::No);
        m_answers << m_pf->filePath(QStringLiteral("old"));
        run(209);
        QCOMPARE(lastBox(), QStringLiteral("系统提示|文件已存在，是否覆盖原文件？"));
        QCOMPARE(TestFiles::read(target), QByteArray("an older backup"));

        dialogs.enqueue(Dialogs::Yes);
        m_answers << m_pf->filePath(QStringLiteral("old"));
        run(209);
        QCOMPARE(lastBox(), QStringLiteral("提示|数据库备份成功！"));
        QCOMPARE(SqliteFile::check(target), QString());
    }

    // A target inside folders that do not exist must end in the error box, and the backup must not
    // create the missing folders on its way.
    void backupFailureIsReported()
    {
        ScriptedDialogs dialogs;
        m_answers << m_pf->filePath(QStringLiteral("no/such/folder/x"));
        run(209);
        QVERIFY(lastBox().startsWith(QStringLiteral("错误|备份失败，请重试！")));
        QVERIFY(!QFileInfo::exists(m_pf->filePath(QStringLiteral("no"))));
    }

    // One marker row goes into the backup and the other is added after it. The restore shows its
    // success box and asks the program to end; after reconnecting, only the earlier row is there,
    // so the live database is now the backup's.
    void restoreEndsTheProgram()
    {
        addType(QStringLiteral("备份前"));
        ScriptedDialogs dialogs;
        m_answers << m_pf->filePath(QStringLiteral("b"));
        run(209);
        addType(QStringLiteral("备份后"));
        m_answers << m_pf->filePath(QStringLiteral("b.bak"));
        run(210);
        QCOMPARE(lastBox(), QStringLiteral("提示|数据库还原成功，请重新打开本系统。"));
        QVERIFY(m_ended);
        // The test reconnects before counting, so it reads the database file as the restore left
        // it.
        QVERIFY(DM->ConnectDatabase());
        QCOMPARE(types(QStringLiteral("备份前")), 1);
        QCOMPARE(types(QStringLiteral("备份后")), 0);
    }

    // A .bak file that holds plain text must be refused. The message may contain no Latin letter
    // at all, so no engine wording reaches the clerk, and the marker row shows the live database
    // was kept and the program did not end.
    void restoreOfNoDatabaseKeepsTheCurrentOne()
    {
        addType(QStringLiteral("当前"));
        TestFiles::write(m_pf->filePath(QStringLiteral("text.bak")), "not a database");
        ScriptedDialogs dialogs;
        m_answers << m_pf->filePath(QStringLiteral("text.bak"));
        run(210);
        QVERIFY2(lastBox().startsWith(QStringLiteral("错误|还原失败，请重试！")), qPrintable(lastBox()));
        // The reason in the clerk's words, not the engine's.
        QVERIFY2(!lastBox().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(lastBox()));
        QVERIFY(!m_ended);
        // The program goes on with its database.
        QCOMPARE(types(QStringLiteral("当前")), 1);
    }

    // A good backup the clerk may not read (root's, mode 600, restored by a
    // normal user; a test run as a normal user makes its own file unreadable):
    // the restore says it cannot be read for want of rights, never that it is
    // no backup, and the program goes on with its database.
    void restoreOfABackupTheClerkCannotRead()
    {
        addType(QStringLiteral("当前"));
        ScriptedDialogs dialogs;
        m_answers << m_pf->filePath(QStringLiteral("b"));
        run(209);
        QCOMPARE(lastBox(), QStringLiteral("提示|数据库备份成功！"));
        const QString backup = m_pf->filePath(QStringLiteral("b.bak"));
        QVERIFY(QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner));
        // Root reads a mode-600 file regardless of its owner. As root, the test therefore hands
        // the whole folder to the clerk uid and switches only the file-access ids for the duration
        // of the restore.
        const bool root = geteuid() == 0;
        if (root) {
            // The program folder is the clerk's; the backup stays root's.
            constexpr uid_t clerk = 65534;
            // lchown changes a symbolic link itself rather than what it points to, so no file
            // outside the folder changes owner.
            QDirIterator it(m_pf->path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            QVERIFY(::chown(QFile::encodeName(m_pf->path()).constData(), clerk, clerk) == 0);
            while (it.hasNext())
                QVERIFY(::lchown(QFile::encodeName(it.next()).constData(), clerk, clerk) == 0);
            // Only the backup goes back to root. With mode 600 the clerk ids cannot open it, while
            // the rest of the folder stays theirs.
            QVERIFY(::chown(QFile::encodeName(backup).constData(), 0, 0) == 0);
            // setfsuid and setfsgid change only the ids checked for file access, so the process
            // keeps root for everything else and can switch back after the restore.
            setfsuid(clerk);
            setfsgid(clerk);
        } else {
            // With no permission bits at all, even the owner cannot read the file.
            QVERIFY(QFile::setPermissions(backup, {}));
        }
        m_answers << backup;
        run(210);
        // The ids are switched back before any assertion, since a failing QVERIFY returns at once
        // and would otherwise leave the process with the clerk's file access.
        if (root) {
            setfsuid(0);
            setfsgid(0);
        }
        QVERIFY2(lastBox().startsWith(QStringLiteral("错误|还原失败，请重试！")), qPrintable(lastBox()));
        // The message must name the missing read right together with the path, and must not claim
        // that the file is no backup.
        QVERIFY2(lastBox().contains(QStringLiteral("没有读取权限")) && lastBox().contains(backup), qPrintable(lastBox()));
        QVERIFY2(!lastBox().contains(QStringLiteral("不是有效的数据库备份")), qPrintable(lastBox()));
        QVERIFY(!m_ended);
        QCOMPARE(types(QStringLiteral("当前")), 1);
        // Only the non-root branch changed the file's bits to none, so only that branch puts the
        // owner's rights back.
        if (!root)
            QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Another program holds a write transaction: the restore is refused with the
    // reason, nothing is replaced, and the program goes on with its database.
    void restoreRefusedWhileAnotherProgramWrites()
    {
        addType(QStringLiteral("备份前"));
        ScriptedDialogs dialogs;
        m_answers << m_pf->filePath(QStringLiteral("b"));
        run(209);
        addType(QStringLiteral("备份后"));
        // A second process opens the live database file and holds an open write transaction, so it
        // holds the write lock while the restore is tried.
        SqliteShell other;
        QVERIFY(other.start(AccessFilePath));
        QVERIFY(other.run("BEGIN; UPDATE T_System SET SystemName = '其他程序' WHERE SystemType = '备份后';"));
        m_answers << m_pf->filePath(QStringLiteral("b.bak"));
        run(210);
        QVERIFY2(lastBox().startsWith(QStringLiteral("错误|还原失败，请重试！")), qPrintable(lastBox()));
        QVERIFY2(lastBox().contains(QStringLiteral("正在被其他程序")), qPrintable(lastBox()));
        QVERIFY(!m_ended);
        // After COMMIT the other program's update is what remains. The restore therefore neither
        // replaced the file nor lost that write.
        QVERIFY(other.run("COMMIT;"));
        QVERIFY(other.quit());
        QCOMPARE(types(QStringLiteral("备份后")), 1);
        QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT SystemName FROM T_System WHERE SystemType = '备份后'")).toString(),
                 QStringLiteral("其他程序"));
    }

    // A backup whose check costs minutes (a constraint slow on each of its rows):
    // the check is bounded, and 停止 ends it at once; either way the database
    // stays as it was and the program goes on.
    void restoreCheckIsBoundedAndStoppable_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("said");
        QTest::newRow("the check runs out of time") << false << "仍未完成";
        QTest::newRow("停止 clicked while it checks") << true << "数据库还原已停止";
    }
    // Both rows restore a backup built so that its check is slow. The timer plays the clerk: every
    // 300 ms it looks for a visible progress dialog with an enabled 停止 button, and records that it
    // saw one. When stop is set, it stops itself first and then clicks the button, so the button
    // is clicked only once.
    void restoreCheckIsBoundedAndStoppable()
    {
        QFETCH(bool, stop);
        QFETCH(QString, said);
        addType(QStringLiteral("当前"));
        const QString backup = m_pf->filePath(QStringLiteral("slow.bak"));
        QVERIFY(MadeDatabases::slowCheckBackup(m_pf->databasePath(), backup));
        // 3 << 20 is 3,145,728 bytes. Keeping the file under 3 MB means the time goes into
        // checking it, not into reading it.
        QVERIFY(QFileInfo(backup).size() < (3 << 20));
        QString why;
        // The main window reserves address space by the gigabyte: its time is what is bounded.
        QVERIFY2(Bounded::passes(
                     [&] {
                         ScriptedDialogs dialogs;
                         bool stopShown = false;
                         // The restore runs inside the progress dialog's modal loop, so a timer,
                         // not code placed after run(), is what reaches the button.
                         QTimer clerk;
                         clerk.setInterval(300);
                         QObject::connect(&clerk, &QTimer::timeout, [&] {
                             for (QWidget *w : QApplication::topLevelWidgets())
                                 if (auto *progress = qobject_cast<QProgressDialog *>(w); progress && progress->isVisible())
                                     for (QPushButton *b : progress->findChildren<QPushButton *>())
                                         if (b->text() == QStringLiteral("停止") && b->isVisible() && b->isEnabled()) {
                                             stopShown = true;
                                             if (stop) {
                                                 clerk.stop();
                                                 QTest::mouseClick(b, Qt::LeftButton);
                                             }
                                         }
                         });
                         clerk.start();
                         m_answers << backup;
                         run(210);
                         // stopShown proves the check ran under the progress dialog in both rows,
                         // including the one left to run out of time.
                         QVERIFY(stopShown);
                         QVERIFY2(lastBox().startsWith(QStringLiteral("错误|还原失败，请重试！")) && lastBox().contains(said),
                                  qPrintable(lastBox()));
                         QVERIFY(!m_ended);
                         QCOMPARE(types(QStringLiteral("当前")), 1);
                     },
                     &why, Bounded::Seconds, 1 << 20),
                 qPrintable(why));
        QCOMPARE(types(QStringLiteral("当前")), 1);
        // No table named Slow may be left in the live database, so nothing from the backup came
        // in.
        QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Slow'")).toInt(), 0);
    }

    // Two MDI children are open, one of them refusing to close. The compaction must stop, name
    // that window in its box, and leave the other child and the connection open. Once the refusing
    // child is gone, compaction closes every child and keeps the data.
    void compaction()
    {
        addType(QStringLiteral("保留"));
        ScriptedDialogs dialogs;
        // A plain QWidget asks nothing, so it closes whenever it is asked to.
        auto *other = m_main->mdiArea->addSubWindow(new QWidget);
        other->show();
        auto *stubborn = m_main->mdiArea->addSubWindow(new StubbornChild);
        stubborn->widget()->setWindowTitle(QStringLiteral("经营费用登记"));
        stubborn->show();
        run(ModuleRegistry::CompactDatabaseCommand);
        // A child that stays open cancels the compaction, says so, and closes no other window.
        QCOMPARE(lastBox(), QStringLiteral("提示信息|窗口[经营费用登记]没有关闭，数据库压缩没有进行。"));
        QVERIFY(other->isVisible());
        QVERIFY(DM->ADOConnection1.isOpen());
        // Removing the leftover child and clearing the box history leaves the second run to show
        // its own box alone.
        delete other;
        Dialogs::clearHistory();

        delete stubborn;
        m_main->mdiArea->addSubWindow(new QWidget)->show();
        run(ModuleRegistry::CompactDatabaseCommand);
        QCOMPARE(lastBox(), QStringLiteral("提示信息|数据库压缩完毕！"));
        // After success no child is visible any more, so the compaction closed all of them first.
        for (QMdiSubWindow *w : m_main->mdiArea->subWindowList())
            QVERIFY(!w->isVisible());
        QCOMPARE(types(QStringLiteral("保留")), 1);
    }

    // Another program writes while the clerk compacts: refused with the reason,
    // and the program works on with its database.
    void compactionRefusedWhileAnotherProgramWrites()
    {
        addType(QStringLiteral("保留"));
        SqliteShell other;
        QVERIFY(other.start(AccessFilePath));
        QVERIFY(other.run("BEGIN; UPDATE T_System SET SystemName = '其他程序' WHERE SystemType = '保留';"));
        ScriptedDialogs dialogs;
        // Triggered through the action rather than run(), the way a real menu click goes. Exactly
        // one box, with the critical icon, must follow.
        m_main->itemByTag(ModuleRegistry::CompactDatabaseCommand)->trigger();
        QCOMPARE(Dialogs::history().size(), 1);
        QVERIFY2(lastBox().startsWith(QStringLiteral("提示信息|数据库压缩失败！")), qPrintable(lastBox()));
        QVERIFY2(lastBox().contains(QStringLiteral("正在被其他程序")), qPrintable(lastBox()));
        QCOMPARE(Dialogs::history().last().icon, Dialogs::Critical);
        QVERIFY(other.run("COMMIT;"));
        QVERIFY(other.quit());
        QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT SystemName FROM T_System WHERE SystemType = '保留'")).toString(),
                 QStringLiteral("其他程序"));
        // A row added after the refusal shows the connection still writes.
        addType(QStringLiteral("压缩之后"));
        QCOMPARE(types(QStringLiteral("压缩之后")), 1);
    }

    // The password dialog: a wrong password keeps it open, the administrator's
    // (id in any letter case) closes it; the question decides.
    void initialisation_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("question answered No") << false;
    }
    // The modal dialog is worked from a zero-delay timer, which fires once run(208) is inside the
    // dialog's event loop. The wrong password gives the first box and must leave the dialog
    // visible. The right one, typed with blanks around it, is accepted, so surrounding blanks are
    // dropped before comparing. The second queued answer goes to the confirmation question.
    void initialisation()
    {
        QFETCH(bool, confirm);
        // A known password for system lets the test type the right one. Rows numbered 9999 in
        // Address and Product show what initialisation deletes and what it keeps.
        QVERIFY(DM->ChangePassword(QStringLiteral("system"), QStringLiteral("secret")));
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Address (ID) VALUES (9999)"));
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Product (ProductID) VALUES (9999)"));
        ScriptedDialogs dialogs;
        dialogs.enqueue(Dialogs::Ok);                                // wrong password
        dialogs.enqueue(confirm ? Dialogs::Yes : Dialogs::No);       // the question
        bool stayedOpen = false;
        QTimer::singleShot(0, this, [&] {
            auto *d = qobject_cast<TfrmClearData *>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->txtPassWord->setText(QStringLiteral("wrong"));
            d->BitBtn1->click();
            stayedOpen = d->isVisible();
            d->txtPassWord->setText(QStringLiteral(" secret "));
            d->BitBtn1->click();
        });
        run(208);
        QVERIFY(stayedOpen);
        QCOMPARE(Dialogs::history().first().text, QStringLiteral("管理员密码输入错误，请重试！  "));
        QCOMPARE(Dialogs::history().at(1).text, QStringLiteral("真的要进行系统初始化吗？"));
        const int addresses = DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM Address")).toInt();
        const int products = DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM Product")).toInt();
        // Confirmed, the addresses are gone while products remain, because the keep-base-data box
        // starts ticked. Answered No, no third box appears and the address is still there.
        if (confirm) {
            QCOMPARE(lastBox(), QStringLiteral("提示|系统初始化完毕！"));
            QCOMPARE(addresses, 0);
            QVERIFY(products > 0);   // base data kept: the box is ticked by default
        } else {
            QCOMPARE(Dialogs::history().size(), 2);
            QVERIFY(addresses > 0);
        }
    }

    // Cancel closes the dialog without showing any box and deletes nothing; the check box is found
    // ticked when the dialog opens.
    void initialisationCancelled()
    {
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Address (ID) VALUES (9999)"));
        ScriptedDialogs dialogs;
        QTimer::singleShot(0, this, [] {
            auto *d = qobject_cast<TfrmClearData *>(QApplication::activeModalWidget());
            QVERIFY(d);
            QVERIFY(d->CheckBox1->isChecked());
            d->BitBtn2->click();
        });
        run(208);
        QVERIFY(Dialogs::history().isEmpty());
        QVERIFY(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM Address")).toInt() > 0);
    }

    // The SQL Server dialogs: the server's statements fail on the embedded test
    // database, which shows the dialogs' failure path.
    void serverBackupDialog()
    {
        // DatabaseName feeds the suggested path, which starts with a drive-E path named after the
        // database and ends with the version and .dat.
        DatabaseName = QStringLiteral("Quillon");
        TfrmDataBak dialog(m_main.get());
        QVERIFY(dialog.edtPath->text().startsWith(QStringLiteral("E:\\Quillon")));
        QVERIFY(dialog.edtPath->text().endsWith(QStringLiteral(" V3.22.dat")));
        const QString existing = m_pf->filePath(QStringLiteral("server.dat"));
        TestFiles::write(existing, "kept");
        dialog.edtPath->setText(existing);
        ScriptedDialogs dialogs;
        // An existing target draws one question; the answer No leaves the file untouched.
        dialogs.enqueue(Dialogs::No);
        dialog.bbtnOk->click();
        QCOMPARE(Dialogs::history().size(), 1);
        QCOMPARE(TestFiles::read(existing), QByteArray("kept"));

        dialog.edtPath->setText(m_pf->filePath(QStringLiteral("new.dat")));
        // On the embedded database the server's backup statement fails. The error box appears, yet
        // the dialog still ends as Accepted and ShowPanel is hidden again.
        dialog.bbtnOk->click();
        QCOMPARE(lastBox(), QStringLiteral("系统信息|数据库备份出错！  "));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.ShowPanel->isVisible());
    }

    // The path starts as AppPath. A missing file is refused with a box; an existing one draws the
    // warning question, and No keeps the database connection open.
    void serverRestoreDialog()
    {
        TfrmDataResume dialog(m_main.get());
        QCOMPARE(dialog.edtPath->text(), AppPath);
        ScriptedDialogs dialogs;
        dialog.edtPath->setText(m_pf->filePath(QStringLiteral("missing.dat")));
        dialog.bbtnOk->click();
        QCOMPARE(lastBox(), QStringLiteral("系统提示|文件不存在，请选择正确的备份文件   "));
        TestFiles::write(m_pf->filePath(QStringLiteral("there.dat")), "x");
        dialog.edtPath->setText(m_pf->filePath(QStringLiteral("there.dat")));
        dialogs.enqueue(Dialogs::No);
        dialog.bbtnOk->click();
        QCOMPARE(lastBox(), QStringLiteral("系统提示|当前数据将会删除且不可恢复，是否继续恢复数据？"));
        QVERIFY(DM->ADOConnection1.isOpen());
    }

    // Templates backed up and imported into the print folder, nested files included.
    void templateRoundTrip()
    {
        // Files are laid out under the print folder before the backup, one of them two folders
        // deep and one that is no template.
        const QString print = Maintenance::printFolder();
        TestFiles::write(print + QStringLiteral("Express/圆通.fr3"), "yt");
        TestFiles::write(print + QStringLiteral("Express/旧/申通.fr3"), "st");
        TestFiles::write(print + QStringLiteral("Invoice/发货单.fr3"), "inv");
        TestFiles::write(print + QStringLiteral("other.dat"), "not a template");
        ScriptedDialogs dialogs;
        // No extension typed: the archiver's default one is added.
        m_answers << m_pf->filePath(QStringLiteral("模板"));
        // With 模板 typed and no extension, the archive is written as 模板.rar next to it, and the
        // suggested name starts with the template-backup prefix.
        run(222);
        QCOMPARE(lastBox(), QStringLiteral("系统信息|模板备份成功！  "));
        QVERIFY(m_asked.last().fileName.startsWith(QStringLiteral("Tollan软件_模板备份_")));
        const QString archive = m_pf->filePath(QStringLiteral("模板.rar"));
        QVERIFY(QFileInfo::exists(archive));

        // Express is deleted and the invoice template changed before the import. The import must
        // bring missing files back, overwrite changed ones, and list each one by its path relative
        // to the print folder; other.dat is not among them.
        QDir(print + QStringLiteral("Express")).removeRecursively();
        TestFiles::write(print + QStringLiteral("Invoice/发货单.fr3"), "changed");
        m_answers << archive;
        run(221);
        QCOMPARE(lastBox(), QStringLiteral("系统信息|模板导入成功！  \n\n已导入：\nExpress/圆通.fr3\nExpress/旧/申通.fr3\nInvoice/发货单.fr3"));
        QCOMPARE(TestFiles::read(print + QStringLiteral("Express/圆通.fr3")), QByteArray("yt"));
        QCOMPARE(TestFiles::read(print + QStringLiteral("Express/旧/申通.fr3")), QByteArray("st"));
        QCOMPARE(TestFiles::read(print + QStringLiteral("Invoice/发货单.fr3")), QByteArray("inv"));
        // The import makes no PrintSet folder inside the print folder.
        QVERIFY(!QFileInfo::exists(print + QStringLiteral("PrintSet")));
    }

    // A template archive is placed through the update guard: a database kept
    // under the print folder is neither replaced nor given a log file. The
    // message says which templates came in and which entries were refused.
    void templateImportKeepsTheDatabase()
    {
        // Setting.INI points DBAddress at a database copied under the print folder, so the
        // archive's entries of the same name, and its -wal log, name the live database. Only the
        // template may come in. The others are listed as refused, the box carries the warning
        // icon, and the database bytes are unchanged, with no -wal file beside them.
        const QString print = Maintenance::printFolder();
        const QString db = print + QStringLiteral("店/Quillon.db");
        QVERIFY(QDir().mkpath(print + QStringLiteral("店")));
        QVERIFY(QFile::copy(m_pf->databasePath(), db));
        const QByteArray before = TestFiles::read(db);
        IniFile(AppPath + QStringLiteral("Setting.INI"))
            .writeString(QStringLiteral("USER SETTING"), QStringLiteral("DBAddress"), QStringLiteral(".\\PrintSet\\店\\Quillon.db"));
        const QString archive = m_pf->filePath(QStringLiteral("templates.rar"));
        TestArchives::write(archive, {{QStringLiteral("店/Quillon.db"), "an empty database"},
                                      {QStringLiteral("店/Quillon.db-wal"), "a log"},
                                      {QStringLiteral("Express/新模板.fr3"), "new"}});
        ScriptedDialogs dialogs;
        m_answers << archive;
        run(221);
        QCOMPARE(Dialogs::history().size(), 1);
        const QString box = lastBox();
        QVERIFY2(box.startsWith(QStringLiteral("系统信息|")), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("模板导入失败")), qPrintable(box));
        // The message is split at 未导入: the part before holds what was imported, the part after
        // what was refused.
        const QString imported = box.section(QStringLiteral("未导入"), 0, 0), refused = box.section(QStringLiteral("未导入"), 1);
        QVERIFY2(imported.contains(QStringLiteral("Express/新模板.fr3")), qPrintable(box));
        QVERIFY2(refused.contains(QStringLiteral("Quillon.db")) && refused.contains(QStringLiteral("Quillon.db-wal")), qPrintable(box));
        QVERIFY2(!refused.contains(QStringLiteral("新模板.fr3")), qPrintable(box));
        QCOMPARE(Dialogs::history().last().icon, Dialogs::Warning);
        QCOMPARE(TestFiles::read(db), before);
        QVERIFY(!QFileInfo::exists(db + QStringLiteral("-wal")));
        QCOMPARE(TestFiles::read(print + QStringLiteral("Express/新模板.fr3")), QByteArray("new"));
    }

    // Templates are found by their names as the shop's Windows finds files:
    // letter case and Unicode form aside. An archive's folder or file whose name
    // differs from one there only so is that one; two of the archive's files
    // that come to one name are one template, the second named and left out.
    void templateNamesAsTheProgramFindsThem_data()
    {
        QTest::addColumn<QStringList>("there");     // in the print folder before, "name=bytes"
        QTest::addColumn<QStringList>("archive");   // "name=bytes"
        QTest::addColumn<QStringList>("after");     // every file of the print folder after
        QTest::addColumn<QStringList>("listed");    // ListTemplates of Express/
        QTest::addColumn<QString>("said");          // part of the message
        QTest::newRow("a folder named express/") << QStringList() << QStringList{"express/圆通.fr8=yt"}
                                                 << QStringList{"Express/圆通.fr8=yt"} << QStringList{"圆通"} << "Express/圆通.fr8";
        QTest::newRow("two names differing only by case")
            << QStringList() << QStringList{"Express/SF.fr8=one", "Express/sf.fr8=two"} << QStringList{"Express/SF.fr8=one"}
            << QStringList{"SF"} << "Express/sf.fr8 与 Express/SF.fr8 的名称只有大小写或写法不同";
        QTest::newRow("a name differing by case from one there")
            << QStringList{"Express/sf.fr8=old"} << QStringList{"Express/SF.fr8=new"} << QStringList{"Express/sf.fr8=new"}
            << QStringList{"sf"} << "Express/sf.fr8";
        QTest::newRow("a name in another Unicode form than one there")
            << QStringList{QStringLiteral("Express/Cafe\u0301.fr8=old")} << QStringList{QStringLiteral("Express/Caf\u00E9.fr8=new")}
            << QStringList{QStringLiteral("Express/Cafe\u0301.fr8=new")} << QStringList{QStringLiteral("Cafe\u0301")} << "Express/Caf";
    }
    // Each row empties the print folder, writes the files of "there", builds an archive from
    // "archive", and imports it. It then compares every file left, as sorted "relative
    // path=content" strings, and what ListTemplates gives for Express. In the case row, SF.fr8=one
    // is kept and sf.fr8 is left out and named in the message.
    void templateNamesAsTheProgramFindsThem()
    {
        QFETCH(QStringList, there);
        QFETCH(QStringList, archive);
        QFETCH(QStringList, after);
        QFETCH(QStringList, listed);
        QFETCH(QString, said);
        const QString print = Maintenance::printFolder();
        // Emptied first, so "after" lists only what the row itself puts there.
        QDir(print).removeRecursively();
        for (const QString &f : there)
            TestFiles::write(print + f.section(QLatin1Char('='), 0, 0), f.section(QLatin1Char('='), 1).toUtf8());
        QList<Entry> entries;
        for (const QString &f : archive)
            entries.append({f.section(QLatin1Char('='), 0, 0), f.section(QLatin1Char('='), 1).toUtf8()});
        const QString rar = m_pf->filePath(QStringLiteral("templates.rar"));
        TestArchives::write(rar, entries);
        ScriptedDialogs dialogs;
        m_answers << rar;
        run(221);
        QVERIFY2(lastBox().contains(said), qPrintable(lastBox()));
        QStringList files;
        QDirIterator it(print, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Each file becomes its path relative to the print folder, then '=', then its content,
            // the form the rows are written in.
            files << QDir(print).relativeFilePath(path) + QLatin1Char('=') + QString::fromUtf8(TestFiles::read(path));
        }
        files.sort();
        QCOMPARE(files, after);
        QCOMPARE(ListTemplates(print + QStringLiteral("Express")), listed);
    }

    void templateImportFailures_data()
    {
        QTest::addColumn<QString>("archive");   // of tests/data/hostile/archiver/; empty: no archive at all
        QTest::addColumn<bool>("programMissing");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("not an archive") << QString() << false << QStringList{"系统信息|模板导入失败！  "};
        QTest::newRow("extractor missing")
            << QString() << true << QStringList{"错误|在当前目录没找到 UnZLib.DLL 文件!", "系统信息|模板导入失败！  "};
        // One 8 MB file and 400 hard links to it, renamed: 3.2 GB of copies.
        QTest::newRow("a11-hardlink-copies.tar.gz") << "a11-hardlink-copies.tar.gz" << false << QStringList{"系统信息|模板导入失败！  "};
        // 256 MB of zeros under ".", which makes nothing; 2,000 sparse files of 250 MB each.
        QTest::newRow("a20b-dot-data-256m.tar.gz") << "a20b-dot-data-256m.tar.gz" << false << QStringList{"系统信息|模板导入失败！  "};
        QTest::newRow("a22-sparse-map-far.tar.gz") << "a22-sparse-map-far.tar.gz" << false << QStringList{"系统信息|模板导入失败！  "};
        // An archive of a folder and nothing in it: nothing is imported, and the clerk is told so.
        QTest::newRow("nothing in it") << "made:folder only" << false << QStringList{"系统信息|模板导入失败！  "};
        // Ten bzip2 entries of 25 MB of words in 7 MB: once taken after 18 to 23 s.
        QTest::newRow("a zip of bzip2 entries of words") << "made:bzip2 words" << false << QStringList{"系统信息|模板导入失败！  "};
    }
    // Every row must end in exactly the listed boxes, compared by caption and first line of text,
    // and must leave the print folder's entries, hidden ones included, as they were before.
    void templateImportFailures()
    {
        QFETCH(QString, archive);
        QFETCH(bool, programMissing);
        QFETCH(QStringList, boxes);
        if (programMissing)
            QFile::remove(AppPath + QStringLiteral("UnZLib.DLL"));
        const QString rar = m_pf->filePath(QStringLiteral("bad.rar"));
        // Garbage bytes under a .rar name make the no-archive case.
        if (archive.isEmpty())
            TestFiles::write(rar, "garbage");
        else if (archive == QLatin1String("made:folder only"))
            TestFiles::write(rar, TestArchives::tarHeader("Express/", 0, AE_IFDIR) + QByteArray(1024, '\0'));
        else if (archive == QLatin1String("made:bzip2 words"))
            TestArchives::zipOfBzip2Words(rar, 10, 25 << 20);
        else
            QVERIFY(QFile::copy(qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/archiver/") + archive, rar));
        const QStringList before = QDir(Maintenance::printFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        ScriptedDialogs dialogs;
        m_answers << rar;
        run(221);
        QStringList shown;
        // Only the first line of each text is kept, because the failure box may add lines of
        // detail after it.
        for (const auto &s : Dialogs::history())
            shown << s.caption + QLatin1Char('|') + s.text.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(shown, boxes);
        if (archive == QLatin1String("made:folder only"))
            QVERIFY2(Dialogs::history().last().text.contains(QStringLiteral("没有导入任何模板")), qPrintable(Dialogs::history().last().text));
        if (archive == QLatin1String("made:bzip2 words"))
            QVERIFY2(Dialogs::history().last().text.contains(QStringLiteral("工作量太大")), qPrintable(Dialogs::history().last().text));
        // No entry may be added to the print folder or removed from it by a failed import.
        QCOMPARE(QDir(Maintenance::printFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }
};

// Builds the application object the widgets need and runs every private slot as a test, each with
// its data rows.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
