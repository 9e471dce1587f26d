#pragma once
// Typing text a key at a time, Chinese characters too (QTest::keyClicks takes
// ASCII only): each character arrives as a key event carrying its text, as an
// input method hands it over.
#include <QApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QtTest>

inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Typed where the focus is (else into `target`), as a clerk types: letters and
// digits as keys, Chinese as the input method hands it over (committed text).
// A grid opens its cell editor on the first key, and the rest go there.
inline void typeAtFocus(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        QWidget *w = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(w, &commit);
        }
    }
}
