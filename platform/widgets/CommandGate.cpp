#include "platform/widgets/CommandGate.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/DesktopKeys.h"
#include "platform/widgets/FieldBinding.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionToolButton>
#include <QTabBar>
#include <QToolButton>

namespace {

const char *const LetThrough = "qn_letThrough";

bool letsThrough(const QObject *command)
{
    return command && command->property(LetThrough).toBool();
}

// A button that throws away what is typed.
bool letsThrough(QAbstractButton *b)
{
    if (letsThrough(static_cast<const QObject *>(b)))
        return true;
    if (auto *tool = qobject_cast<QToolButton *>(b))
        return letsThrough(tool->defaultAction());
    auto *box = qobject_cast<QDialogButtonBox *>(b->parentWidget());
    return box && box->buttonRole(b) == QDialogButtonBox::RejectRole;
}

// The window a menu was opened for.
QWidget *ownerOf(QWidget *w)
{
    while (qobject_cast<QMenu *>(w) && w->parentWidget())
        w = w->parentWidget();
    return CommandGate::formOf(w);
}

// The typing in `form` that cannot be handed on: a date box or date cell
// holding text that is no date, the one typed in (`focus`) first, then any
// other the window shows (a command may read them all).
QWidget *refusedTyping(QWidget *form, QWidget *focus)
{
    // The date box itself, also when the focus sits in its line.
    auto refused = [](QWidget *w) -> QWidget * {
        if (DateEntryBox *box = DateEntryBox::of(w))
            return box->holdsNoDate() ? dynamic_cast<QWidget *>(box) : nullptr;
        return DataGrid::cellHoldsNoDate(w) ? w : nullptr;
    };
    if (QWidget *typing = focus ? refused(focus) : nullptr)
        return typing;
    if (!form)
        return nullptr;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        const bool candidate = dynamic_cast<DateEntryBox *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w);
        // Not the boxes of the MDI children inside a main window.
        if (candidate && w->isVisible() && CommandGate::formOf(w) == form)
            if (QWidget *typing = refused(w))
                return typing;
    }
    return nullptr;
}

void refuse(QWidget *typing)
{
    if (DateEntryBox *box = DateEntryBox::of(typing))
        box->refuseTyped();
    else
        DataGrid::refuseCellText(typing);
}

// What the focus widget holds goes to its cell or field.
void commit(QWidget *focus)
{
    DataGrid::commitCellEditor(focus);
    // The focus may sit inside a bound editor (a combo box's line).
    const QWidget *form = CommandGate::formOf(focus);
    for (QWidget *w = focus; w && w != form; w = w->parentWidget()) {
        const QList<FieldBinding *> bindings = w->findChildren<FieldBinding *>(Qt::FindDirectChildrenOnly);
        for (FieldBinding *b : bindings)
            b->commit();
        if (!bindings.isEmpty())
            break;
    }
}

// The focus widget when it is in `form`.
QWidget *focusIn(const QWidget *form)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && CommandGate::formOf(focus) == form ? focus : nullptr;
}

// Whether a press on `target` starts something or takes the focus from the box:
// a button, a tab, a control that takes the focus on a click. A click on a
// label or an empty panel leaves the typing where it is.
bool startsSomething(QWidget *target, const QWidget *form)
{
    for (QWidget *w = target; w && w != form; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QTabBar *>(w) || (w->focusPolicy() & Qt::ClickFocus))
            return true;
    }
    return false;
}

// A press that only opens a button's menu: its items are judged when chosen.
bool opensMenu(const QToolButton *b, const QPoint &pos)
{
    const QAction *a = b->defaultAction();
    if (!b->menu() && !(a && a->menu()))
        return false;
    if (b->popupMode() == QToolButton::InstantPopup)
        return true;
    if (b->popupMode() != QToolButton::MenuButtonPopup)
        return false;
    QStyleOptionToolButton opt;
    opt.initFrom(b);
    opt.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    opt.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    opt.toolButtonStyle = b->toolButtonStyle();
    opt.iconSize = b->iconSize();
    return b->style()->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButtonMenu, b).contains(pos);
}

