/*
 * Drives the system-parameter form and the input-method dialog through a WindowFixture that has an
 * automatic login stored, then checks both the SysParam row and the settings file. Each test's
 * init rewrites the SysParam row to known delimiters and kinds and reloads the parameters, so
 * every test starts from PrintKind 1, UniteKind 2 and the company name 小店. open() installs a
 * scripted text prompt before the form is built; the prompt answers from m_sample and m_confirm
 * and records each question in m_prompts. HOME and the XDG folders point into one temporary
 * directory that is emptied after each test, so the hand-over files stay out of the real home.
 */
#include "admin/SetIME.h"
#include "admin/SysParam.h"
#include "foundation/Prompt.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "foundation/HandOverRegistration.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RadioGroup.h"
#include "tests/support/WindowFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <optional>

// The parameter form on the shipped settings row, with an automatic login
// stored, and the browser registration under a temporary home.
class TestSysParam : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void testResultText_data();
    void testResultText();
    void cancelAfterATestChangesNothing();
    void testUsesTheSavedDelimiters();
    void emptyOrCancelledSampleShowsNothing();
    void confirmSavesRowAndSettings();
    void autoLoginTick();
    void repairAndRemoveTheHandOverEntry();
    void inputMethodIsStored();
    void hourglassUntilShown();

private:
    // Reads one column of the single SysParam row straight from the database, so a test can tell
    // what was written apart from what the form shows; the name is pasted into the SQL unquoted.
    QString column(const QString &name)
    {
        return DM->ADOConnection1.scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM SysParam")).toString();
    }
    QString userPW() const
    {
        // The automatic-login password in the user section of the settings file; an empty result
        // means no automatic login is stored.
        return IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("UserPW"));
    }
    // Installs the scripted prompt first, so the form's test buttons get their sample text from
    // m_sample.
    TfrmSysParam *open();
    // Holds HOME and the XDG folders for the whole test program; only its contents are wiped
    // between tests.
    QTemporaryDir m_home;
    std::unique_ptr<WindowFixture> m_fx;
    // Reset in cleanup() ahead of the fixture.
    std::unique_ptr<Prompt::ScriptedText> m_text;
    // Every prompt the form asked, in order, so a test can tell which test button ran.
    QStringList m_prompts;
    QString m_sample;
    // What the scripted prompt returns: false stands for a cancelled prompt.
    bool m_confirm = true;
};

void TestSysParam::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set once, before any window exists, so every later lookup under the home lands in the
    // temporary directory.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
}

void TestSysParam::init()
{
    // Automatic login for system with an empty password; the fixture must be valid before its SQL
    // runs.
    m_fx = std::make_unique<WindowFixture>(TestUsers::autoLogin(QStringLiteral("system"), QString()));
    QVERIFY(m_fx->isValid());
    // Colour between 颜色: and ;, item code between [ and ]. PrintKind 1 puts the first combo at
    // index 1 and UniteKind 2 puts the radio group at item 2, as cancelAfterATestChangesNothing
    // checks.
    m_fx->exec({QStringLiteral("UPDATE SysParam SET Color_QZ='颜色:', Color_HZ=';', ProductNO_QZ='[', ProductNO_HZ=']', "
                               "PrintKind=1, UniteKind=2, ViewKindAfterCJ=0, CompanyName='小店'")});
    // The loaded parameters are brought in line with the row just written, so the SysParams checks
    // start from these values too.
    DM->LoadSysParams();
    m_prompts.clear();
    m_sample.clear();
    m_confirm = true;
}

void TestSysParam::cleanup()
{
    m_text.reset();
    m_fx.reset();
    // Removes what a test wrote under the home, such as the hand-over script and scheme entry,
    // then recreates the empty folder for the next test.
    QDir(m_home.path()).removeRecursively();
    QDir().mkpath(m_home.path());
}

TfrmSysParam *TestSysParam::open()
{
    // The text handed back is m_sample and the result is m_confirm, so an empty sample or a false
    // confirm stands for an empty or cancelled answer.
    m_text = std::make_unique<Prompt::ScriptedText>([this](const QString &prompt, QString *text) {
        m_prompts << prompt;
        *text = m_sample;
        return m_confirm;
    });
    return m_fx->open<TfrmSysParam>();
}

void TestSysParam::testResultText_data()
{
    // Button 1 asks for a title and takes the item code between the saved [ and ], so 夏装[A-12]新款
    // gives A-12. Button 4 reads a memo with 颜色: and ;. For button 5 no delimiters are saved, so
    // its second line ends empty. An empty sample gives an empty text.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("shown");
    QTest::newRow("item code from a title") << 1 << "夏装[A-12]新款" << "宝贝标题为：夏装[A-12]新款\r\n货号简称为：A-12";
    QTest::newRow("colour from a memo") << 4 << "颜色:红;尺码:L" << "卖家备忘为：颜色:红;尺码:L\r\n颜色为：红";
    QTest::newRow("no delimiters saved") << 5 << "尺码:L" << "卖家备忘为：尺码:L\r\n规格/尺码为：";
    QTest::newRow("empty sample") << 4 << "" << "";
}

