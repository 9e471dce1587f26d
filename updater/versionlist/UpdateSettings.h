#pragma once
#include <QString>

class HttpClient;

// Where both programs look for updates, read from the program folder's
// Setting.INI ([USER SETTING]). The shipped address names a host that never
// resolves, so no check reaches anybody until a shop sets its own.
struct UpdateSettings {
    static inline const QString DefaultUrl = QStringLiteral("http://update.quillon.invalid");
    static constexpr int DefaultStallMs = 30000;
    // The longest one file of an update may take to come down whole (the
    // version list: the stall time); it may come slowly, never for ever.
    static constexpr int FileWholeMs = 30 * 60 * 1000;

    QString url = DefaultUrl;       // "UpdateURL": no trailing "/"
    int stallMs = DefaultStallMs;   // "UpdateStallMs": longest wait without data

    static UpdateSettings read(const QString &appPath);
};

// Fetches the server's version list into `target` (created or emptied first).
// Empty when the list came; otherwise why not, for the user:
// "无法连接升级服务器 <address>：<reason>" when the server could not be reached or
// gave no list. Without a list `target` stays empty; when it cannot be written
// at all nothing is fetched and `written` is false.
QString FetchServerList(HttpClient &http, const UpdateSettings &settings, const QString &target, bool *written = nullptr);
