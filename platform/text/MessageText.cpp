#include "platform/text/MessageText.h"

namespace {

const QChar Ellipsis(0x2026);

// Columns a character takes in a line of a box; CJK and full-width forms take two.
int columnsOf(QChar c)
{
    const ushort u = c.unicode();
    return u >= 0x1100 && !(u >= 0xD800 && u < 0xE000) ? 2 : 1;
}

// How many characters of `text` fit in `columns`; `whole` when all do.
qsizetype headWithin(QStringView text, int columns, bool *whole)
{
    qsizetype i = 0;
    for (int used = 0; i < text.size(); ++i) {
        used += columnsOf(text.at(i));
        if (used > columns)
            break;
    }
    *whole = i >= text.size();
    return i;
}

// `text` cut to `columns` with "…" when longer.
QString cut(QStringView text, int columns)
{
    bool whole = false;
    headWithin(text, columns, &whole);
    if (whole)
        return text.toString();
    return text.left(headWithin(text, qMax(columns - 1, 0), &whole)).toString() + Ellipsis;
}

} // namespace

QString MessageText::value(const QString &text, int columns)
{
    QString v = cut(text, columns);
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

QString MessageText::items(const QStringList &list, const QString &separator, int columns, const QString &open,
                           const QString &close)
{
    QStringList named;
    for (qsizetype i = 0; i < list.size() && i < ShownItems; ++i)
        named << open + value(list.at(i), columns) + close;
    QString text = named.join(separator);
    if (list.size() > ShownItems)
        text += QStringLiteral("…等 %1 项").arg(list.size());
    return text;
}

QString MessageText::fit(const QString &text)
{
    const QStringView all(text);
    QString out;
    int rowsLeft = MaxRows;
    qsizetype shown = 0;
    for (qsizetype at = 0;;) {
        const qsizetype newline = all.indexOf(QLatin1Char('\n'), at);
        const bool last = newline < 0;
        const qsizetype end = last ? all.size() : newline;
        const QStringView line = all.sliced(at, end - at);
        // A line of N columns wraps onto N / RowColumns rows, one at least. A
        // row stays free to say what is left out, should a later line not fit.
        const int room = rowsLeft - (last ? 0 : 1);
        bool fits = false;
        headWithin(line, room * RowColumns, &fits);
        if (fits) {
            int columns = 0;
            for (QChar c : line)
                columns += columnsOf(c);
            out += line;
            if (last)
                return out;
            out += QLatin1Char('\n');
            rowsLeft -= qMax(1, (columns + RowColumns - 1) / RowColumns);
            ++shown;
            at = end + 1;
            continue;
        }
        if (room > 0) {
            out += cut(line, room * RowColumns);
            ++shown;
            if (last)
                return out;
            out += QLatin1Char('\n');
        }
        const qsizetype total = shown + (room > 0 ? 0 : 1) + all.sliced(end).count(QLatin1Char('\n'));
        return out + QStringLiteral("…另有 %1 行，共 %2 行").arg(total - shown).arg(total);
    }
}
