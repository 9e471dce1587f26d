#include "foundation/DataModule.h"
#include "foundation/PrintedOrShipped.h"
#include "foundation/TextExtract.h"

namespace {

// The pair's newest parcel key; 0 when the address book has none.
qint64 newestAddressId(Connection &c, const QString &addr, const QString &employeeName)
{
    return c.firstValue(QStringLiteral("SELECT MAX(ID) FROM [Address]\nWHERE (Addr = ?) AND (EmployeeName = ?)"),
                        {addr, employeeName})
        .toLongLong();
}

bool isAddressIdOf(Connection &c, qint64 id, const QString &addr, const QString &employeeName)
{
    return c.firstValue(QStringLiteral("SELECT 1 FROM [Address]\nWHERE (ID = ?) AND (Addr = ?) AND (EmployeeName = ?)"),
                        {id, addr, employeeName})
        .isValid();
}

// A parcel whose waybill or packing list is printed, that has a waybill number
// or has shipped is on its way: lines that come later are not in it.
bool parcelClosed(Connection &c, qint64 id)
{
    return c.firstValue(c.dialect().limit(QStringLiteral("SELECT 1 FROM [Order]\nWHERE (RecNO = ?) AND (%1 OR (ExpressNO <> ''))")
                                              .arg(PrintedOrShipped::condition()),
                                          1),
                        {id})
        .isValid();
}

} // namespace

int TDM::GetAddressId(const QString &addr, const QString &employeeName, int current)
{
    QString a = addr;
    a.remove(QLatin1Char(' '));
    if (a.isEmpty())
        return 0;
    // A line written again stays in the parcel it is in, printed or not.
    if (current > 0 && isAddressIdOf(ADOConnection1, current, a, employeeName))
        return current;
    if (const qint64 id = newestAddressId(ADOConnection1, a, employeeName); id && !parcelClosed(ADOConnection1, id))
        return int(id);

    // The maximum is read under lock and written in the same transaction, so two
    // workstations adding at once cannot hand out the same parcel key; the pair is
    // looked up again in case the other one has just added it.
    Transaction tx(ADOConnection1);
    const qint64 maxId = ADOConnection1
                             .firstValue(QStringLiteral("SELECT MAX(ID) AS ID FROM [Address]") + dialect().lockForUpdate(), {})
                             .toLongLong();
    qint64 id = newestAddressId(ADOConnection1, a, employeeName);
    if (id == 0 || parcelClosed(ADOConnection1, id)) {
        id = maxId + 1;
        ADOConnection1.exec(QStringLiteral("INSERT INTO [Address] (ID, Addr, EmployeeName)\nVALUES (:id, :addr, :name)"),
                            {{QStringLiteral("id"), id}, {QStringLiteral("addr"), a}, {QStringLiteral("name"), employeeName}});
    }
    tx.commit();
    return int(id);
}

void TDM::SplitAddress(const QString &address, QString &sheng, QString &shi, QString &qu, QString &rest)
{
    sheng = SplitAtMarkers(address, QStringLiteral("省"), QStringLiteral("自治区"), QStringLiteral("特别行政区"),
                           QStringLiteral(" "), rest, false);
    shi = SplitAtMarkers(rest, QStringLiteral("市"), QStringLiteral("自治州"), QStringLiteral("地区"),
                         QStringLiteral("县"), rest, false);
    qu = SplitAtMarkers(rest, QStringLiteral(" "), QStringLiteral("区"), QStringLiteral("自治县"), QStringLiteral("县"),
                        rest, false);
    const QString m = Municipality(address);
    if (m.isEmpty())
        return;
    // 上海市 浦东新区…, 上海市浦东新区 …: what stood as the province is the city;
    // 上海浦东新区…: nothing marked the city. The district follows the name.
    const QString city = m + QStringLiteral("市");
    if ((sheng.startsWith(m) && !shi.startsWith(m)) || (sheng.isEmpty() && shi.isEmpty())) {
        const QString text = address.trimmed();
        qu = SplitAtMarkers(text.mid(text.startsWith(city) ? city.size() : m.size()).trimmed(), QStringLiteral(" "),
                            QStringLiteral("区"), QStringLiteral("自治县"), QStringLiteral("县"), rest, false);
        sheng.clear();
        shi = city;
    }
}

QString TDM::Municipality(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *municipality : {"北京", "上海", "天津", "重庆"})
        if (t.startsWith(QString::fromUtf8(municipality)))
            return QString::fromUtf8(municipality);
    return {};
}

void TDM::ParseAddressText(const QString &text, DataSet &dataSet)
{
    if (dataSet.state() == DataSet::Browse)
        dataSet.edit();
    // name，mobile，telephone，address，post code
    const GbkString comma = GbkString::fromUnicode(QStringLiteral("，"));
    GbkString rest = comma + GbkString::fromUnicode(text);
    for (const char *name : {"EmployeeName", "Mobile", "Tel", "Addr"}) {
        const GbkString value = TextExtract::cutMidText(rest, 300, comma, comma, rest, true, false);
        dataSet.fieldByName(QLatin1String(name)).setAsString(value.toUnicode());
    }
    const int c = rest.indexOf(comma);
    const GbkString postCode = c < 0 ? GbkString() : rest.mid(c + comma.size(), 6);
    dataSet.fieldByName(QStringLiteral("PostCode")).setAsString(postCode.toUnicode());

    const QString address = dataSet.fieldByName(QStringLiteral("Addr")).asString();
    dataSet.fieldByName(QStringLiteral("RecNO"))
        .setValue(GetAddressId(address, dataSet.fieldByName(QStringLiteral("EmployeeName")).asString()));

    QString sheng, shi, qu, right;
    SplitAddress(address, sheng, shi, qu, right);
    dataSet.fieldByName(QStringLiteral("Sheng")).setAsString(sheng);
    dataSet.fieldByName(QStringLiteral("Shi")).setAsString(shi);
    dataSet.fieldByName(QStringLiteral("Qu")).setAsString(qu);
    dataSet.fieldByName(QStringLiteral("Addr1")).setAsString(right);
}
