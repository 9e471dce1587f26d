/*
 * Collects new [Order] lines in a batch-mode query opened on an empty result, and writes them
 * through a transaction on the same connection. A caller appends a line and then sets each column
 * through set, which turns a file's cell into the column's type or throws ImportError. Every
 * HeldLines lines are written and the query reopened, but only apply commits. The ImportValues
 * helpers turn cells into stored text, read dates and cut text at a whole character; set uses
 * them, and keeps the last date text parsed so the lines of one order parse it once.
 */
#include "orders/imports/OrderLineSink.h"
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/sheet/SheetRows.h"
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {
// Lines held before they are written: enough to write them as one batch, few
// enough that the cost of a line does not grow with the file.
constexpr int HeldLines = 1000;
} // namespace

// The query and the transaction share a connection, so the batches that writeHeld writes belong to
// the transaction apply commits; the WHERE 1=0 select gives the table's columns with no rows.
OrderLineSink::OrderLineSink() : m_lines(&DM->ADOConnection1), m_transaction(DM->ADOConnection1)
{
    m_lines.setSql(QStringLiteral("SELECT * FROM [Order] WHERE 1=0"));
    m_lines.setUpdateTable(QStringLiteral("Order"));
    m_lines.setBatchMode(true);
    m_lines.open();
}

// The line being edited is posted before the held records are counted, so a full batch includes
// it: with 1000 lines held, the 1001st append writes them and starts its line in a reopened, empty
// query. m_count counts every line appended, written or not.
void OrderLineSink::append()
{
    if (m_lines.state() != DataSet::Browse)
        m_lines.post();
    if (m_lines.recordCount() >= HeldLines)
        writeHeld();
    m_lines.append();
    ++m_count;
}

// Closing and reopening drops the written records from the query, so the lines held never number
// more than HeldLines.
void OrderLineSink::writeHeld()
{
    m_lines.applyUpdates();
    m_lines.close();
    m_lines.open();
}

QVariant OrderLineSink::value(const QString &column) const
{
    return m_lines.fieldByName(column).value();
}

void OrderLineSink::set(const QString &column, const QVariant &value, const QString &where)
{
    Field &f = m_lines.fieldByName(column);
    const auto bad = [&](const QString &what) {
        return ImportError((where.isEmpty() ? QString() : where + QStringLiteral("：")) + what);
    };
    // A cell no value can be made of is named, whatever column takes it.
    if (value.typeId() == qMetaTypeId<UnreadableCell>())
        throw bad(value.value<UnreadableCell>().why);
    // An absent value clears the field. A blank text clears it too, except in text columns, which
    // store it as given, so a blank cell in a number or date column is a null and not an error.
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()
                             && f.type() != Field::String && f.type() != Field::Memo)) {
        f.clear();
        return;
    }
    switch (f.type()) {
    case Field::String:
    case Field::Memo: {
        const QString t = ImportValues::text(value);
        // A size of 0 keeps the text whole. A shortened text is recorded with both lengths: 40
        // characters into a 32-wide column records (column, 40, 32).
        const QString kept = f.size() > 0 ? ImportValues::cut(t, f.size()) : t;
        if (kept.size() < t.size())
            m_cuts.append({column, t.size(), int(kept.size())});
        f.setValue(kept);
        return;
    }
    case Field::Integer:
    case Field::Float:
    case Field::AutoInc: {
        bool ok = true;
        double d = 0;
        // Texts may carry thousands separators: " 1,234.5 " reads as 1234.5.
        if (value.typeId() == QMetaType::QString) {
            QString t = value.toString().trimmed();
            t.remove(QLatin1Char(','));
            d = t.toDouble(&ok);
        } else {
            d = value.toDouble(&ok);
        }
        if (!ok || !std::isfinite(d))
            throw bad(QStringLiteral("“%1”不是数字").arg(ImportValues::text(value)));
        // Beyond any quantity or amount of a shop; an integer column holds 32 bits.
        const double most = f.type() == Field::Float ? ImportValues::MaxNumber : double(std::numeric_limits<qint32>::max());
        if (std::abs(d) > most)
            throw bad(QStringLiteral("“%1”超出数值的范围").arg(ImportValues::text(value)));
        f.setValue(f.type() == Field::Float ? QVariant(d) : QVariant(qRound64(d)));
        return;
    }
    case Field::Boolean: {
        // Any text but empty, "0", "false" in any letter case or 否 stores true.
        const QString t = value.toString().trimmed();
        f.setValue(!(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
                     || t == QStringLiteral("否")));
        return;
    }
    case Field::DateTime:
    case Field::Date: {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
            dt = value.toDateTime();
        } else {
            const QString t = value.toString().trimmed();
            // The lines of one order carry the same date: parsed once.
            if (t != m_lastDateText) {
                m_lastDate = ImportValues::dateTime(t);
                m_lastDateText = t;
            }
            dt = m_lastDate;
        }
        // A date text that did not parse throws with the cell named; its cached invalid result
        // makes the same text throw again on the next line.
        if (!dt.isValid())
            throw bad(QStringLiteral("“%1”不是日期").arg(value.toString()));
        f.setValue(dt);
        return;
    }
    // A Blob column takes nothing from a file: the value is dropped without error.
    case Field::Blob:
        return;
    }
}

