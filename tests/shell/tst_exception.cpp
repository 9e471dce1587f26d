/*
 * Checks how raw error texts become the message, caption, icon and show flag the user sees. It
 * covers TranslateException called directly, AppException, the application's event hook and
 * UiError::report, and the last three are observed through a ScriptedDialogs recorder. Each data
 * function supplies input strings with expected results, and the matching test fetches the columns
 * and compares them field by field. The database flag on TranslateException is tested separately,
 * including inputs where Qt's appended words are in Chinese. main builds a QuillonApplication so
 * that exceptions thrown from event handlers meet the program's own hook.
 */
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include "shell/ExceptionTranslator.h"
#include "shell/ProgramStart.h"
#include <QtTest>

// Registers Dialogs::Icon with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(Dialogs::Icon)

namespace {

// The expected text for every connection-failure row, shared so that all five such rows compare
// against one string.
const QString kConnectionText = QStringLiteral("客户端连接数据库服务器中断。\r\n\r\n网络可能出现间歇性断开，或SQL数据库服务被关闭。\r\n"
                                               "也有可能服务器（计算机）被关机或正在重启。\r\n\r\n请先关闭软件，并尝试重新打开。");

// Throws what it is told when it receives its event, as a window's handler would.
class Thrower : public QObject {
public:
    // Must be assigned before an event is delivered, because calling an empty std::function throws
    // std::bad_function_call instead of the intended exception.
    std::function<void()> action;
    bool event(QEvent *e) override
    {
        // Only QEvent::User runs the action, and returning true marks it handled; any other event
        // type goes to the base class so the object keeps its normal behaviour.
        if (e->type() == QEvent::User) {
            // The exception leaves event() and propagates into whatever delivered the event
            // (sendEvent or the event loop), which is where the application object's hook is
            // tested.
            action();
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

class TestException : public QObject {
    Q_OBJECT
private slots:
    void translate_data();
    void translate();
    void databaseMessagesInChinese_data();
    void databaseMessagesInChinese();
    void handlerShowsTranslatedText();
    void eventHandlerErrorsReachTheUser();
    void qtsWordsMakeNoEnglishChinese_data();
    void qtsWordsMakeNoEnglishChinese();
};

// Some rows show the order of the checks. In "connection beats primary key", a text that matches
// both the connection case and the primary-key case yields the connection message. In "case
// matters", lower-case "primary key" is not recognised and comes back unchanged.
void TestException::translate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Dialogs::Icon>("icon");
    QTest::addColumn<bool>("show");
    const QString sys = QStringLiteral("系统提示");
    const QString conn = QStringLiteral("连接失败");
    using D = Dialogs;

    QTest::newRow("connection text") << "[DBNETLIB]连接失败" << kConnectionText << conn << D::Critical << true;
    QTest::newRow("connection beats primary key") << "连接失败 PRIMARY KEY" << kConnectionText << conn << D::Critical << true;
    QTest::newRow("freetds unreachable") << "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist"
                                         << kConnectionText << conn << D::Critical << true;
    QTest::newRow("odbc link failure") << "[unixODBC][FreeTDS][SQL Server]Communication link failure QODBC: Unable to execute statement"
                                       << kConnectionText << conn << D::Critical << true;
    QTest::newRow("not connected") << "数据库未连接" << kConnectionText << conn << D::Critical << true;
    // The quoted field name is lifted from the input into the message: 'Qty' in gives 'Qty' in the
    // translation.
    QTest::newRow("invalid field value") << "Invalid value for field 'Qty'" << "'Qty' 字段的值输入错误，请重新输入！" << sys << D::Information << true;
    QTest::newRow("date and time") << "'2011-13-45' is not a valid date and time"
                                   << "'2011-13-45' 不是一个有效的日期，请重新输入！\r  正确格式：2011-10-01" << sys << D::Information << true;
    // Unlike the date-and-time row, the quoted value is not carried into the expected message.
    QTest::newRow("date only") << "'abc' is not a valid date" << "不是一个有效的日期，请重新输入！\r  正确格式：2011-10-01" << sys
                               << D::Information << true;
    QTest::newRow("integer") << "'1x' is not a valid integer value" << "'1x' 不是一个有效的整数，请重新输入！" << sys << D::Information << true;
    QTest::newRow("float") << "'1,,2' is not a valid floating point value" << "'1,,2' 不是一个有效的小数，请重新输入！" << sys
                           << D::Information << true;
    QTest::newRow("grid input") << "Invalid input value.  Use escape key to abandon changes" << "数据输入错误，请按Esc键后重输！" << sys
                                << D::Information << true;
    QTest::newRow("sql server null") << "Cannot insert the value NULL into column 'ID'" << "数据不完整。" << sys << D::Information << true;
    QTest::newRow("sqlite not null") << "NOT NULL constraint failed: UserInfo.UserId Unable to fetch row" << "数据不完整。" << sys
                                     << D::Information << true;
    QTest::newRow("sql server primary key") << "Violation of PRIMARY KEY constraint 'PK_Role'. Cannot insert duplicate key"
                                            << "主键值输入重复，请检查！" << sys << D::Information << true;
    QTest::newRow("sqlite unique") << "UNIQUE constraint failed: Role.RoleID Unable to fetch row" << "主键值输入重复，请检查！" << sys
                                   << D::Information << true;
    QTest::newRow("required field") << "Field 'Name' must have a value" << "'Name' 不能为空，请重新输入。" << sys << D::Warning << true;
    QTest::newRow("record locked") << "Record locked by another user" << "你现在不能修改这笔资料,因为其它用户正在修改该笔资料。" << sys
                                   << D::Information << true;
    QTest::newRow("sqlite locked") << "database is locked Unable to fetch row" << "你现在不能修改这笔资料,因为其它用户正在修改该笔资料。"
                                   << sys << D::Information << true;
    QTest::newRow("no printer") << "There is no default printer currently selected" << "没有默认打印机，请检查打印机设置！" << sys
                                << D::Warning << true;
    QTest::newRow("printer dll") << "Error in IMFNT5.DLL" << "请检查打印机是否正常连接！" << sys << D::Warning << true;
    // Silenced texts expect "." as the message, the system caption and show false; their icon
    // column is not checked.
    QTest::newRow("cancelled print") << "Printer is not currently printing" << "." << sys << D::Information << false;
    QTest::newRow("out of bounds") << "Value out of bounds" << "数据超出范围，请重新输入。" << sys << D::Warning << true;
    QTest::newRow("out of memory") << "std::bad_alloc" << "内存不足，操作没有完成：要处理的文件或数据太大。" << sys << D::Warning << true;
    QTest::newRow("client library") << "Error loading MIDAS.DLL" << "." << sys << D::Information << false;
    QTest::newRow("no result set") << "CommandText does not return a result set" << "." << sys << D::Information << false;
    QTest::newRow("already done") << "您已进行过相关操作了" << "." << sys << D::Information << false;
    QTest::newRow("case matters") << "primary key violated" << "primary key violated" << sys << D::Information << true;
    // Unrecognised text passes through unchanged as the message, with the system caption and the
    // Information icon.
    QTest::newRow("anything else") << "磁盘已满" << "磁盘已满" << sys << D::Information << true;
}

void TestException::translate()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(Dialogs::Icon, icon);
    QFETCH(bool, show);
    const TranslatedError t = TranslateException(input);
    QCOMPARE(t.message, message);
    QCOMPARE(t.caption, caption);
    QCOMPARE(t.show, show);
    // The icon is compared only for shown errors, so rows with show false may carry any icon
    // value.
    if (show)
        QCOMPARE(t.icon, icon);
}

// With the database flag, English engine texts that have no specific case are wrapped under a
// generic failure line, and text already in Chinese is left as it is. The older translation cases
// are still tried first, as the last row shows.
void TestException::databaseMessagesInChinese_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("keyless row gone") << "Row cannot be located for updating. Some values may have been changed since it was last read."
                                      << "要保存的记录已被删除或已被其他用户修改，请刷新后重试。";
    QTest::newRow("read-only file") << "attempt to write a readonly database Unable to fetch row"
                                    << "无法写入数据库：数据库文件、其 -wal/-shm 文件或所在文件夹为只读，请检查权限。";
    QTest::newRow("read-only folder") << "unable to open database file Unable to execute statement"
                                      << "无法写入数据库：数据库文件、其 -wal/-shm 文件或所在文件夹为只读，请检查权限。";
    QTest::newRow("disk full") << "database or disk is full" << "磁盘已满或读写出错，数据没有保存。";
    // The table name after "no such table:" is carried into the message, here Fee.
    QTest::newRow("missing table") << "no such table: Fee Unable to execute statement" << "数据库中找不到表 Fee。";
    QTest::newRow("too long") << "[FreeTDS][SQL Server]String or binary data would be truncated." << "输入的内容太长，超出了字段的长度。";
    QTest::newRow("server time-out") << "[FreeTDS][SQL Server]Query timeout expired" << "数据库服务器响应超时，请稍后重试。";
    // The generic line, a blank line, and then the input unchanged: "weird engine failure" appears
    // verbatim after the header.
    QTest::newRow("unknown English") << "weird engine failure" << "数据库操作失败。\r\n\r\nweird engine failure";
    QTest::newRow("already Chinese") << "字段 'x' 不存在" << "字段 'x' 不存在";
    QTest::newRow("original cases first") << "UNIQUE constraint failed: Role.RoleID" << "主键值输入重复，请检查！";
}

// Each row is checked twice: once directly with the database flag, and once by throwing a DbError
// through AppException. The second pass passes no flag, so the handler must treat a DbError as
// database text to produce the same message.
void TestException::databaseMessagesInChinese()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    QCOMPARE(TranslateException(input, true).message, message);
    // Reaching the handler as the data layer's exception gives the same text.
    ScriptedDialogs sd;
    AppException(std::make_exception_ptr(DbError(input)));
    QCOMPARE(sd.lastText(), message);
}

