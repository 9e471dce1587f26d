/*
 * Turns a yuan amount into whole fen, then writes "￥" and its digits into the cells starting from
 * 分 and moving left.
 */
#include "cheques/ChequeAmount.h"
#include <cmath>

namespace ChequeAmount {

std::optional<qint64> fen(double yuan)
{
    if (!std::isfinite(yuan))
        return std::nullopt;
    const double rounded = std::llround(yuan * 100.0);
    if (std::fabs(rounded) >= 1e11)
        return std::nullopt;
    return qint64(rounded);
}

QStringList cells(double yuan)
{
    QStringList result(CellCount);
    const std::optional<qint64> amount = fen(yuan);
    if (!amount)
        return result;
    const QString text = QStringLiteral("￥") + QString::number(*amount);
    // For 12.34, text is "￥1234": cells 0 to 4 get 4, 3, 2, 1 and ￥, and the other six stay empty.
    for (int i = 0; i < CellCount && i < text.size(); ++i)
        result[i] = text.at(text.size() - 1 - i);
    return result;
}

} // namespace ChequeAmount
