// The operations that reach beyond the value: pictures, colours and sizes, the
// address book, item properties and the open API.
#include "orders/collect/CollectPrivate.h"
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/ShopApi.h"
#include "platform/db/Sql.h"
#include <QFile>
#include <QHash>
#include <QRegularExpression>

using namespace CollectText;

namespace {

// Returns the piece TDM::CutMidText finds between begin and end, and leaves text holding the rest
// it hands back, so repeated calls walk forward through the text piece by piece.
QString cut(QString &text, int maxLen, const QString &begin, const QString &end, bool keepEnd, bool keepBefore)
{
    QString rest;
    const QString piece = TDM::CutMidText(text, maxLen, begin, end, rest, keepEnd, keepBefore);
    text = rest;
    return piece;
}

// Joins words with single blanks; an empty word adds nothing, so no doubled or leading blanks
// appear.
void appendWord(QString &text, const QString &word)
{
    if (word.isEmpty())
        return;
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += word;
}

// The n-th blank-separated word (wordWanted) or what remains after n words.
QString takeWords(const QString &text, int n, bool wordWanted)
{
    // Each pass takes the word before the next blank. For "Guangdong Shenzhen Nanshan Road 1": n=1
    // with a word wanted gives "Guangdong", and n=3 without one gives "Road 1". A last word with
    // no blank after it is not taken: "A B" with n=2 gives an empty word and the rest "B".
    QString rest = text;
    QString word;
    for (int i = 0; i < n; ++i) {
        if (rest.trimmed().isEmpty())
            break;
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            word.clear();
            break;
        }
        word = rest.left(blank).trimmed();
        rest = rest.mid(blank + 1);
    }
    return wordWanted ? word : rest;
}

// Occurrences of sep in text, each next one looked for within 999 characters.
int countOccurrences(const QString &sep, const QString &text)
{
    // Counting stops at a gap: "a，b，，c" with sep "，" counts 3, but a separator more than 999
    // characters past the previous one ends the count there.
    int n = 0;
    qsizetype at = text.indexOf(sep);
    while (at >= 0) {
        ++n;
        const qsizetype from = at + sep.size();
        const qsizetype next = text.indexOf(sep, from);
        at = next >= 0 && next - from < 999 ? next : -1;
    }
    return n;
}

} // namespace

void TCollect::QueuePicture(const QString &fileName, const QString &url)
{
    // A service hook, when set, takes every picture over and the data module's picture table is
    // not touched.
    if (m_services.queuePicture) {
        m_services.queuePicture(fileName, url);
        return;
    }
    MemTable &pics = DM->cdsPic;
    if (!pics.isActive())
        pics.createDataSet();
    // A file already queued in this table, or already saved under GoodsPic, is not queued again.
    if (pics.locate(QStringLiteral("PicFileName"), {fileName}) || QFile::exists(AppPath + QStringLiteral("GoodsPic/") + fileName))
        return;
    pics.appendRecord({fileName, url});
}

