/*
 * Checks that the fixture gives an opened window the logged-in user's rights, and that its
 * destructor removes the window, DM, the login and the folder.
 */
#include "foundation/DataModule.h"
#include "orders/OrderState.h"
#include "tests/support/WindowFixture.h"
#include <QDir>
#include <QtTest>

class TestWindowFixture : public QObject {
    Q_OBJECT
private slots:
    void rightsReachTheWindow_data();
    void rightsReachTheWindow();
    void goingUndoesEverything();
};

void TestWindowFixture::rightsReachTheWindow_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("rights");
    QTest::newRow("administrator") << "system" << "111111";
    QTest::newRow("clerk who may only browse and add") << "clerk" << "1100";
}

void TestWindowFixture::rightsReachTheWindow()
{
    QFETCH(QString, user);
    QFETCH(QString, rights);
    WindowFixture fx;
    QVERIFY(fx.isValid());
    // Only a user other than "system" needs a role of its own; "system" keeps the login the
    // constructor made.
    if (user != "system")
        fx.logInWith(user, {{504, 5, true, rights}, {701, 7, true, "1111"}});
    QCOMPARE(CurrentUserId, user);
    // The layout file lies under UserConfig/ of this fixture's own folder.
    QCOMPARE(UserConfigFile, fx.folder().path() + "UserConfig/" + user + ".qzv");
    TfrmOrderState *w = fx.open<TfrmOrderState>();
    QVERIFY(w->isVisible());
    QCOMPARE(w->Rights(), rights);
}

void TestWindowFixture::goingUndoesEverything()
{
    QPointer<TfrmOrderState> window;
    QString folder;
    {
        WindowFixture fx;
        QVERIFY(fx.isValid());
        window = fx.open<TfrmOrderState>();
        folder = fx.folder().path();
        QVERIFY(QDir(folder).exists());
    }
    // A QPointer turns null once its object is deleted, so this proves the fixture deleted the
    // window.
    QVERIFY(window.isNull());
    QVERIFY(!DM);
    QVERIFY(CurrentUserId.isEmpty());
    // The path was copied inside the scope because fx is gone here.
    QVERIFY(!QDir(folder).exists());
}

QTEST_MAIN(TestWindowFixture)
#include "tst_windowfixture.moc"
