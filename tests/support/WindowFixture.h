#pragma once
#include "tests/support/ProgramFolder.h"
#include "tests/support/Users.h"
#include <QList>
#include <QPointer>
#include <QWidget>
#include <utility>

// What a window test stands on: a fresh program folder with the data module
// connected, the windowed prompt installed (Dialogs then answers the data
// module's questions, ScriptedDialogs scripts them) and a user logged in.
// Everything is undone when the fixture goes: windows, data module, folder.
class WindowFixture {
public:
    // The administrator "system" is logged in.
    explicit WindowFixture(const QStringList &extraSettingLines = {});
    ~WindowFixture();
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    bool isValid() const { return m_valid; }
    ProgramFolder &folder() { return m_folder; }

    // Statements on the open database.
    void exec(const QStringList &statements);
    // CurrentUserId, CurrentUserName and the user's layout file, as the login sets them.
    void logIn(const QString &userId);
    // A new user with a role of its own holding exactly these rights, logged in.
    void logInWith(const QString &userId, const QList<TestUsers::Right> &rights);

    // Creates, shows and activates a window; it is deleted with the fixture.
    template <class W, class... Args>
    W *open(Args &&...args)
    {
        auto *w = new W(std::forward<Args>(args)...);
        m_windows.append(w);
        w->show();
        if constexpr (requires { w->FormActivate(); })
            w->FormActivate();
        return w;
    }
    void closeWindows();

private:
    ProgramFolder m_folder;
    QList<QPointer<QWidget>> m_windows;
    bool m_valid = false;
};