void TCollect::Pictures(QString &value, bool paipai, bool toValueSet)
{
    if (SysParams.CantDownloadPic || !value.contains(QStringLiteral("http://")))
        return;
    // The file name is the text after the last '/', or the whole value when there is none.
    QString file = value.mid(value.lastIndexOf(QLatin1Char('/')) + 1);
    if (!paipai) {
        // A gif gives no picture at all: the field is left empty.
        if (file.contains(QStringLiteral(".gif"))) {
            value.clear();
            return;
        }
        const QString small = QStringLiteral("_sum.jpg");
        // The small picture's name always ends in "_sum.jpg" unless it already names the small or
        // the 160x160 size. A file name already of the 160x160 size is queued alone and derives no
        // BigPic_ID.
        if (!file.contains(small) && !file.contains(QStringLiteral("_160x160.jpg")))
            file += small;
        QueuePicture(file, value);
        if (file.contains(small)) {
            const QString big = QString(file).replace(small, QStringLiteral("_160x160.jpg"), Qt::CaseInsensitive);
            QueuePicture(big, QString(value).replace(small, QStringLiteral("_160x160.jpg"), Qt::CaseInsensitive));
            KeepDerived(QStringLiteral("BigPic_ID"), big, toValueSet);
        }
        value = file;
        return;
    }
    if (file.contains(QStringLiteral(".gif")))
        file.clear();
    if (!file.isEmpty()) {
        QueuePicture(file, value);
        // Paipai pictures name their sizes ".2.jpg" and ".3.jpg": the ".3.jpg" file is the big one
        // and becomes BigPic_ID.
        if (file.contains(QStringLiteral(".2.jpg"))) {
            const QString big = QString(file).replace(QStringLiteral(".2.jpg"), QStringLiteral(".3.jpg"));
            QueuePicture(big, QString(value).replace(QStringLiteral(".2.jpg"), QStringLiteral(".3.jpg")));
            KeepDerived(QStringLiteral("BigPic_ID"), big, toValueSet);
        }
    }
    value = file;
}

void TCollect::SplitSpec(QString &value, CollectOp op, bool toValueSet)
{
    QString color, spec;
    // Each branch cuts the colour off first and then walks the remaining "name: value" pairs.
    // Every value after the colour is joined into Spec with blanks.
    if (op == CollectOp::SpecFromItemPage) {
        const QString piece = cut(value, 200, QStringLiteral("颜色"), QStringLiteral("/SPAN>"), false, true);
        color = Mid(piece, 100, QStringLiteral(":"), QStringLiteral("<"));
        while (!value.isEmpty()) {
            appendWord(spec, cut(value, 200, QStringLiteral(": "), QStringLiteral("</SPAN>"), false, false));
            if (!value.contains(QStringLiteral(": ")))
                value.clear();
        }
    } else if (op == CollectOp::SpecFromApi) {
        // The added ';' ends the last pair, so the loop cuts it like every other pair.
        value += QLatin1Char(';');
        const QString piece = cut(value, 200, QStringLiteral("颜色"), QStringLiteral(";"), false, true);
        color = Mid(piece, 100, QStringLiteral(":"), QStringLiteral(";"));
        while (!value.isEmpty()) {
            appendWord(spec, cut(value, 200, QStringLiteral(":"), QStringLiteral(";"), false, false));
            if (!value.contains(QLatin1Char(':')))
                value.clear();
        }
    } else {
        const QString begin = QStringLiteral("\">");
        const QString end = QStringLiteral("</TD>");
        // In table cells the first cell is the colour only when the item page showed a colour
        // property. A cell's title attribute wins over its text.
        bool first = m_hasColor;
        while (value.contains(begin)) {
            QString cell = cut(value, 200, begin, end, false, false);
            if (first) {
                const QString title = Mid(cell, 100, QStringLiteral("title="), QStringLiteral("></SPAN>"));
                color = title.isEmpty() ? cell : title;
                first = false;
                continue;
            }
            appendWord(spec, cell);
        }
    }
    // Colour and Spec are always derived, even when empty, and the field keeps no value of its
    // own.
    KeepDerived(QStringLiteral("Color"), color, toValueSet);
    KeepDerived(QStringLiteral("Spec"), spec, toValueSet);
    value.clear();
}

