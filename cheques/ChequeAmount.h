#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// The amount of a cheque as the bank form writes it: eleven digit cells from
// 亿 down to 分. Amounts are whole fen: a float in yuan such as 0.29 is rounded
// to its fen first, so a cell never holds a binary rounding error.
namespace ChequeAmount {

inline constexpr int CellCount = 11;

// The amount in whole fen; nothing for an amount whose fen count has more digits than the cells.
std::optional<qint64> fen(double yuan);
// The cells from the right (分 first): "￥" and the fen digits filled from the
// right, one character each; cells left of them empty. All empty when the
// amount does not fit.
QStringList cells(double yuan);

} // namespace ChequeAmount
