#pragma once
#include <QList>
#include <QString>
#include <Qt>
#include <functional>

class QObject;

// Typing as a user would: key presses and releases as Qt key events to the
// program's own focus object (or a given one), never to other programs. Keys
// are those of a US keyboard.
namespace SendKeys {

struct Stroke {
    int key = 0;                     // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;                    // what the key types; empty for control keys
    bool operator==(const Stroke &o) const { return key == o.key && modifiers == o.modifiers && text == o.text; }
};

// The usual notation: "+", "^", "%" hold Shift, Ctrl, Alt for the next key or
// "(group)"; "~" is Enter; "{name}" or "{name n}" a named key n times, "{{}" and
// "{}}" the braces. False for an empty text and for a "{" without "}" ("No Close");
// a name or character the keyboard lacks is reported and skipped.
bool parse(const QString &keys, QList<Stroke> &strokes);
// Parses and sends; wait: each key is delivered before the next is sent,
// otherwise the keys are queued and arrive later.
bool send(const QString &keys, bool wait, QObject *target = nullptr);
// Types the text exactly as it stands, no notation.
void typeText(const QString &text, bool wait, QObject *target = nullptr);
void sendStrokes(const QList<Stroke> &strokes, bool wait, QObject *target = nullptr);

// Where the messages ("Invalid Key Name", "No Close") go; the program shows them
// in a box captioned "SendKeys".
void setMessageHandler(std::function<void(const QString &)> handler);

} // namespace SendKeys