void TCollect::SplitAddress(QString &value, const QString &parameter, bool toValueSet)
{
    // A parameter of the form "separator|names" names its own separator. Without a '|' the parts
    // are split at the full-width comma, and blanks before each comma are folded into it.
    QString separator = QStringLiteral("，");
    QString names = parameter;
    const qsizetype bar = parameter.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        separator = parameter.left(bar);
        names = parameter.mid(bar + 1);
    } else {
        // The page writes " ，" between the parts, or "，，" for an empty one.
        static const QRegularExpression blanksBeforeComma(QStringLiteral("\\s*，"));
        value.replace(blanksBeforeComma, separator);
    }
    // A consignee text with fewer than four separators has no room for a telephone part, so "/Tel"
    // leaves the names and the parts shift onto the names that remain.
    if (countOccurrences(separator, value) < 4)
        names.remove(QStringLiteral("/Tel"), Qt::CaseInsensitive);
    FitAddressParts(value, separator, names);

    MemTable &addr = DM->cdsTempAddr;
    if (!addr.isActive())
        addr.createDataSet();
    // The address table holds exactly one row per call: it is emptied and the row is built afresh.
    addr.emptyDataSet();
    addr.append();
    // A name the address table lacks cancels the unposted row and stops the run with a
    // CollectError naming the rule and the field.
    auto column = [&](const QString &name) -> Field & {
        if (Field *f = addr.findField(name))
            return *f;
        addr.cancel();
        throw CollectError(QStringLiteral("采集规则“%1”的地址分解字段“%2”无效！").arg(m_ruleName, name));
    };
    if (!value.trimmed().isEmpty() && !names.trimmed().isEmpty()) {
        if (!names.endsWith(QLatin1Char('/')))
            names += QLatin1Char('/');
        // Wrapping the value in separators lets every cut find a part between two of them, the
        // first and last parts included.
        QString w = separator + value + separator;
        for (const QString &name : names.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            column(name).setValue(cut(w, 300, separator, separator, true, false));
        const QString name = column(QStringLiteral("EmployeeName")).asString();
        const QString address = column(QStringLiteral("Addr")).asString();
        // A consignee marked as not needed gets no address id: RecNO is 0 and the whole address
        // goes to Addr1.
        if (name == QStringLiteral("不需收货人")) {
            column(QStringLiteral("RecNO")).setValue(0);
            column(QStringLiteral("Addr1")).setValue(address);
        } else {
            // A trade collected again stays in its parcel, printed or not.
            column(QStringLiteral("RecNO")).setValue(DM->GetAddressId(address, name, StoredParcelKey()));
            // The address splits at blanks into province, city, district and the street as the
            // rest.
            QString sheng = takeWords(address, 1, true), shi = takeWords(address, 2, true);
            QString qu = takeWords(address, 3, true), street = takeWords(address, 3, false);
            // A municipality without its province word splits as pastes and imports split it.
            if (const QString m = TDM::Municipality(address); !m.isEmpty() && !shi.startsWith(m))
                TDM::SplitAddress(address, sheng, shi, qu, street);
            column(QStringLiteral("Sheng")).setValue(sheng);
            column(QStringLiteral("Shi")).setValue(shi);
            column(QStringLiteral("Qu")).setValue(qu);
            column(QStringLiteral("Addr1")).setValue(street);
            // With isRidCity, a district ending in 市 or 县 drops the city word from Addr.
            if (SysParams.isRidCity && (qu.endsWith(QStringLiteral("市")) || qu.endsWith(QStringLiteral("县"))))
                column(QStringLiteral("Addr")).setValue(sheng + QLatin1Char(' ') + qu + QLatin1Char(' ') + street);
        }
    }
    addr.post();
    // All ten columns are derived whether the value was empty or not. A page that now gives no
    // consignee therefore clears the values a line held before.
    for (const char *name : {"EmployeeName", "Tel", "Mobile", "Addr", "PostCode", "RecNO", "Sheng", "Shi", "Qu", "Addr1"})
        KeepDerived(QLatin1String(name), addr.fieldByName(QLatin1String(name)).asString(), toValueSet);
    value.clear();
}

