/*
 * Picks the collection rule whose URL marker appears in the page's address, taken as the text
 * before the first '<'. AdoCJMaster is always reopened unfiltered with every rule that has a URL;
 * on a match it is left filtered to that rule and positioned on it. With no match it stays
 * unfiltered, at eof after the scan.
 */
#include "foundation/DataModule.h"
#include "platform/text/GbkString.h"

bool TDM::FindCollectRule(const QString &pageText)
{
    const qsizetype lt = pageText.indexOf(QLatin1Char('<'));
    const QString address = lt < 0 ? QString() : pageText.left(lt).trimmed();
    AdoCJMaster.close();
    AdoCJMaster.setFiltered(false);
    AdoCJMaster.setSql(QStringLiteral("SELECT * FROM CJRule WHERE (URL <> '')"));
    AdoCJMaster.open();
    // No '<', or only blanks before it, returns false, but the rule dataset has already been
    // reset.
    if (address.isEmpty())
        return false;
    // Markers compare as stored bytes, case and all, in the table's own order.
    const QByteArray addressBytes = GbkString::fromUnicode(address).bytes();
    for (AdoCJMaster.first(); !AdoCJMaster.eof(); AdoCJMaster.next()) {
        const QByteArray url = GbkString::fromUnicode(AdoCJMaster.fieldByName(QStringLiteral("URL")).asString()).bytes();
        if (!url.isEmpty() && addressBytes.contains(url)) {
            const qint64 id = AdoCJMaster.fieldByName(QStringLiteral("ID")).asInteger();
            // Filtering on the matched ID leaves callers reading AdoCJMaster seeing only that rule
            // until filtering is turned off.
            AdoCJMaster.setFilter([id](const DataSet &d) { return d.fieldByName(QStringLiteral("ID")).asInteger() == id; });
            AdoCJMaster.setFiltered(true);
            AdoCJMaster.first();
            return true;
        }
    }
    return false;
}
