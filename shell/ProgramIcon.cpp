/*
 * Draws the program's icons as rounded, gradient-filled tiles with a white sign, each built at
 * seven pixel sizes into one QIcon. The window icon is built once and kept in a static; side-bar
 * icons are built on each call, coloured by the module's hundreds group and signed from a fixed
 * table or the caption's first character.
 */
#include "shell/ProgramIcon.h"
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// One sign per side-bar module; captions of one group often share their first character.
QString signOf(int moduleNO, const QString &caption)
{
    static const QHash<int, QString> signs{
        {501, QStringLiteral("基")}, {502, QStringLiteral("账")}, {503, QStringLiteral("寄")}, {504, QStringLiteral("态")},
        {505, QStringLiteral("邮")}, {506, QStringLiteral("递")}, {511, QStringLiteral("型")}, {512, QStringLiteral("供")},
        {521, QStringLiteral("类")}, {522, QStringLiteral("品")}, {601, QStringLiteral("票")}, {701, QStringLiteral("订")},
        {702, QStringLiteral("发")}, {705, QStringLiteral("问")}, {707, QStringLiteral("费")}, {710, QStringLiteral("明")},
        {711, QStringLiteral("汇")}, {712, QStringLiteral("绩")}, {731, QStringLiteral("客")}, {805, QStringLiteral("同")},
        {807, QStringLiteral("存")}};
    const QString sign = signs.value(moduleNO);
    // Modules missing from the table take the first character of the trimmed caption; an empty
    // caption gives an empty sign.
    return sign.isEmpty() ? caption.trimmed().left(1) : sign;
}

QPixmap tile(int size, const QColor &colour, const QString &sign)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The half-pixel inset keeps the outline stroke inside the pixmap.
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, colour.lighter(130));
    g.setColorAt(1, colour.darker(115));
    QPainterPath path;
    path.addRoundedRect(r, size * 0.2, size * 0.2);
    p.fillPath(path, g);
    p.setPen(QPen(colour.darker(150), qMax(1.0, size / 32.0)));
    p.drawPath(path);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    // The text is 62% of the tile, never below 8 pixels: 16 gives 9, 64 gives 39.
    f.setPixelSize(qMax(8, int(size * 0.62)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, sign);
    return pm;
}

QIcon tiles(const QColor &colour, const QString &sign)
{
    QIcon icon;
    for (int size : {16, 24, 30, 32, 48, 64, 128})
        icon.addPixmap(tile(size, colour, sign));
    return icon;
}

} // namespace

QIcon ProgramIcon::icon()
{
    static const QIcon icon = tiles(QColor(232, 96, 28), QStringLiteral("网"));
    return icon;
}

QIcon ProgramIcon::sideBarIcon(int moduleNO, const QString &caption)
{
    // Each group its own colour; the sign tells the modules of a group apart.
    static const QColor groupColours[] = {QColor(46, 125, 50), QColor(21, 101, 192), QColor(198, 40, 40),
                                          QColor(106, 27, 154), QColor(0, 131, 143), QColor(239, 108, 0)};
    // Module 702 is group 7, and 7 % 6 = 1 picks the second colour; qMax sends negative numbers to
    // the first colour.
    const int group = moduleNO / 100;
    return tiles(groupColours[qMax(0, group) % int(std::size(groupColours))], signOf(moduleNO, caption));
}
