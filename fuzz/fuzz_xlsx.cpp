// .xlsx workbooks through the sheet reader, every sheet, the work each costs the
// fuzzer's signal (FuzzWork).
#include "fuzz/FuzzFiles.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || data[0] != 'P' || data[1] != 'K')
        return 0;   // the other kinds have their own targets
    const QString path = FuzzFiles::write(data, size, QStringLiteral("in.xlsx"));
    try {
        SheetFile book(path);
        // Each sheet read is a reading of its own, its work the fuzzer's signal.
        for (int i = 0; i < book.sheetNames().size(); ++i) {
            try {
                book.rows(i);
            } catch (const SheetError &) {
            }
            FuzzWork::done(book.budget());
            book.release(i);
        }
    } catch (const SheetError &) {
    }
    return 0;
}
