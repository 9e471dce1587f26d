#pragma once
// Typing text a key at a time, Chinese characters too (QTest::keyClicks takes
// ASCII only): each character arrives as a key event carrying its text, as an
// input method hands it over.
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
