/*
 * Sets up and tears down what a window test needs. The constructor builds the program folder,
 * installs the widget prompt, connects and logs in "system". The destructor closes the windows,
 * deletes DM and clears the login globals.
 */
#include "tests/support/WindowFixture.h"
#include "foundation/DataModule.h"
#include "foundation/forms/WidgetPrompt.h"
#include <QCoreApplication>
#include <QEvent>

WindowFixture::WindowFixture(const QStringList &extraSettingLines)
    : m_folder(extraSettingLines)
{
    installWidgetPrompt();
    // The && stops early, so connect is tried only on a valid folder; if either step fails, no one
    // is logged in.
    m_valid = m_folder.isValid() && m_folder.connect();
    if (m_valid)
        logIn(QStringLiteral("system"));
}

WindowFixture::~WindowFixture()
{
    closeWindows();
    delete DM;
    // Reset to null so that a test can check !DM once the fixture is gone.
    DM = nullptr;
    CurrentUserId.clear();
    CurrentUserName.clear();
    UserConfigFile.clear();
}

void WindowFixture::exec(const QStringList &statements)
{
    for (const QString &s : statements)
        DM->ADOConnection1.exec(s);
}

void WindowFixture::logIn(const QString &userId)
{
    CurrentUserId = userId;
    CurrentUserName = DM->GetUserName(userId);
    UserConfigFile = m_folder.path() + QStringLiteral("UserConfig/") + userId + QStringLiteral(".qzv");
}

void WindowFixture::logInWith(const QString &userId, const QList<TestUsers::Right> &rights)
{
    // The new role id is one past the highest: with RoleID 3 the highest, this gives 4; on an
    // empty Role table COALESCE gives 0 + 1 = 1.
    const int role = DM->ADOConnection1.scalar(QStringLiteral("SELECT COALESCE(MAX(RoleID), 0) + 1 FROM Role")).toInt();
    exec(TestUsers::roleRows(role, rights) + TestUsers::userRows(userId, userId, QStringLiteral("pw"), {role}));
    logIn(userId);
}

void WindowFixture::closeWindows()
{
    for (const QPointer<QWidget> &w : std::as_const(m_windows))
        delete w.data();
    m_windows.clear();
    // Objects scheduled with deleteLater are deleted now, before the destructor deletes DM.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
