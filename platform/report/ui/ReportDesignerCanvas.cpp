/*
 * Draws a report design's bands one below the other, each under a caption strip of CaptionHeight
 * pixels, and lets the mouse select, move and resize the objects in them. Millimetres become
 * pixels at the fixed Dpi through px(), and pixels become millimetres through mm(). bandTop(),
 * objectRect() and bandAt() all build positions from the same running sum of caption plus band
 * height, so painting and hit tests agree. The canvas holds a reference to the caller's design and
 * changes objects in it directly during a drag, emitting objectGeometryChanged on every move.
 * After the design is changed elsewhere, designChanged() has to be called to drop a selection that
 * no longer exists and to resize the widget.
 */
#include "platform/report/ui/ReportDesignerCanvas.h"
#include <QMouseEvent>
#include <QPainter>

namespace {

const int Handle = 6;   // the resize corner, in pixels

QString bandCaption(const ReportBand &b)
{
    // The kind names are indexed by b.kind in this order; QStringList::value gives an empty string
    // for a kind outside the list, so such a band shows only its name after the colon.
    static const QStringList kinds{QStringLiteral("报表标题"), QStringLiteral("页眉"), QStringLiteral("栏首"),
                                   QStringLiteral("主数据"), QStringLiteral("栏尾"), QStringLiteral("报表合计"),
                                   QStringLiteral("页脚")};
    return QStringLiteral("%1: %2").arg(kinds.value(b.kind), b.name);
}

} // namespace

ReportDesignerCanvas::ReportDesignerCanvas(ReportDesign &design, QWidget *parent) : QWidget(parent), m_design(design)
{
    // Without tracking, move events arrive only while a button is held, which is the only time a
    // drag can be running.
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    designChanged();
}

double ReportDesignerCanvas::px(Mm mm) const
{
    return Units::toDevice(mm, Dpi);
}

Mm ReportDesignerCanvas::mm(double pixels) const
{
    // The inverse of px(): pixels × MmPerInch / Dpi, so 96 pixels at Dpi 96 give exactly MmPerInch
    // millimetres.
    return Mm(pixels * Units::MmPerInch / Dpi);
}

int ReportDesignerCanvas::pageWidth() const
{
    return qRound(px(m_design.page.width()));
}

// Every band above this one adds its caption strip and its own height, and this band's caption is
// added last, so the result is the first row of the band's area. Example: with band 0 drawn 38
// pixels high, band 1 starts at 16 + 38 + 16 = 70.
int ReportDesignerCanvas::bandTop(int band) const
{
    int y = 0;
    for (int i = 0; i < band; ++i)
        y += CaptionHeight + qRound(px(m_design.bands().at(i).height));
    return y + CaptionHeight;
}

QRect ReportDesignerCanvas::objectRect(int band, int object) const
{
    const ReportObject &o = m_design.bands().at(band).objects.at(object);
    // Left is measured from the page's left margin and top from the band's top. Width and height
    // are at least one pixel, so an object of zero size still has a rectangle that can be hit.
    const int left = qRound(px(m_design.page.leftMargin + o.left));
    const int top = bandTop(band) + qRound(px(o.top));
    return QRect(left, top, qMax(1, qRound(px(o.width))), qMax(1, qRound(px(o.height))));
}

QSize ReportDesignerCanvas::sizeHint() const
{
    // The height ends at the bottom of the last band plus 24 pixels; with no bands it is only
    // those 24. The width has one extra pixel so the right margin column fits.
    const int bands = int(m_design.bands().size());
    // Room below the bands: a click there selects the page.
    return QSize(pageWidth() + 1, (bands ? bandTop(bands - 1) + qRound(px(m_design.bands().back().height)) : 0) + 24);
}

void ReportDesignerCanvas::designChanged()
{
    // Keeps the selection valid after bands or objects were removed: a missing band clears both
    // indexes, while a missing object in a band that is still there leaves the band selected. No
    // selectionChanged is emitted here.
    if (m_band >= int(m_design.bands().size()))
        m_band = m_object = -1;
    else if (m_band >= 0 && m_object >= int(m_design.bands().at(m_band).objects.size()))
        m_object = -1;
    // The minimum size as well, so a layout cannot shrink the canvas below the whole design.
    setMinimumSize(sizeHint());
    resize(sizeHint());
    update();
}

ReportBand *ReportDesignerCanvas::band() const
{
    // A pointer into m_design's band list, found again from the indexes on each call.
    return m_band >= 0 ? &m_design.bands().at(m_band) : nullptr;
}

ReportObject *ReportDesignerCanvas::object() const
{
    return m_band >= 0 && m_object >= 0 ? &m_design.bands().at(m_band).objects.at(m_object) : nullptr;
}

void ReportDesignerCanvas::select(int band, int object)
{
    // An unchanged selection causes no repaint and no signal. The object index is forced to -1
    // when no band is selected, so selecting the page never leaves an object index behind.
    if (band == m_band && object == m_object)
        return;
    m_band = band;
    m_object = band >= 0 ? object : -1;
    update();
    emit selectionChanged();
}

int ReportDesignerCanvas::bandAt(int y) const
{
    for (int i = 0; i < int(m_design.bands().size()); ++i) {
        // Bands are tested in order against their bottom edges, so a click on a caption strip
        // belongs to the band under that caption. Below the last band the result is -1, the page.
        if (y < bandTop(i) + qRound(px(m_design.bands().at(i).height)))
            return i;
    }
    return -1;
}

void ReportDesignerCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int width = pageWidth();
    const int marginLeft = qRound(px(m_design.page.leftMargin));
    const int marginRight = width - qRound(px(m_design.page.rightMargin));
    for (int b = 0; b < int(m_design.bands().size()); ++b) {
        const ReportBand &band = m_design.bands().at(b);
        const int top = bandTop(b);
        const QRect caption(0, top - CaptionHeight, width, CaptionHeight);
        // The caption is highlighted only when the band itself, not one of its objects, is
        // selected.
        p.fillRect(caption, b == m_band && m_object < 0 ? QColor(0xb0, 0xc8, 0xf0) : QColor(0xe0, 0xe0, 0xe0));
        p.setPen(Qt::black);
        p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, bandCaption(band));
        p.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
        const int bottom = top + qRound(px(band.height));
        // Dotted guides at the left and right margins, the bounds within which objects are placed.
        p.drawLine(marginLeft, top, marginLeft, bottom);
        p.drawLine(marginRight, top, marginRight, bottom);
        for (int o = 0; o < int(band.objects.size()); ++o) {
            const ReportObject &obj = band.objects.at(o);
            const QRect r = objectRect(b, o);
            p.setPen(Qt::black);
            if (obj.type == ReportObject::Line) {
                // The line runs from the top left by its width and height without objectRect's
                // one-pixel minimum, so a zero width or height draws a vertical or horizontal
                // line.
                p.drawLine(r.topLeft(), r.topLeft() + QPoint(qRound(px(obj.width)), qRound(px(obj.height))));
            } else if (obj.type == ReportObject::Picture) {
                if (obj.picture.isNull())
                    p.drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
                else
                    p.drawImage(r, obj.picture);
                p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            } else {
                // An unframed text object still gets a light dotted outline so it can be found on
                // the canvas. adjusted(0, 0, -1, -1) keeps the outline inside the rectangle.
                p.setPen(QPen(obj.frame ? Qt::black : Qt::lightGray, 1, obj.frame ? Qt::SolidLine : Qt::DotLine));
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.setFont(obj.font);
                p.setPen(Qt::black);
                // Two pixels of inset on each side; the object's alignment flags are combined with
                // word wrap when it is set.
                p.drawText(r.adjusted(2, 0, -2, 0), int(obj.alignment) | (obj.wordWrap ? Qt::TextWordWrap : 0), obj.text);
            }
            if (b == m_band && o == m_object) {
                p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
                p.drawRect(r.adjusted(-1, -1, 0, 0));
                // The resize handle is a Handle-sized square drawn inside the selected object's
                // bottom right corner.
                p.fillRect(QRect(r.bottomRight() - QPoint(Handle - 1, Handle - 1), QSize(Handle, Handle)), Qt::blue);
            }
        }
    }
}

void ReportDesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int b = bandAt(pos.y());
    int hit = -1;
    if (b >= 0) {
        // The topmost object, as drawn last.
        const auto &objects = m_design.bands().at(b).objects;
        // Searched from last to first so that the object drawn on top wins; the rectangle grows by
        // 2 pixels on each side so thin lines can be hit.
        for (int o = int(objects.size()) - 1; o >= 0 && hit < 0; --o) {
            if (objectRect(b, o).adjusted(-2, -2, 2, 2).contains(pos))
                hit = o;
        }
    }
    // A press inside a band but on no object selects the band; below all bands b is -1 and the
    // page is selected.
    select(b, hit);
    m_drag = NoDrag;
    if (ReportObject *o = object()) {
        const QRect r = objectRect(b, hit);
        // The corner area runs from Handle pixels inside the bottom right corner to one pixel
        // beyond it, a little larger than the drawn square.
        const QRect corner(r.bottomRight() - QPoint(Handle, Handle), QSize(Handle + 2, Handle + 2));
        m_drag = corner.contains(pos) ? Resizing : Moving;
        m_pressPos = pos;
        // The start geometry is kept so that every move applies the whole offset from the press
        // point instead of adding small steps, which would collect rounding errors.
        m_startLeft = o->left;
        m_startTop = o->top;
        m_startWidth = o->width;
        m_startHeight = o->height;
    }
}

void ReportDesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    ReportObject *o = object();
    if (m_drag == NoDrag || !o)
        return;
    const QPoint delta = event->position().toPoint() - m_pressPos;
    if (m_drag == Moving) {
        // Example: dragging 96 pixels to the right adds MmPerInch millimetres to the start
        // position. Positions are clamped at 0 so an object cannot go left of the margin or above
        // its band.
        o->left = Mm(qMax(0.0, (m_startLeft + mm(delta.x())).value));
        o->top = Mm(qMax(0.0, (m_startTop + mm(delta.y())).value));
    } else if (o->type == ReportObject::Line) {
        // A line's size is its run, which may be zero in one direction.
        o->width = Mm(qMax(0.0, (m_startWidth + mm(delta.x())).value));
        o->height = Mm(qMax(0.0, (m_startHeight + mm(delta.y())).value));
    } else {
        // Other objects keep at least 1 mm in each direction.
        o->width = Mm(qMax(1.0, (m_startWidth + mm(delta.x())).value));
        o->height = Mm(qMax(1.0, (m_startHeight + mm(delta.y())).value));
    }
    update();
    // Emitted on every move so a panel showing the geometry can follow the drag.
    emit objectGeometryChanged();
}

void ReportDesignerCanvas::mouseReleaseEvent(QMouseEvent *)
{
    // Only the drag ends; the selection stays.
    m_drag = NoDrag;
}
