/*
 * Turns error texts into the sentence, icon and caption the user sees. TranslateException tries
 * its cases in a fixed order and the first match wins: lost connections, memory, the field
 * editors' texts, missing and duplicate values, locks, printers and the silent cases, then
 * translateDatabaseText's engine texts. Anything left is shown as it stands, or for database
 * errors with a Chinese lead unless the engine's words already hold Chinese. DatabaseTextInWords
 * uses only the engine cases. The AppException overloads show at most one box, and
 * QuillonApplication routes exceptions from event handlers and from UiError's handler into them.
 */
#include "shell/ExceptionTranslator.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/widgets/UiError.h"
#include <QCoreApplication>
#include <algorithm>
#include <initializer_list>

namespace {

// Matching is a case-sensitive plain substring search, which is why some lists carry both
// spellings, as "query timeout" and "Query timeout".
bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *n : needles)
        if (text.contains(QLatin1String(n)))
            return true;
    return false;
}

// The text before `phrase` with the blank that starts the phrase; empty when absent.
QString partBefore(const QString &message, const QString &phrase)
{
    const qsizetype at = message.indexOf(phrase);
    // The blank at the match is kept. For "abc is not a valid integer value" and the phrase " is
    // not a valid integer value", at is 3 and the result is "abc ", so the Chinese sentence
    // follows a blank.
    return at < 0 ? QString() : message.left(at + 1);
}

bool hasChinese(const QString &text)
{
    // Only the CJK Unified Ideographs block counts, so Chinese punctuation or full-width digits
    // alone do not make a text Chinese.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// The engine's own words: the database layer puts Qt's after them ("Unable to
// fetch row"), in Chinese once Qt's Chinese texts are loaded, and those make no
// English of the engine's Chinese.
QString engineWords(const QString &text)
{
    static const std::initializer_list<std::pair<const char *, const char *>> qtWords = {
        {"QSQLiteResult", "Unable to fetch row"},
        {"QSQLiteResult", "Unable to execute statement"},
        {"QSQLiteResult", "Unable to execute multiple statements at a time"},
        {"QSQLiteResult", "Unable to bind parameters"},
        {"QSQLiteResult", "Parameter count mismatch"},
        {"QSQLiteResult", "No query"},
        {"QSQLiteDriver", "Unable to begin transaction"},
        {"QSQLiteDriver", "Unable to commit transaction"},
        {"QSQLiteDriver", "Unable to rollback transaction"},
        {"QODBCResult", "Unable to execute statement"},
        {"QODBCResult", "Unable to fetch next"},
    };
    const QString t = text.trimmed();
    // Each phrase is tried in English and as translated under its context, and the first one that
    // ends the trimmed text is chopped off: "no such table: x Unable to execute statement" gives
    // "no such table: x". A text that is only the phrase is returned whole, since the size check
    // needs something before it.
    for (const auto &[context, words] : qtWords)
        for (const QString &said : {QString::fromLatin1(words), QCoreApplication::translate(context, words)})
            if (t.endsWith(said) && t.size() > said.size())
                return t.chopped(said.size()).trimmed();
    return t;
}

// The name after a phrase such as "no such table: X", up to the next blank.
QString nameAfter(const QString &m, const QString &phrase)
{
    // Called only after contains() has found the phrase: "no such table: Orders x" gives "Orders".
    return m.mid(m.indexOf(phrase) + phrase.size()).trimmed().section(QLatin1Char(' '), 0, 0);
}

// The engines' own English texts that the original cases do not cover.
bool translateDatabaseText(const QString &m, TranslatedError &t)
{
    // Sets message and icon only; caption and show keep what the caller put in t, and the true
    // return lets each case end in one statement.
    auto set = [&t](const QString &text, Dialogs::Icon icon) {
        t.message = text;
        t.icon = icon;
        return true;
    };
    // Cases run top to bottom and the first match wins, so a text holding both "FOREIGN KEY
    // constraint" and "syntax error" gets the reference sentence.
    if (m.contains(QLatin1String("Row cannot be located for updating")))
        return set(QStringLiteral("要保存的记录已被删除或已被其他用户修改，请刷新后重试。"), Dialogs::Warning);
    if (containsAny(m, {"readonly database", "read-only database", "unable to open database file"}))
        return set(QStringLiteral("无法写入数据库：数据库文件、其 -wal/-shm 文件或所在文件夹为只读，请检查权限。"), Dialogs::Warning);
    if (containsAny(m, {"database or disk is full", "disk I/O error", "transaction log for database"}))
        return set(QStringLiteral("磁盘已满或读写出错，数据没有保存。"), Dialogs::Warning);
    if (containsAny(m, {"file is not a database", "database disk image is malformed"}))
        return set(QStringLiteral("数据库文件已损坏，请从备份还原。"), Dialogs::Critical);
    if (containsAny(m, {"Timeout expired", "query timeout", "Query timeout"}))
        return set(QStringLiteral("数据库服务器响应超时，请稍后重试。"), Dialogs::Warning);
    if (containsAny(m, {"FOREIGN KEY constraint", "REFERENCE constraint"}))
        return set(QStringLiteral("该资料已被其他资料引用，不能删除或修改。"), Dialogs::Information);
    if (m.contains(QLatin1String("CHECK constraint")))
        return set(QStringLiteral("输入的数据不符合要求，请检查。"), Dialogs::Information);
    if (containsAny(m, {"would be truncated", "String or binary data"}))
        return set(QStringLiteral("输入的内容太长，超出了字段的长度。"), Dialogs::Information);
    if (containsAny(m, {"Conversion failed", "Error converting data type", "datatype mismatch"}))
        return set(QStringLiteral("数据类型不符，请检查输入。"), Dialogs::Information);
    if (containsAny(m, {"Arithmetic overflow", "integer overflow"}))
        return set(QStringLiteral("数值超出范围，请检查输入。"), Dialogs::Information);
    if (containsAny(m, {"Divide by zero", "divide by zero"}))
        return set(QStringLiteral("计算时除数为零。"), Dialogs::Information);
    if (m.contains(QLatin1String("no such table:")))
        return set(QStringLiteral("数据库中找不到表 %1。").arg(nameAfter(m, QStringLiteral("no such table:"))), Dialogs::Warning);
    if (m.contains(QLatin1String("no such column:")))
        return set(QStringLiteral("数据库中找不到字段 %1。").arg(nameAfter(m, QStringLiteral("no such column:"))), Dialogs::Warning);
    if (containsAny(m, {"Invalid object name"}))
        return set(QStringLiteral("数据库中找不到所要的表或视图。"), Dialogs::Warning);
    if (containsAny(m, {"Invalid column name"}))
        return set(QStringLiteral("数据库中找不到所要的字段。"), Dialogs::Warning);
    if (containsAny(m, {"syntax error", "Incorrect syntax"}))
        return set(QStringLiteral("SQL 语句有语法错误。"), Dialogs::Warning);
    return false;
}

} // namespace

