// The .xls reading program's own work, FreeXL included, in this process: what it
// finds is what the separate process keeps away from the program.
#include "fuzz/FuzzFiles.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/XlsDump.h"
#include "platform/sheet/XlsStream.h"
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzFiles::write(data, size, QStringLiteral("in.xls"));
    char *buffer = nullptr;
    size_t length = 0;
    std::FILE *out = open_memstream(&buffer, &length);
    xlsDump(QFile::encodeName(path).constData(), out);
    std::fclose(out);
    try {
        XlsStream::decode(QByteArray(buffer, qsizetype(length)));
    } catch (const SheetError &) {
    }
    std::free(buffer);
    return 0;
}