// Posts the last line and writes what is still held before committing; if applyUpdates throws,
// commit is not reached.
void OrderLineSink::apply()
{
    if (m_lines.state() != DataSet::Browse)
        m_lines.post();
    m_lines.applyUpdates();
    m_transaction.commit();
}

namespace ImportValues {

QString text(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = cell.toDouble();
        // Whole doubles below 1e18 print without a fraction, so 13800138000.0 becomes
        // "13800138000"; other doubles keep 15 significant digits. A date time at midnight prints
        // as a date only.
        if (qAbs(d) < 1e18 && d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = cell.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        if (cell.typeId() == qMetaTypeId<UnreadableCell>())
            return cell.value<UnreadableCell>().shown;
        return cell.toString();
    }
}

QString withoutTextMarker(const QString &text)
{
    // Only the first character is removed, so a cell starting with two apostrophes keeps one.
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('\'') || text.at(0) == QLatin1Char('\t') || text.at(0) == QLatin1Char(' ')))
        return text.mid(1);
    return text;
}

namespace {

// Digits of `t` from `pos`, at least `min` and at most `max` of them; -1 when fewer.
int readDigits(const QString &t, qsizetype &pos, int min, int max)
{
    int value = 0, n = 0;
    // Reads no more than max digits, so "12345" read with max 4 gives 1234 and leaves pos on the
    // "5".
    while (n < max && pos < t.size() && t.at(pos) >= QLatin1Char('0') && t.at(pos) <= QLatin1Char('9')) {
        value = value * 10 + (t.at(pos).unicode() - '0');
        ++pos;
        ++n;
    }
    return n < min ? -1 : value;
}

// "yyyy-M-d[ H:m[:s]]" with '-' or '/', and "yyyy.M.d", in plain digits: what the
// formats below read, without the general parser's cost. Invalid for anything else.
QDateTime plainDateTime(const QString &t)
{
    qsizetype pos = 0;
    const int y = readDigits(t, pos, 4, 4);
    if (y < 0 || pos >= t.size())
        return {};
    const QChar sep = t.at(pos++);
    if (sep != QLatin1Char('-') && sep != QLatin1Char('/') && sep != QLatin1Char('.'))
        return {};
    const int mo = readDigits(t, pos, 1, 2);
    if (mo < 0 || pos >= t.size() || t.at(pos++) != sep)
        return {};
    const int d = readDigits(t, pos, 1, 2);
    int h = 0, mi = 0, s = 0;
    // A time is read only after a single blank, and never after a '.' date.
    if (d >= 0 && pos < t.size() && sep != QLatin1Char('.') && t.at(pos) == QLatin1Char(' ')) {
        ++pos;
        h = readDigits(t, pos, 1, 2);
        if (h < 0 || pos >= t.size() || t.at(pos++) != QLatin1Char(':'))
            return {};
        mi = readDigits(t, pos, 1, 2);
        if (mi >= 0 && pos < t.size() && t.at(pos) == QLatin1Char(':')) {
            ++pos;
            s = readDigits(t, pos, 1, 2);
        }
    }
    // A part that failed is -1, and text left after the last part means another shape; both give
    // an invalid result, and dateTime tries its slower formats.
    if (d < 0 || mi < 0 || s < 0 || pos != t.size())
        return {};
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    // QDate and QTime reject out-of-range parts such as month 13 or minute 60, which gives an
    // invalid result too.
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

// The hand parser answers the common shapes; the Qt formats come next for what it refuses, then
// ISO 8601 as the last try.
QDateTime dateTime(const QString &t)
{
    QDateTime dt = plainDateTime(t);
    if (dt.isValid())
        return dt;
    for (const char *format : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d", "yyyy/M/d H:m:s", "yyyy/M/d H:m", "yyyy/M/d",
                               "yyyy.M.d"}) {
        dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(t, Qt::ISODate);
}

QString cut(const QString &text, int size)
{
    if (text.size() <= size)
        return text;
    int n = size;
    // Stepping back when the last kept unit is a high surrogate: a cut of 3 from "ab" plus a
    // two-unit character keeps "ab".
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

bool AddressParts::whole() const
{
    return (!sheng.isEmpty() || !TDM::Municipality(shi).isEmpty()) && !shi.isEmpty() && !qu.isEmpty();
}

AddressParts splitAddress(const QString &addr)
{
    AddressParts p;
    TDM::SplitAddress(addr, p.sheng, p.shi, p.qu, p.rest);
    return p;
}

} // namespace ImportValues
