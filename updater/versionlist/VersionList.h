#pragma once
#include <QList>
#include <QString>
#include <QUrl>

class IniFile;

// One file the server offers that the program folder lacks or has older.
struct UpdateFile {
    QString FileName;   // the key's part after its last "\"; its name in the program folder
    QString Ver;        // the version section it came from, or the server's time stamp
    QString FilePath;   // the whole key: its path under the server's base address
    bool operator==(const UpdateFile &) const = default;
};

// A version or time-stamp text that cannot be converted ends a check.
struct VersionConversionError {
    QString english;   // the runtime library's wording, which the main program translates
    QString chinese;   // what the updater shows
};

// The version list "LiveUpInfo.txt" kept in the program folder and on the update
// server, and the comparison both programs run on the two copies.
namespace VersionList {

inline const QString UpdateFolder = QStringLiteral("WBQ");
inline const QString UpdateInfoFile = QStringLiteral("LiveUpInfo.txt");
inline const QString ConfigSection = QStringLiteral("Config");
inline const QString ExeCappSection = QStringLiteral("ExeCapp");
inline const QString DelFilesSection = QStringLiteral("DelFiles");

// The part of `text` before (or after) the first `separator`; "0" when it has none.
QString SplitVersion(const QString &text, const QString &separator, bool before);
// True when `localStamp` is strictly earlier than `remoteStamp` ("yyyy-mm-dd hh:nn:ss",
// a bare time, or "0" for the earliest time). Throws VersionConversionError.
bool IsNewerStamp(const QString &remoteStamp, const QString &localStamp);

// Rows to fetch, in list order: the server's sections from the local minor version
// up to the server's, each key once with the values of its last visit. Throws
// VersionConversionError for a minor part or stamp that is no number or time,
// for a server list too large to be read (IniFile::refusal()), and for one that
// lists more files than an update can check and show in a few seconds (its
// budget's refusal, naming the list).
QList<UpdateFile> Compare(const IniFile &local, const IniFile &server);

// "1.50MB", "2.00KB", or empty for files of at most 1024 bytes.
QString FormatSize(qint64 bytes);

// `base` is the update address without a trailing "/".
QUrl listUrl(const QString &base);
QUrl fileUrl(const QString &base, const QString &filePath);

} // namespace VersionList
