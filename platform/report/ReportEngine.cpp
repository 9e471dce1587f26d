#include "platform/report/ReportEngine.h"
#include "platform/db/DataSet.h"
#include <QScopeGuard>
#include <limits>

namespace {

struct Accumulator {
    double sum = 0;
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
    int count = 0;

    void add(const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return;
        const double d = v.toDouble();
        sum += d;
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
        if (function == QLatin1String("SUM"))
            return sum;
        if (function == QLatin1String("MIN"))
            return min;
        if (function == QLatin1String("MAX"))
            return max;
        return sum / count;   // AVG
    }
};

bool totalsPerPage(ReportBand::Kind kind)
{
    return kind == ReportBand::PageHeader || kind == ReportBand::ColumnHeader || kind == ReportBand::ColumnFooter
        || kind == ReportBand::PageFooter;
}

} // namespace

// One layout of the whole report.
class ReportEngine::Pass {
public:
    Pass(const ReportDesign &design, ExpressionContext &context, int totalPages)
        : m_design(design), m_ctx(context)
    {
        m_ctx.totalPages = totalPages;
        m_ctx.page = 0;
        m_out.page = design.page;
        collectAggregates();
        m_ctx.aggregateValue = [this](const AggregateCall &call) -> QVariant {
            const auto &table = totalsPerPage(m_bandKind) ? m_pageTotals : m_reportTotals;
            return table.value(call.key()).value(call.function);
        };
    }

    PreparedReport run()
    {
        const ReportBand *data = m_design.firstBand(ReportBand::MasterData);
        const ReportBand *summary = m_design.firstBand(ReportBand::ReportSummary);
        DataSet *ds = nullptr;
        if (data) {
            ds = m_ctx.dataSet(data->dataSource);
            if (!ds || !ds->isActive())
                addError(QStringLiteral("未知数据源：%1").arg(data->dataSource));
        }

        startPage();
        if (const ReportBand *title = m_design.firstBand(ReportBand::ReportTitle))
            place(*title);
        placeHeaders();

        if (ds && ds->isActive()) {
            const DataSet::Bookmark mark = ds->bookmark();
            ds->disableControls();
            const auto restore = qScopeGuard([&] {
                ds->gotoBookmark(mark);
                ds->enableControls();
            });
            for (ds->first(); !ds->eof(); ds->next()) {
                if (!fits(data->height + footerHeight(ReportBand::ColumnFooter)) && !m_page().rows.isEmpty())
                    newPage();
                accumulate(data->name);
                m_page().rows.append(ds->recNo());
                place(*data);
            }
        }
        placeFooter(ReportBand::ColumnFooter);
        if (summary) {
            if (!fits(summary->height) && m_y > m_design.page.topMargin) {
                finishPage();
                startPage();
                placeHeaders();
            }
            place(*summary);
        }
        finishPage();
        return std::move(m_out);
    }

private:
    const ReportDesign &m_design;
    ExpressionContext &m_ctx;
    PreparedReport m_out;
    Mm m_y;
    ReportBand::Kind m_bandKind = ReportBand::MasterData;
    QHash<QString, AggregateCall> m_aggregates;   // by key
    QHash<QString, Accumulator> m_pageTotals, m_reportTotals;

    PreparedPage &m_page() { return m_out.pages.last(); }

    void addError(const QString &e)
    {
        if (!m_out.errors.contains(e))
            m_out.errors.append(e);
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

    void accumulate(const QString &bandName)
    {
        for (const AggregateCall &call : std::as_const(m_aggregates)) {
            QVariant v;
            if (call.argument.compare(bandName, Qt::CaseInsensitive) == 0) {
                v = 1;   // COUNT(MasterData1): every row
            } else {
                const ExprValue e = m_ctx.evaluate(call.argument);
                if (!e.ok()) {
                    addError(e.error);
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

    void place(const ReportBand &band)
    {
        m_bandKind = band.kind;
        for (const ReportObject &o : band.objects) {
            PreparedItem item;
            item.object = &o;
            item.left = m_design.page.leftMargin + o.left;
            item.top = m_y + o.top;
            if (o.type == ReportObject::Text) {
                QStringList errors;
                item.text = m_ctx.expand(o.text, o.format, &errors);
                for (const QString &e : std::as_const(errors))
                    addError(e);
            }
            m_page().items.append(item);
        }
        m_y += band.height;
    }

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
    }

    void newPage()
    {
        placeFooter(ReportBand::ColumnFooter);
        finishPage();
        startPage();
        placeHeaders();
    }
};

PreparedReport ReportEngine::prepare()
{
    const int totalPages = int(Pass(m_design, m_context, 0).run().pages.size());
    PreparedReport out = Pass(m_design, m_context, totalPages).run();
    m_context.aggregateValue = nullptr;
    return out;
}
