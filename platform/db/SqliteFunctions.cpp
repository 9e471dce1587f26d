#include "platform/db/SqliteFunctions.h"
#include <QSqlDriver>
#include <QVariant>
#include <cmath>
#include <sqlite3.h>

namespace {

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Characters, trailing blanks not counted, as SQL Server's LEN does.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    QString s = QString::fromUtf8(text ? text : "");
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    sqlite3_result_int64(ctx, s.size());
}

void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::floor(sqlite3_value_double(argv[0]))));
}

// As SQL Server's RIGHT: NULL when either argument is, an error for a negative
// length, the whole text when it is shorter; counted in characters.
void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const sqlite3_int64 length = sqlite3_value_int64(argv[1]);
    if (length < 0) {
        sqlite3_result_error(ctx, "Invalid length parameter passed to the right function.", -1);
        return;
    }
    // UTF-8 bytes: step back over whole characters, never into one.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    int start = sqlite3_value_bytes(argv[0]);
    for (sqlite3_int64 n = 0; n < length && start > 0; ++n) {
        do
            --start;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
    }
    sqlite3_result_text(ctx, text ? text + start : "", sqlite3_value_bytes(argv[0]) - start, SQLITE_TRANSIENT);
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    sqlite3_result_text(ctx, now.constData(), now.size(), SQLITE_TRANSIENT);
}

} // namespace

void registerSqliteFunctions(QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.data());
    if (!handle)
        return;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(handle, "LEN", 1, flags, nullptr, fnLen, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "INT", 1, flags, nullptr, fnInt, nullptr, nullptr, nullptr);
    // RIGHT itself is a join keyword to SQLite; the rewriter calls this name.
    sqlite3_create_function_v2(handle, "qn_right", 2, flags, nullptr, fnRight, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "GETDATE", 0, SQLITE_UTF8, nullptr, fnGetDate, nullptr, nullptr, nullptr);
}
