// Keystrokes in the usual notation as Qt key events to a recording widget.
#include "platform/os/SendKeys.h"
#include <QApplication>
#include <QKeyEvent>
#include <QtTest>

namespace {

// Records each key press as its modifiers, the key's name and its text in brackets: shift with A
// gives "S+A[A]", and keys without text, such as Left or control-C, give empty brackets.
class Recorder : public QWidget {
public:
    QStringList pressed;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Modifiers are always written in the order S, C, A, and the expected strings rely on that
        // order.
        QString mods;
        if (e->modifiers() & Qt::ShiftModifier)
            mods += QLatin1String("S+");
        if (e->modifiers() & Qt::ControlModifier)
            mods += QLatin1String("C+");
        if (e->modifiers() & Qt::AltModifier)
            mods += QLatin1String("A+");
        pressed << mods + QKeySequence(e->key()).toString() + QLatin1Char('[') + e->text() + QLatin1Char(']');
    }
};

} // namespace

class TestSendKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void notation_data();
    void notation();
    void everyNameIsFound();

private:
    // Collects what SendKeys reports through the handler installed in initTestCase.
    QStringList m_messages;
};

void TestSendKeys::initTestCase()
{
    // The handler is set once for all rows, so notation clears m_messages before each row.
    SendKeys::setMessageHandler([this](const QString &text) { m_messages << text; });
}

void TestSendKeys::notation_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QStringList>("messages");
    // Each row gives the keys, the expected return value, the presses recorded and the messages
    // reported.
    QTest::newRow("letters, names, digits")
        << "abc{TAB}123{ENTER}" << true
        << QStringList{"A[a]", "B[b]", "C[c]", "Tab[\t]", "1[1]", "2[2]", "3[3]", "Return[\r]"} << QStringList{};
    QTest::newRow("shift held for a group") << "+(ab)c" << true << QStringList{"S+A[A]", "S+B[B]", "C[c]"} << QStringList{};
    QTest::newRow("shift for one key") << "+ab" << true << QStringList{"S+A[A]", "B[b]"} << QStringList{};
    QTest::newRow("repeat counts") << "{LEFT 3}{a 2}" << true << QStringList{"Left[]", "Left[]", "Left[]", "A[a]", "A[a]"}
                                   << QStringList{};
    QTest::newRow("three names of backspace") << "{BACKSPACE}{bksp}{BS}" << true
                                              << QStringList{"Backspace[\b]", "Backspace[\b]", "Backspace[\b]"} << QStringList{};
    // {{} and {}} send braces with shift held, ~ sends Return, ^ adds control and % adds alt.
    QTest::newRow("braces, tilde, control and alt")
        << "{{}{}}~^c%f" << true << QStringList{"S+{[{]", "S+}[}]", "Return[\r]", "C+C[]", "A+F[]"} << QStringList{};
    QTest::newRow("numlock sends nothing") << "{NUMLOCK}x" << true << QStringList{"X[x]"} << QStringList{};
    // An unknown name, or a character with no key, is skipped with a message and the call still
    // returns true. A missing } returns false after the keys before it have been sent, and empty
    // input returns false with no message.
    QTest::newRow("unknown name skipped") << "{NOPE}x" << true << QStringList{"X[x]"} << QStringList{"Invalid Key Name"};
    QTest::newRow("character off the keyboard") << "中x" << true << QStringList{"X[x]"} << QStringList{"Invalid KeyName"};
    QTest::newRow("no close: keys before it still go") << "a{TAB" << false << QStringList{"A[a]"} << QStringList{"No Close"};
    QTest::newRow("empty") << "" << false << QStringList{} << QStringList{};
}

void TestSendKeys::notation()
{
    QFETCH(QString, keys);
    QFETCH(bool, result);
    QFETCH(QStringList, pressed);
    QFETCH(QStringList, messages);
    m_messages.clear();
    // A fresh Recorder for each row keeps presses from earlier rows out of the comparison.
    Recorder r;
    QCOMPARE(SendKeys::send(keys, true, &r), result);
    QCOMPARE(r.pressed, pressed);
    QCOMPARE(m_messages, messages);
}

void TestSendKeys::everyNameIsFound()
{
    const QStringList names{"BACKSPACE", "BKSP", "BREAK", "BS", "CAPSLOCK", "CLEAR", "DEL", "DELETE", "DOWN", "END",
                            "ENTER", "ESC", "ESCAPE", "F1", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F2",
                            "F3", "F4", "F5", "F6", "F7", "F8", "F9", "HELP", "HOME", "INS", "LEFT", "NUMLOCK",
                            "PGDN", "PGUP", "PRTSC", "RIGHT", "SCROLLLOCK", "TAB", "UP"};
    // Checking the count turns an added or dropped name into a failure here.
    QCOMPARE(names.size(), 41);
    m_messages.clear();
    for (const QString &name : names) {
        QList<SendKeys::Stroke> strokes;
        QVERIFY(SendKeys::parse('{' + name + '}', strokes));
        // NUMLOCK parses to no stroke and every other name to exactly one, and none may report a
        // message.
        QCOMPARE(strokes.size(), name == QLatin1String("NUMLOCK") ? 0 : 1);
    }
    QVERIFY(m_messages.isEmpty());
}

int main(int argc, char **argv)
{
    // A QApplication is needed rather than a core application, because Recorder is a widget.
    QApplication app(argc, argv);
    TestSendKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sendkeys.moc"
