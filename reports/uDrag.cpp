/*
 * Lets the user move and resize child widgets on a design surface. AddControl registers a control
 * and installs this object as event filter on it and on its descendants. eventFilter maps each
 * mouse event to the registered control it belongs to and drives the Control-Mouse steps, which
 * move that control by screen-position deltas. Eight TDragPoint squares, owned here and reparented
 * to the control's parent, frame the selected control. Dragging one runs HandleMouseMove, which
 * moves it, pulls its neighbours along, recentres the side squares and applies the handle
 * rectangle back to the current control. Moving and resizing both need the left button alone and
 * no modifier key.
 */
#include "reports/uDrag.h"
#include <QMouseEvent>
#include <QPainter>

TDragPoint::TDragPoint(TDragClass *owner, Qt::CursorShape cursor, QWidget *parent)
    : QWidget(parent), m_owner(owner)
{
    setFixedSize(Size, Size);
    setCursor(cursor);
    // Starts hidden; ShowHandles makes it visible once a control is selected.
    hide();
}

void TDragPoint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void TDragPoint::mousePressEvent(QMouseEvent *event)
{
    // Screen positions are passed because the square itself moves during a drag, so its local
    // coordinates would shift under the cursor.
    m_owner->HandleMouseDown(this, event->button(), event->globalPosition().toPoint());
}

void TDragPoint::mouseMoveEvent(QMouseEvent *event)
{
    m_owner->HandleMouseMove(event->buttons(), event->modifiers(), event->globalPosition().toPoint());
}

void TDragPoint::mouseReleaseEvent(QMouseEvent *event)
{
    m_owner->HandleMouseUp(this, event->button());
}

TDragClass::TDragClass(QWidget *container)
{
    // Indexed by the Handle enum, so the order must match it: TopLeft and BottomRight get the
    // falling-diagonal cursor, the other two corners the rising one, and the side squares a
    // horizontal or vertical arrow.
    static const Qt::CursorShape cursors[HandleCount] = {Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                                         Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
                                                         Qt::SizeHorCursor,   Qt::SizeVerCursor,
                                                         Qt::SizeHorCursor,   Qt::SizeVerCursor};
    for (int h = 0; h < HandleCount; ++h)
        m_handles[size_t(h)] = new TDragPoint(this, cursors[h], container);
}

TDragClass::~TDragClass()
{
    // FControls holds QPointers, so a control deleted elsewhere shows up here as null and is
    // skipped.
    for (QWidget *c : std::as_const(FControls))
        if (c)
            c->removeEventFilter(this);
    for (TDragPoint *p : m_handles)
        delete p;
}

QWidget *TDragClass::currentControl() const
{
    // Null when the index is out of range, and also when the control at it has been deleted, since
    // the QPointer then yields null.
    return FCurrentIndex >= 0 && FCurrentIndex < FControls.size() ? FControls.at(FCurrentIndex).data() : nullptr;
}

bool TDragClass::AddControl(QWidget *control)
{
    // Null and parentless controls are refused because the handles must become siblings of the
    // control; a control already registered is not added twice.
    if (!control || !control->parentWidget() || FControls.contains(control))
        return false;
    FControls.append(control);
    // The control just added becomes current, so later handle drags resize it.
    FCurrentIndex = int(FControls.size()) - 1;
    control->setCursor(Qt::SizeAllCursor);
    // Date and editable combo boxes take the mouse in inner widgets of their own.
    control->installEventFilter(this);
    for (QWidget *inner : control->findChildren<QWidget *>())
        inner->installEventFilter(this);
    // Reparenting comes first because setParent hides a widget; ShowHandles must run after it.
    SetHandlesParent(control->parentWidget());
    PlaceHandles(control->geometry());
    ShowHandles(true);
    return true;
}

void TDragClass::SelectControl(QWidget *control)
{
    const int i = int(FControls.indexOf(control));
    // An unregistered control leaves the current index unchanged.
    if (i >= 0)
        FCurrentIndex = i;
}

void TDragClass::RemoveControlAt(int index)
{
    if (index < 0 || index >= FControls.size())
        return;
    if (QWidget *c = FControls.at(index)) {
        c->removeEventFilter(this);
        for (QWidget *inner : c->findChildren<QWidget *>())
            inner->removeEventFilter(this);
    }
    FControls.removeAt(index);
}

