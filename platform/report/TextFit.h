#pragma once
#include "platform/report/ReportDesign.h"
#include <QFont>
#include <QRectF>

class QPainter;
class QPaintDevice;

// How a text object's text is set in its box so that none of it is cut: as it
// stands when it fits; a number, or any text without a place to break (a code,
// an order number), shrunk to the width of the box; other text wrapped, and
// shrunk when even wrapped it is taller than a box that cannot grow. The engine
// measures a stretching band with it and the renderer draws with it, so the two
// agree. Lengths are in units of the device the text is measured on.
namespace TextFit {

struct Setting {
    QFont font;          // the object's, or a smaller one
    bool wrap = false;   // set on several lines within the box's width
    double height = 0;   // of the set text
};

// `box` is the room inside the frame; `mayGrow`: the box grows with its band,
// so a wrapped text keeps its font.
Setting fit(const ReportObject &o, const QString &text, const QSizeF &box, const QPaintDevice *device, bool mayGrow);
// Draws `text` as `s` sets it, aligned in `box` as the object says.
void draw(QPainter &painter, const ReportObject &o, const QString &text, const QRectF &box, const Setting &s);
// A text that is shrunk rather than broken: a number, or one token without blanks.
bool shrinksRatherThanWraps(const ReportObject &o, const QString &text);

} // namespace TextFit
