#include "platform/report/Pictures.h"
#include "platform/text/WorkBudget.h"
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <limits>

namespace Pictures {

QImage read(QIODevice *device, const QByteArray &format, WorkBudget &budget, const QString &name, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    QImageReader reader(device, format);
    // The header alone: nothing is decoded yet.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(QStringLiteral("图片 %1 无法读取").arg(name));
    const qint64 pixels = qint64(size.width()) * size.height();
    // A pixel is held in 32 bits, or 64 for a picture of 16-bit channels.
    const int bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    const qint64 held = pixels * qMax(1, bits / 32);
    if (!budget.spend(WorkBudget::Pixels, pixels) || !budget.hold(WorkBudget::Pixels, held))
        return fail(QStringLiteral("图片 %1 有 %2 × %3 像素，%4").arg(name).arg(size.width()).arg(size.height()).arg(budget.refusal()));
    // The decoder may take no more memory than was counted: a header that names
    // one size and a decoder that allocates by another (a GIF's screen) meet here.
    reader.setAllocationLimit(int(qMin<qint64>((held * 4 >> 20) + 1, std::numeric_limits<int>::max())));
    QImage image = reader.read();
    // Decoded at the size its header gave (turned, perhaps), or not at all.
    if (image.isNull() || qint64(image.width()) * image.height() != pixels)
        return fail(QStringLiteral("图片 %1 无法读取").arg(name));
    return image;
}

QImage read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开图片 %1").arg(path);
        return {};
    }
    WorkBudget budget(QFileInfo(path).fileName());
    return read(&file, {}, budget, QFileInfo(path).fileName(), error);
}

} // namespace Pictures
