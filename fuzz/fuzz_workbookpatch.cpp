// Filling a template in place: cells, a date, a picture, saved; the work it
// costs the fuzzer's signal (FuzzWork).
#include "fuzz/FuzzFiles.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/WorkbookPatch.h"
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || data[0] != 'P' || data[1] != 'K')
        return 0;
    const QString path = FuzzFiles::write(data, size, QStringLiteral("in.xlsx"));
    std::unique_ptr<WorkbookPatch> patch;
    try {
        patch = std::make_unique<WorkbookPatch>(path);
        patch->columnWidth(5);
        patch->set(1, 0, QStringLiteral("订单"));
        patch->set(1, 1, 12.5);
        patch->set(2, 2, QDateTime(QDate(2024, 5, 31), QTime(8, 0)));
        patch->insertPicture(1, 5, QByteArray("\x89PNG\r\n\x1a\n", 8), 10, 10);
        patch->save(FuzzFiles::folder() + QStringLiteral("/out.xlsx"));
    } catch (const SheetError &) {
    }
    if (patch)
        FuzzWork::done(patch->budget());
    return 0;
}