class Gate : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
            // A button's own key (its "&" letter) clicks it as a press would.
            if (auto *b = qobject_cast<QAbstractButton *>(watched))
                return press(b, QPoint(-1, -1));
            return shortcut(qobject_cast<QAction *>(watched));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return press(qobject_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event)->position().toPoint());
        case QEvent::MouseButtonRelease:
            if (auto *menu = qobject_cast<QMenu *>(watched))
                return chosen(menu, menu->actionAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
            return false;
        case QEvent::KeyPress:
            if (auto *menu = qobject_cast<QMenu *>(watched)) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter)
                    return chosen(menu, menu->activeAction());
            }
            return false;
        default: return false;
        }
    }

private:
    // Each answers whether the event is swallowed: the command does not start.

    static bool shortcut(QAction *command)
    {
        QWidget *focus = QApplication::focusWidget();
        if (!command || letsThrough(command) || !focus)
            return false;
        QWidget *form = CommandGate::formOf(focus);
        const QList<QObject *> owners = command->associatedObjects();
        const bool ours = std::any_of(owners.begin(), owners.end(), [form](QObject *o) {
            auto *w = qobject_cast<QWidget *>(o);
            return w && ownerOf(w) == form;
        });
        return ours && !CommandGate::handOver(focus);
    }

    // The press has given the focus already (to the control clicked, or round
    // through an MDI child's frame for a button that takes none).
    static bool press(QWidget *target, const QPoint &pos)
    {
        // A menu's item is judged when it is chosen.
        if (!target || qobject_cast<QMenu *>(target) || !target->isEnabled())
            return false;
        QWidget *form = CommandGate::formOf(target);
        if (!startsSomething(target, form))
            return false;
        if (auto *b = qobject_cast<QAbstractButton *>(target); b && letsThrough(b))
            return false;
        if (auto *b = qobject_cast<QToolButton *>(target); b && opensMenu(b, pos))
            return false;
        QWidget *focus = focusIn(form);
        QWidget *typing = refusedTyping(form, focus);
        // A click inside the box being mended is part of the mending.
        if (typing && typing != target && !typing->isAncestorOf(target)) {
            refuse(typing);
            return true;
        }
        if (focus && !typing)
            commit(focus);
        return false;
    }

    static bool chosen(QMenu *menu, QAction *command)
    {
        if (!command || !command->isEnabled() || command->isSeparator() || command->menu() || letsThrough(command))
            return false;
        QWidget *form = ownerOf(menu);
        QWidget *focus = focusIn(form);
        if (QWidget *typing = refusedTyping(form, focus)) {
            // The menus go before the message comes.
            while (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            refuse(typing);
            return true;
        }
        if (focus)
            commit(focus);
        return false;
    }
};

QPointer<Gate> g_gate;

} // namespace

void CommandGate::install()
{
    if (g_gate || !qApp)
        return;
    // The keys first: the gate then sees a command's key before it runs.
    DesktopKeys::install();
    g_gate = new Gate(qApp);
    qApp->installEventFilter(g_gate);
}

void CommandGate::letThrough(QObject *command)
{
    command->setProperty(LetThrough, true);
}

QWidget *CommandGate::formOf(QWidget *w)
{
    while (w && !w->isWindow() && !qobject_cast<QMdiSubWindow *>(w))
        w = w->parentWidget();
    return w;
}

bool CommandGate::focusMovedWithin(QWidget *w)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && formOf(focus) == formOf(w);
}

bool CommandGate::handOver(QWidget *editor)
{
    if (QWidget *typing = refusedTyping(formOf(editor), editor)) {
        refuse(typing);
        return false;
    }
    commit(editor);
    return true;
}
