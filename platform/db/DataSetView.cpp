// DataSet: which records are visible in which order, and finding records.
#include "platform/db/DataSet.h"
#include "platform/db/DataSetPrivate.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"
#include "platform/db/Sql.h"
#include <algorithm>

namespace {

// Splits a ';'-separated list, trims each name and resolves it with fieldByName; "Code; Name;"
// yields two fields, because empty pieces are skipped.
QList<Field *> fieldList(const DataSet &ds, const QString &names)
{
    QList<Field *> out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << &ds.fieldByName(n.trimmed());
    return out;
}

} // namespace

// Drops removed rows from order for good. It then fills view with the rows of order that are
// neither Deleted nor refused by the filter, sorts view, and finally finds the former current
// record again.
void DataSet::Private::rebuildView()
{
    // A row index, not a view position, so it still names the same record after view is rebuilt.
    const int keep = currentRow();
    std::vector<int> live;
    live.reserve(order.size());
    for (const int r : order)
        if (!rows[size_t(r)].removed)
            live.push_back(r);
    order.swap(live);

    view.clear();
    view.reserve(order.size());
    // Filtering needs both the flag and a predicate; with no predicate set, no row is filtered
    // out.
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
        // Each key's values are taken out of the rows once, in a form that compares
        // without QVariant: whole numbers, floats, or text (folded when the field
        // ignores case). Other types keep the general comparison.
        struct Key {
            enum Form { Whole, Real, Text, General } form;
            bool descending;
            Field::Type type;
            std::vector<char> null;         // by row index
            std::vector<qint64> whole;
            std::vector<double> real;
            std::vector<QString> text;
            std::vector<QVariant> general;
        };
        // Key vectors are sized to rows.size() and indexed by row index, not view position, so the
        // comparator can index them directly with the row numbers it is given; only rows in view
        // are filled.
        std::vector<Key> keys;
        for (const SortKey &k : std::as_const(q->m_sort)) {
            const Field &f = q->fieldByName(k.field);
            // Blob and other unlisted types stay General and compare by FieldValue::compare on the
            // raw values.
            Key key{Key::General, k.descending, f.type(), {}, {}, {}, {}, {}};
            switch (f.type()) {
            case Field::Integer:
            case Field::AutoInc:
            case Field::Boolean: key.form = Key::Whole; break;
            case Field::Float: key.form = Key::Real; break;
            case Field::String:
            case Field::Memo:
            case Field::DateTime:
            case Field::Date: key.form = Key::Text; break;
            default: break;
            }
            // Only String and Memo are case-folded, so "abc" and "ABC" tie and keep their earlier
            // order; Date and DateTime keys compare as unfolded text.
            const bool fold = f.type() == Field::String || f.type() == Field::Memo;
            const size_t n = rows.size();
            key.null.assign(n, 0);
            switch (key.form) {
            case Key::Whole: key.whole.resize(n); break;
            case Key::Real: key.real.resize(n); break;
            case Key::Text: key.text.resize(n); break;
            case Key::General: key.general.resize(n); break;
            }
            for (const int r : view) {
                const size_t i = size_t(r);
                QVariant v;
                // Calculated and lookup fields need read() with row r made current; data fields
                // read the stored cell directly.
                if (f.kind() == Field::Data) {
                    v = cell(r, f.index());
                } else {
                    RowContext ctx(this, r);
                    v = read(f);
                }
                if (key.form == Key::General) {
                    key.general[i] = std::move(v);
                    continue;
                }
                if (!v.isValid() || v.isNull()) {
                    key.null[i] = 1;
                    continue;
                }
                switch (key.form) {
                // Booleans become 0 or 1, so false sorts first.
                case Key::Whole: key.whole[i] = v.typeId() == QMetaType::Bool ? qint64(v.toBool()) : v.toLongLong(); break;
                case Key::Real: key.real[i] = v.toDouble(); break;
                case Key::Text: key.text[i] = fold ? v.toString().toCaseFolded() : v.toString(); break;
                case Key::General: break;
                }
            }
            keys.push_back(std::move(key));
        }
        const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
        std::stable_sort(view.begin(), view.end(), [&](int a, int b) {
            const size_t ia = size_t(a), ib = size_t(b);
            for (const Key &k : keys) {
                int c;
                if (k.form == Key::General) {
                    c = FieldValue::compare(k.type, k.general[ia], k.general[ib]);
                } else if (k.null[ia] || k.null[ib]) {
                    // A NULL a against a non-NULL b gives 0 - 1 = -1, so NULLs lead when ascending
                    // and trail when descending; two NULLs tie and the next key decides.
                    c = int(k.null[ib]) - int(k.null[ia]);   // NULL first
                } else if (k.form == Key::Whole) {
                    c = order(k.whole[ia], k.whole[ib]);
                } else if (k.form == Key::Real) {
                    c = order(k.real[ia], k.real[ib]);
                } else {
                    c = QString::compare(k.text[ia], k.text[ib]);
                }
                // The first differing key decides; a full tie returns false, so stable_sort keeps
                // the rows in the sequence they had in order.
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }

    // A record that is still visible stays current at its new position; otherwise the cursor goes
    // to position 0 with moveTo's further flags.
    const auto it = std::find(view.begin(), view.end(), keep);
    if (it != view.end())
        moveTo(int(it - view.begin()));
    else
        moveTo(0, false, true);
}

// Does nothing on a closed dataset. Browse mode is checked and beforeScroll fired before the rows
// change; afterScroll fires only if the current row index differs afterwards.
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

// A new predicate rebuilds the view only while filtering is on.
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

// All names are checked before m_sort changes, so a bad name keeps the old sort; an empty list
// removes sorting.
void DataSet::setSort(const QList<SortKey> &keys)
{
    for (const SortKey &k : keys)
        fieldByName(k.field);   // throws for an unknown field
    m_sort = keys;
    d->applyView();
}

// "Name DESC, [Qty]" gives Name descending and Qty ascending. Only a last word after a space
// counts as ASC or DESC; "Customer Name" has neither, so it is taken whole as a field name before
// Sql::unbracket.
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

// Searches view in order and moves to the first match. Any option switches to text comparison,
// with CaseInsensitive setting the case rule and PartialKey matching on a prefix. Throws DbError
// when no key is named or the counts of keys and values differ.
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
            // A NULL needle becomes empty text, so it matches empty field text, and with
            // PartialKey it matches every row.
            needles << (isNull ? QString() : FieldValue::store(Field::String, v).toString());
        } else {
            const QVariant s = FieldValue::tryStore(keys.at(i)->type(), v);
            if (!isNull && !s.isValid())
                return false;   // no record can hold a value that is not of the field's type
            needles << s;
        }
    }
    // Fires even when nothing then matches; on a miss the position is unchanged.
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

// Finds the first visible record that matches by typed equality and returns resultField's external
// value without moving to it. Returns an invalid QVariant when the dataset is inactive, when
// nothing matches, or when a non-NULL value does not convert to its key's type.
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
