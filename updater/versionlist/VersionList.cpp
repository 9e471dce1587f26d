#include "updater/versionlist/VersionList.h"
#include "platform/ini/IniFile.h"
#include <QDateTime>
#include <QRegularExpression>

namespace {

int toInteger(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw VersionConversionError{QStringLiteral("'%1' is not a valid integer value").arg(text),
                                     QStringLiteral("'%1' 不是一个有效的整数，请重新输入！").arg(text)};
    return v;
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

QString fileNameOf(const QString &key)
{
    const qsizetype slash = key.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? key : key.mid(slash + 1);
}

void AddUpdateFile(QList<UpdateFile> &list, const QString &key, const QString &verText)
{
    const QString name = fileNameOf(key);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].FileName == name) {
            list.removeAt(i);
            break;
        }
    }
    list.append({name, verText, key});
}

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
    QList<UpdateFile> list;
    const QString l = local.readString(ConfigSection, QStringLiteral("Ver"));
    const QString r = server.readString(ConfigSection, QStringLiteral("Ver"));
    const int a = toInteger(SplitVersion(l, QStringLiteral("."), false));
    const int b = toInteger(SplitVersion(r, QStringLiteral("."), false));
    const QString major = SplitVersion(r, QStringLiteral("."), true);
    for (int n = a; n <= b; ++n) {
        const QString s = major + QLatin1Char('.') + QString::number(n);
        for (const auto &[key, remoteStamp] : server.readSectionValues(s)) {
            if (s != l) {
                AddUpdateFile(list, key, s);
                continue;
            }
            const QString localStamp = local.readString(s, key, QStringLiteral("0"));
            if (IsNewerStamp(remoteStamp, localStamp))
                AddUpdateFile(list, key, remoteStamp);
        }
    }
    return list;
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
