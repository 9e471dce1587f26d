// The version comparison: the local list, a zero byte, the server's list.
#include "fuzz/FuzzFiles.h"
#include "platform/ini/IniFile.h"
#include "updater/versionlist/VersionList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in = FuzzFiles::bytes(data, size);
    const qsizetype zero = in.indexOf('\0');
    const IniFile local = IniFile::fromBytes(zero < 0 ? in : in.left(zero));
    const IniFile server = IniFile::fromBytes(zero < 0 ? QByteArray() : in.mid(zero + 1));
    try {
        VersionList::Compare(local, server);
    } catch (const VersionConversionError &) {
    }
    return 0;
}
