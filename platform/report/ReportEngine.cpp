#include "platform/report/ReportEngine.h"
#include "platform/db/DataSet.h"
#include "platform/report/TextFit.h"
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QScopeGuard>
#include <QSet>
#include <cmath>
#include <limits>
#include <optional>

namespace {

struct Accumulator {
    // Added with compensation, as a grid's footer adds them: 199 × 9.95 is
    // 1980.05 there and must print so, not 1980.05000000001.
    double sum = 0, carry = 0;
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
    QDateTime earliest, latest;   // of a date column: its MIN and MAX
    int count = 0;

    void add(const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return;
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
            if (!earliest.isValid() || dt < earliest)
                earliest = dt;
            if (!latest.isValid() || dt > latest)
                latest = dt;
            ++count;
            return;
        }
        const double d = v.toDouble();
        const double t = sum + d;
        carry += std::abs(sum) >= std::abs(d) ? (sum - t) + d : (d - t) + sum;
        sum = t;
        min = qMin(min, d);
        max = qMax(max, d);
        ++count;
    }

    QVariant value(const QString &function) const
    {
        if (function == QLatin1String("COUNT"))
            return count;
        if (count == 0)
            return 0.0;
        if (latest.isValid() && (function == QLatin1String("MIN") || function == QLatin1String("MAX")))
            return function == QLatin1String("MIN") ? earliest : latest;
        if (function == QLatin1String("SUM"))
            return sum + carry;
        if (function == QLatin1String("MIN"))
            return min;
        if (function == QLatin1String("MAX"))
            return max;
        return (sum + carry) / count;   // AVG
    }
};

bool totalsPerPage(ReportBand::Kind kind)
{
    return kind == ReportBand::PageHeader || kind == ReportBand::ColumnHeader || kind == ReportBand::ColumnFooter
        || kind == ReportBand::PageFooter;
}

using TextFit::MeasureDpi;

// The room inside a text's frame, in measuring units.
QSizeF innerBox(Mm width, Mm height)
{
    const double pad = Units::toDevice(Mm(0.5), MeasureDpi);
    return QSizeF(Units::toDevice(width, MeasureDpi) - 2 * pad, Units::toDevice(height, MeasureDpi));
}

Mm fromMeasured(double length)
{
    return Mm(length * Units::MmPerInch / MeasureDpi);
}

// How tall a text is that its band must grow for: one that wraps, by design or
// because it is wider than its box, as the renderer will set it.
std::optional<Mm> wrappedTextHeight(const ReportObject &o, Mm width, const QString &text)
{
    const TextFit::Setting s = TextFit::fit(o, text, innerBox(width, o.height), true);
    if (!s.wrap)
        return std::nullopt;
    return fromMeasured(s.height) + Mm(1.0);
}

} // namespace

Mm oneLineTextWidth(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics = TextFit::measured(font);
    return Mm(metrics.horizontalAdvance(text) * Units::MmPerInch / MeasureDpi + 1.5);
}

namespace {

// Iterating a data set leaves the window's record where it was.
auto holdPosition(DataSet *ds)
{
    const bool hadRecord = !ds->isEmpty();
    const DataSet::Bookmark mark = hadRecord ? ds->bookmark() : DataSet::Bookmark();
    ds->disableControls();
    return qScopeGuard([ds, mark, hadRecord] {
        if (hadRecord && ds->bookmarkValid(mark))
            ds->gotoBookmark(mark);
        ds->enableControls();
    });
}

} // namespace

// One layout of the whole report. A counting pass only finds the number of
// pages: it neither expands texts nor raises events, unless a band stretches.
class ReportEngine::Pass {
public:
    Pass(const ReportDesign &design, ExpressionContext &context, const ReportEvents &events, int totalPages,
         bool counting)
        : m_design(design), m_ctx(context), m_events(events), m_counting(counting)
    {
        m_ctx.totalPages = totalPages;
        m_ctx.page = 0;
        m_out.page = design.page;
        for (const ReportBand &b : design.bands()) {
            m_measure = m_measure || b.stretch;
            m_bandNames.insert(b.name.toLower());
        }
        collectAggregates();
        m_ctx.aggregateValue = [this](const AggregateCall &call) -> QVariant {
            // A total of values that could not be read is no total at all.
            if (m_unreadTotals.contains(call.key()))
                return {};
            const auto &table = totalsPerPage(m_bandKind) ? m_pageTotals : m_reportTotals;
            return table.value(call.key()).value(call.function);
        };
    }