void TCollect::FitAddressParts(QString &value, const QString &separator, const QString &names)
{
    // Nothing changes when the value is blank or has no more parts than names.
    const QStringList wanted = names.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList parts = value.split(separator);
    if (value.trimmed().isEmpty() || parts.size() <= wanted.size())
        return;
    // An empty part too many (a doubled comma) is a comma too many: the
    // rightmost empty parts go, so the post code stays last.
    qsizetype extra = parts.size() - wanted.size();
    // Empty parts go from the right. For names "EmployeeName/Mobile/Addr/PostCode" and
    // "Li，138，，Road 1，100000", the empty third part is dropped, leaving four parts with the post
    // code last.
    for (qsizetype i = parts.size() - 1; i >= 0 && extra > 0; --i)
        if (parts.at(i).trimmed().isEmpty()) {
            parts.removeAt(i);
            --extra;
        }
    static const QHash<QString, QString> labels{{QStringLiteral("employeename"), QStringLiteral("姓名")},
                                                {QStringLiteral("mobile"), QStringLiteral("手机")},
                                                {QStringLiteral("tel"), QStringLiteral("电话")},
                                                {QStringLiteral("addr"), QStringLiteral("地址")},
                                                {QStringLiteral("postcode"), QStringLiteral("邮编")}};
    QStringList shown;
    // Known names are shown by their label, looked up in lower case; any other name is shown as
    // the rule writes it.
    for (const QString &n : wanted)
        shown << labels.value(n.toLower(), n);
    const QString form = QStringLiteral("“%1”").arg(shown.join(QStringLiteral("，")));
    // The value is rejoined only when enough empty parts were removed. Otherwise it stays as it
    // came, and the order is named as not split correctly.
    if (extra == 0) {
        value = parts.join(separator);
        m_run.Note(QStringLiteral("下列订单的收货人信息比%1多了空的分段，已略去多余的空段后分解，请核对：").arg(form), m_keyValue);
    } else {
        m_run.Note(QStringLiteral("下列订单的收货人信息比%1多了分段，未能正确分解，请核对：").arg(form), m_keyValue);
    }
}

int TCollect::StoredParcelKey() const
{
    // Only the Order table, with both a key field and a key value, can have stored lines; in every
    // other case the result is 0.
    if (m_tableName.compare(QLatin1String("Order"), Qt::CaseInsensitive) != 0 || m_keyField.isEmpty() || m_keyValue.isEmpty())
        return 0;
    // The first line of the trade with a parcel key above 0 gives it. No row yields an empty
    // value, which converts to 0.
    return DM->ADOConnection1
        .firstValue(DM->dialect().limit(QStringLiteral("SELECT RecNO FROM [Order] WHERE ")
                                            + TDM::OrderLinesRange(m_keyField, m_keyValue) + QStringLiteral(" AND (RecNO > 0)"),
                                        1),
                    {})
        .toInt();
}

void TCollect::SplitSkuProperties(QString &value, bool toValueSet)
{
    // m_cache holds aliases as "pid:vid:alias;" entries. The appended ';' ends its last entry, and
    // the ';' added to value ends the last property.
    const QString aliases = m_cache + QLatin1Char(';');
    QString color, spec;
    QString rest = value + QLatin1Char(';');
    for (qsizetype end = rest.indexOf(QLatin1Char(';')); end >= 0; end = rest.indexOf(QLatin1Char(';'))) {
        const QString piece = rest.left(end + 1);
        rest = rest.mid(end + 1);
        const qsizetype first = piece.indexOf(QLatin1Char(':'));
        const qsizetype second = first < 0 ? -1 : piece.indexOf(QLatin1Char(':'), first + 1);
        // A piece without two colons is not a "pid:vid:name:value" property and is passed over.
        if (second < 0)
            continue;
        const QString head = piece.left(second + 1);
        const QString tail = piece.mid(second + 1);
        // An alias for the property's "pid:vid:" wins. Otherwise the name is the tail's text
        // between ':' and ';', so "p1:v1:颜色:black;" gives "black".
        QString name = Mid(aliases, 50, head, QStringLiteral(";"));
        if (name.isEmpty())
            name = Mid(tail, 50, QStringLiteral(":"), QStringLiteral(";"));
        if (tail.contains(QStringLiteral("颜色")))
            color = name;
        else
            appendWord(spec, name);
    }
    KeepDerived(QStringLiteral("Color"), color, toValueSet);
    KeepDerived(QStringLiteral("Spec"), spec, toValueSet);
    value.clear();
}