void TestSysParam::testResultText()
{
    QFETCH(int, button);
    QFETCH(QString, sample);
    QFETCH(QString, shown);
    // Static, so it is checked without opening a form.
    QCOMPARE(TfrmSysParam::TestResultText(button, sample), shown);
}

void TestSysParam::cancelAfterATestChangesNothing()
{
    auto *w = open();
    ScriptedDialogs sd;
    // The form shows what init() wrote: PrintKind 1 at index 1, UniteKind 2 at item 2, and 小店.
    QCOMPARE(w->RzComboBox1->currentIndex(), 1);
    QCOMPARE(w->RzRadioGroup1->itemIndex(), 2);
    QCOMPARE(w->RzDBEdit1->text(), QStringLiteral("小店"));
    w->RzDBEdit1->setText(QStringLiteral("小店铺"));
    // Return commits the edit, so the new name is pending on the form when cancel is clicked.
    QTest::keyClick(w->RzDBEdit1, Qt::Key_Return);
    w->RzComboBox1->setCurrentIndex(3);
    m_sample = QStringLiteral("颜色:蓝;");
    // A test run in the middle must not save what the form holds.
    w->cxButton4->click();
    QCOMPARE(sd.lastText(), QStringLiteral("卖家备忘为：颜色:蓝;\r\n颜色为：蓝"));
    QCOMPARE(sd.shown().last().caption, QStringLiteral("提示"));
    // Cancel leaves the row and SysParams at 小店 and PrintKind 1, and leaves the automatic login
    // stored.
    w->BitBtn2->click();
    QCOMPARE(column(QStringLiteral("CompanyName")), QStringLiteral("小店"));
    QCOMPARE(column(QStringLiteral("PrintKind")).toInt(), 1);
    QCOMPARE(SysParams.CompanyName, QStringLiteral("小店"));
    QCOMPARE(SysParams.PrintKind, 1);
    QVERIFY(!userPW().isEmpty());
}

void TestSysParam::testUsesTheSavedDelimiters()
{
    auto *w = open();
    ScriptedDialogs sd;
    // A prefix changed on the form but not confirmed is not the one tried.
    QLineEdit *prefix = nullptr;
    // Found by its text: the edit that shows the saved prefix 颜色:.
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        if (e->text() == QStringLiteral("颜色:"))
            prefix = e;
    QVERIFY(prefix);
    prefix->setText(QStringLiteral("色="));
    QTest::keyClick(prefix, Qt::Key_Return);
    // The sample carries both the saved prefix and the typed one; a result of 红 rather than 绿
    // shows that the saved 颜色: was used.
    m_sample = QStringLiteral("颜色:红;色=绿;");
    w->cxButton4->click();
    QCOMPARE(m_prompts, QStringList{QStringLiteral("请输入卖家备忘:")});
    QVERIFY(sd.lastText().endsWith(QStringLiteral("颜色为：红")));
    // The title button asks its own prompt.
    w->cxButton1->click();
    QCOMPARE(m_prompts.last(), QStringLiteral("请输入宝贝标题:"));
}

void TestSysParam::emptyOrCancelledSampleShowsNothing()
{
    auto *w = open();
    ScriptedDialogs sd;
    // Button 2 gets an empty answer and button 3 a cancelled one: both prompts are asked, and
    // neither shows a result message.
    m_sample = QString();
    w->cxButton2->click();
    m_sample = QStringLiteral("x");
    m_confirm = false;
    w->cxButton3->click();
    QCOMPARE(m_prompts.size(), 2);
    QVERIFY(sd.shown().isEmpty());
}

void TestSysParam::confirmSavesRowAndSettings()
{
    auto *w = open();
    // The apostrophe checks that the name reaches the row intact through the SQL.
    w->RzDBEdit1->setText(QStringLiteral("新店'名"));
    QTest::keyClick(w->RzDBEdit1, Qt::Key_Return);
    // Combo 1 at index 3, combo 2 at index 1 and radio item 0 should be stored as PrintKind 3,
    // ViewKindAfterCJ 1 and UniteKind 0.
    w->RzComboBox1->setCurrentIndex(3);
    w->RzComboBox2->setCurrentIndex(1);
    w->RzRadioGroup1->setItemIndex(0);
    QCheckBox *rpt = nullptr;
    for (QCheckBox *c : w->findChildren<QCheckBox *>())
        if (c->text() == QStringLiteral("将报表格式保存在数据库里。"))
            rpt = c;
    QVERIFY(rpt);
    // Ticking report storage should set the column, SysParams.isRptSaveToTable and ReportsInTable.
    rpt->click();
    w->BitBtn1->click();
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(column(QStringLiteral("CompanyName")), QStringLiteral("新店'名"));
    QCOMPARE(column(QStringLiteral("PrintKind")).toInt(), 3);
    QCOMPARE(column(QStringLiteral("ViewKindAfterCJ")).toInt(), 1);
    QCOMPARE(column(QStringLiteral("UniteKind")).toInt(), 0);
    QCOMPARE(column(QStringLiteral("isRptSaveToTable")).toInt(), 1);
    // The running program uses the new values at once.
    QCOMPARE(SysParams.CompanyName, QStringLiteral("新店'名"));
    QCOMPARE(SysParams.PrintKind, 3);
    QVERIFY(SysParams.isRptSaveToTable);
    QVERIFY(ReportsInTable);
    // The tick was left on: the automatic login stays.
    QVERIFY(!userPW().isEmpty());
}

