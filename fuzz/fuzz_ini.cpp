// Settings files: read, every key looked up, one written and read back.
#include "fuzz/FuzzFiles.h"
#include "platform/ini/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in = FuzzFiles::bytes(data, size);
    IniFile ini = IniFile::fromBytes(in);
    for (const QString &section : ini.sections()) {
        // Each listed value of a section must equal what readString gives for the same key.
        for (const auto &[key, value] : ini.readSectionValues(section))
            if (ini.readString(section, key) != value)
                std::abort();
        ini.sectionExists(section);
    }
    const QStringList sections = ini.sections();
    // Writes into the first section, or into "S" when the file has none.
    ini.writeString(sections.isEmpty() ? QStringLiteral("S") : sections.first(), QStringLiteral("qnKey"), QStringLiteral("值"));
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    // The key must read back after the write and a reparse, except when there was no section or
    // the first section's name is empty.
    if (again.readString(sections.isEmpty() ? QStringLiteral("S") : sections.first(), QStringLiteral("qnKey")) != QStringLiteral("值")
        && !sections.isEmpty() && !sections.first().isEmpty())
        std::abort();
    return 0;
}
