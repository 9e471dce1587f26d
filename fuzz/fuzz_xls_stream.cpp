// What the .xls reading program writes, as the program reads it: the boundary
// between the process that runs FreeXL and this one.
#include "fuzz/FuzzFiles.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/XlsStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        XlsStream::decode(FuzzFiles::bytes(data, size));
    } catch (const SheetError &) {
    }
    return 0;
}
