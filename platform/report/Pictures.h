#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;
class WorkBudget;

// Pictures from outside: a stored design's, a product's picture file, one
// chosen in the designer. A few kilobytes of PNG may stand for a picture of
// hundreds of megabytes, so a picture's size is read from its header and its
// pixels counted against the budget (WorkBudget::Pixels: the work of decoding
// them and the memory they take) before it is decoded; one that would exceed it
// is refused by name.
namespace Pictures {

// The picture in `device` (`format` empty: as its bytes say), or a null image
// and `error` saying why, naming the picture as `name`.
QImage read(QIODevice *device, const QByteArray &format, WorkBudget &budget, const QString &name, QString *error);
// A picture file, against a budget of its own.
QImage read(const QString &path, QString *error = nullptr);

} // namespace Pictures
