#pragma once
// Whether a window can be used whole at the size it has: header-only, for the
// tests of windows on an ordinary office screen.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace ScreenRoom {

// A 1366×768 screen less a desktop panel: what a window may take on the most
// common office laptop; a maximised main window loses its title bar too.
inline QSize screen() { return {1366, 768 - 40}; }
inline QSize mainWindowClient() { return {1366, 768 - 40 - 30}; }

inline QString describe(const QWidget *w)
{
    QString text;
    if (auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    return QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(w->metaObject()->className()), w->objectName(), text);
}

// What of `window` a user cannot see whole at its present size: a control
// reaching past the window, squeezed below the room its text needs, or an edit
// squeezed narrower than it would be of itself. What
// lies in a scrolled area, a list or a grid is reached by scrolling.
inline QStringList cutOff(QWidget *window)
{
    QStringList found;
    const QRect area = window->rect();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        bool scrolled = false;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p) || p->isWindow())
                scrolled = true;
        if (scrolled)
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!area.adjusted(-1, -1, 1, 1).contains(r)) {
            found << describe(w) + QStringLiteral(" reaches past the window");
            continue;
        }
        auto *label = qobject_cast<QLabel *>(w);
        const bool textControl = (label && !label->wordWrap() && !label->hasScaledContents() && !label->text().isEmpty())
                                 || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                                 || qobject_cast<QLineEdit *>(w);
        if (textControl && w->width() < w->minimumSizeHint().width() - 1)
            found << describe(w) + QStringLiteral(" %1 wide, needs %2").arg(w->width()).arg(w->minimumSizeHint().width());
        // An edit narrower than it would be of itself has been squeezed by its neighbours.
        else if (qobject_cast<QLineEdit *>(w) && !w->parentWidget()->inherits("QComboBox")
                 && !w->parentWidget()->inherits("QAbstractSpinBox")
                 && w->width() < qMin(w->sizeHint().width(), w->maximumWidth()) - 1)
            found << describe(w) + QStringLiteral(" squeezed to %1, would be %2").arg(w->width()).arg(w->sizeHint().width());
    }
    return found;
}

// Why a clerk could not click `w` at `at` (its own coordinates): it is not
// shown, lies outside its window, or another widget covers that point. Empty
// when the click lands where the clerk sees it.
inline QString unreachable(QWidget *w, QPoint at)
{
    if (!w->isVisible())
        return describe(w) + QStringLiteral(" is not shown");
    QWidget *window = w->window();
    const QPoint there = w->mapTo(window, at);
    if (!w->rect().contains(at) || !window->rect().contains(there))
        return describe(w) + QStringLiteral(" is outside its window at (%1,%2)").arg(there.x()).arg(there.y());
    QWidget *top = window->childAt(there);
    if (top != w && !w->isAncestorOf(top))
        return describe(w) + QStringLiteral(" is covered by ") + (top ? describe(top) : QStringLiteral("nothing"));
    return {};
}

// A click where the clerk sees `w` (its centre unless told), after checking
// that it can be seen and reached there.
inline bool clickSeen(QWidget *w, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton)
{
    if (at.isNull())
        at = w->rect().center();
    const QString why = unreachable(w, at);
    if (!why.isEmpty()) {
        qWarning().noquote() << "cannot click:" << why;
        return false;
    }
    QTest::mouseClick(w, button, {}, at);
    return true;
}

}