    std::function<void(const PreparedReport &, int)> pageReady;
    std::function<bool()> stopRequested;

    PreparedReport run()
    {
        const ReportBand *data = m_design.firstBand(ReportBand::MasterData);
        const ReportBand *detail = m_design.firstBand(ReportBand::DetailData);
        const ReportBand *summary = m_design.firstBand(ReportBand::ReportSummary);
        DataSet *ds = data ? openSource(*data) : nullptr;
        DataSet *detailDs = detail ? openSource(*detail) : nullptr;

        startPage();
        if (const ReportBand *title = m_design.firstBand(ReportBand::ReportTitle))
            place(*title);
        placeHeaders();

        if (ds) {
            const auto restore = holdPosition(ds);
            for (ds->first(); !ds->eof() && !m_out.stopped; ds->next()) {
                PlacedBand row = layout(*data);
                if (!fits(row.height + footerHeight(ReportBand::ColumnFooter)) && !m_page().rows.isEmpty())
                    newPage();
                accumulate(data->name, !detailDs || detailDs == ds);
                m_page().rows.append(ds->recNo());
                putRow(std::move(row));
                if (detailDs && detailDs != ds)
                    runDetail(*detail, detailDs);
            }
        }
        placeFooter(ReportBand::ColumnFooter);
        if (summary) {
            const PlacedBand s = layout(*summary);
            if (!fits(s.height) && m_y > m_design.page.topMargin) {
                finishPage();
                startPage();
                placeHeaders();
            }
            put(s);
        }
        finishPage();
        return std::move(m_out);
    }

private:
    // A band laid out at no position yet: its items relative to the band's top.
    struct PlacedBand {
        const ReportBand *band = nullptr;
        Mm height;
        QVector<PreparedItem> items;
        QVector<bool> grows;   // per item: its text wraps and grows the band
    };

    const ReportDesign &m_design;
    ExpressionContext &m_ctx;
    const ReportEvents &m_events;
    const bool m_counting;
    bool m_measure = false;
    PreparedReport m_out;
    Mm m_y;
    ReportBand::Kind m_bandKind = ReportBand::MasterData;
    QHash<QString, AggregateCall> m_aggregates;   // by key
    QSet<QString> m_bandNames;                    // lower case
    QHash<QString, Accumulator> m_pageTotals, m_reportTotals;
    QSet<QString> m_unreadTotals;   // aggregates whose values could not be read

    PreparedPage &m_page() { return m_out.pages.last(); }

    bool expands() const { return !m_counting || m_measure; }

    void addError(const QString &e)
    {
        if (!m_out.errors.contains(e))
            m_out.errors.append(e);
    }

    DataSet *openSource(const ReportBand &band)
    {
        DataSet *ds = m_ctx.dataSet(band.dataSource);
        if (!ds || !ds->isActive()) {
            addError(QStringLiteral("未知数据源：%1").arg(band.dataSource));
            return nullptr;
        }
        return ds;
    }

    void runDetail(const ReportBand &detail, DataSet *ds)
    {
        const auto restore = holdPosition(ds);
        for (ds->first(); !ds->eof() && !m_out.stopped; ds->next()) {
            PlacedBand row = layout(detail);
            if (!fits(row.height + footerHeight(ReportBand::ColumnFooter)))
                newPage();
            accumulate(detail.name, true);
            putRow(std::move(row));
        }
    }

    void collectAggregates()
    {
        ExpressionContext scan = m_ctx;
        scan.aggregateValue = [this](const AggregateCall &call) {
            m_aggregates.insert(call.key(), call);
            return QVariant(0);
        };
        for (const ReportBand &band : m_design.bands())
            for (const ReportObject &o : band.objects)
                for (const QString &expr : ExpressionContext::expressionsIn(o.text))
                    scan.evaluate(expr);
    }

    // Rows count where they print: COUNT(<band>) at its band, every other
    // aggregate at the innermost data band (the detail band when there is one).
    void accumulate(const QString &bandName, bool innermost)
    {
        if (m_counting)
            return;
        for (const AggregateCall &call : std::as_const(m_aggregates)) {
            QVariant v;
            if (m_bandNames.contains(call.argument.toLower())) {
                if (call.argument.compare(bandName, Qt::CaseInsensitive) != 0)
                    continue;
                v = 1;
            } else {
                if (!innermost)
                    continue;
                const ExprValue e = m_ctx.evaluate(call.argument);
                if (!e.ok()) {
                    addError(e.error);
                    m_unreadTotals.insert(call.key());
                    continue;
                }
                v = e.value;
            }
            m_pageTotals[call.key()].add(v);
            m_reportTotals[call.key()].add(v);
        }
    }

