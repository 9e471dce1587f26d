/*
 * Maps flag values 1 to 5 to fixed colours and draws one 16x16 flag picture per colour, built on
 * first use and kept in a static cache indexed by the flag. Any other value gives an invalid
 * colour and a null picture.
 */
#include "platform/widgets/FlagPictures.h"
#include <QPainter>
#include <QPainterPath>

namespace FlagPictures {

QColor colour(int flag)
{
    switch (flag) {
    case 1: return QColor(220, 30, 30);
    case 2: return QColor(240, 200, 0);
    case 3: return QColor(40, 170, 60);
    case 4: return QColor(40, 90, 220);
    case 5: return QColor(150, 60, 190);
    default: return {};
    }
}

QPixmap picture(int flag)
{
    const QColor c = colour(flag);
    // The validity test limits flag to 1..5 before it indexes the six-entry cache, so entry 0 is
    // never filled.
    if (!c.isValid())
        return {};
    static QPixmap cache[6];
    if (cache[flag].isNull()) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawLine(3, 1, 3, 15);
        QPainterPath cloth;
        cloth.moveTo(4, 2);
        cloth.lineTo(14, 5);
        cloth.lineTo(4, 9);
        cloth.closeSubpath();
        p.fillPath(cloth, c);
        cache[flag] = pm;
    }
    return cache[flag];
}

void showAsPicture(QStyleOptionViewItem &option, int flag)
{
    // The text goes in every case, so a flag of 0 or an unknown value leaves an empty cell with no
    // icon.
    option.text.clear();
    option.features &= ~QStyleOptionViewItem::HasDisplay;
    const QPixmap pm = picture(flag);
    if (pm.isNull()) {
        option.icon = QIcon();
        option.features &= ~QStyleOptionViewItem::HasDecoration;
        return;
    }
    option.icon = QIcon(pm);
    option.decorationSize = pm.size();
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignLeft | Qt::AlignTop;
    option.features |= QStyleOptionViewItem::HasDecoration;
}

} // namespace FlagPictures
