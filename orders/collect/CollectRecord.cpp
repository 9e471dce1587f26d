#include "orders/collect/CollectPrivate.h"
#include "foundation/DataModule.h"
#include "foundation/OrderStates.h"
#include "foundation/PrintedOrShipped.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/text/HtmlText.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace CollectText;

namespace {

QString quotedList(const QStringList &values)
{
    QStringList q;
    q.reserve(values.size());
    for (const QString &v : values)
        q << Sql::quote(v);
    return q.join(QLatin1Char(','));
}

} // namespace

bool CollectText::ListedName(QStringView list, QStringView name)
{
    for (qsizetype from = 0; from < list.size();) {
        const qsizetype end = list.indexOf(u'/', from);
        if (end < 0)
            return false;
        if (list.sliced(from, end - from).compare(name, Qt::CaseInsensitive) == 0)
            return true;
        from = end + 1;
    }
    return false;
}

void CollectText::AddName(QString &list, const QString &name)
{
    if (!ListedName(list, name))
        list += name + QLatin1Char('/');
}

bool TCollect::Counts() const
{
    return !m_isMaster || (m_tableType == 1 && !m_keepList);
}

void TCollect::ProcessRecord(DataSet &target, const GbkString &recordText, FieldFilter filter)
{
    m_skip = false;
    m_values.clear();
    // A paid total and the names written on the lines belong to their own order:
    // carried over, they would turn a later order's whole amount into a rebate and
    // hide its value-set entries.
    m_moneyOn = false;
    m_run.PaidRemainder = 0;
    m_fieldsSet.clear();
    m_writtenKeys.clear();
    m_writtenFolded.clear();
    m_pendingFlags.clear();
    m_partKeys.clear();
    m_lineWithoutPrice = false;
    m_linesPriced = NamedRow(QStringLiteral("Price"), filter, -1) != nullptr;
    m_tradeFound = false;
    m_runKey.clear();
    m_recordChanged = false;
    m_shippedChanges.clear();
    m_recordCounted = false;
    m_pendingRepeats = 0;
    m_target = &target;
    m_targetIsList = &target != m_targetQuery.get();
    m_collected = m_refresh && !m_targetIsList ? CollectedColumns(filter) : QStringList();
    if (FieldRows(filter, Rows::All, -1).empty())
        return;
    // A list rule's table pass writes its saved fields; with none, no row at all
    // (a key-only row would pass its detail page off as collected already).
    if (filter == FieldFilter::ListSaved && FieldRows(filter, Rows::NotKey, -1).empty())
        return;
    if (FieldRows(filter, Rows::Key, -1).empty())
        throw CollectError(QStringLiteral("采集规则“%1”没有关键字“%2”的字段！").arg(m_ruleName, m_keyField));

    bool ended = false;
    auto count = [this] {
        // A record counts once, however many of its lines were found or written:
        // as written again when it was in the table before, else as written anew.
        const bool repeated = std::exchange(m_pendingRepeats, 0) > 0;
        // An order found again and written as it was is no update.
        if (repeated && (!m_refresh || m_tableType != 0 || std::exchange(m_recordChanged, false)))
            ++m_run.RepeatCount;
        if (std::exchange(m_recordCounted, false) && !repeated)
            ++m_run.CollectedCount;
        const QString trade = m_recordKey.isEmpty() ? m_keyValue : m_recordKey;
        if (std::exchange(m_lineWithoutPrice, false))
            m_run.Note(TCollectRun::NoPriceHeading(), trade);
        if (!m_shippedChanges.isEmpty())
            m_run.Note(QStringLiteral("下列订单已发货，页面中的内容与订单不同，订单的状态和宝贝未改动，请核对："),
                       QStringLiteral("%1（%2）").arg(trade, std::exchange(m_shippedChanges, {}).join(QStringLiteral("、"))));
    };
    try {
        if (m_targetIsList) {
            ended = WriteRecord(target, recordText, filter);
            count();
        } else {
            if (!m_batch && !DM->ADOConnection1.inTransaction())
                m_batch = std::make_unique<Transaction>(DM->ADOConnection1);
            // The record's lines go in together or not at all.
            Savepoint record(DM->ADOConnection1);
            ended = WriteRecord(target, recordText, filter);
            // A record dropped before its rows were looked up has nothing to write.
            if (m_targetQuery->isActive())
                m_targetQuery->applyUpdates();
            record.commit();
            count();
            if (!m_runKey.isEmpty())
                m_run.WrittenTrades.insert(m_runKey);
            if (!m_pendingFlags.isEmpty()) {
                // Asked only now, so nothing done while the memo page answers joins a record.
                CommitBatch();
                HandOverFlags();
            }
        }
    } catch (...) {
        if (target.state() == DataSet::Edit || target.state() == DataSet::Insert)
            target.cancel();
        // What the query holds may no longer be in the table.
        m_targetQuery->close();
        throw;
    }
    if (ended && Counts()) {
        m_run.CollectDataChanged = true;
        if (m_services.status)
            m_services.status(0, QString::number(m_run.CollectedCount));
        Pump();
    }
}

