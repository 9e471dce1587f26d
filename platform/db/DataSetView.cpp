// DataSet: which records are visible in which order, and finding records.
#include "platform/db/DataSet.h"
#include "platform/db/DataSetPrivate.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"
#include "platform/db/Sql.h"
#include <algorithm>

namespace {

QList<Field *> fieldList(const DataSet &ds, const QString &names)
{
    QList<Field *> out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << &ds.fieldByName(n.trimmed());
    return out;
}

} // namespace

void DataSet::Private::rebuildView()
{
    const int keep = currentRow();
    std::vector<int> live;
    live.reserve(order.size());
    for (const int r : order)
        if (!rows[size_t(r)].removed)
            live.push_back(r);
    order.swap(live);

    view.clear();
    view.reserve(order.size());
    const bool useFilter = q->m_filtered && filter;
    for (const int r : order) {
        if (rows[size_t(r)].status == Deleted)
            continue;
        if (useFilter) {
            RowContext ctx(this, r);
            if (!filter(*q))
                continue;
        }
        view.push_back(r);
    }

    if (!q->m_sort.isEmpty()) {
        struct Key {
            int dataIndex;                  // -1: values precomputed below
            Field::Type type;
            bool descending;
            std::vector<QVariant> computed; // by row index, for calculated and lookup fields
        };
        std::vector<Key> keys;
        for (const SortKey &k : std::as_const(q->m_sort)) {
            const Field &f = q->fieldByName(k.field);
            Key key{f.kind() == Field::Data ? f.index() : -1, f.type(), k.descending, {}};
            // Text is folded once here rather than in every comparison.
            const bool text = f.type() == Field::String || f.type() == Field::Memo;
            if (key.dataIndex < 0 || text) {
                key.computed.resize(rows.size());
                for (const int r : view) {
                    RowContext ctx(this, r);
                    QVariant v = read(f);
                    if (text && v.isValid() && !v.isNull())
                        v = v.toString().toCaseFolded();
                    key.computed[size_t(r)] = std::move(v);
                }
                key.dataIndex = -1;
                if (text)
                    key.type = Field::DateTime;   // compared as plain text from here on
            }
            keys.push_back(std::move(key));
        }
        std::stable_sort(view.begin(), view.end(), [&](int a, int b) {
            for (const Key &k : keys) {
                // at(): never detach a row's values from its shared original
                const QVariant &va = k.dataIndex >= 0 ? rows[size_t(a)].values.at(k.dataIndex) : k.computed[size_t(a)];
                const QVariant &vb = k.dataIndex >= 0 ? rows[size_t(b)].values.at(k.dataIndex) : k.computed[size_t(b)];
                const int c = FieldValue::compare(k.type, va, vb);
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }

    const auto it = std::find(view.begin(), view.end(), keep);
    if (it != view.end())
        moveTo(int(it - view.begin()));
    else
        moveTo(0, false, true);
}

void DataSet::Private::applyView()
{
    if (!q->isActive())
        return;
    const int old = currentRow();
    checkBrowseMode();
    fire(q->beforeScroll);
    rebuildView();
    emitReset();
    emitCurrent();
    if (currentRow() != old)
        fire(q->afterScroll);
}

void DataSet::setFilter(std::function<bool(const DataSet &)> predicate)
{
    d->filter = std::move(predicate);
    if (m_filtered)
        d->applyView();
}

void DataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (d->filter)
        d->applyView();
}

void DataSet::setSort(const QList<SortKey> &keys)
{
    for (const SortKey &k : keys)
        fieldByName(k.field);   // throws for an unknown field
    m_sort = keys;
    d->applyView();
}

void DataSet::setSort(const QString &sortText)
{
    QList<SortKey> keys;
    for (QString part : sortText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        SortKey k;
        const int blank = part.lastIndexOf(QLatin1Char(' '));
        const QString word = blank > 0 ? part.mid(blank + 1) : QString();
        if (word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0
            || word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0) {
            k.descending = word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            part = part.left(blank).trimmed();
        }
        k.field = Sql::unbracket(part).trimmed();
        keys << k;
    }
    setSort(keys);
}

bool DataSet::locate(const QString &keyFields, const QVariantList &values, LocateOptions options)
{
    const int old = d->currentRow();
    d->checkBrowseMode();
    const QList<Field *> keys = fieldList(*this, keyFields);
    if (keys.isEmpty() || keys.size() != values.size())
        throw DbError(QStringLiteral("定位的字段与值的个数不一致"));
    const bool byText = options != NoLocateOptions;
    const Qt::CaseSensitivity cs = options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QVariantList needles;
    for (int i = 0; i < keys.size(); ++i) {
        const QVariant &v = values.at(i);
        const bool isNull = !v.isValid() || v.isNull();
        if (byText) {
            needles << (isNull ? QString() : FieldValue::store(Field::String, v).toString());
        } else {
            const QVariant s = FieldValue::tryStore(keys.at(i)->type(), v);
            if (!isNull && !s.isValid())
                return false;   // no record can hold a value that is not of the field's type
            needles << s;
        }
    }
    d->fire(beforeScroll);
    for (size_t pos = 0; pos < d->view.size(); ++pos) {
        Private::RowContext ctx(d.get(), d->view[pos]);
        bool match = true;
        for (int i = 0; i < keys.size() && match; ++i) {
            const Field *f = keys.at(i);
            const QVariant have = d->read(*f);
            if (byText) {
                const QString text = FieldValue::toText(f->type(), have);
                const QString want = needles.at(i).toString();
                match = options.testFlag(PartialKey) ? text.startsWith(want, cs) : text.compare(want, cs) == 0;
            } else {
                match = FieldValue::equal(f->type(), have, needles.at(i));
            }
        }
        if (match) {
            d->moveTo(int(pos));
            d->scrolled(old);
            return true;
        }
    }
    return false;
}

QVariant DataSet::lookup(const QString &keyFields, const QVariantList &values, const QString &resultField) const
{
    if (!isActive())
        return {};
    const QList<Field *> keys = fieldList(*this, keyFields);
    const Field &result = fieldByName(resultField);
    if (keys.isEmpty() || keys.size() != values.size())
        throw DbError(QStringLiteral("查找的字段与值的个数不一致"));
    QVariantList needles;
    for (int i = 0; i < keys.size(); ++i) {
        const QVariant s = FieldValue::tryStore(keys.at(i)->type(), values.at(i));
        if (!s.isValid() && values.at(i).isValid() && !values.at(i).isNull())
            return {};
        needles << s;
    }
    for (const int r : d->view) {
        Private::RowContext ctx(d.get(), r);
        bool match = true;
        for (int i = 0; i < keys.size() && match; ++i)
            match = FieldValue::equal(keys.at(i)->type(), d->read(*keys.at(i)), needles.at(i));
        if (match)
            return FieldValue::external(result.type(), d->read(result));
    }
    return {};
}
