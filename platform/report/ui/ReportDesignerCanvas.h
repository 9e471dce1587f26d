#pragma once
#include "platform/report/ReportDesign.h"
#include <QWidget>

// The page of the designer: the bands one below the other, each with a caption
// strip, and their objects. A click selects an object (or a band, or the page);
// dragging moves the selected object, dragging its lower right corner resizes it.
class ReportDesignerCanvas : public QWidget {
    Q_OBJECT
public:
    // Screen pixels per inch of the drawing; lengths stay millimetres elsewhere.
    static constexpr double Dpi = 96;
    static constexpr int CaptionHeight = 16;

    explicit ReportDesignerCanvas(ReportDesign &design, QWidget *parent = nullptr);

    // -1 when nothing of the kind is selected.
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    ReportBand *band() const;
    ReportObject *object() const;
    void select(int band, int object);

    // Where a band's area starts on the canvas (below its caption), in pixels.
    int bandTop(int band) const;
    // An object's rectangle on the canvas, in pixels.
    QRect objectRect(int band, int object) const;
    void designChanged();   // sizes follow the design again

    QSize sizeHint() const override;

signals:
    void selectionChanged();
    void objectGeometryChanged();   // moved or resized by the mouse

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum Drag { NoDrag, Moving, Resizing };

    double px(Mm mm) const;
    Mm mm(double pixels) const;
    int pageWidth() const;
    int bandAt(int y) const;

    ReportDesign &m_design;
    int m_band = -1;
    int m_object = -1;
    Drag m_drag = NoDrag;
    QPoint m_pressPos;
    Mm m_startLeft, m_startTop, m_startWidth, m_startHeight;
};
