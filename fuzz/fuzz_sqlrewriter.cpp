// Statements from outside carried over to SQLite. The rewriter's own marks for
// the strings it takes out never reach what it gives back: a statement that
// holds none gets none.
#include "fuzz/FuzzFiles.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlRewriter.h"

namespace {

bool holdsMarks(const QString &text)
{
    return text.contains(QChar(0xE000)) || text.contains(QChar(0xE001));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(FuzzFiles::bytes(data, size));
    try {
        if (holdsMarks(SqlRewriter::toSqlite(sql)) && !holdsMarks(sql))
            std::abort();
    } catch (const DbError &) {
    }
    return 0;
}
