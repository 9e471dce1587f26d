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

// Fetches the server's version list into `target` (a list left there by an
// earlier check goes first). Empty when the list came; otherwise why not, for
// the user: "无法连接升级服务器 <address>：<reason>" when the server could not be
// reached or gave no list, a sentence naming the server as too slow when the
// list did not come whole in time. Without a list `target` does not exist and
// `written` is false; when the folder cannot take a new file, or the old list
// cannot be removed, the server is not asked and the sentence names the folder
// or the file.
QString FetchServerList(HttpClient &http, const UpdateSettings &settings, const QString &target, bool *written = nullptr);