bool TCollect::WriteRecord(DataSet &target, const GbkString &recordText, FieldFilter filter)
{
    const bool hasLoopSign = !m_loopSign.isEmpty();
    const int recordLevel = hasLoopSign ? 0 : -1;

    const auto keyRows = FieldRows(filter, Rows::Key, recordLevel);
    if (!keyRows.empty() && !LocateRecord(target, *keyRows.front(), recordText, filter, recordLevel))
        return false;
    m_recordKey = keyRows.empty() ? QString() : m_keyValue;

    for (const FieldRule *f : FieldRows(filter, Rows::NotKey, recordLevel)) {
        if (m_skip)
            break;
        ExtractField(*f, m_skip, recordText, true, m_flagSwitch);
    }

    const bool hasLines = hasLoopSign && !FieldRows(filter, Rows::All, 1).empty();
    if (m_skip) {
        m_pageGaveRecord = true;   // the rule itself passes it over
        if (RecollectedTrade())
            TakePageState(target, recordText, filter, recordLevel);
    }
    if (hasLines) {
        if (m_skip)
            return true;
        const QList<GbkString> parts = SplitRecords(recordText, m_loopSign, m_signs, true);
        if (parts.isEmpty()) {
            Missed(QStringLiteral("采集规则“%1”的循环标识“%2”在页面中没有找到，未采集到记录！").arg(m_ruleName, m_loopSign.toUnicode()));
            // The trade was collected before: its lines follow the page, as when some
            // left it. A page without a single item line anywhere may no longer be
            // what the rule was written for: its lines stay.
            if (RecollectedTrade()) {
                if (!m_page.contains(m_loopSign)) {
                    m_run.Note(QStringLiteral("下列订单已采集过，页面中没有找到宝贝行（循环标识“%1”），原订单行未改动，请核对采集规则：")
                                   .arg(m_loopSign.toUnicode()),
                               m_keyValue);
                    return true;
                }
                m_run.Note(QStringLiteral("下列订单已采集过，页面中已没有宝贝行，未打印、未发货的原订单行已删除："), m_keyValue);
                RemoveLinesGoneFromPage(target, {});
                return true;
            }
        }
        const auto lineKeyRows = FieldRows(filter, Rows::Key, 1);
        const auto lineFields = FieldRows(filter, Rows::NotKey, 1);
        // A trade's lines without keys of their own are told apart by their goods
        // once the trade is in the table: their numbers are only where they stood.
        if (lineKeyRows.empty() && m_tradeFound && !m_targetIsList && m_tableType == 0 && !m_isMaster) {
            WriteRecollectedLines(target, parts, lineFields, filter);
            return true;
        }
        m_partKeys = QStringList(parts.size(), QString());
        int skipped = 0;
        for (int i = 0; i < parts.size(); ++i) {
            m_skip = false;
            m_linePart = i;
            QString lineKey;
            if (lineKeyRows.empty()) {
                lineKey = m_keyValue;
                if (parts.size() > 1)
                    lineKey += QLatin1Char('-') + QString::number(i + 1 - skipped);
            } else {
                if (!LocateRecord(target, *lineKeyRows.front(), parts.at(i), filter, 1))
                    return false;
                lineKey = m_keyValue;
            }
            EditOrAppendLine(target, lineKey);
            if (!ExtractLine(target, parts.at(i), lineFields)) {
                target.cancel();
                ++skipped;
                continue;
            }
            FinishLine(target, m_fieldsSet, i == parts.size() - 1);
            m_partKeys[i] = m_lineKey;
            if (i == 0 && Counts())
                m_recordCounted = true;
        }
        if (!m_writtenKeys.isEmpty())
            RemoveLinesGoneFromPage(target, m_writtenKeys);
        return true;
    }

    if (m_skip)
        return true;
    m_linePart = -1;
    EditOrAppendLine(target, m_keyValue);
    FinishLine(target, QString(), true);
    if (Counts())
        m_recordCounted = true;
    RemoveLinesGoneFromPage(target, m_writtenKeys);
    return true;
}

bool TCollect::RecollectedTrade() const
{
    return m_tradeFound && m_refresh && !m_targetIsList && m_tableType == 0 && !m_isMaster;
}

void TCollect::TakePageState(DataSet &target, const GbkString &recordText, FieldFilter filter, int loop)
{
    // The state as the page shows it: the text the rule's state row finds, the
    // row that passed the trade over included.
    QString state;
    for (const FieldRule *f : FieldRows(filter, Rows::NotKey, loop)) {
        if (f->FieldName.compare(QLatin1String("OrderState"), Qt::CaseInsensitive) != 0)
            continue;
        state = HtmlText::decode(RawValue(*f, recordText)).trimmed();
        if (!state.isEmpty())
            break;
    }
    const QString heading = QStringLiteral("下列订单已采集过，现按采集规则的例外值不再采集，订单行改为页面中的状态：");
    if (state.isEmpty() || !m_tableColumns.contains(QStringLiteral("OrderState"), Qt::CaseInsensitive)) {
        m_run.Note(heading, m_keyValue);
        return;
    }
    // Its number is the state's again once the run completes its lines.
    const Field &key = Column(target, m_keyField);
    const bool numbered = m_tableColumns.contains(QStringLiteral("OrderStateNO"), Qt::CaseInsensitive);
    // A trade that went out stays so unless the page shows a later state.
    const bool later = OrderStates::isAfterShipping(DM->MatchOrderStateNO(state));
    bool kept = false;
    for (target.first(); !target.eof(); target.next()) {
        if (!TDM::IsOrderLineOf(key.asString(), m_keyValue))
            continue;
        if (numbered && !later && OrderStates::isShipped(Column(target, QStringLiteral("OrderStateNO")).asString())) {
            kept = true;
            continue;
        }
        // A trade the rule passes over is named, not counted as written again.
        target.edit();
        SetColumn(target, QStringLiteral("OrderState"), state);
        if (numbered)
            SetColumn(target, QStringLiteral("OrderStateNO"), QVariant());
        target.post();
    }
    if (kept)
        m_shippedChanges << QStringLiteral("页面状态：") + state;
    else
        m_run.Note(heading, QStringLiteral("%1（%2）").arg(m_keyValue, state));
}

