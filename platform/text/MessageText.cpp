#include "platform/text/MessageText.h"

namespace {

using MessageText::RowColumns;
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

// Rows a box gives `text`: a line of N columns wraps onto N / RowColumns rows, one at least.
int rowsOf(QStringView text)
{
    int rows = 0, columns = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            rows += qMax(1, (columns + RowColumns - 1) / RowColumns);
            columns = 0;
        } else {
            columns += columnsOf(c);
        }
    }
    return rows + qMax(1, (columns + RowColumns - 1) / RowColumns);
}

// The lines of `text` from its start that fit in `rows` rows; a line too long
// for the rows left is cut ("…") and ends them. `taken` counts the lines shown,
// `whole` says whether all of them stand as they are.
QString takeLines(QStringView text, int rows, qsizetype *taken, bool *whole)
{
    QString out;
    *taken = 0;
    *whole = false;
    int rowsLeft = rows;
    for (qsizetype at = 0; rowsLeft > 0;) {
        const qsizetype newline = text.indexOf(QLatin1Char('\n'), at);
        const qsizetype end = newline < 0 ? text.size() : newline;
        const QStringView line = text.sliced(at, end - at);
        bool fits = false;
        headWithin(line, rowsLeft * RowColumns, &fits);
        if (!out.isEmpty() || *taken > 0)
            out += QLatin1Char('\n');
        ++*taken;
        if (!fits) {
            // The "…" that ends the cut takes two columns of its own.
            out += cut(line, rowsLeft * RowColumns - 1);
            return out;
        }
        out += line;
        rowsLeft -= rowsOf(line);
        if (newline < 0) {
            *whole = true;
            return out;
        }
        at = end + 1;
    }
    return out;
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
    const qsizetype total = all.count(QLatin1Char('\n')) + 1;
    bool whole = false;
    qsizetype taken = 0;
    const QString asItStands = takeLines(all, MaxRows, &taken, &whole);
    if (whole || total == 1)
        return asItStands;
    // The last paragraph (after the last blank line, else the last line) asks
    // the question or says what happens next: the lines before it give way.
    qsizetype end = all.lastIndexOf(QStringLiteral("\n\n")), from = end + 2;
    if (end < 0) {
        end = all.lastIndexOf(QLatin1Char('\n'));
        from = end + 1;
    }
    const QStringView head = all.first(end), tail = all.sliced(from);
    const QString between = all.sliced(end, from - end).toString();
    const int blankRows = int(between.size()) - 1;
    constexpr int CountRow = 1;
    // The closing part takes what it needs, up to half the box or what the lines before leave.
    const int tailRoom = qMax(MaxRows / 2, MaxRows - blankRows - CountRow - rowsOf(head));
    qsizetype tailTaken = 0;
    const QString closing = takeLines(tail, tailRoom, &tailTaken, &whole);
    qsizetype headTaken = 0;
    bool headWhole = false;
    const QString before = takeLines(head, MaxRows - blankRows - CountRow - rowsOf(closing), &headTaken, &headWhole);
    const qsizetype left = total - headTaken - blankRows - tailTaken;
    if (left == 0)   // every line there, one of them cut
        return before + between + closing;
    const QString count = QStringLiteral("…另有 %1 行，共 %2 行").arg(left).arg(total);
    if (headWhole)
        return before + between + closing + QLatin1Char('\n') + count;
    return before + QLatin1Char('\n') + count + between + closing;
}