void TDragClass::PlaceHandles(const QRect &r)
{
    // right and b are one past the control's last column and row, so the right and bottom squares
    // start just outside it.
    const int l = r.x(), t = r.y(), right = r.x() + r.width(), b = r.y() + r.height();
    const int s = TDragPoint::Size;
    // For r = (10, 20, 100, 50): l=10, t=20, right=110, b=70, so TopLeft goes to (5, 15),
    // BottomRight to (110, 70), Left to (5, 42) and Top to (57, 15).
    handle(TopLeft)->move(l - s, t - s);
    handle(BottomLeft)->move(l - s, b);
    handle(TopRight)->move(right, t - s);
    handle(BottomRight)->move(right, b);
    handle(Left)->move(l - s, (t + b) / 2 - 3);
    handle(Top)->move((l + right) / 2 - 3, t - s);
    handle(Right)->move(right, (t + b) / 2 - 3);
    handle(Bottom)->move((l + right) / 2 - 3, b);
}

void TDragClass::ShowHandles(bool visible)
{
    for (TDragPoint *p : m_handles) {
        p->setVisible(visible);
        // raise keeps the squares above the control and its siblings, which share their parent.
        if (visible)
            p->raise();
    }
}

void TDragClass::SetHandlesParent(QWidget *parent)
{
    for (TDragPoint *p : m_handles)
        if (p->parentWidget() != parent)
            p->setParent(parent);
}

void TDragClass::ApplyHandlesToControl()
{
    QWidget *c = currentControl();
    if (!c)
        return;
    // Reverses PlaceHandles: the inner edges of the TopLeft square give the origin, TopRight's x
    // the right edge and BottomLeft's y the bottom edge.
    const int left = handle(TopLeft)->x() + TDragPoint::Size;
    const int top = handle(TopLeft)->y() + TDragPoint::Size;
    QRect r(left, top, handle(TopRight)->x() - left, handle(BottomLeft)->y() - top);
    // A control dragged to nothing or off the surface could never be grabbed again.
    const QRect kept(std::max(0, r.x()), std::max(0, r.y()), std::max(int(MinSize), r.width()),
                     std::max(int(MinSize), r.height()));
    c->setGeometry(kept);
    // Example: a TopLeft square dragged past TopRight gives a negative width, so the control
    // becomes MinSize wide and the squares are put back around the rectangle actually applied.
    if (kept != r)
        PlaceHandles(kept);
}

void TDragClass::ControlMouseDown(QWidget *sender, Qt::MouseButton button, const QPoint &globalPos)
{
    // Any button selects the control and shows the handles, but only the left one starts a move.
    if (button == Qt::LeftButton) {
        FMoving = true;
        FLastPos = globalPos;
    }
    SetHandlesParent(sender->parentWidget());
    PlaceHandles(sender->geometry());
    ShowHandles(true);
    SelectControl(sender);
}

void TDragClass::ControlMouseMove(QWidget *sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                  const QPoint &globalPos)
{
    if (!FMoving || buttons != Qt::LeftButton || modifiers != Qt::NoModifier)
        return;
    // Screen-position deltas are used because the control moves under the cursor, so its local
    // coordinates would shift with it.
    const QPoint delta = globalPos - FLastPos;
    // Clamping at 0 keeps the top-left corner inside the parent; there is no limit to the right or
    // bottom.
    sender->move(std::max(0, sender->x() + delta.x()), std::max(0, sender->y() + delta.y()));
    PlaceHandles(sender->geometry());
    FLastPos = globalPos;
}

void TDragClass::ControlMouseUp()
{
    FMoving = false;
}

void TDragClass::HandleMouseDown(TDragPoint *sender, Qt::MouseButton button, const QPoint &globalPos)
{
    if (button != Qt::LeftButton)
        return;
    // Qt delivers the moves after a press to the pressed square, and HandleMouseMove acts on the
    // flagged one.
    sender->FDragging = true;
    sender->FLastPos = globalPos;
}