bool TCollect::ExtractLine(DataSet &target, const GbkString &part, const std::vector<const FieldRule *> &fields)
{
    for (const FieldRule *f : fields) {
        if (m_skip)
            break;
        const QString v = ExtractField(*f, m_skip, part, false, m_flagSwitch);
        if (v.isEmpty())
            continue;
        Field &column = Column(target, f->FieldName);
        if (f->isAdd && f->isCalcu)
            SetColumn(target, f->FieldName,
                      NumberText(Number(column.isNull() ? QStringLiteral("0") : column.asString(), f->FieldName)
                                 + Number(v, f->FieldName)));
        else if (f->isAdd)
            SetColumn(target, f->FieldName, column.asString() + v);
        else
            SetColumn(target, f->FieldName, v);
        AddName(m_fieldsSet, f->FieldName);
    }
    return !m_skip;
}

void TCollect::FinishLine(DataSet &target, const QString &fieldsSet, bool lastLine)
{
    SetNewRecordDefaults(target, fieldsSet);
    ApplySubValues(target, m_subValues);
    m_keepMoney = false;
    if (!m_lineIsNew && !m_targetIsList && m_tableType == 0 && !m_isMaster)
        GuardWrittenLine(target);
    if (m_moneyOn)
        MoneyStep(target, lastLine);
    if (m_keepMoney)
        for (const QString &c : PrintedOrShipped::keep(target, {PrintedOrShipped::Kept::Money}))
            if (!m_shippedChanges.contains(c))
                m_shippedChanges << c;
    // A line without a price counts 0 in the money; the run names its trade.
    if (m_linesPriced && !m_targetIsList && m_tableType == 0 && !m_isMaster)
        if (const Field *price = target.findField(QStringLiteral("Price")); price && price->isNull())
            m_lineWithoutPrice = true;
    PostLine(target);
}

namespace {

// What a line sells: its title, colour and size, as the text columns compare.
QString goodsOf(const DataSet &target)
{
    QString goods;
    for (const char *name : {"ProductText", "Color", "Spec"}) {
        const Field *f = target.findField(QLatin1String(name));
        goods += (f ? f->asString().trimmed().toCaseFolded() : QString()) + QChar(0x1f);
    }
    return goods;
}

// The line's place in its trade: 1 for the plain number, n for the number and "-n".
int lineNumber(const QString &key, const QString &trade)
{
    return key.size() <= trade.size() ? 1 : key.mid(trade.size() + 1).toInt();
}

} // namespace

