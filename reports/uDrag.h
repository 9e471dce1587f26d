#pragma once
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>

class TDragClass;

// One of the eight black squares around the current control; dragging it
// resizes the control.
class TDragPoint : public QWidget {
    Q_OBJECT
public:
    static constexpr int Size = 5;
    TDragPoint(TDragClass *owner, Qt::CursorShape cursor, QWidget *parent);
    bool FDragging = false;
    QPoint FLastPos;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TDragClass *m_owner;
};

// Makes controls on one parent movable with the left mouse button and
// resizable through eight handles. A control never gets smaller than
// MinSize × MinSize nor leaves its parent to the left or top.
class TDragClass : public QObject {
    Q_OBJECT
public:
    static constexpr int MinSize = 8;
    // Handles in the order they are examined: corners, then sides.
    enum Handle { TopLeft, BottomLeft, TopRight, BottomRight, Left, Top, Right, Bottom, HandleCount };

    explicit TDragClass(QWidget *container);
    ~TDragClass() override;

    bool AddControl(QWidget *control);
    void SelectControl(QWidget *control);
    void RemoveControlAt(int index);
    int currentIndex() const { return FCurrentIndex; }
    QWidget *currentControl() const;
    TDragPoint *handle(Handle h) const { return m_handles[size_t(h)]; }

    void PlaceHandles(const QRect &rect);
    void ShowHandles(bool visible);
    void SetHandlesParent(QWidget *parent);
    void ApplyHandlesToControl();

    // Mouse steps, with the cursor's screen position.
    void ControlMouseDown(QWidget *sender, Qt::MouseButton button, const QPoint &globalPos);
    void ControlMouseMove(QWidget *sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                          const QPoint &globalPos);
    void ControlMouseUp();
    void HandleMouseDown(TDragPoint *sender, Qt::MouseButton button, const QPoint &globalPos);
    void HandleMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint &globalPos);
    void HandleMouseUp(TDragPoint *sender, Qt::MouseButton button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void recentre(bool leftRight, bool topBottom);
    QList<QPointer<QWidget>> FControls;
    int FCurrentIndex = -1;
    bool FMoving = false;
    QPoint FLastPos;
    std::array<TDragPoint *, HandleCount> m_handles{};
};
