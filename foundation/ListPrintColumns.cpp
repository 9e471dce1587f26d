// How wide the columns of a built list print: what each needs by its title
// and values, and how a page too narrow for all of them is shared.
#include "foundation/ListPrint.h"
#include "platform/db/DataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/TextFit.h"
#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

using ColumnNeed = ListReportBuilder::ColumnNeed;

int unitsFor(const QFont &font, const QString &text)
{
    return int(std::ceil(Units::toReportUnits(oneLineTextWidth(font, text))));
}

// How long a text is likely to print: a Chinese character takes about two others.
int roughLength(const QString &text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() >= 0x2E80 ? 2 : 1;
    return n;
}

// How long the longest word, number or code in a text is likely to print.
int longestRun(const QString &text)
{
    int longest = 0, run = 0;
    for (const QChar c : text) {
        run = c.isSpace() || c.unicode() >= 0x2E80 ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// The few texts of a column that score highest: only these are measured.
class Highest {
public:
    explicit Highest(int (*score)(const QString &)) : m_score(score) {}

    void offer(const QString &text)
    {
        constexpr int Kept = 5;
        const int s = m_score(text);
        if (m_texts.size() == Kept && s <= m_texts.last().first)
            return;
        const auto at = std::find_if(m_texts.begin(), m_texts.end(), [s](const auto &t) { return t.first < s; });
        m_texts.insert(at, {s, text});
        if (m_texts.size() > Kept)
            m_texts.removeLast();
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &t : m_texts)
            out << t.second;
        return out;
    }

private:
    int (*m_score)(const QString &);
    QList<std::pair<int, QString>> m_texts;
};

// The widest piece of a text that a line cannot break (a word, a number, a
// code), at `font`.
QString widestPiece(const QFont &font, const QString &text, int *width)
{
    QString widest;
    *width = 0;
    for (const QString &piece : TextFit::pieces(text))
        if (const int w = unitsFor(font, piece); w > *width) {
            *width = w;
            widest = piece;
        }
    return widest;
}

DisplayFormat::Kind formatKind(int kind)
{
    return kind == 1 ? DisplayFormat::Number : kind == 2 ? DisplayFormat::DateTime : DisplayFormat::Text;
}

// What the texts of one column need, kept apart by how they give way.
struct Measured {
    int titleFull = 0, titleLeast = 0, titleSmall = 0;
    int textFull = 0, textLeast = 0, textOne = 0, textSmall = 0;
    int pieceFull = 0, pieceLeast = 0;   // the words, numbers and codes inside text
    int wholeFull = 0, wholeLeast = 0, wholeBroken = 0;   // numbers, codes and dates
    int unsplit = 0;   // narrower, a number, code, date or word is split inside

    // A title wraps at its characters: it needs its widest character, at its
    // size or at the smallest readable one.
    void title(const QFont &font, const QString &title)
    {
        titleFull = std::max(titleFull, unitsFor(font, title));
        const QFont readable = TextFit::readableFloor(font);
        for (const QChar c : title)
            if (!c.isSpace()) {
                titleLeast = std::max(titleLeast, unitsFor(font, QString(c)));
                titleSmall = std::max(titleSmall, unitsFor(readable, QString(c)));
            }
    }

    void value(const QFont &font, const QString &text, DisplayFormat::Kind kind)
    {
        if (text.trimmed().isEmpty())
            return;
        const int full = unitsFor(font, text);
        const QFont readable = TextFit::readableFloor(font);
        if (!TextFit::keepsWhole(text, kind)) {
            // Text wraps, keeping room for two Chinese characters a line; a word,
            // number or code in it shrinks to readable before it breaks.
            textFull = std::max(textFull, full);
            textLeast = std::max(textLeast, std::min(full, unitsFor(font, QStringLiteral("中文"))));
            textOne = std::max(textOne, std::min(full, unitsFor(font, QStringLiteral("中"))));
            textSmall = std::max(textSmall, std::min(full, unitsFor(readable, QStringLiteral("中"))));
            int pieceWidth = 0;
            const QString piece = widestPiece(font, text, &pieceWidth);
            pieceFull = std::max(pieceFull, pieceWidth);
            if (!piece.isEmpty())
                pieceLeast = std::max(pieceLeast, unitsFor(readable, piece));
            unsplit = std::max(unsplit, pieceLeast);
            return;
        }
        const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int least = unitsFor(readable, text);
        int broken = std::min(least, unitsFor(readable, QStringLiteral("00000000")));
        int whole = least;
        if (parts.size() > 1) {   // a date and time breaks at its blank
            int widestPart = 0, widestSmall = 0;
            for (const QString &part : parts) {
                widestPart = std::max(widestPart, unitsFor(font, part));
                widestSmall = std::max(widestSmall, unitsFor(readable, part));
            }
            least = std::min(least, widestPart);
            broken = widestSmall;
            whole = widestSmall;
        }
        wholeFull = std::max(wholeFull, full);
        wholeLeast = std::max(wholeLeast, least);
        wholeBroken = std::max(wholeBroken, broken);
        unsplit = std::max(unsplit, whole);
    }

    ColumnNeed need() const
    {
        ColumnNeed n;
        const int wrapped = std::max(titleLeast, textLeast);
        n.full = std::max({titleFull, textFull, wholeFull});
        n.kept = std::max({wrapped, pieceFull, wholeFull});
        n.least = std::max({wrapped, pieceLeast, wholeLeast});
        n.unsplit = unsplit;
        n.narrowest = std::max({titleLeast, textOne, unsplit});
        n.smallest = std::max({titleSmall, textSmall, unsplit});
        n.broken = std::max({titleSmall, textSmall, wholeBroken});
        n.wraps = textFull >= wholeFull;
        return n;
    }
};

// The widths between `floor` and `cap` that fill `room`: every column at one
// level where its floor and cap allow, so that the narrow stay as they are and
// the wide give way alike. Where even the caps leave room, each gets its cap.
void levelFill(QList<ListColumn> &columns, const QList<int> &floor, const QList<int> &cap, int room)
{
    const int n = int(columns.size());
    const auto width = [&](int i, int level) { return std::clamp(level, floor.at(i), std::max(floor.at(i), cap.at(i))); };
    const auto total = [&](int level) {
        qint64 sum = 0;
        for (int i = 0; i < n; ++i)
            sum += width(i, level);
        return sum;
    };
    int lo = 0, hi = n ? *std::max_element(cap.begin(), cap.end()) : 0;
    while (lo < hi) {   // the highest level that fits
        const int mid = (lo + hi + 1) / 2;
        if (total(mid) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    qint64 left = room - total(lo);
    for (int i = 0; i < n; ++i) {
        const int w = width(i, lo);
        const int more = w == lo && w < cap.at(i) && left > 0 ? 1 : 0;   // what rounding left
        columns[i].width = w + more;
        left -= more;
    }
}

qint64 sum(const QList<int> &values)
{
    qint64 s = 0;
    for (int v : values)
        s += v;
    return s;
}

} // namespace

QList<ColumnNeed> ListReportBuilder::neededWidths(const QList<ListColumn> &columns, const Fonts &fonts, DataSet *detail)
{
    // A date cut to its display width prints "-12-01 10:0": without rows to
    // measure, a date column gets the room of its text as the format or the
    // engine's own date-time form writes it.
    const QDateTime sample(QDate(2000, 12, 28), QTime(20, 58, 58));
    const bool rows = detail && detail->isActive() && !detail->isEmpty();
    const int n = int(columns.size());
    QList<Measured> measured(n);
    QList<DisplayFormat> formats, totalFormats;
    QStringList functions;
    for (int i = 0; i < n; ++i) {
        const ListColumn &c = columns.at(i);
        formats.append(cellFormat(c));
        totalFormats.append(totalFormat(c));
        const TotalFormula total = TotalFormula::read(c.expr, c.kind);
        functions.append(total.function);
        measured[i].title(fonts.title, c.title);
        if (total.isText)
            measured[i].value(fonts.sum, total.text, DisplayFormat::Text);
        if (c.kind == 2 && !rows) {
            const DisplayFormat &f = formats.last();
            const QString text = f.kind == DisplayFormat::DateTime && !f.format.isEmpty()
                ? formatReportDate(sample, f.format)
                : sample.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            measured[i].value(fonts.data, text, DisplayFormat::DateTime);
        }
    }
    if (rows) {
        // Every value as its cell prints it; only the longest few of a column
        // are measured, and those with the longest words, and the totals the
        // sums print.
        QList<Highest> longest(n, Highest(roughLength)), wordy(n, Highest(longestRun));
        QStringList cells;
        QList<const Field *> summed;
        for (int i = 0; i < n; ++i) {
            cells.append(cellText(columns.at(i)));
            summed.append(functions.at(i).compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0
                              ? detail->findField(columns.at(i).fieldName)
                              : nullptr);
        }
        ExpressionContext context;
        context.addDataSet(QStringLiteral("frxDBDetail"), detail);
        const DataSet::Bookmark mark = detail->bookmark();
        detail->disableControls();
        for (detail->first(); !detail->eof(); detail->next()) {
            for (int i = 0; i < n; ++i) {
                const QString text = context.expand(cells.at(i), formats.at(i));
                longest[i].offer(text);
                wordy[i].offer(text);
            }
        }
        if (detail->bookmarkValid(mark))
            detail->gotoBookmark(mark);
        detail->enableControls();
        for (int i = 0; i < n; ++i) {
            const DisplayFormat::Kind kind = formatKind(columns.at(i).kind);
            for (const QString &text : longest.at(i).texts() + wordy.at(i).texts())
                measured[i].value(fonts.data, text, kind);
            if (summed.at(i))   // the total as the engine adds it up
                measured[i].value(fonts.sum, formatReportValue(detail->sumOf(summed.at(i)->index()), totalFormats.at(i)),
                                  DisplayFormat::Number);
            else if (functions.at(i).compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0)
                measured[i].value(fonts.sum, QString::number(detail->recordCount()), DisplayFormat::Number);
        }
    }
    QList<ColumnNeed> needs;
    for (const Measured &m : std::as_const(measured))
        needs.append(m.need());
    return needs;
}

bool ListReportBuilder::fitColumns(QList<ListColumn> &columns, int room, const QList<ColumnNeed> &needs)
{
    const int n = int(columns.size());
    QList<int> want(n), full(n), kept(n), least(n), narrowest(n), smallest(n), broken(n);
    for (int i = 0; i < n; ++i) {
        const ColumnNeed need = needs.value(i);
        full[i] = std::max(need.full, 0);
        kept[i] = std::clamp(need.kept, 0, full.at(i));
        least[i] = std::clamp(need.least, 0, kept.at(i));
        narrowest[i] = std::clamp(need.narrowest, 0, least.at(i));
        smallest[i] = std::clamp(need.smallest, 0, narrowest.at(i));
        broken[i] = std::clamp(need.broken, 0, smallest.at(i));
        want[i] = std::max(columns.at(i).width, full.at(i));
    }
    const qint64 wanted = sum(want), needed = sum(full);
    if (room <= 0 || wanted <= room) {
        for (int i = 0; i < n; ++i)
            columns[i].width = want[i];
        return false;
    }
    if (needed <= room) {
        // Every value fits whole; what is left goes to the columns set wider
        // than their values, in proportion to what they were set beyond that.
        const qint64 spare = room - needed;
        const qint64 beyond = wanted - needed;
        int used = 0, last = -1;
        for (int i = 0; i < n; ++i) {
            const qint64 extra = want[i] - full[i];
            columns[i].width = full[i] + int(beyond > 0 ? extra * spare / beyond : 0);
            used += columns[i].width;
            if (extra > 0)
                last = i;
        }
        if (last >= 0)
            columns[last].width += room - used;   // what rounding left
        return true;
    }

    // Text over `lines` lines: its longest value a line at a time, with what
    // wrapping between words wastes.
    const auto wrapped = [&](int lines) {
        QList<int> w(n);
        for (int i = 0; i < n; ++i)
            w[i] = needs.value(i).wraps ? std::clamp(int(full.at(i) * 1.1 / lines) + 10, least.at(i), full.at(i)) : 0;
        return w;
    };
    const auto pick = [&](const QList<int> &text, const QList<int> &others) {
        QList<int> w(n);
        for (int i = 0; i < n; ++i)
            w[i] = needs.value(i).wraps ? text.at(i) : others.at(i);
        return w;
    };
    // The room left first to the columns that gave way most, then to all.
    const auto fill = [&](const QList<int> &floor, const QList<int> &cap) {
        if (sum(cap) >= room)
            levelFill(columns, floor, cap, room);
        else
            levelFill(columns, cap, full, room);
    };
    // Text wraps first, over up to three lines, while numbers, codes and dates keep their size.
    constexpr int TextFirst = 3, MostLines = 60;
    for (int lines = 2; lines <= TextFirst; ++lines) {
        const QList<int> floor = pick(wrapped(lines), kept);
        if (sum(floor) <= room) {
            levelFill(columns, floor, full, room);
            return true;
        }
    }
    // Then these shrink down to readable, and text wraps further.
    for (int lines = 2; lines <= MostLines; ++lines) {
        const QList<int> text = wrapped(lines);
        const QList<int> floor = pick(text, least);
        if (sum(floor) <= room) {
            fill(floor, pick(text, kept));
            return true;
        }
    }
    // Then text wraps down to a character a line, numbers, codes and words still whole.
    if (sum(narrowest) <= room) {
        fill(narrowest, least);
        return true;
    }
    // Then text and titles shrink too, down to a character a line at the
    // smallest readable size, before a number or a code breaks.
    if (sum(smallest) <= room) {
        fill(smallest, narrowest);
        return true;
    }
    // Then numbers, codes and the words in text break across lines too, text
    // kept at its smallest: the room goes to what breaks.
    const QList<int> &floor = broken;
    if (sum(floor) <= room) {
        fill(floor, smallest);
        return true;
    }
    // Not even that fits: every column narrower alike, and what is too wide breaks.
    const qint64 all = std::max<qint64>(sum(floor), 1);
    int used = 0;
    for (int i = 0; i < n; ++i) {
        columns[i].width = int(qint64(floor.at(i)) * room / all);
        used += columns[i].width;
    }
    if (n > 0)
        columns[n - 1].width += room - used;
    return true;
}

QStringList ListReportBuilder::splitColumns(const QList<ListColumn> &columns, const QList<ColumnNeed> &needs)
{
    QStringList titles;
    for (int i = 0; i < columns.size() && i < needs.size(); ++i)
        if (columns.at(i).width < needs.at(i).unsplit)
            titles << columns.at(i).title;
    return titles;
}