void TCollect::WriteRecollectedLines(DataSet &target, const QList<GbkString> &parts,
                                     const std::vector<const FieldRule *> &lineFields, FieldFilter filter)
{
    struct Stored {
        DataSet::Bookmark mark;
        QString key, goods;
        int number;
        bool marked;   // printed or shipped
        bool taken = false;
    };
    struct OnPage {
        int part, position;
        QString fieldsSet, goods;
        QList<std::pair<QString, QVariant>> values;
        int stored = -1;
    };
    const QString trade = m_keyValue;
    const Field &keyField = Column(target, m_keyField);
    std::vector<Stored> stored;
    for (target.first(); !target.eof(); target.next()) {
        const QString no = keyField.asString();
        if (TDM::IsOrderLineOf(no, trade))
            stored.push_back({target.bookmark(), no, goodsOf(target), lineNumber(no, trade), LineIsMarked(target)});
    }
    // A trade that went out keeps its goods: the page's further goods are named, not added.
    const Field *stateNO = target.findField(QStringLiteral("OrderStateNO"));
    const bool shippedTrade = stateNO && std::any_of(stored.cbegin(), stored.cend(), [&](const Stored &s) {
                                  target.gotoBookmark(s.mark);
                                  return OrderStates::isShipped(stateNO->asString());
                              });
    std::stable_sort(stored.begin(), stored.end(), [](const Stored &a, const Stored &b) { return a.number < b.number; });

    // Each part onto a scratch line first: its goods decide which stored line it is.
    std::vector<OnPage> page;
    m_partKeys = QStringList(parts.size(), QString());
    int skipped = 0;
    for (int i = 0; i < parts.size(); ++i) {
        m_skip = false;
        m_linePart = i;
        target.append();
        QStringList written;
        m_writtenColumns = &written;
        struct Unhook {
            QStringList *&hook;
            ~Unhook() { hook = nullptr; }
        } unhook{m_writtenColumns};
        if (!ExtractLine(target, parts.at(i), lineFields)) {
            target.cancel();
            ++skipped;
            continue;
        }
        OnPage line{i, i + 1 - skipped, m_fieldsSet, goodsOf(target), {}};
        for (const QString &name : std::as_const(written))
            if (std::none_of(line.values.begin(), line.values.end(),
                             [&name](const auto &v) { return v.first.compare(name, Qt::CaseInsensitive) == 0; }))
                line.values.append({name, Column(target, name).value()});
        target.cancel();
        page.push_back(std::move(line));
    }

    // The k-th line of some goods on the page is the k-th stored line of those
    // goods; where the page holds fewer, the printed and shipped ones stay first.
    QHash<QString, std::vector<int>> storedByGoods, pageByGoods;
    for (int j = 0; j < int(stored.size()); ++j)
        storedByGoods[stored[size_t(j)].goods].push_back(j);
    for (int k = 0; k < int(page.size()); ++k)
        pageByGoods[page[size_t(k)].goods].push_back(k);
    for (auto it = pageByGoods.cbegin(); it != pageByGoods.cend(); ++it) {
        std::vector<int> same = storedByGoods.value(it.key());
        if (same.size() > it->size()) {
            std::stable_partition(same.begin(), same.end(), [&stored](int j) { return stored[size_t(j)].marked; });
            same.resize(it->size());
            std::sort(same.begin(), same.end());
        }
        for (size_t k = 0; k < same.size(); ++k) {
            page[size_t((*it)[k])].stored = same[k];
            stored[size_t(same[k])].taken = true;
        }
    }

    // Stored lines that left the page go before new lines take numbers, unless printed or shipped.
    QStringList staying;
    QSet<int> usedNumbers;
    for (const Stored &s : stored) {
        if (s.taken)
            staying << s.key;
        if (s.taken || s.marked)
            usedNumbers.insert(s.number);
    }
    if (page.empty())
        return;
    // The order's amounts sit on its first line. Kept off the page (printed or
    // shipped), it holds the once-only values the page gives now, the page's lines none.
    const auto keptFirst = std::find_if(stored.cbegin(), stored.cend(),
                                        [](const Stored &s) { return !s.taken && s.marked && s.number == 1; });
    if (keptFirst != stored.cend()) {
        target.gotoBookmark(keptFirst->mark);
        target.edit();
        // A shipped trade's money stays as it went out.
        const bool shipped = PrintedOrShipped::isShipped(target);
        if (!shipped)
            for (const FieldRule *f : FieldRows(filter, Rows::NotKey, 0))
                if (f->OneTimes && m_collected.contains(f->FieldName, Qt::CaseInsensitive))
                    SetColumn(target, f->FieldName, m_tableDefaults.value(f->FieldName.toLower()));
        for (auto it = m_values.begin(); it != m_values.end();) {
            if (!it->oneTimes) {
                ++it;
                continue;
            }
            if (!shipped)
                SetColumn(target, it->name, it->value);
            it = m_values.erase(it);
        }
        // Its postage is part of the paid total the page's lines share.
        if (m_moneyOn)
            m_run.PaidRemainder -= Column(target, QStringLiteral("ExpressFee")).asFloat();
        target.post();
    }
    RemoveLinesGoneFromPage(target, staying);

    const auto keyOf = [&](int number) {
        return parts.size() > 1 || number > 1 ? trade + QLatin1Char('-') + QString::number(number) : trade;
    };
    for (const OnPage &line : page) {
        m_linePart = line.part;
        QString lineKey;
        if (line.stored >= 0) {
            const Stored &s = stored[size_t(line.stored)];
            target.gotoBookmark(s.mark);
            target.edit();
            m_lineIsNew = false;
            lineKey = s.key;
            ResetCollectedColumns(target);
            // The trade's first line left the page: the page's first line takes its
            // number, and with it the order's postage, cost and profit, as when
            // collected afresh. A printed or shipped line keeps the number it went out under.
            if (&line == &page.front() && s.number != 1 && !usedNumbers.contains(1) && !s.marked) {
                usedNumbers.insert(1);
                lineKey = FittedKey(target, keyOf(1));
                SetColumn(target, m_keyField, lineKey);
            }
        } else if (shippedTrade) {
            for (const auto &[name, value] : line.values)
                if (name.compare(QLatin1String("ProductText"), Qt::CaseInsensitive) == 0)
                    m_shippedChanges << QStringLiteral("另有宝贝“%1”未加入").arg(value.toString());
            continue;
        } else {
            // A number no line of the trade holds: its place on the page when free, else the next.
            int number = line.position;
            if (usedNumbers.contains(number))
                number = *std::max_element(usedNumbers.cbegin(), usedNumbers.cend()) + 1;
            usedNumbers.insert(number);
            lineKey = keyOf(number);
            target.append();
            m_lineIsNew = true;
            lineKey = FittedKey(target, lineKey);
            SetColumn(target, m_keyField, lineKey);
        }
        m_lineKey = lineKey;
        for (const auto &[name, value] : line.values)
            SetColumn(target, name, value);
        FinishLine(target, line.fieldsSet, line.part == parts.size() - 1);
        m_partKeys[line.part] = lineKey;
        if (line.part == 0 && Counts())
            m_recordCounted = true;
    }
}

