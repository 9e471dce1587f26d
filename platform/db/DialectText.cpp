/*
 * Fits text to column widths as each database counts them: SQLite by characters, SQL Server by the
 * byte length Gbk::byteLength gives. find() maps a settings name strictly, returning null for
 * anything unknown.
 */
#include "platform/db/Dialect.h"
#include "platform/text/Gbk.h"

const Dialect *Dialect::find(const QString &databaseType)
{
    const QString t = databaseType.trimmed();
    if (t.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0)
        return &sqlServer();
    if (t.compare(QLatin1String("ACCESS"), Qt::CaseInsensitive) == 0)
        return &sqlite();
    return nullptr;
}

// Encoding "a?b" yields one '?' if every character fits GBK and more if not; SQLite holds any
// text.
bool Dialect::holdsText(const QString &text) const
{
    // A character GBK lacks becomes one '?' more.
    return isSqlite() || Gbk::fromUnicode(text).count('?') == text.count(QLatin1Char('?'));
}

// Width 0 or less gives empty text. Characters are taken while their widths fit, so widths 1, 1,
// 2, 2 against width 5 stop after the third character, at 4.
QString Dialect::fitText(const QString &text, int width) const
{
    if (width <= 0)
        return QString();
    if (isSqlite() && text.size() <= width)
        return text;
    qsizetype end = 0;
    int used = 0;
    while (end < text.size()) {
        // A surrogate pair is one character and is never split.
        const qsizetype len = (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
        const int w = isSqlite() ? 1 : Gbk::byteLength(text.mid(end, len));
        if (used + w > width)
            break;
        used += w;
        end += len;
    }
    return text.left(end);
}

// Keeps up to a third of the room for the start, then an ellipsis, then the longest end that fits.
// For SQLite with width 20, room is 19 and the head takes at most 6, which leaves at least 13 for
// the tail.
QString Dialect::fitTextKeepingEnd(const QString &text, int width) const
{
    if (fitText(text, width).size() == text.size())
        return text;
    const QString dots(QChar(0x2026));
    const auto length = [this](const QString &t) { return isSqlite() ? int(t.size()) : Gbk::byteLength(t); };
    const int room = width - length(dots);
    if (room <= 0)
        return fitText(text, width);
    const QString head = fitText(text, room / 3).trimmed();
    const int left = room - length(head);
    // The longest end that the rest holds.
    qsizetype lo = 0, hi = text.size() - head.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (length(text.right(mid)) <= left)
            lo = mid;
        else
            hi = mid - 1;
    }
    QString tail = text.right(lo);
    // An end that starts inside a surrogate pair drops the lone half.
    if (!tail.isEmpty() && tail.at(0).isLowSurrogate())
        tail.remove(0, 1);
    return head + dots + tail.trimmed();
}
