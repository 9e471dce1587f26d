#pragma once
#include "platform/report/ReportDesign.h"
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QStringList>

class QFontMetricsF;
class QPainter;
class QPaintDevice;

// How a text object's text is set in its box so that none of it is cut: as it
// stands when it fits; a number, a code or a date shrunk to the width of the
// box down to a readable size, and past that broken across lines (a date and
// time at its blank); other text wrapped between words or Chinese characters,
// a word, number or code in it shrunk rather than broken. A box that cannot
// grow shrinks what is still too tall for it, never below a readable size;
// what it still cannot hold is left off and said so: the lines not shown
// counted, or "…" where the middle of the text is left out, its end kept.
// The engine measures a stretching band with it and the renderer draws with
// it, so the two agree. Lengths are in units of the measuring device.
namespace TextFit {

// No text is set smaller than this to make it fit.
inline constexpr double ReadablePoints = 6;

// Texts are measured and laid out at printer resolution, on this device, and
// drawn scaled to the device they go to: preview, printer and PDF show the
// same lines at the same sizes.
inline constexpr double MeasureDpi = 600;
const QPaintDevice *measureDevice();
// The metrics of `font` on the measuring device.
QFontMetricsF measured(const QFont &font);

struct Setting {
    QFont font;          // the object's, or a smaller one
    bool wrap = false;   // set on several lines within the box's width
    double height = 0;   // of the set text
    // What prints when the box cannot hold the whole text at a readable size;
    // empty when the whole text prints.
    QString shown;
};

// `box` is the room inside the frame, in units of the measuring device;
// `mayGrow`: the box grows with its band, so a wrapped text keeps its font.
Setting fit(const ReportObject &o, const QString &text, const QSizeF &box, bool mayGrow);
// Draws `text` as `s` sets it, aligned in `box` as the object says; `box` is
// in units of the measuring device, which the painter scales to its own.
void draw(QPainter &painter, const ReportObject &o, const QString &text, const QRectF &box, const Setting &s);
// `text` as `s` sets it in `width`, parted after the lines that take no more
// than `height`: those lines, and the rest. The first part is empty when not
// even one line fits.
QPair<QString, QString> splitAtHeight(const QString &text, const Setting &s, double width, double height);
// A text that shrinks before it breaks: a number or a date by its format, a
// code (no blank and no Chinese, whatever letters it holds), or numbers
// between blanks such as a date and time.
bool keepsWhole(const QString &text, DisplayFormat::Kind kind);
// The pieces of a text between which a line may break: words, numbers and
// codes whole, each Chinese character alone.
QStringList pieces(const QString &text);
// The font no smaller than readable: `font` itself when it is smaller already.
QFont readableFloor(const QFont &font);
// The last line of a box too small for all the lines of its text.
QString linesLeftOff(int notShown, int all);

} // namespace TextFit