bool TCollect::LocateRecord(DataSet &/*target*/, const FieldRule &keyRow, const GbkString &text, FieldFilter filter,
                            int loop)
{
    const QString keyValue = ExtractField(keyRow, m_skip, text, m_targetIsList, false);
    if (keyValue.isEmpty()) {
        if (m_skip)
            m_pageGaveRecord = true;   // its exception list passes it over
        else if (!keyRow.Begin1.isEmpty() && !text.contains(keyRow.Begin1))
            Missed(QStringLiteral("采集规则“%1”的关键字“%2”的开始标识“%3”在页面中没有找到，未采集到记录！")
                       .arg(m_ruleName, keyRow.FieldName, keyRow.Begin1.toUnicode()));
        else
            Missed(QStringLiteral("采集规则“%1”的关键字“%2”在页面中的值为空，未采集到记录！").arg(m_ruleName, keyRow.FieldName));
        return false;
    }
    // A page of one order that shows another: the link led elsewhere.
    if (loop != 1 && !m_targetIsList && m_wholePageRecord && !m_expectedKey.isEmpty()
        && m_keyField.compare(m_expectedKeyField, Qt::CaseInsensitive) == 0
        && keyValue.trimmed().compare(m_expectedKey, Qt::CaseInsensitive) != 0) {
        m_otherKey = keyValue.trimmed();
        m_pageGaveRecord = true;
        return false;
    }
    // An order met again in the run: its first block stands, and it is named.
    if (loop != 1 && m_tableType == 0 && (m_targetIsList ? m_keepList : !m_isMaster)) {
        const QString trade = m_tableName.toCaseFolded() + QChar(0x1f) + keyValue.trimmed().toCaseFolded();
        const bool again = m_targetIsList ? LocateListRow(*m_target, keyValue) : m_run.WrittenTrades.contains(trade);
        if (again) {
            m_run.Note(QStringLiteral("下列订单在页面中出现了不止一次，只采集了第一次出现的内容，请核对："), keyValue.trimmed());
            m_pageGaveRecord = true;
            return false;
        }
        if (!m_targetIsList)
            m_runKey = trade;
    }
    m_keyValue = keyValue;
    QString extra;
    if (!m_keyField1.isEmpty()) {
        const FieldRule *row = NamedRow(m_keyField1, filter, loop);
        bool ignored = false;
        m_keyValue1 = row ? ExtractField(*row, ignored, text, false, false)
                          : Mid(m_subValues, 50, m_keyField1 + QLatin1Char('='), QStringLiteral("|"));
        if (!m_keyValue1.isEmpty())
            extra = QStringLiteral(" AND (%1 = %2)").arg(Sql::identifier(m_keyField1), Sql::quote(m_keyValue1));
    }
    const bool found = FindExistingRecord(m_keyField, keyValue, m_refresh, extra);
    if (found)
        m_pageGaveRecord = true;
    // Only a record key stands for all of its trade's lines; a line's own key, only for itself.
    m_tradeFound = found && loop != 1;
    if (found && !m_refresh) {
        if (m_tableType == 1 && !m_keepList)
            ++m_pendingRepeats;
        return false;
    }
    if (found && Counts())
        ++m_pendingRepeats;
    if (m_targetIsList)
        m_fieldsSet = m_keyField + QLatin1Char('/');
    if (m_services.status)
        m_services.status(3, m_run.CollectStatusPrefix + (m_keyValue1.isEmpty() ? m_keyValue : m_keyValue1));
    return true;
}

bool TCollect::FindExistingRecord(const QString &keyField, const QString &keyValue, bool refresh,
                                  const QString &extra)
{
    m_run.RecordFound = false;
    const QString key = Sql::identifier(keyField);
    const QString table = QLatin1Char('[') + m_tableName + QLatin1Char(']');
    QString where = QStringLiteral("(%1 = %2)").arg(key, Sql::quote(keyValue));
    bool candidates = true;
    if (m_tableType == 0) {
        // An order's own lines only: the number itself or the number, "-" and digits.
        const QStringList lines = DM->OrderLineNOs(keyValue, m_tableName, key);
        candidates = !lines.isEmpty();
        if (candidates) {
            where = QStringLiteral("(%1 IN (%2))").arg(key, quotedList(lines));
            if (!(m_isMaster && refresh))
                DM->ADOConnection1.exec(QStringLiteral("UPDATE %1 SET isRepeat=1\nWHERE %2").arg(table, where));
        }
    }
    Query &q = *m_targetQuery;
    // A new record is only appended to: the query stays open on the rows written
    // before instead of being opened afresh for each record of the page. A list
    // row needs no table rows at all when there are none.
    if (!candidates && (m_targetIsList || (q.isActive() && m_targetReusable && q.recordCount() < 500)))
        return false;
    // The order's own lines are there: a list row needs to know no more.
    if (m_targetIsList && m_tableType == 0 && extra.isEmpty()) {
        m_run.CollectDataChanged = true;
        m_run.RecordFound = true;
        return true;
    }
    // The record's lines found by keys of their own are edited one by one: those
    // written so far go into the table before the query moves on.
    if (q.isActive() && q.changeCount() > 0)
        q.applyUpdates();
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM %1 WHERE (%2)%3").arg(table, where, extra));
    q.open();
    m_targetReusable = !m_targetIsList;
    if (q.isEmpty())
        return false;
    m_targetReusable = false;
    m_run.CollectDataChanged = true;
    m_run.RecordFound = true;
    return true;
}

