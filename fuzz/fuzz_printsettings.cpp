// Print settings files, for the print engine and for the setup dialog, under the
// name of the file's first section.
#include "foundation/PrintSettings.h"
#include "fuzz/FuzzFiles.h"
#include "platform/ini/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IniFile ini = IniFile::fromBytes(FuzzFiles::bytes(data, size));
    const QString report = ini.sections().value(0);
    QString error;
    for (const auto reader : {PrintSettings::ForPrint, PrintSettings::ForDialog}) {
        const PrintSettings s = PrintSettings::read(ini, report, reader, QStringLiteral("店"), &error);
        if (s.columns.size() > 1000 || s.header.lines.size() > 1000 || s.footer.lines.size() > 1000)
            std::abort();
        colorFromName(s.header.fontColor);
    }
    return 0;
}
