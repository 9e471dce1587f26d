// Order files (CSV, TXT): read a few bytes at a time, as a file is read in pieces,
// they must give what the whole text gives: the same rows, or the same refusal.
#include "fuzz/FuzzFiles.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/SheetError.h"
#include <QBuffer>
#include <QRegularExpression>
#include <cstdio>

namespace {

// Hands out at most `most` bytes a read, so that pieces end anywhere.
class Trickle : public QBuffer {
public:
    explicit Trickle(qint64 most) : m_most(most) {}

protected:
    qint64 readData(char *data, qint64 maxSize) override { return QBuffer::readData(data, qMin(maxSize, m_most)); }

private:
    qint64 m_most;
};

QString outcome(const std::function<QList<QVariantList>()> &read)
{
    try {
        const QList<QVariantList> rows = read();
        QStringList out;
        for (const QVariantList &row : rows) {
            QStringList cells;
            for (const QVariant &c : row)
                cells << (c.isValid() ? QStringLiteral("[") + c.toString() + QStringLiteral("]") : QStringLiteral("-"));
            out << cells.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char('\n'));
    } catch (const SheetError &e) {
        return QStringLiteral("refused: ") + e.message();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte: how many bytes a read gives, and whether titles are expected.
    const QByteArray bytes = FuzzFiles::bytes(data + 1, size - 1);
    const QStringList titles = data[0] & 0x80 ? QStringList{QStringLiteral("订单编号")} : QStringList();
    const QString whole = outcome([&] { return DelimitedText::parse(DelimitedText::decode(bytes, titles)); });
    Trickle file(qMax(1, data[0] & 0x3F));
    file.setData(bytes);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        std::abort();
    const QString pieces = outcome([&] { return DelimitedText::read(file, titles); });
    // Malformed bytes become U+FFFD; how many of them, a seam may change.
    static const QRegularExpression replaced(QStringLiteral("\\x{FFFD}+"));
    if (QString(pieces).replace(replaced, QStringLiteral("\uFFFD")) != QString(whole).replace(replaced, QStringLiteral("\uFFFD"))) {
        std::fprintf(stderr, "whole:\n%s\npieces:\n%s\n", qPrintable(whole), qPrintable(pieces));
        std::abort();
    }
    return 0;
}