void TCollect::EditOrAppendLine(DataSet &target, const QString &wholeKey)
{
    const QString lineKey = FittedKey(target, wholeKey);
    // Rows of other records may share the query; a new line's key is none of theirs.
    const bool ownLine = m_writtenFolded.contains(lineKey.toCaseFolded());
    if (m_targetIsList)
        m_lineIsNew = !LocateListRow(target, lineKey);
    else
        m_lineIsNew = !((m_run.RecordFound || ownLine) && target.locate(m_keyField, {lineKey}, DataSet::CaseInsensitive));
    if (m_lineIsNew) {
        target.append();
    } else {
        target.edit();
        if (!ownLine)
            ResetCollectedColumns(target);
    }
    SetColumn(target, m_keyField, lineKey);
    m_lineKey = lineKey;
}

bool TCollect::LocateListRow(DataSet &list, const QString &key)
{
    // Made afresh when the list is not as this engine left it (another page's list).
    if (m_listRowsCounted != list.recordCount()) {
        m_listRows.clear();
        const Field &k = Column(list, m_keyField);
        for (list.first(); !list.eof(); list.next()) {
            const QString folded = k.asString().toCaseFolded();
            if (!m_listRows.contains(folded))   // the first of a key, as a search finds it
                m_listRows.insert(folded, list.bookmark());
        }
        m_listRowsCounted = list.recordCount();
    }
    const auto row = m_listRows.constFind(key.toCaseFolded());
    return row != m_listRows.cend() && list.gotoBookmark(*row);
}

QString TCollect::FittedKey(DataSet &target, const QString &key) const
{
    // The key as the column holds it, so that the line is found again next time.
    return m_targetIsList ? key : Column(target, m_keyField).fitText(key);
}

void TCollect::PostLine(DataSet &target)
{
    if (!m_budget.spend(WorkBudget::Rows))
        throw CollectError(m_budget.refusal());
    if (!m_targetIsList && (m_lineIsNew || LineChanged(target)))
        m_recordChanged = true;
    target.post();
    m_pageGaveRecord = true;
    if (m_targetIsList && m_listRowsCounted >= 0) {
        const QString key = Column(target, m_keyField).asString().toCaseFolded();
        if (!m_listRows.contains(key))
            m_listRows.insert(key, target.bookmark());
        m_listRowsCounted = target.recordCount();
    }
    m_writtenKeys << m_lineKey;
    m_writtenFolded.insert(m_lineKey.toCaseFolded());
}

void TCollect::RemoveLinesGoneFromPage(DataSet &target, const QStringList &staying)
{
    if (m_targetIsList || m_tableType != 0 || m_isMaster || !m_tradeFound)
        return;
    const Field &key = Column(target, m_keyField);
    QSet<QString> stays;
    for (const QString &no : staying)
        stays.insert(no.toCaseFolded());
    QStringList gone;
    bool kept = false;
    for (target.first(); !target.eof(); target.next()) {
        const QString no = key.asString();
        if (stays.contains(no.toCaseFolded()) || !TDM::IsOrderLineOf(no, m_keyValue))
            continue;
        if (LineIsMarked(target))
            kept = true;
        else
            gone << no;
    }
    for (const QString &no : std::as_const(gone))
        if (target.locate(m_keyField, {no}, DataSet::CaseInsensitive)) {
            target.deleteRecord();
            m_recordChanged = true;
        }
    if (kept)
        m_run.Note(TCollectRun::KeptLinesHeading(), m_keyValue);
}

namespace {

// What a printed line or a shipped trade went out with.
struct GoodsColumn {
    const char *name, *label;
    bool number;
};
const GoodsColumn kGoodsColumns[] = {{"ProductText", "宝贝", false},
                                     {"Color", "颜色", false},
                                     {"Spec", "规格", false},
                                     {"Qty", "数量", true},
                                     {"Price", "单价", true}};

QString shownValue(const QVariant &v, bool number)
{
    if (number)
        return Field::isEmptyValue(v) ? QStringLiteral("空") : NumberText(v.toDouble());
    return QStringLiteral("“%1”").arg(v.toString());
}

} // namespace

bool TCollect::LineIsMarked(const DataSet &target)
{
    return PrintedOrShipped::hasLeft(target);
}

bool TCollect::LineChanged(const DataSet &target)
{
    for (const Field *f : target.fields())
        if (f->kind() == Field::Data && f->changed())
            return true;
    return false;
}

