/*
 * Turns key notation or plain text into strokes (a Qt key code, modifiers and the text typed) and
 * delivers each as a press and a release event. parse reads the notation once, holding modifiers
 * from prefix signs until a key uses them or a group closes. usKey and the sorted name table
 * supply the key codes. Problems go as short messages to the handler from setMessageHandler; with
 * none set they are dropped.
 */
#include "platform/os/SendKeys.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>

namespace SendKeys {
namespace {

std::function<void(const QString &)> g_message;

void report(const QString &text)
{
    if (g_message)
        g_message(text);
}

struct Named {
    const char *name;
    int key;   // 0: NumLock, which is not sent
};

// Sorted by name, as the lookup expects.
const Named kNames[] = {
    {"BACKSPACE", Qt::Key_Backspace}, {"BKSP", Qt::Key_Backspace},   {"BREAK", Qt::Key_Cancel},
    {"BS", Qt::Key_Backspace},        {"CAPSLOCK", Qt::Key_CapsLock}, {"CLEAR", Qt::Key_Clear},
    {"DEL", Qt::Key_Delete},          {"DELETE", Qt::Key_Delete},     {"DOWN", Qt::Key_Down},
    {"END", Qt::Key_End},             {"ENTER", Qt::Key_Return},      {"ESC", Qt::Key_Escape},
    {"ESCAPE", Qt::Key_Escape},       {"F1", Qt::Key_F1},             {"F10", Qt::Key_F10},
    {"F11", Qt::Key_F11},             {"F12", Qt::Key_F12},           {"F13", Qt::Key_F13},
    {"F14", Qt::Key_F14},             {"F15", Qt::Key_F15},           {"F16", Qt::Key_F16},
    {"F2", Qt::Key_F2},               {"F3", Qt::Key_F3},             {"F4", Qt::Key_F4},
    {"F5", Qt::Key_F5},               {"F6", Qt::Key_F6},             {"F7", Qt::Key_F7},
    {"F8", Qt::Key_F8},               {"F9", Qt::Key_F9},             {"HELP", Qt::Key_Help},
    {"HOME", Qt::Key_Home},           {"INS", Qt::Key_Insert},        {"LEFT", Qt::Key_Left},
    {"NUMLOCK", 0},                   {"PGDN", Qt::Key_PageDown},     {"PGUP", Qt::Key_PageUp},
    {"PRTSC", Qt::Key_Print},         {"RIGHT", Qt::Key_Right},       {"SCROLLLOCK", Qt::Key_ScrollLock},
    {"TAB", Qt::Key_Tab},             {"UP", Qt::Key_Up},
};

const Named *findName(const QByteArray &name)
{
    // The table is ordered by qstrcmp, not by key: "F10" sorts before "F2" because '1' < '2'. A
    // new name must be placed by that rule or lower_bound misses it.
    auto it = std::lower_bound(std::begin(kNames), std::end(kNames), name,
                               [](const Named &n, const QByteArray &v) { return qstrcmp(n.name, v.constData()) < 0; });
    // lower_bound gives only the first entry not below the name; the equality test turns a near
    // miss such as "F17" (which lands on "F2") into nullptr.
    return it != std::end(kNames) && name == it->name ? it : nullptr;
}

// The key of a character on a US keyboard, and whether it needs Shift.
bool usKey(QChar c, int &key, bool &shift)
{
    static const QString shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
    static const QString plain = QStringLiteral("`1234567890-=[]\\;',./");
    const ushort u = c.unicode();
    shift = false;
    if (u >= 'a' && u <= 'z') {
        key = Qt::Key_A + (u - 'a');
    } else if (u >= 'A' && u <= 'Z') {
        key = Qt::Key_A + (u - 'A');
        shift = true;
    } else if (u >= '0' && u <= '9') {
        key = Qt::Key_0 + (u - '0');
    } else if (u == ' ') {
        key = Qt::Key_Space;
    } else if (plain.contains(c)) {
        key = u;   // Qt's key codes of these are their ASCII codes
    } else if (shifted.contains(c)) {
        key = u;
        shift = true;
    } else {
        return false;
    }
    return true;
}

QString textFor(int key, QChar c, Qt::KeyboardModifiers mods)
{
    // Ctrl or Alt chords type nothing, so "^c" is Key_C with Control and empty text.
    if (mods & (Qt::ControlModifier | Qt::AltModifier))
        return {};
    if (!c.isNull()) {
        // Shift from a "+" prefix upper-cases a letter: "+a" gives Key_A, Shift, text "A".
        if (c.isLetter() && (mods & Qt::ShiftModifier))
            return c.toUpper();
        return c;
    }
    switch (key) {
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    default: return {};
    }
}

} // namespace

void setMessageHandler(std::function<void(const QString &)> handler)
{
    g_message = std::move(handler);
}

bool parse(const QString &keys, QList<Stroke> &strokes)
{
    if (keys.isEmpty())
        return false;
    // held collects Shift, Ctrl and Alt from the prefix signs. group keeps them for every key
    // until ")" instead of letting the next key clear them.
    Qt::KeyboardModifiers held;
    bool group = false;
    auto add = [&](int key, QChar c, Qt::KeyboardModifiers extra, int times) {
        const Qt::KeyboardModifiers mods = held | extra;
        for (int i = 0; i < times; ++i)
            strokes.append({key, mods, textFor(key, c, mods)});
        // Example: in "+ab" Shift applies to "a" and is then cleared, so "b" goes plain; "+(ab)"
        // shifts both.
        if (!group)
            held = {};
    };
    for (int i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == QLatin1Char('+')) {
            held |= Qt::ShiftModifier;
        } else if (c == QLatin1Char('^')) {
            held |= Qt::ControlModifier;
        } else if (c == QLatin1Char('%')) {
            held |= Qt::AltModifier;
        } else if (c == QLatin1Char('(')) {
            group = true;
        } else if (c == QLatin1Char(')')) {
            group = false;
            held = {};
        } else if (c == QLatin1Char('~')) {
            add(Qt::Key_Return, QChar(), {}, 1);
        } else if (c == QLatin1Char('{')) {
            // "{}}" names the closing brace itself.
            int close = keys.indexOf(QLatin1Char('}'), i + 2 <= keys.size() && keys.mid(i + 1, 1) == QLatin1String("}") ? i + 2 : i + 1);
            if (close < 0) {
                report(QStringLiteral("No Close"));
                return false;
            }
            QString inner = keys.mid(i + 1, close - i - 1);
            i = close;
            int times = 1;
            const int blank = inner.lastIndexOf(QLatin1Char(' '));
            // The count is the number after the last blank, so "{LEFT 3}" sends Left three times.
            // blank > 0 keeps "{ }" as the space key, and a non-number after the blank stays part
            // of the name.
            if (blank > 0) {
                bool ok = false;
                const int n = inner.mid(blank + 1).toInt(&ok);
                if (ok) {
                    times = n;
                    inner = inner.left(blank);
                }
            }
            if (inner.size() == 1) {
                int key;
                bool shift;
                if (!usKey(inner.at(0), key, shift)) {
                    report(QStringLiteral("Invalid Key Name"));
                    // A rejected key leaves held as it was, so a prefix before it carries over to
                    // the next key.
                    continue;
                }
                add(key, inner.at(0), shift ? Qt::ShiftModifier : Qt::NoModifier, times);
                continue;
            }
            const Named *named = findName(inner.toUpper().left(20).toLatin1());
            if (!named) {
                report(QStringLiteral("Invalid Key Name"));
                continue;
            }
            if (named->key == 0) {   // NumLock: a state, not a key
                if (!group)
                    held = {};
                continue;
            }
            add(named->key, QChar(), {}, times);
        } else {
            int key;
            bool shift;
            if (!usKey(c, key, shift)) {
                report(QStringLiteral("Invalid KeyName"));
                continue;
            }
            add(key, c, shift ? Qt::ShiftModifier : Qt::NoModifier, 1);
        }
    }
    // Reported keys are skipped, not failures: false comes only from an empty text or a missing
    // "}".
    return true;
}

