/*
 * Draws the text cut to the contents width and ending in an ellipsis, and lets the label shrink to
 * the width of two ellipsis characters.
 */
#include "platform/widgets/ElidedLabel.h"
#include <QPainter>

QSize ElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("……")));
    return size;
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    // The tool tip holds the full text only while the text is cut; an empty tip clears it once the
    // text fits again, and it is set only on a change rather than on every paint.
    const QString tip = shown == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, int(alignment()), shown);
}
