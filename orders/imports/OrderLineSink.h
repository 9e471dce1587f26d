#pragma once
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <utility>

// A value that does not fit its column, or a file that lacks what an import
// needs. The message names file, row and column where they are known.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// New [Order] lines collected and written in one transaction, so an import that
// fails half way leaves the table as it was.
class OrderLineSink {
public:
    OrderLineSink();

    bool hasColumn(const QString &name) const { return m_lines.findField(name) != nullptr; }
    void append();
    // Stores a value read from a file: a number into a text column in full
    // ("13800138000"), a text into a number or date column only when it parses
    // (else ImportError naming `where`), a text cut to the column's size at a
    // whole character.
    void set(const QString &column, const QVariant &value, const QString &where = QString());
    QVariant value(const QString &column) const;
    // The texts cut to their column since the last call, in the order set.
    struct CutValue {
        QString column;
        qsizetype length = 0;   // characters given
        int kept = 0;           // characters stored
    };
    QList<CutValue> takeCuts() { return std::exchange(m_cuts, {}); }
    int pending() const { return m_count; }
    // Writes every line and commits; DbError leaves nothing written. Without it
    // nothing is written either.
    void apply();

private:
    void writeHeld();

    Query m_lines;
    Transaction m_transaction;
    int m_count = 0;
    QString m_lastDateText;
    QDateTime m_lastDate;
    QList<CutValue> m_cuts;
};

namespace ImportValues {
// The largest number a quantity or amount column takes: a thousand billion,
// which its cents still hold exactly.
inline constexpr double MaxNumber = 1e12;
// The text of a cell as a text column stores it: numbers in full, without ".0".
QString text(const QVariant &cell);
// The export's text marker (apostrophe, tab or blank) in front of a cell removed.
QString withoutTextMarker(const QString &text);
// A date as imports read it: "yyyy-M-d H:m:s" and shorter, '/' for '-',
// "yyyy.M.d", or ISO; invalid when none fits.
QDateTime dateTime(const QString &text);
// A cut at `size` characters that does not split a surrogate pair.
QString cut(const QString &text, int size);
// Province, city, district and the rest of an address, as the address book splits it.
struct AddressParts {
    QString sheng, shi, qu, rest;
    // Province (or a municipality's city, which stands for it), city and
    // district all found: the split can stand.
    bool whole() const;
};
AddressParts splitAddress(const QString &addr);
} // namespace ImportValues