TranslatedError TranslateException(const QString &m, bool fromDatabase)
{
    // The defaults are the text unchanged, the standard caption, an information icon and shown,
    // and that is what an unmatched text gets.
    TranslatedError t{m, Dialogs::defaultCaption(), Dialogs::Information, true};
    auto set = [&t](const QString &text, Dialogs::Icon icon) {
        t.message = text;
        t.icon = icon;
        return t;
    };
    // A silent result keeps a non-empty placeholder message; show() returns before any box because
    // show is false.
    auto silent = [&t] {
        t.message = QStringLiteral(".");
        t.show = false;
        return t;
    };

    // Besides the original texts, each case lists what our database layer says
    // for it: SQLite, and SQL Server through ODBC/FreeTDS.
    if (m.contains(QStringLiteral("连接失败"))
        || containsAny(m, {"Communication link failure", "Unable to connect", "Adaptive Server connection failed",
                           "Adaptive Server is unavailable", "Server closed connection", "Read from the server failed",
                           "Write to the server failed"})
        || m.contains(QStringLiteral("数据库未连接"))) {
        // The only case that also replaces the caption.
        t.caption = QStringLiteral("连接失败");
        return set(QStringLiteral("客户端连接数据库服务器中断。\r\n\r\n网络可能出现间歇性断开，或SQL数据库服务被关闭。\r\n"
                                  "也有可能服务器（计算机）被关机或正在重启。\r\n\r\n请先关闭软件，并尝试重新打开。"),
                   Dialogs::Critical);
    }
    // The library's words for running out of memory, wherever they come from.
    if (m == QLatin1String("std::bad_alloc") || m.contains(QLatin1String("bad_alloc")))
        return set(QStringLiteral("内存不足，操作没有完成：要处理的文件或数据太大。"), Dialogs::Warning);
    // 24 is the length of "Invalid value for field " with its trailing blank, so for a message
    // that starts with that phrase only the field's name and what follows remain.
    if (m.contains(QLatin1String("Invalid value for field")))
        return set(m.mid(24) + QStringLiteral(" 字段的值输入错误，请重新输入！"), Dialogs::Information);
    // partBefore looks for the longer phrase " is not a valid date and time". A message with only
    // "is not a valid date" gives an empty lead, and the sentence starts with the Chinese text.
    if (m.contains(QLatin1String("is not a valid date")))
        return set(partBefore(m, QStringLiteral(" is not a valid date and time"))
                       + QStringLiteral("不是一个有效的日期，请重新输入！\r  正确格式：2011-10-01"),
                   Dialogs::Information);
    if (m.contains(QLatin1String("is not a valid integer value")))
        return set(partBefore(m, QStringLiteral(" is not a valid integer value")) + QStringLiteral("不是一个有效的整数，请重新输入！"),
                   Dialogs::Information);
    if (m.contains(QLatin1String("not a valid floating point value")))
        return set(partBefore(m, QStringLiteral(" is not a valid floating point value")) + QStringLiteral("不是一个有效的小数，请重新输入！"),
                   Dialogs::Information);
    if (m.contains(QLatin1String("Invalid input value.  Use escape key to abandon changes")))
        return set(QStringLiteral("数据输入错误，请按Esc键后重输！"), Dialogs::Information);
    if (containsAny(m, {"insert the value NULL into", "NOT NULL constraint failed"}))
        return set(QStringLiteral("数据不完整。"), Dialogs::Information);
    if (containsAny(m, {"PRIMARY KEY", "UNIQUE constraint failed", "UNIQUE KEY constraint", "Cannot insert duplicate key"}))
        return set(QStringLiteral("主键值输入重复，请检查！"), Dialogs::Information);
    // For "Field 'Name' must have a value", end is 13 and "Field" is at 0, so start is 6 and
    // mid(6, 7) gives "'Name' ". Without "Field" the text after the fifth character is taken, and
    // qMax keeps the length from going negative when end lies before start.
    if (const qsizetype end = m.indexOf(QLatin1String("must have a value")); end >= 0) {
        const qsizetype field = m.indexOf(QLatin1String("Field"));
        const qsizetype start = field < 0 ? 5 : field + 6;
        return set(m.mid(start, qMax<qsizetype>(0, end - start)) + QStringLiteral("不能为空，请重新输入。"), Dialogs::Warning);
    }
    if (containsAny(m, {"Record locked by another user", "database is locked", "database table is locked",
                        "Lock request time out period exceeded"}))
        return set(QStringLiteral("你现在不能修改这笔资料,因为其它用户正在修改该笔资料。"), Dialogs::Information);
    if (m.contains(QLatin1String("no default printer")))
        return set(QStringLiteral("没有默认打印机，请检查打印机设置！"), Dialogs::Warning);
    if (m.contains(QLatin1String("IMFNT5.DLL")))
        return set(QStringLiteral("请检查打印机是否正常连接！"), Dialogs::Warning);
    if (m.contains(QLatin1String("Printer is not currently printing")))
        return silent();
    if (m.contains(QLatin1String("Value out of bounds")))
        return set(QStringLiteral("数据超出范围，请重新输入。"), Dialogs::Warning);
    // There is no client-dataset library to register here; the case stays silent.
    if (m.contains(QLatin1String("Error loading MIDAS.DLL")))
        return silent();
    if (m.contains(QLatin1String("does not return a result set")) || m.contains(QStringLiteral("您已进行过相关操作了")))
        return silent();
    // Engine texts come last, so "database is locked" is already answered by the lock case above
    // and "UNIQUE constraint failed" by the duplicate case.
    if (translateDatabaseText(m, t))
        return t;
    // engineWords strips Qt's trailing words first, so a Chinese Qt translation alone does not
    // spare an English engine text the lead sentence.
    if (fromDatabase && !hasChinese(engineWords(m)))
        t.message = QStringLiteral("数据库操作失败。\r\n\r\n") + m;
    return t;
}

