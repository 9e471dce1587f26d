#pragma once
#include <QColor>
#include <QPixmap>
#include <QStyleOptionViewItem>

// The flag pictures of the seller's flag colours (1 red ... 5 purple; 0 has no
// picture) and the grid cell that shows a flag value as its picture only.
namespace FlagPictures {

QColor colour(int flag);     // invalid for 0 and values out of range
QPixmap picture(int flag);   // null for 0 and values out of range

// For DataGrid::cellParams: the cell's text is cleared and, for a flag of 1 or
// more, its picture is drawn at the cell's top left.
void showAsPicture(QStyleOptionViewItem &option, int flag);

} // namespace FlagPictures