// The database layer puts Qt's own words after the engine's ("Unable to fetch
// row", "无法获取行" once Qt's Chinese texts are loaded): they do not make the
// engine's English Chinese. A server that answers in Chinese is kept.
void TestException::qtsWordsMakeNoEnglishChinese_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("statementWords");   // DatabaseTextInWords
    QTest::addColumn<QString>("message");          // TranslateException, from the database
    // What DatabaseTextInWords gives for an engine statement failure, whichever language Qt's
    // suffix is in.
    const QString stepText = QStringLiteral("数据库不能执行这一步的语句。");
    QTest::newRow("engine's English, Qt's Chinese")
        << QStringLiteral("cannot VACUUM from within a transaction 无法获取行") << stepText
        << QStringLiteral("数据库操作失败。\r\n\r\ncannot VACUUM from within a transaction 无法获取行");
    QTest::newRow("engine's English, Qt's English") << QStringLiteral("cannot VACUUM from within a transaction Unable to fetch row")
                                                    << stepText
                                                    << QStringLiteral("数据库操作失败。\r\n\r\ncannot VACUUM from within a transaction Unable to fetch row");
    // A server that already answers in Chinese passes through both functions unchanged, suffix
    // included.
    QTest::newRow("a server in Chinese") << QStringLiteral("[FreeTDS][SQL Server]对象名 'x' 无效。 无法执行语句")
                                         << QStringLiteral("[FreeTDS][SQL Server]对象名 'x' 无效。 无法执行语句")
                                         << QStringLiteral("[FreeTDS][SQL Server]对象名 'x' 无效。 无法执行语句");
}