    Mm footerHeight(ReportBand::Kind kind) const
    {
        const ReportBand *b = m_design.firstBand(kind);
        return b ? b->height : Mm();
    }

    Mm bottomLimit() const
    {
        return m_design.page.height() - m_design.page.bottomMargin - footerHeight(ReportBand::PageFooter);
    }

    bool fits(Mm height) const { return m_y + height <= bottomLimit(); }

    // Expands the texts of a band (in its own kind, for the aggregates) and,
    // when it stretches, finds its height.
    PlacedBand layout(const ReportBand &band)
    {
        PlacedBand out;
        out.band = &band;
        out.height = band.height;
        if (!expands())
            return out;
        m_bandKind = band.kind;
        out.items.reserve(int(band.objects.size()));
        for (const ReportObject &o : band.objects) {
            PreparedItem item;
            item.object = &o;
            item.left = m_design.page.leftMargin + o.left;
            item.top = o.top;
            item.width = o.width;
            item.height = o.height;
            if (o.type == ReportObject::Text) {
                QStringList errors;
                item.text = m_ctx.expand(o.text, o.format, &errors);
                for (const QString &e : std::as_const(errors))
                    addError(e);
            } else if (o.type == ReportObject::Picture) {
                item.picture = o.picture;
            }
            if (m_events.beforePrint && !m_counting)
                m_events.beforePrint(item);
            if (o.autoWidth && !m_counting) {
                // A self-sizing text grows with its text up to the next field
                // beside it or the margin; the rest of it shrinks within that,
                // as in any box.
                item.width = qMax(item.width, qMin(oneLineTextWidth(o.font, item.text), roomToTheRight(band, o)));
            }
            out.items.append(std::move(item));
        }
        fitHeights(out);
        return out;
    }

    // How far a self-sizing text may grow: to the nearest text or picture to
    // its right that shares some of its height, else to the margin.
    Mm roomToTheRight(const ReportBand &band, const ReportObject &o) const
    {
        Mm right = m_design.page.width() - m_design.page.rightMargin - m_design.page.leftMargin;
        for (const ReportObject &p : band.objects)
            if (p.type != ReportObject::Line && p.left > o.left && p.top < o.top + o.height && o.top < p.top + p.height)
                right = qMin(right, p.left);
        return right - o.left;
    }

    // A stretching band grows for its wrapped texts, and its framed texts with
    // it, so that the cells of a row keep one height. A text of several lines
    // in a box that does not grow keeps to its box: the lines it cannot hold
    // readably are left off, and the item says what prints.
    void fitHeights(PlacedBand &placed)
    {
        const ReportBand &band = *placed.band;
        placed.grows.fill(false, placed.items.size());
        for (int i = 0; i < placed.items.size(); ++i) {
            const PreparedItem &item = placed.items.at(i);
            if (band.stretch && item.object->type == ReportObject::Text && !item.text.isEmpty())
                if (const std::optional<Mm> needed = wrappedTextHeight(*item.object, item.width, item.text)) {
                    placed.height = qMax(placed.height, item.top + *needed);
                    placed.grows[i] = true;
                }
        }
        for (int i = 0; i < placed.items.size(); ++i) {
            PreparedItem &item = placed.items[i];
            if (item.object->type != ReportObject::Text)
                continue;
            if (placed.height > band.height && (placed.grows.at(i) || item.object->wordWrap || item.object->frame))
                item.height = qMax(item.height, placed.height - item.top);
            // (A single line is shrunk by the renderer, which leaves off
            // alike what it still cannot hold; in a stretching band a text
            // that does not grow stands on one line.)
            const bool lines = item.object->wordWrap || item.text.contains(QLatin1Char('\r'))
                || item.text.contains(QLatin1Char('\n'));
            if (!band.stretch && lines && !m_counting) {
                const TextFit::Setting s = TextFit::fit(*item.object, item.text, innerBox(item.width, item.height), false);
                if (!s.shown.isEmpty())
                    item.text = s.shown;
            }
        }
    }

    void put(const PlacedBand &placed)
    {
        if (!m_counting)
            for (PreparedItem item : placed.items) {
                item.top += m_y;
                m_page().items.append(std::move(item));
            }
        m_y += placed.height;
    }