void TCollect::GuardWrittenLine(DataSet &target)
{
    // What its waybill says and what the platform was told stay as they left.
    if (PrintedOrShipped::hasLeft(target)) {
        const QStringList kept = PrintedOrShipped::keep(target, PrintedOrShipped::keptOf(false));
        if (!kept.isEmpty())
            m_run.Note(PrintedOrShipped::heading(),
                       PrintedOrShipped::item(m_recordKey.isEmpty() ? m_lineKey : m_recordKey, kept));
    }
    QStringList changes;
    for (const GoodsColumn &g : kGoodsColumns)
        if (const Field *f = target.findField(QLatin1String(g.name)); f && f->changed())
            changes << QString::fromUtf8(g.label) + shownValue(f->oldValue(), g.number) + QStringLiteral("→")
                    + shownValue(f->value(), g.number);
    Field *state = target.findField(QStringLiteral("OrderState"));
    Field *stateNO = target.findField(QStringLiteral("OrderStateNO"));
    // A rule may give the number itself (订单状态匹配); else it follows the text.
    const bool numberGiven = m_collected.contains(QStringLiteral("OrderStateNO"), Qt::CaseInsensitive);
    const bool stateWritten = state && state->changed();
    if (stateNO && OrderStates::isShipped(stateNO->oldValue().toString())) {
        // Its money too, once the money step has spread the page's paid total.
        m_keepMoney = true;
        // The trade went out with these goods, whatever the page says now.
        for (const GoodsColumn &g : kGoodsColumns)
            if (Field *f = target.findField(QLatin1String(g.name)); f && f->changed())
                f->setValue(f->oldValue());
        if (stateWritten || stateNO->changed()) {
            const QString shown = state ? state->asString().trimmed() : QString();
            const QString pageNO = numberGiven && !stateNO->isNull() ? stateNO->asString() : DM->MatchOrderStateNO(shown);
            if (OrderStates::isAfterShipping(pageNO)) {
                if (!numberGiven)
                    stateNO->clear();
            } else {
                if (state)
                    state->setValue(state->oldValue());
                stateNO->setValue(stateNO->oldValue());
                if (!shown.isEmpty())
                    changes.prepend(QStringLiteral("页面状态：") + shown);
            }
        }
        const QString line = m_lineKey.compare(m_recordKey.isEmpty() ? m_keyValue : m_recordKey, Qt::CaseInsensitive) == 0
            ? QString()
            : m_lineKey + QStringLiteral("：");
        for (const QString &c : std::as_const(changes))
            if (!m_shippedChanges.contains(line + c))
                m_shippedChanges << line + c;
        return;
    }
    // The number the text the page gives now stands for, once the run completes its lines.
    if (stateWritten && stateNO && !numberGiven)
        stateNO->clear();
    // The packing list or waybill shows what the line held: printed again.
    bool printed = false;
    for (const char *flag : {"isPrint", "isOut"})
        if (const Field *f = target.findField(QLatin1String(flag)); f && f->oldValue().toBool())
            printed = true;
    if (printed && !changes.isEmpty())
        m_run.Note(QStringLiteral("下列已打印的订单行的宝贝、数量或单价已按页面改变，请重新打印："),
                   QStringLiteral("%1（%2）").arg(m_lineKey, changes.join(QStringLiteral("、"))));
    // A parcel on its way whose trade turned (a refund, a closing): the packer must know.
    if (printed && stateWritten && stateNO && DM->MatchOrderStateNO(state->asString()) != stateNO->oldValue().toString())
        m_run.Note(QStringLiteral("下列已打印、未发货的订单的状态已按页面改变，请核对是否还要发货："),
                   QStringLiteral("%1（%2）")
                       .arg(m_recordKey.isEmpty() ? m_lineKey : m_recordKey,
                            PrintedOrShipped::change(QString(), state->oldValue().toString(), state->asString())));
}

QStringList TCollect::CollectedColumns(FieldFilter filter) const
{
    QStringList names;
    const auto add = [&](const QString &name) {
        const bool key = name.compare(m_keyField, Qt::CaseInsensitive) == 0
            || (!m_keyField1.isEmpty() && name.compare(m_keyField1, Qt::CaseInsensitive) == 0);
        if (!key && m_tableColumns.contains(name, Qt::CaseInsensitive) && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    };
    std::vector<const FieldRule *> rows = FieldRows(filter, Rows::NotKey, -1);
    // The page's global values reach the lines of every pass.
    if (filter != FieldFilter::All)
        for (const FieldRule *f : FieldRows(FieldFilter::All, Rows::NotKey, -1))
            if (f->isGG)
                rows.push_back(f);
    for (const FieldRule *f : rows) {
        // A field without a begin mark, or with an exception list (which empties
        // every value it tests), holds its default or nothing: without a default
        // it never writes, and takes nothing from the line either.
        if ((f->Begin1.isEmpty() || !f->ExceptValue.isEmpty()) && f->DefaultValue.trimmed().isEmpty())
            continue;
        const OperationOutputs first = Outputs(f->Dispose), second = Outputs(f->Dispose1);
        if (first.keepsValue && second.keepsValue)
            add(f->FieldName);
        for (const QString &name : first.derived + second.derived)
            add(name);
    }
    // Inherited values fill what the line's own fields leave empty.
    const QStringList pieces = m_subValues.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        add(pieces.at(i).section(QLatin1Char('='), 0, 0).trimmed());
    return names;
}

void TCollect::ResetCollectedColumns(DataSet &target)
{
    // An inherited value (the list row's flag) fills only an empty column: it
    // starts empty, as on a fresh line, so that it is taken again.
    QSet<QString> inherited;
    const QStringList pieces = m_subValues.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        inherited.insert(pieces.at(i).section(QLatin1Char('='), 0, 0).trimmed().toLower());
    for (const QString &name : std::as_const(m_collected))
        SetColumn(target, name, inherited.contains(name.toLower()) ? QVariant() : m_tableDefaults.value(name.toLower()));
}

void TCollect::SetNewRecordDefaults(DataSet &target, const QString &fieldsSet)
{
    // Decided per line: a trade collected again may have gained lines.
    if (m_tableType == 0 && !m_isMaster && m_lineIsNew) {
        SetColumn(target, QStringLiteral("IsGet"), true);
        SetColumn(target, QStringLiteral("CjBatch"), m_run.CollectBatch);
        SetColumn(target, QStringLiteral("isPrint"), false);
        SetColumn(target, QStringLiteral("isOut"), false);
    }
    if (m_tableType == 1 && !m_targetIsList && m_tableText == QLatin1String("[Product]") && m_lineIsNew) {
        SetColumn(target, QStringLiteral("ProductID"), DM->GetNextProductID());
        SetColumn(target, QStringLiteral("TypeID"), m_run.NewProductTypeId);
    }
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (!ListedName(fieldsSet, it->name))
            SetColumn(target, it->name, it->value);
        if (it->toSub) {
            Field &toSub = Column(target, QStringLiteral("toSub"));
            SetColumn(target, QStringLiteral("toSub"),
                      toSub.asString().trimmed() + it->name + QLatin1Char('=') + it->value + QLatin1Char('|'));
        }
        if (it->oneTimes)
            it = m_values.erase(it);
        else
            ++it;
    }
}