void TCollect::TranslateSkuProperties(QString &value, bool toValueSet)
{
    // Without the item's Num_iid, or a Cid stored for it in Product, the value is left
    // untranslated and no Colour is derived.
    const QString numIid = DerivedOrColumn(QStringLiteral("Num_iid"), toValueSet);
    const QString cid = numIid.isEmpty()
        ? QString()
        : DM->ADOConnection1.scalar(QStringLiteral("SELECT Cid FROM Product WHERE (Num_iid = ") + Sql::quote(numIid)
                                    + QLatin1Char(')'))
              .toString();
    if (cid.isEmpty())
        return;
    Query &props = *m_itemPropsQuery;
    QString result, color;
    for (const QString &piece : value.split(QLatin1Char(';'))) {
        const QString pid = piece.section(QLatin1Char(':'), 0, 0).trimmed();
        const QString vid = piece.section(QLatin1Char(':'), 1, 1).trimmed();
        if (pid.isEmpty() || vid.isEmpty())
            continue;
        // The ItemProps query is reopened only when the pid changes, so consecutive pieces of one
        // property share one read.
        if (pid != m_cachedPid || !props.isActive()) {
            props.close();
            props.setSql(QStringLiteral("SELECT * FROM ItemProps\nWHERE (pid = ") + Sql::quote(pid) + QLatin1Char(')'));
            props.open();
            m_cachedPid = pid;
        }
        // A value id missing from the table is fetched through the API. A nested engine writes the
        // answer into ItemProps, and the query is then reopened to see the new row. A piece that
        // is still missing is dropped.
        if (!props.locate(QStringLiteral("vid"), {vid})) {
            TApi api = ShopApi::itemProps(cid, pid);
            CollectApiAnswer(api);
            props.close();
            props.open();
            if (!props.locate(QStringLiteral("vid"), {vid}))
                continue;
        }
        const QString name = props.fieldByName(QStringLiteral("name")).asString();
        if (props.fieldByName(QStringLiteral("pName")).asString().contains(QStringLiteral("颜色")))
            color = name;
        else
            appendWord(result, name);
    }
    // Only the names that are not the colour stay in the field; the colour goes to Colour.
    value = result;
    KeepDerived(QStringLiteral("Color"), color, toValueSet);
}

void TCollect::FetchTradeNotes(const QString &tid)
{
    TApi api = ShopApi::trade(tid);
    const QString answer = ExecuteApi(api);
    // Both go to every line, whichever kind of field asked.
    KeepDerived(QStringLiteral("Memo"), Mid(answer, 300, QStringLiteral("<seller_memo>"), QStringLiteral("</seller_memo>")), true);
    KeepDerived(QStringLiteral("BuyMemo"),
                Mid(answer, 300, QStringLiteral("<buyer_message>"), QStringLiteral("</buyer_message>")), true);
}

QString TCollect::ExecuteApi(TApi &api)
{
    // A service hook, when set, answers in place of the real API call.
    if (m_services.executeApi)
        return m_services.executeApi(api);
    QString answer;
    api.Execute(answer);
    return answer;
}

void TCollect::CollectApiAnswer(TApi &api)
{
    const QString answer = ExecuteApi(api);
    // The nested run shares m_run and overwrites CurrentFieldValue while it extracts. The outer
    // field's value is saved here and restored afterwards.
    const QString saved = m_run.CurrentFieldValue;
    TCollect nested(m_run, m_services);
    // The nested engine reads its rule into a query of its own, so the outer rule's field rows
    // stay where they were. With refresh, rows already in the table are written again.
    nested.Setup(m_nestedFieldQuery.get(), answer, QString(), false, true, false);
    nested.Run();
    m_run.CurrentFieldValue = saved;
}
