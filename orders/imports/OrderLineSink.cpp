#include "orders/imports/OrderLineSink.h"
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include <QDateTime>
#include <QLocale>

OrderLineSink::OrderLineSink() : m_lines(&DM->ADOConnection1)
{
    m_lines.setSql(QStringLiteral("SELECT * FROM [Order] WHERE 1=0"));
    m_lines.setUpdateTable(QStringLiteral("Order"));
    m_lines.setBatchMode(true);
    m_lines.open();
}

void OrderLineSink::append()
{
    if (m_lines.state() != DataSet::Browse)
        m_lines.post();
    m_lines.append();
    ++m_count;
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
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()
                             && f.type() != Field::String && f.type() != Field::Memo)) {
        f.clear();
        return;
    }
    switch (f.type()) {
    case Field::String:
    case Field::Memo: {
        const QString t = ImportValues::text(value);
        f.setValue(f.size() > 0 ? ImportValues::cut(t, f.size()) : t);
        return;
    }
    case Field::Integer:
    case Field::Float:
    case Field::AutoInc: {
        bool ok = true;
        double d = 0;
        if (value.typeId() == QMetaType::QString) {
            QString t = value.toString().trimmed();
            t.remove(QLatin1Char(','));
            d = t.toDouble(&ok);
        } else {
            d = value.toDouble(&ok);
        }
        if (!ok)
            throw bad(QStringLiteral("“%1”不是数字").arg(value.toString()));
        f.setValue(f.type() == Field::Float ? QVariant(d) : QVariant(qRound64(d)));
        return;
    }
    case Field::Boolean: {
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
            for (const char *format : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d", "yyyy/M/d H:m:s", "yyyy/M/d H:m",
                                       "yyyy/M/d", "yyyy.M.d"}) {
                dt = QDateTime::fromString(t, QString::fromLatin1(format));
                if (dt.isValid())
                    break;
            }
            if (!dt.isValid())
                dt = QDateTime::fromString(t, Qt::ISODate);
        }
        if (!dt.isValid())
            throw bad(QStringLiteral("“%1”不是日期").arg(value.toString()));
        f.setValue(dt);
        return;
    }
    case Field::Blob:
        return;
    }
}

void OrderLineSink::apply()
{
    if (m_lines.state() != DataSet::Browse)
        m_lines.post();
    m_lines.applyUpdates();
}

namespace ImportValues {

QString text(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = cell.toDouble();
        if (d == double(qint64(d)) && qAbs(d) < 1e18)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = cell.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return cell.toString();
    }
}

QString withoutTextMarker(const QString &text)
{
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('\'') || text.at(0) == QLatin1Char('\t') || text.at(0) == QLatin1Char(' ')))
        return text.mid(1);
    return text;
}

QString cut(const QString &text, int size)
{
    if (text.size() <= size)
        return text;
    int n = size;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

AddressParts splitAddress(const QString &addr)
{
    AddressParts p;
    TDM::SplitAddress(addr, p.sheng, p.shi, p.qu, p.rest);
    return p;
}

} // namespace ImportValues
