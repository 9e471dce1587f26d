// Statements from outside carried over to SQLite.
#include "fuzz/FuzzFiles.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlRewriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(FuzzFiles::bytes(data, size));
    try {
        SqlRewriter::toSqlite(sql);
    } catch (const DbError &) {
    }
    return 0;
}
