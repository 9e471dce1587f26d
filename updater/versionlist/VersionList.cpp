#include "updater/versionlist/VersionList.h"
#include "platform/ini/IniFile.h"
#include "platform/text/WorkBudget.h"
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

[[noreturn]] void notAnInteger(const QString &text)
{
    throw VersionConversionError{QStringLiteral("'%1' is not a valid integer value").arg(text),
                                 QStringLiteral("'%1' 不是一个有效的整数，请重新输入！").arg(text)};
}

int toInteger(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        notAnInteger(text);
    return v;
}

// The minor number of a version text ("V" + major + "." + minor). The comparison
// counts one past the server's minor number, which the integer limit itself does
// not allow: such a part is refused like one that is no number.
int minorOf(const QString &version)
{
    const QString minor = VersionList::SplitVersion(version, QStringLiteral("."), false);
    const int n = toInteger(minor);
    if (n == std::numeric_limits<int>::max())
        notAnInteger(minor);
    return n;
}

// Seconds since the earliest date a stamp can carry, so a bare time ("0") sorts
// before every dated stamp.
qint64 stampValue(const QString &text)
{
    static const QRegularExpression dated(QStringLiteral(R"(^(\d{1,4})-(\d{1,2})-(\d{1,2})(?:\s+(.+))?$)"));
    static const QRegularExpression timed(QStringLiteral(R"(^(\d{1,2})(?::(\d{1,2}))?(?::(\d{1,2}))?$)"));
    static const QDate epoch(1899, 12, 30);
    const auto fail = [&]() -> qint64 {
        throw VersionConversionError{QStringLiteral("'%1' is not a valid date and time").arg(text),
                                     QStringLiteral("'%1' 不是一个有效的日期时间").arg(text)};
    };
    const auto timeOf = [&](const QString &t) -> qint64 {
        const QRegularExpressionMatch m = timed.match(t.trimmed());
        if (!m.hasMatch())
            return fail();
        const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : fail();
    };
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = dated.match(t);
    if (!m.hasMatch())
        return timeOf(t);
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return fail();
    return epoch.daysTo(date) * 86400 + (m.captured(4).isEmpty() ? 0 : timeOf(m.captured(4)));
}

// A list refused as a whole ends the check as a value that cannot be converted
// does; its reason is the clerk's already.
[[noreturn]] void refuse(const QString &why)
{
    throw VersionConversionError{why, why};
}

[[noreturn]] void refuse(const WorkBudget &budget)
{
    refuse(budget.refusal());
}

QString fileNameOf(const QString &key)
{
    const qsizetype slash = key.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? key : key.mid(slash + 1);
}

// The list being built: a file listed again leaves its place and joins the end
// with its new values. Positions by name keep that linear in the list's length.
// Each file listed counts against the server list's budget at what the updater
// pays for it: a list that would cost more is refused before anybody shows it.
class UpdateListBuilder {
public:
    explicit UpdateListBuilder(WorkBudget &budget) : m_budget(budget) {}

    void AddUpdateFile(const QString &key, const QString &verText)
    {
        const QString name = fileNameOf(key);
        if (const auto it = m_at.constFind(name); it != m_at.cend())
            m_rows[size_t(*it)].reset();
        else if (!m_budget.spend(WorkBudget::UpdateFiles))
            refuse(m_budget);
        m_at.insert(name, qsizetype(m_rows.size()));
        m_rows.push_back(UpdateFile{name, verText, key});
    }
    QList<UpdateFile> take()
    {
        QList<UpdateFile> out;
        out.reserve(m_at.size());
        for (auto &row : m_rows)
            if (row)
                out.append(std::move(*row));
        return out;
    }

private:
    WorkBudget &m_budget;
    // Moved, not copied, as it grows.
    std::vector<std::optional<UpdateFile>> m_rows;
    QHash<QString, qsizetype> m_at;
};

} // namespace

QString VersionList::SplitVersion(const QString &text, const QString &separator, bool before)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return QStringLiteral("0");
    return before ? text.left(at) : text.mid(at + separator.size());
}

bool VersionList::IsNewerStamp(const QString &remoteStamp, const QString &localStamp)
{
    const qint64 remote = stampValue(remoteStamp);
    return stampValue(localStamp) < remote;
}

QList<UpdateFile> VersionList::Compare(const IniFile &local, const IniFile &server)
{
    if (!server.refusal().isEmpty())
        refuse(server.refusal());
    WorkBudget budget(UpdateInfoFile);
    const QString l = local.readString(ConfigSection, QStringLiteral("Ver"));
    const QString r = server.readString(ConfigSection, QStringLiteral("Ver"));
    const int a = minorOf(l);
    const int b = minorOf(r);
    const QString prefix = SplitVersion(r, QStringLiteral("."), true) + QLatin1Char('.');
    // The sections from a to b, ascending, are those the server's list holds: the
    // walk costs the list, whatever the span of numbers.
    QList<int> visits;
    for (const QString &name : server.sections()) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString number = name.mid(prefix.size());
        bool ok = false;
        const int n = number.toInt(&ok);
        if (ok && n >= a && n <= b && number == QString::number(n))
            visits.append(n);
    }
    std::sort(visits.begin(), visits.end());
    visits.erase(std::unique(visits.begin(), visits.end()), visits.end());

    UpdateListBuilder list(budget);
    for (const int n : std::as_const(visits)) {
        if (!budget.spend(WorkBudget::Entries))
            refuse(budget);
        const QString s = prefix + QString::number(n);
        for (const auto &[key, remoteStamp] : server.readSectionValues(s)) {
            if (s != l) {
                list.AddUpdateFile(key, s);
                continue;
            }
            const QString localStamp = local.readString(s, key, QStringLiteral("0"));
            if (IsNewerStamp(remoteStamp, localStamp))
                list.AddUpdateFile(key, remoteStamp);
        }
    }
    return list.take();
}

QString VersionList::FormatSize(qint64 bytes)
{
    if (bytes > 1024 * 1024)
        return QString::number(double(bytes) / 1024 / 1024, 'f', 2) + QStringLiteral("MB");
    if (bytes > 1024)
        return QString::number(double(bytes) / 1024, 'f', 2) + QStringLiteral("KB");
    return {};
}

QUrl VersionList::listUrl(const QString &base)
{
    return QUrl(base + QLatin1Char('/') + UpdateFolder + QLatin1Char('/') + UpdateInfoFile);
}

QUrl VersionList::fileUrl(const QString &base, const QString &filePath)
{
    QString path = filePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QUrl(base + QLatin1Char('/') + path);
}