    // A row taller than the room a page has left for it continues on the
    // next page, its wrapped texts parted between their lines.
    void putRow(PlacedBand row)
    {
        const Mm footer = footerHeight(ReportBand::ColumnFooter);
        while (row.band->stretch && !fits(row.height + footer)) {
            std::optional<PlacedBand> head = splitOff(row, bottomLimit() - footer - m_y);
            if (!head)
                break;
            put(*head);
            newPage();
        }
        put(row);
    }

    // The part of `row` that `room` holds; `row` keeps the rest, its cells
    // framed as before. Nothing when not one line of a wrapped text fits.
    std::optional<PlacedBand> splitOff(PlacedBand &row, Mm room)
    {
        PlacedBand head, rest;
        head.band = rest.band = row.band;
        head.height = room;
        rest.height = row.band->height;
        bool parted = false;
        for (int i = 0; i < row.items.size(); ++i) {
            PreparedItem item = row.items.at(i);
            const ReportObject &o = *item.object;
            PreparedItem tail = item;
            tail.height = o.height;
            if (item.top >= room) {   // below the parting: all of it goes on
                tail.top = item.top - room;
                rest.items.append(std::move(tail));
                continue;
            }
            tail.top = Mm();
            tail.text.clear();
            if (row.grows.at(i)) {
                const QSizeF box = innerBox(item.width, item.height);
                const TextFit::Setting s = TextFit::fit(o, item.text, box, true);
                // The band leaves 1 mm under a wrapped text.
                const double height = Units::toDevice(room - item.top - Mm(1.0), MeasureDpi);
                const auto [first, second] = TextFit::splitAtHeight(item.text, s, box.width(), height);
                parted = parted || !first.isEmpty();
                item.text = first;
                tail.text = second;
            }
            item.height = qMin(item.height, room - item.top);
            head.items.append(std::move(item));
            if (o.type == ReportObject::Text)
                rest.items.append(std::move(tail));
        }
        if (!parted)
            return std::nullopt;
        fitHeights(rest);
        row = std::move(rest);
        return head;
    }

    void place(const ReportBand &band) { put(layout(band)); }

    void placeHeaders()
    {
        if (const ReportBand *b = m_design.firstBand(ReportBand::PageHeader))
            place(*b);
        if (const ReportBand *b = m_design.firstBand(ReportBand::ColumnHeader))
            place(*b);
    }

    void placeFooter(ReportBand::Kind kind)
    {
        if (const ReportBand *b = m_design.firstBand(kind))
            place(*b);
    }

    void startPage()
    {
        m_out.pages.append(PreparedPage());
        m_ctx.page = int(m_out.pages.size());
        m_y = m_design.page.topMargin;
        m_pageTotals.clear();
    }

    void finishPage()
    {
        if (const ReportBand *b = m_design.firstBand(ReportBand::PageFooter)) {
            m_y = bottomLimit();
            place(*b);
        }
        if (pageReady && !m_counting)
            pageReady(m_out, int(m_out.pages.size()) - 1);
        if (stopRequested && stopRequested())
            m_out.stopped = true;
    }

    void newPage()
    {
        placeFooter(ReportBand::ColumnFooter);
        finishPage();
        startPage();
        placeHeaders();
    }
};

PreparedReport ReportEngine::prepareDesign(const ReportDesign &design)
{
    bool needsTotal = false;
    for (const ReportBand &b : design.bands())
        for (const ReportObject &o : b.objects)
            needsTotal = needsTotal || o.text.contains(QLatin1String("TotalPages#"), Qt::CaseInsensitive);
    int totalPages = 0;
    if (needsTotal) {
        Pass counting(design, m_context, events, 0, true);
        counting.stopRequested = stopRequested;
        const PreparedReport counted = counting.run();
        if (counted.stopped) {
            m_context.aggregateValue = nullptr;
            return counted;
        }
        totalPages = int(counted.pages.size());
    }
    Pass final(design, m_context, events, totalPages, false);
    final.pageReady = pageReady;
    final.stopRequested = stopRequested;
    PreparedReport out = final.run();
    m_context.aggregateValue = nullptr;
    return out;
}

PreparedReport ReportEngine::prepare()
{
    return prepareDesign(*m_design);
}

PreparedReport ReportEngine::preparePreview()
{
    if (!events.preview)
        return prepare();
    auto copy = std::make_shared<ReportDesign>(*m_design);
    events.preview(*copy);
    PreparedReport out = prepareDesign(*copy);
    out.adjustedDesign = std::move(copy);
    return out;
}