void TDragClass::recentre(bool leftRight, bool topBottom)
{
    // Each side square goes to the midpoint of its two corner squares: TopLeft y 15 and BottomLeft
    // y 70 give a Left y of (15 + 70) / 2 = 42 by integer division, the same place PlaceHandles
    // chose.
    const QPoint tl = handle(TopLeft)->pos(), bl = handle(BottomLeft)->pos();
    const QPoint tr = handle(TopRight)->pos(), br = handle(BottomRight)->pos();
    if (leftRight) {
        handle(Left)->move(tl.x(), (tl.y() + bl.y()) / 2);
        handle(Right)->move(tr.x(), (tr.y() + br.y()) / 2);
    }
    if (topBottom) {
        handle(Top)->move((tl.x() + tr.x()) / 2, tl.y());
        handle(Bottom)->move((bl.x() + br.x()) / 2, bl.y());
    }
}

void TDragClass::HandleMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint &globalPos)
{
    if (buttons != Qt::LeftButton || modifiers != Qt::NoModifier)
        return;
    // Acts on the first square with FDragging set, then returns.
    for (int h = 0; h < HandleCount; ++h) {
        TDragPoint *p = m_handles[size_t(h)];
        if (!p->FDragging)
            continue;
        const QPoint d = globalPos - p->FLastPos;
        p->FLastPos = globalPos;
        // Side squares move along one axis only: Left and Right horizontally, Top and Bottom
        // vertically.
        const bool movesX = h != Top && h != Bottom;
        const bool movesY = h != Left && h != Right;
        p->move(p->x() + (movesX ? d.x() : 0), p->y() + (movesY ? d.y() : 0));
        auto setLeft = [](TDragPoint *q, int x) { q->move(x, q->y()); };
        auto setTop = [](TDragPoint *q, int y) { q->move(q->x(), y); };
        // The corners sharing an edge with the moved square follow it, so the four corner squares
        // stay a rectangle; the opposite corner stays put.
        switch (h) {
        case TopLeft:
            setLeft(handle(BottomLeft), p->x());
            setTop(handle(TopRight), p->y());
            break;
        case BottomLeft:
            setLeft(handle(TopLeft), p->x());
            setTop(handle(BottomRight), p->y());
            break;
        case TopRight:
            setTop(handle(TopLeft), p->y());
            setLeft(handle(BottomRight), p->x());
            break;
        case BottomRight:
            setTop(handle(BottomLeft), p->y());
            setLeft(handle(TopRight), p->x());
            break;
        case Left:
            setLeft(handle(TopLeft), p->x());
            setLeft(handle(BottomLeft), p->x());
            break;
        case Top:
            setTop(handle(TopLeft), p->y());
            setTop(handle(TopRight), p->y());
            break;
        case Right:
            setLeft(handle(TopRight), p->x());
            setLeft(handle(BottomRight), p->x());
            break;
        case Bottom:
            setTop(handle(BottomLeft), p->y());
            setTop(handle(BottomRight), p->y());
            break;
        }
        // A corner changes one vertical and one horizontal edge, so all side squares are
        // recentred. Top or Bottom changes the vertical midpoint used by Left and Right. Left or
        // Right changes the horizontal midpoint used by Top and Bottom.
        if (h <= BottomRight)
            recentre(true, true);
        else
            recentre(h == Top || h == Bottom, h == Left || h == Right);
        // The control takes the rectangle of the corners just moved, clamped by
        // ApplyHandlesToControl.
        ApplyHandlesToControl();
        return;
    }
}

void TDragClass::HandleMouseUp(TDragPoint *sender, Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        sender->FDragging = false;
}

bool TDragClass::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Walks up from the widget the event was sent to until a registered control is found, so
    // events of any descendant act on the registered control that contains it.
    while (w && !FControls.contains(w))
        w = w->parentWidget();
    // Widgets outside every registered control get their events unchanged.
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        ControlMouseDown(w, e->button(), e->globalPosition().toPoint());
        return true;   // a control on the surface is moved, not typed into or dropped down
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        ControlMouseMove(w, e->buttons(), e->modifiers(), e->globalPosition().toPoint());
        // Moves are consumed as well, so the control itself sees none of them.
        return true;
    }
    case QEvent::MouseButtonRelease:
        ControlMouseUp();
        return false;   // the release is the control's click
    default:
        return false;
    }
}