QString DatabaseTextInWords(const QString &engineText)
{
    TranslatedError t;
    if (translateDatabaseText(engineText, t))
        return t.message;
    // When no engine case matches, a text whose engine words hold Chinese is returned whole, Qt's
    // trailer included; any other text gets one generic sentence.
    return hasChinese(engineWords(engineText)) ? engineText : QStringLiteral("数据库不能执行这一步的语句。");
}

namespace {

void show(const TranslatedError &t, QWidget *parent)
{
    if (!t.show)
        return;
    try {
        Dialogs::message(t.message, t.caption, t.icon, Dialogs::Ok, Dialogs::Ok, parent);
    } catch (...) {
        // Nothing may leave the handler of last resort.
    }
}

} // namespace

void AppException(const QString &message, QWidget *parent)
{
    show(TranslateException(message), parent);
}

// Rethrowing sorts the exception by type. AbortOperation is dropped, DbError is translated with
// fromDatabase, std::exception's what() is read as UTF-8 and translated as plain text, and
// anything else gets a generic sentence.
void AppException(std::exception_ptr error, QWidget *parent)
{
    try {
        std::rethrow_exception(error);
    } catch (const AbortOperation &) {
    } catch (const DbError &e) {
        show(TranslateException(e.message(), true), parent);
    } catch (const std::exception &e) {
        AppException(QString::fromUtf8(e.what()), parent);
    } catch (...) {
        AppException(QStringLiteral("程序发生未知错误。"), parent);
    }
}

QuillonApplication::QuillonApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Failures the widgets catch inside their own handlers reach the user the same way.
    UiError::setHandler([](std::exception_ptr e) { AppException(e); });
}

// An exception out of event delivery is shown, and the event then counts as not handled, so the
// event loop goes on.
bool QuillonApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        AppException(std::current_exception());
    }
    return false;
}