void TestException::qtsWordsMakeNoEnglishChinese()
{
    QFETCH(QString, input);
    QFETCH(QString, statementWords);
    QFETCH(QString, message);
    // installProgramLook is expected to load Qt's Chinese texts; the translate check confirms it
    // before the row is judged, so the first row's suffix is what the database layer would really
    // append.
    QVERIFY(installProgramLook());
    QCOMPARE(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"), QStringLiteral("无法获取行"));
    QCOMPARE(DatabaseTextInWords(input), statementWords);
    QCOMPARE(TranslateException(input, true).message, message);
}

// A silenced printer text shows no dialog, while a required-field text shows exactly one, with the
// field name kept, a Warning icon and only an Ok button.
void TestException::handlerShowsTranslatedText()
{
    ScriptedDialogs sd;
    AppException(QStringLiteral("Printer is not currently printing"));
    QVERIFY(sd.shown().isEmpty());
    AppException(QStringLiteral("Field 'Name' must have a value"));
    QCOMPARE(sd.shown().size(), 1);
    QCOMPARE(sd.shown().first().text, QStringLiteral("'Name' 不能为空，请重新输入。"));
    QCOMPARE(sd.shown().first().icon, Dialogs::Warning);
    QCOMPARE(sd.shown().first().buttons, Dialogs::Buttons(Dialogs::Ok));
}

// Covers three ways an error can leave an event handler: a synchronous sendEvent, a posted event
// dispatched by processEvents, and AbortOperation, which must show nothing.
void TestException::eventHandlerErrorsReachTheUser()
{
    // The hook under test belongs to QuillonApplication, so the test fails early if main built a
    // different application type.
    QVERIFY(qobject_cast<QuillonApplication *>(qApp));
    ScriptedDialogs sd;
    Thrower t;

    t.action = [] { throw DbError(QStringLiteral("UNIQUE constraint failed: Role.RoleID")); };
    QEvent direct(QEvent::User);
    QCoreApplication::sendEvent(&t, &direct);
    QCOMPARE(sd.lastText(), QStringLiteral("主键值输入重复，请检查！"));

    // A standard exception with no matching case reaches the user as its own text.
    t.action = [] { throw std::runtime_error("磁盘已满"); };
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(sd.lastText(), QStringLiteral("磁盘已满"));

    // Compared by count rather than text, because lastText would still hold the previous message
    // even if nothing new was shown.
    const int before = int(sd.shown().size());
    t.action = [] { throw AbortOperation{}; };
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(int(sd.shown().size()), before);

    // Failures the grid and editors catch themselves take the same way.
    UiError::report(std::make_exception_ptr(DbError(QStringLiteral("NOT NULL constraint failed: Fee.Type"))));
    QCOMPARE(sd.lastText(), QStringLiteral("数据不完整。"));
}

// The program's own application object, so its error hook is what is tested.
int main(int argc, char *argv[])
{
    // Created before the test object; qExec then runs the private slots in declaration order,
    // running each _data slot before its test.
    QuillonApplication app(argc, argv);
    TestException tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_exception.moc"
