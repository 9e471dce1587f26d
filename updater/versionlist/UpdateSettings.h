#pragma once
#include <QString>

class HttpClient;

// Where both programs look for updates, read from the program folder's
// Setting.INI ([USER SETTING]). The shipped address names a host that never
// resolves, so no check reaches anybody until a shop sets its own.
struct UpdateSettings {
    static inline const QString DefaultUrl = QStringLiteral("http://update.quillon.invalid");
    static constexpr int DefaultStallMs = 30000;

    QString url = DefaultUrl;       // "UpdateURL": no trailing "/"
    int stallMs = DefaultStallMs;   // "UpdateStallMs": longest wait without data

    static UpdateSettings read(const QString &appPath);
};

// Fetches the server's version list into `target` (created or emptied first).
// Transfer errors are not reported: an unreachable server leaves a file
// without a version, which lists nothing. False when `target` cannot be
// written: then whatever it holds is an older list, not the server's.
bool FetchServerList(HttpClient &http, const UpdateSettings &settings, const QString &target);
