// The recordset reader (rule and report exports, update packages): whatever the
// file holds, it is read or refused as damaged or too costly, and every value
// it hands out was counted. The work it caused is the fuzzer's signal (FuzzWork).
#include "fuzz/FuzzFiles.h"
#include "platform/db/DbError.h"
#include "platform/db/RecordsetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzFiles::write(data, size, QStringLiteral("in.qzv"));
    WorkBudget budget;
    const qint64 start = FuzzWork::threadNanoseconds();
    try {
        const RecordsetFile::Content content = RecordsetFile::read(path, &budget);
        qint64 values = 0;
        for (const RecordsetFile::Record &r : content.records)
            values += r.values.size() + r.original.size();
        // Each value read is a cell counted: none handed out for nothing.
        if (values > budget.spent(WorkBudget::Cells)) {
            fprintf(stderr, "%lld values read, %lld counted\n", qlonglong(values), qlonglong(budget.spent(WorkBudget::Cells)));
            std::abort();
        }
    } catch (const DbError &) {
    }
    FuzzWork::doneTimed(budget, FuzzWork::threadNanoseconds() - start);
    return 0;
}