void TestSysParam::autoLoginTick()
{
    auto *w = open();
    QVERIFY(w->RzCheckBox1->isVisible());
    // Unticking and confirming empties UserPW in the settings and turns automatic login off.
    w->RzCheckBox1->setChecked(false);
    w->BitBtn1->click();
    QCOMPARE(userPW(), QString());
    QVERIFY(!DM->AutoLogin());
    // Without a stored password there is nothing to switch off.
    auto *again = open();
    QVERIFY(!again->RzCheckBox1->isVisible());
}

void TestSysParam::repairAndRemoveTheHandOverEntry()
{
    auto *w = open();
    // Before any repair there is no hand-over entry to list.
    QCOMPARE(w->RzComboBox3->count(), 0);
    QCOMPARE(w->BookmarkEdit->text(), HandOver::bookmarkText());
    ScriptedDialogs sd;
    // Repair writes the script and scheme entry under the temporary home and lists the single menu
    // name.
    w->cxButton8->click();
    QCOMPARE(sd.lastText(), QStringLiteral("修复成功，请关闭IE浏览器再重新打开！"));
    QCOMPARE(sd.shown().last().caption, QStringLiteral("提示"));
    QVERIFY(QFile::exists(HandOver::scriptPath()));
    QVERIFY(QFile::exists(HandOver::schemeEntryPath()));
    QCOMPARE(w->RzComboBox3->count(), 1);
    QCOMPARE(w->RzComboBox3->itemText(0), QStringLiteral("采集/打印当前页-Tollan软件(&D)"));

    // A name that is not ours removes nothing.
    w->RzComboBox3->setCurrentText(QStringLiteral("别的"));
    w->cxButton7->click();
    QVERIFY(QFile::exists(HandOver::scriptPath()));
    w->RzComboBox3->setCurrentIndex(0);
    // The listed name removes both files, empties the list and clears the current text.
    w->cxButton7->click();
    QVERIFY(!QFile::exists(HandOver::scriptPath()));
    QVERIFY(!QFile::exists(HandOver::schemeEntryPath()));
    QCOMPARE(w->RzComboBox3->count(), 0);
    QCOMPARE(w->RzComboBox3->currentText(), QString());
}

void TestSysParam::inputMethodIsStored()
{
    // The dialog starts at the current name; on confirm the text is trimmed, so '  ibus ' is used
    // and stored as ibus.
    CurrentImeName = QStringLiteral("fcitx");
    auto *w = m_fx->open<TfrmSetIME>();
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("fcitx"));
    w->ComboBox1->setCurrentText(QStringLiteral("  ibus "));
    w->BitBtn1->click();
    QCOMPARE(CurrentImeName, QStringLiteral("ibus"));
    QCOMPARE(IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("ImeName")), QStringLiteral("ibus"));
}

namespace {
// The override cursor at the moment a parameter window is shown.
class ShowWatch : public QObject {
public:
    // Cursor shape at the first Show of a parameter form; empty when no form was shown while the
    // filter was installed.
    std::optional<Qt::CursorShape> atShow;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the first Show counts; no override cursor is recorded as the arrow.
        if (event->type() == QEvent::Show && qobject_cast<TfrmSysParam *>(watched) && !atShow)
            atShow = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        // Only watches and never consumes the event.
        return false;
    }
};
} // namespace

// The window reads the settings row and the hand-over entries as it opens: the
// hourglass shows from its making until it is on screen, and goes then.
void TestSysParam::hourglassUntilShown()
{
    ShowWatch watch;
    // Installed only around open(), so only the form's first showing is seen.
    qApp->installEventFilter(&watch);
    TfrmSysParam *w = open();
    qApp->removeEventFilter(&watch);
    QVERIFY(watch.atShow.has_value());
    QCOMPARE(*watch.atShow, Qt::WaitCursor);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Polled, since the cursor may be restored only after exposure.
    QTRY_VERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestSysParam)
#include "tst_sysparam.moc"