void sendStrokes(const QList<Stroke> &strokes, bool wait, QObject *target)
{
    for (const Stroke &s : strokes) {
        // The focus object is looked up again for each stroke, since a delivered key may move
        // focus. With no target and no focus, the remaining strokes are dropped.
        QObject *to = target ? target : QGuiApplication::focusObject();
        if (!to)
            return;
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (wait) {
                QKeyEvent event(type, s.key, s.modifiers, s.text);
                QCoreApplication::sendEvent(to, &event);
                QCoreApplication::processEvents();
            } else {
                QCoreApplication::postEvent(to, new QKeyEvent(type, s.key, s.modifiers, s.text));
            }
        }
    }
}

bool send(const QString &keys, bool wait, QObject *target)
{
    QList<Stroke> strokes;
    const bool ok = parse(keys, strokes);
    // Strokes parsed before a failure are still sent: "ab{ENTER" sends a and b, then returns
    // false.
    sendStrokes(strokes, wait, target);
    return ok;
}

void typeText(const QString &text, bool wait, QObject *target)
{
    QList<Stroke> strokes;
    for (const QChar c : text) {
        int key = Qt::Key_unknown;
        bool shift = false;
        // When usKey fails, the key stays Key_unknown without Shift, but the text still carries
        // the character, for example a CJK character.
        usKey(c, key, shift);   // a character off the keyboard still types its text
        strokes.append({key, shift ? Qt::ShiftModifier : Qt::NoModifier, QString(c)});
    }
    sendStrokes(strokes, wait, target);
}

} // namespace SendKeys
