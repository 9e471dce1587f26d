#pragma once
#include <QByteArray>
#include <QString>

// The one-file container of single report designs (".fr7"): one zlib stream
// (RFC 1950) whose inflated content is the file's bytes, an INI trailer
// (section "file1": filename, password, filesize, fileDate, isjm) and the
// trailer's length as a 32-bit little-endian integer. The password is kept in
// the trailer as the format has always kept it; it only guards against opening
// a design by mistake.

// Level: 1 none, 2 fastest, 3 default, 4 best; anything else fastest.
// Password: at most 20 characters are kept. False when the source cannot be read
// or the target cannot be written (nothing is left under the target name then).
bool ZipPackFile(const QString &sourceFile, const QString &targetFile, const QString &password, int level,
                 bool isProtected);

// TargetDir empty: the program folder; TargetName empty: the stored name
// ("NoName.txt" when none). A protected container opens only with its password
// (blanks around the given one ignored). False without a message for a wrong
// password, a damaged or missing container, one that inflates past the unpacking
// limit (MaxUnpackMB) or past 64 MB (it is held in memory), or a stored name that
// is no plain file name; an existing
// file is replaced only when the whole content was read.
bool ZipUnpackFile(const QString &archive, const QString &targetDir, const QString &targetName, const QString &password);

// Building blocks.
QByteArray ZipBuildPackage(const QByteArray &content, const QString &fileName, const QString &password, bool isProtected);
QByteArray ZipCompressStream(const QByteArray &data, int level);
// False for a damaged or cut-off stream, and for one that inflates past maxBytes.
bool ZipDecompressStream(const QByteArray &stream, QByteArray &out, qint64 maxBytes);