void TCollect::ApplySubValues(DataSet &target, const QString &subValues)
{
    if (subValues.trimmed().isEmpty())
        return;
    QStringList pieces = subValues.split(QLatin1Char('|'));
    pieces.removeLast();   // text after the last "|" is no pair
    for (const QString &piece : std::as_const(pieces)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? piece : piece.left(eq)).trimmed();
        if (name.isEmpty())
            continue;
        if (Column(target, name).isNull())
            SetColumn(target, name, eq < 0 ? QString() : piece.mid(eq + 1));
    }
}

void TCollect::MoneyStep(DataSet &target, bool lastLine)
{
    auto number = [&](const char *name) { return Column(target, QLatin1String(name)).asFloat(); };
    const double rebate = number("Rebate");
    m_run.PaidRemainder -= number("ExpressFee") + number("Qty") * number("Price") - rebate;
    if (lastLine) {
        // To the cent, halves to the even cent.
        const double r = std::nearbyint(m_run.PaidRemainder / 0.01) * 0.01;
        SetColumn(target, QStringLiteral("Rebate"), rebate - r);
    }
}

void TCollect::HandOverFlags()
{
    const QList<PendingFlag> pending = std::exchange(m_pendingFlags, {});
    for (const PendingFlag &p : pending) {
        const QString answer = m_services.requestFlag(m_run, p.request);
        QStringList keys = m_writtenKeys;
        if (p.line >= 0) {
            const QString lineKey = m_partKeys.value(p.line);
            keys = !lineKey.isEmpty() && m_writtenKeys.contains(lineKey) ? QStringList{lineKey} : QStringList();
        }
        if (answer.isEmpty() || keys.isEmpty())
            continue;
        if (!m_tableColumns.contains(p.field, Qt::CaseInsensitive))
            throw CollectError(QStringLiteral("采集规则“%1”的字段“%2”在数据表%3中不存在！")
                                   .arg(m_ruleName, p.field, m_tableName));
        DM->ADOConnection1.exec(QStringLiteral("UPDATE [%1] SET %2 = %3\nWHERE %4 IN (%5)")
                                    .arg(m_tableName, Sql::identifier(p.field), Sql::quote(answer),
                                         Sql::identifier(m_keyField), quotedList(keys)));
    }
}

Field &TCollect::Column(DataSet &target, const QString &name) const
{
    if (Field *f = target.findField(name))
        return *f;
    const QString where = m_targetIsList ? QStringLiteral("采集列表") : QStringLiteral("数据表") + m_tableName;
    throw CollectError(QStringLiteral("采集规则“%1”：%2中没有字段“%3”！").arg(m_ruleName, where, name));
}

void TCollect::SetColumn(DataSet &target, const QString &name, const QVariant &value)
{
    Field &f = Column(target, name);
    if (m_writtenColumns)
        m_writtenColumns->append(name);
    try {
        // A text longer than its column: SQL Server refuses the whole record, and
        // the embedded database would keep what no other workstation can.
        if (&target == m_targetQuery.get() && value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            if (!DM->dialect().holdsText(text))
                m_run.NoteOnce(QStringLiteral("encoding"),
                               QStringLiteral("数据库无法保存的字符已存为“?”（SQL Server的文字字段只能保存GBK中的字符），"
                                              "如采集规则“%1”字段“%2”的值“%3”。")
                                   .arg(m_ruleName, name, text));
            f.setValue(f.fitText(text));
        } else
            f.setValue(value);
    } catch (const DbError &) {
        throw CollectError(QStringLiteral("采集规则“%1”字段“%2”的值“%3”无效！").arg(m_ruleName, name, value.toString()));
    }
}

double TCollect::Number(const QString &text, const QString &field) const
{
    double v = 0;
    if (!ParseNumber(text, &v))
        throw CollectError(QStringLiteral("采集规则“%1”字段“%2”的值“%3”不是有效的数值！").arg(m_ruleName, field, text));
    return v;
}
