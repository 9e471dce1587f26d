/*
 * Runs one collection rule over one fetched page. Setup stores the page text, its GBK bytes and
 * the options. Run then finds the rule matching the page, loads the rule's field rows, checks that
 * the named table and columns exist, and writes records into that table. With no record signs the
 * whole page is one record. Otherwise global fields are read once from the whole page and appended
 * to m_subValues as name=value| pairs, the page is cut into records at its signs and anchors, and
 * each record is processed in turn. Writes go into a batch transaction that Pump commits at most
 * once per CommitIntervalMs while also processing events; Run commits whatever is left, and tries
 * to do so after a failure too.
 */
#include "orders/collect/CollectPrivate.h"
#include "platform/text/MessageText.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/TextExtract.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include "platform/db/DbError.h"
#include "platform/text/HtmlText.h"
#include <QCoreApplication>
#include <algorithm>
#include <utility>
#include <string_view>

namespace CollectText {

QString NumberText(double v)
{
    // Up to 15 significant digits in the shorter of fixed or exponent form, so 0.1+0.2 prints as
    // "0.3" rather than a long binary tail.
    return QString::number(v, 'g', 15);
}

bool ParseNumber(const QString &text, double *v)
{
    const QString t = text.trimmed();
    // The text must pass Sql::isNumber first, so only what the SQL layer accepts is parsed; on
    // that failure *v is left untouched.
    if (!Sql::isNumber(t))
        return false;
    bool ok = false;
    *v = t.toDouble(&ok);
    return ok;
}

QString Mid(const QString &text, int maxLen, const QString &begin, const QString &end)
{
    return TextExtract::getMidText(text, maxLen, begin, end);
}

} // namespace CollectText

using namespace CollectText;

TCollect::TCollect(TCollectRun &run, TCollectServices services)
    : m_run(run)
    , m_services(std::move(services))
    , m_targetQuery(std::make_unique<Query>(&DM->ADOConnection1))
    , m_itemPropsQuery(std::make_unique<Query>(&DM->ADOConnection1))
    , m_nestedFieldQuery(std::make_unique<Query>(&DM->ADOConnection1))
{
    // Missing services get defaults. Events go to the application loop, and a flag request waits
    // with the configured timeout and fallback, which are captured by value rather than read from
    // m_services later.
    if (!m_services.processEvents)
        m_services.processEvents = [] { QCoreApplication::processEvents(); };
    if (!m_services.requestFlag) {
        const int timeout = m_services.flagTimeoutMs;
        const QString fallback = m_services.flagDefault;
        m_services.requestFlag = [timeout, fallback](TCollectRun &r, const QString &request) {
            return WaitForFlagAnswer(r, request, timeout, fallback);
        };
    }
}

TCollect::~TCollect() = default;

void TCollect::Setup(Query *fieldQuery, const QString &pageText, const QString &subValues, bool flagSwitch,
                     bool refresh, bool keepList)
{
    m_fieldQuery = fieldQuery;
    m_pageText = pageText;
    // m_page holds the page as GBK bytes, so byte offsets and the rule lengths Long1/Long2 apply
    // to it. m_pageText keeps the Unicode text for the character-based checks.
    m_page = GbkString::fromUnicode(HtmlText::gbkSafe(pageText));
    m_subValues = subValues;
    m_flagSwitch = flagSwitch;
    m_refresh = refresh;
    m_keepList = keepList;
    // The expected key is cleared for each new page, so nothing from the previous page carries
    // over.
    m_expectedKey.clear();
}

void TCollect::Run()
{
    // These three hold state for this page only and are reset on every run.
    m_pageGaveRecord = false;
    m_missReason.clear();
    m_otherKey.clear();
    try {
        RunPage();
        // A page's miss reason reaches the run only when the page gave no record and the run has
        // no reason yet, so the earliest page's reason stands.
        if (!m_pageGaveRecord && !m_missReason.isEmpty() && m_run.NothingFoundReason.isEmpty())
            m_run.NothingFoundReason = m_missReason;
    } catch (...) {
        // The records before the one that failed stay, unless the failure ended the
        // whole transaction (a full disk): then its own message tells why.
        try {
            // A DbError from this commit is swallowed so that the original exception is the one
            // rethrown.
            CommitBatch();
        } catch (const DbError &) {
        }
        throw;
    }
    CommitBatch();
}

void TCollect::CommitBatch()
{
    // std::exchange empties m_batch before committing, so a throwing commit cannot be retried on
    // the same transaction, and a call with no batch does nothing.
    if (const std::unique_ptr<Transaction> batch = std::exchange(m_batch, nullptr))
        batch->commit();
}

void TCollect::Pump()
{
    // The timer is invalid before the first pump, so the first call always commits and pumps.
    // After that, calls within CommitIntervalMs return at once.
    if (m_sincePump.isValid() && m_sincePump.elapsed() < CommitIntervalMs)
        return;
    CommitBatch();
    // A run inside another's record leaves the events to that run.
    if (DM->ADOConnection1.inTransaction())
        return;
    m_services.processEvents();
    m_sincePump.start();
}

void TCollect::RunPage()
{
    // A blank page does nothing, not even the no-rule message.
    if (QStringView(m_pageText).trimmed().isEmpty())
        return;
    // With no matching rule the message box is shown only for the first miss of this engine; later
    // misses are only counted in m_noRuleCount.
    if (!LoadRule()) {
        if (m_run.NoRuleMessage.isEmpty())
            m_run.NoRuleMessage = QStringLiteral("采集规则未定义(不存在)！");
        if (m_noRuleCount == 0)
            Prompt::message(m_run.NoRuleMessage, QStringLiteral("消息"), Prompt::Information, Prompt::Ok);
        ++m_noRuleCount;
        return;
    }
    m_values.clear();
    m_moneyOn = false;
    m_listRowsCounted = -1;
    m_budget = WorkBudget();
    // The page text begins with its address, which runs up to the first '<'. With no '<', left(-1)
    // keeps the whole text. The subject shows at most 60 characters plus an ellipsis.
    const QString address = m_pageText.left(m_pageText.indexOf(QLatin1Char('<')));
    m_budget.setSubject(QStringLiteral("页面 %1 ").arg(address.size() <= 60 ? address : address.left(60) + QStringLiteral("…")));
    // Order lines are written a record at a time; product rows take their number
    // from the table as each is posted.
    m_targetQuery->close();
    m_targetQuery->setBatchMode(m_tableType == 0);

    const Query &rule = DM->AdoCJMaster;
    if (rule.fieldByName(QStringLiteral("CheckColorExist")).asBoolean())
        m_hasColor = PageHasColorProperty(m_pageText);
    // The item id is read from m_subValues between "Num_iid=" and the next '|', reaching at most
    // 50 characters.
    if (rule.fieldByName(QStringLiteral("isCjHuoHao")).asBoolean() && SysParams.isCJPNameForBJBB)
        CollectItemNumber(Mid(m_subValues, 50, QStringLiteral("Num_iid="), QStringLiteral("|")), m_pageText);

    // A rule whose four signs are all empty has no record split: the whole page is one record,
    // checked and processed with every field row.
    const bool noSigns = std::all_of(std::begin(m_signs.sign), std::end(m_signs.sign),
                                     [](const GbkString &s) { return s.isEmpty(); });
    m_wholePageRecord = noSigns;
    if (noSigns) {
        CheckRuleColumns(FieldFilter::All);
        ProcessRecord(*m_targetQuery, m_page, FieldFilter::All);
        return;
    }

    // A master rule writes only its saved list fields and the key to the table; other rules write
    // every non-global field. Global fields never reach the table through this filter.
    FieldFilter tableFilter = m_isMaster ? FieldFilter::ListSaved : FieldFilter::NotGlobal;
    CheckRuleColumns(tableFilter);

    // Global values: once from the whole page, handed on to every record.
    bool skip = false;
    // Only non-key rows are walked and only global ones are extracted, into m_values. Once an
    // extraction sets skip, the walk stops.
    for (const FieldRule *f : FieldRows(FieldFilter::All, Rows::NotKey, -1)) {
        if (skip)
            break;
        if (f->isGG)
            ExtractField(*f, skip, m_page, true, m_flagSwitch);
    }
    // Every stored value, globals included, is appended as name=value| to m_subValues, the form
    // that Mid reads back with "Name=" and "|".
    for (const ValueRow &v : std::as_const(m_values))
        m_subValues += v.name + QLatin1Char('=') + v.value + QLatin1Char('|');

    // The records share the page's bytes, which this copy keeps alive for the run
    // even if the engine is set up again while events are processed.
    const GbkString page = m_page;
    // With borrow set, the records are views into page's bytes rather than copies.
    const QList<GbkString> records = SplitRecords(page, GbkString(), m_signs, true);
    if (records.isEmpty())
        Missed(SignsMissed(page));
    // A master rule that keeps its list first adds every record to the in-memory list with its
    // list-only fields, creating the dataset on first use.
    if (m_isMaster && m_keepList) {
        MemTable &list = DM->ClientDataSet1;
        if (!list.isActive())
            list.createDataSet();
        for (const GbkString &r : records)
            ProcessRecord(list, r, FieldFilter::ListOnly);
    }

    for (int i = 0; i < records.size(); ++i) {
        // A stop request between records notes the keys of the records from i onward and leaves
        // the page; Run still commits what was written.
        if (m_run.StopCollect) {
            NoteNotCollected(records, i);
            return;
        }
        ProcessRecord(*m_targetQuery, records.at(i), tableFilter);
        // The progress service receives the total and the number done, e.g. (20, 1) after the
        // first of twenty records.
        if (m_services.progress)
            m_services.progress(int(records.size()), i + 1);
        Pump();
    }
}

void TCollect::NoteNotCollected(const QList<GbkString> &records, int from)
{
    // Only rules of table type 0 report uncollected records.
    if (m_tableType != 0)
        return;
    // When the rule has a loop sign, the key row is sought among non-loop rows only; otherwise any
    // row qualifies. The first key row's value from each remaining record is noted after decoding
    // and trimming, and empty keys are skipped.
    const auto keys = FieldRows(FieldFilter::All, Rows::Key, m_loopSign.isEmpty() ? -1 : 0);
    if (keys.empty())
        return;
    for (int i = from; i < records.size(); ++i)
        if (const QString key = HtmlText::decode(RawValue(*keys.front(), records.at(i))).trimmed(); !key.isEmpty())
            m_run.Note(TCollectRun::StoppedHeading(), key);
}

void TCollect::Missed(const QString &reason)
{
    // The first reason of a page wins; later misses do not overwrite it.
    if (m_missReason.isEmpty())
        m_missReason = reason;
}

QString TCollect::SignsMissed(const GbkString &text) const
{
    auto quoted = [](const QList<GbkString> &marks) {
        QStringList q;
        for (const GbkString &m : marks)
            if (!m.trimmed().isEmpty())
                q << QStringLiteral("“%1”").arg(m.toUnicode());
        return q.join(QStringLiteral("、"));
    };
    QList<GbkString> signs;
    bool signFound = false;
    for (const GbkString &s : m_signs.sign)
        if (!s.isEmpty()) {
            signs << s;
            // Only non-empty signs are listed and tested, and one occurrence anywhere in the text
            // counts as found.
            signFound = signFound || text.contains(s);
        }
    // The record markers are there: the anchors end every record before it starts.
    if (signFound)
        return QStringLiteral("采集规则“%1”的特定标识%2在页面中没有找到，未采集到记录！")
            .arg(m_ruleName, quoted({m_signs.anchor, m_signs.anchor1}));
    return QStringLiteral("采集规则“%1”的分段标识%2在页面中没有找到，未采集到记录！").arg(m_ruleName, quoted(signs));
}

bool TCollect::LoadRule()
{
    // FindCollectRule positions AdoCJMaster on the rule matching the page, and every read below
    // comes from that row.
    if (!DM->FindCollectRule(m_pageText))
        return false;
    const Query &r = DM->AdoCJMaster;
    auto text = [&r](const char *name) { return r.fieldByName(QLatin1String(name)).asString(); };
    auto gbk = [&](const char *name) { return GbkString::fromUnicode(text(name)); };
    m_ruleName = text("Name");
    m_tableText = text("TableName").trimmed();
    // m_tableName starts as the rule's text and is replaced by the checked identifier in
    // CheckRuleColumns.
    m_tableName = m_tableText;
    m_keyField = text("KeyWordName").trimmed();
    m_keyField1 = text("KeyWordName1").trimmed();
    m_tableType = int(r.fieldByName(QStringLiteral("TableType")).asInteger());
    m_isMaster = r.fieldByName(QStringLiteral("isMaster")).asBoolean();
    // Signs and anchors are kept as GBK bytes so they match against m_page byte for byte.
    m_signs.sign[0] = gbk("CycSign1");
    m_signs.sign[1] = gbk("CycSign2");
    m_signs.sign[2] = gbk("CycSign3");
    m_signs.sign[3] = gbk("CycSign4");
    m_signs.anchor = gbk("TDSign");
    m_signs.anchor1 = gbk("TDSign1");
    m_loopSign = gbk("CycSign");
    LoadRuleFields(text("ID"));
    return true;
}

void TCollect::LoadRuleFields(const QString &ruleId)
{
    // Rows are reloaded only when the rule changes or none are held, so a rule without rows is
    // queried again on each page.
    if (ruleId == m_ruleId && !m_fields.empty())
        return;
    Query &q = *m_fieldQuery;
    q.close();
    q.setFiltered(false);
    // Rows are sorted by ExceptValue descending, then by OrderID; FieldRows keeps this order for
    // every later walk.
    q.setSql(QStringLiteral("SELECT * FROM CJRuleConfig WHERE (GroupID = ") + Sql::number(ruleId)
             + QStringLiteral(") ORDER BY ExceptValue DESC, OrderID"));
    q.open();
    m_fields.clear();
    auto text = [&q](const char *name) { return q.fieldByName(QLatin1String(name)).asString(); };
    auto flag = [&q](const char *name) { return q.fieldByName(QLatin1String(name)).asBoolean(); };
    auto gbk = [&](const char *name) { return GbkString::fromUnicode(text(name)); };
    for (q.first(); !q.eof(); q.next()) {
        FieldRule f;
        f.FieldName = text("FieldName").trimmed();
        f.isGG = flag("isGG");
        f.isCyc = flag("isCyc");
        f.isSaveM = flag("isSaveM");
        f.isAdd = flag("isAdd");
        f.isCalcu = flag("isCalcu");
        f.toSub = flag("toSub");
        f.OneTimes = flag("OneTimes");
        f.Begin1 = gbk("Begin1");
        f.End1 = gbk("End1");
        f.Long1 = int(q.fieldByName(QStringLiteral("Long1")).asInteger());
        f.Begin2 = gbk("Begin2");
        f.End2 = gbk("End2");
        f.Long2 = int(q.fieldByName(QStringLiteral("Long2")).asInteger());
        f.Dispose = text("Dispose");
        f.Dispose1 = text("Dispose1");
        f.ExceptValue = text("ExceptValue");
        f.DefaultValue = text("DefaultValue");
        m_fields.push_back(f);
    }
    // The id is recorded only after all rows are read. A throw while reading leaves the old id, so
    // the next call loads the rows again.
    m_ruleId = ruleId;
}

// Table and column names come from rule rows: they reach SQL only once the
// schema knows them, and a rule naming a column the table lacks stops before
// anything is written.
void TCollect::CheckRuleColumns(FieldFilter tableFilter)
{
    auto unknown = [this](const QString &what, const QString &name) {
        return CollectError(QStringLiteral("采集规则“%1”的%2“%3”在数据表%4中不存在！")
                                .arg(m_ruleName, what, name, m_tableName));
    };
    QString table;
    try {
        // Sql::identifier throws DbError for a name it cannot turn into an identifier, and that is
        // reported as an invalid table.
        table = Sql::identifier(m_tableName);
    } catch (const DbError &) {
        throw CollectError(QStringLiteral("采集规则“%1”的数据表“%2”无效！").arg(m_ruleName, m_tableName));
    }
    if (!DM->ADOConnection1.tableExists(table))
        throw CollectError(QStringLiteral("采集规则“%1”的数据表“%2”不存在！").arg(m_ruleName, m_tableName));
    m_tableName = table;
    m_tableColumns = DM->ADOConnection1.columns(table);
    m_tableDefaults.clear();
    const QVariantHash defaults = DM->ADOConnection1.columnDefaults(table);
    // Default keys are lowercased so lookups can ignore case, as column checks do.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_tableDefaults.insert(it.key().toLower(), it.value());
    auto known = [this](const QString &name) { return m_tableColumns.contains(name, Qt::CaseInsensitive); };
    if (!known(m_keyField))
        throw unknown(QStringLiteral("关键字"), m_keyField);
    // The second key is checked only when the rule names one.
    if (!m_keyField1.isEmpty() && !known(m_keyField1))
        throw unknown(QStringLiteral("副关键字"), m_keyField1);
    for (const FieldRule *f : FieldRows(tableFilter, Rows::All, -1))
        if (!known(f->FieldName))
            throw unknown(QStringLiteral("字段"), f->FieldName);
    if (m_isMaster)   // global values reach the list's table rows as inherited pairs
        for (const FieldRule *f : FieldRows(FieldFilter::All, Rows::All, -1))
            if (f->isGG && !known(f->FieldName))
                throw unknown(QStringLiteral("字段"), f->FieldName);
}

std::vector<const TCollect::FieldRule *> TCollect::FieldRows(FieldFilter filter, Rows rows, int loop) const
{
    std::vector<const FieldRule *> out;
    for (const FieldRule &f : m_fields) {
        const bool isKey = f.FieldName.compare(m_keyField, Qt::CaseInsensitive) == 0;
        switch (filter) {
        case FieldFilter::All:
            break;
        case FieldFilter::NotGlobal:
            if (f.isGG)
                continue;
            break;
        case FieldFilter::ListOnly:
        case FieldFilter::ListSaved:
            // The list filters drop global rows. A non-key row passes only when isSaveM matches
            // the filter: ListSaved keeps saved rows and ListOnly keeps the others. A non-global
            // key row passes either filter.
            if (f.isGG || (f.isSaveM != (filter == FieldFilter::ListSaved) && !isKey))
                continue;
            break;
        }
        // Rows::Key keeps only rows named like the key field, Rows::NotKey all others, and
        // Rows::All everything.
        if ((rows == Rows::Key && !isKey) || (rows == Rows::NotKey && isKey))
            continue;
        // loop 0 drops loop rows (isCyc), loop 1 keeps only them, and -1 keeps both.
        if ((loop == 0 && f.isCyc) || (loop == 1 && !f.isCyc))
            continue;
        out.push_back(&f);
    }
    return out;
}

const TCollect::FieldRule *TCollect::NamedRow(const QString &name, FieldFilter filter, int loop) const
{
    // The first row in field order whose name matches ignoring case; null when none does.
    for (const FieldRule *f : FieldRows(filter, Rows::All, loop))
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

QList<GbkString> TCollect::SplitRecords(const GbkString &text, const GbkString &marker, const RecordSigns &signs)
{
    // This overload always copies, so its records stay valid after `text` goes away.
    return SplitRecords(text, marker, signs, false);
}

QList<GbkString> TCollect::SplitRecords(const GbkString &text, const GbkString &marker, const RecordSigns &signs,
                                        bool borrow)
{
    const QByteArray &bytes = text.bytes();
    // Character-aware searches are cheap only while each string is searched
    // forward; signs and anchors therefore each walk a copy of their own.
    const GbkString signText = text;
    const GbkString anchorText = text;
    int anchorAt = -1;   // the first anchor at or after the last search's start
    // The last sign that ends at or before the first anchor from pos on; without an
    // anchor the first sign. Byte offsets keep the walk linear in the page.
    auto lastBefore = [&](int pos, const GbkString &sign, const GbkString &anchor) -> int {
        if (anchor.isEmpty())
            return signText.indexOf(sign, pos);
        anchorAt = anchorText.indexOf(anchor, pos);
        if (anchorAt < 0)
            return -1;
        // The window runs from pos up to the anchor, so rfind returns the last sign lying wholly
        // before it. Example: with signs at 10 and 40 and the anchor at 50, a search from 0 gives
        // 40.
        const std::string_view window(bytes.constData() + pos, size_t(anchorAt - pos));
        const size_t r = window.rfind(std::string_view(sign.bytes().constData(), size_t(sign.size())));
        return r == std::string_view::npos ? -1 : pos + int(r);
    };
    GbkString sign;
    auto findStart = [&](const GbkString &anchor) -> int {
        // A given marker replaces the rule's four signs.
        if (!marker.isEmpty()) {
            sign = marker;
            return lastBefore(0, sign, anchor);
        }
        // Signs are tried in order; the first that yields a start is kept in `sign` for the whole
        // split.
        for (const GbkString &s : signs.sign) {
            if (s.isEmpty())
                continue;
            sign = s;
            const int p = lastBefore(0, sign, anchor);
            if (p >= 0)
                return p;
        }
        return -1;
    };

    // The second anchor is tried only when the first gives no start; an anchor that trims to empty
    // means a plain sign search.
    GbkString anchor = signs.anchor.trimmed();
    int p = findStart(anchor);
    if (p < 0) {
        anchor = signs.anchor1.trimmed();
        p = findStart(anchor);
    }
    QList<GbkString> records;
    while (p >= 0) {
        const int recordStart = p + sign.size();
        // The record ends at the next sign, wherever the anchors stand.
        const int next = signText.indexOf(sign, recordStart);
        // The last record runs to the end of the text. Example: a 4-byte sign at 10 and the next
        // at 40 give bytes 14 to 39, length 26.
        const qsizetype length = (next < 0 ? bytes.size() : next) - recordStart;
        records << GbkString(borrow ? QByteArray::fromRawData(bytes.constData() + recordStart, length)
                                    : bytes.mid(recordStart, length));
        if (anchor.isEmpty()) {
            // Without anchors, each next sign starts the next record.
            p = next;
            continue;
        }
        // The sign ended at or before the anchor found with it: the text goes on after that anchor.
        p = lastBefore(anchorAt + anchor.size(), sign, anchor);
    }
    return records;
}

QString TCollect::RawValue(const FieldRule &f, const GbkString &text, QString *cutBy)
{
    const auto take = [cutBy](const GbkString &from, int maxLen, const GbkString &begin, const GbkString &end,
                              const char *limit) {
        // findMid searches from offset 0 with maxLen as its reach in bytes; a missing begin yields
        // an empty value.
        const TextExtract::MidCut c = TextExtract::findMid(from, 0, maxLen, begin, end);
        if (!c.found)
            return GbkString();
        // No end within reach and text beyond what is kept: the length cut it.
        if (cutBy && cutBy->isEmpty() && !end.isEmpty() && c.endMark < 0 && c.valueEnd < c.windowEnd)
            *cutBy = QString::fromLatin1(limit);
        return from.mid(c.valueBegin, c.valueEnd - c.valueBegin).trimmed();
    };
    if (f.Begin1.isEmpty())
        return {};
    GbkString v = take(text, f.Long1, f.Begin1, f.End1, "Long1");
    // The second pair of marks searches within the first pair's result, not the whole text.
    if (!f.Begin2.isEmpty())
        v = take(v, f.Long2, f.Begin2, f.End2, "Long2");
    // The value is converted to Unicode only at the end, so both lengths count GBK bytes.
    return v.toUnicode();
}

QString TCollect::ExtractField(const FieldRule &f, bool &skip, const GbkString &text, bool toValueSet,
                               bool flagSwitch)
{
    m_currentField = &f;
    QString cutBy;
    QString value = RawValue(f, text, &cutBy);
    // What the page shows, not its text as the page's HTML escapes it; a value
    // that is markup is read by its operations first.
    const bool markup = value.contains(QLatin1Char('<'));
    if (!markup)
        value = HtmlText::decode(value);
    if (!cutBy.isEmpty()) {
        // The note key joins rule and field with 0x1f, so each field is reported once per run; a
        // zero limit is reported as 20.
        const int limit = cutBy == QLatin1String("Long1") ? f.Long1 : f.Long2;
        m_run.NoteOnce(m_ruleName + QChar(0x1f) + f.FieldName,
                       QStringLiteral("采集规则“%1”字段“%2”的值长于%3（%4字节，汉字每字2字节），已截断为“%5”，请加大%3。")
                           .arg(MessageText::value(m_ruleName), MessageText::value(f.FieldName), cutBy,
                                QString::number(limit == 0 ? 20 : limit), MessageText::value(value)));
    }
    if (!value.isEmpty() && !f.ExceptValue.isEmpty()) {
        // ExceptValue is a slash-delimited list such as "/a/b/", and a value matches only as a
        // whole item. With a leading '=' the list holds allowed values: "=/red/blue/" with "green"
        // sets skip. Without '=' a listed value sets skip. Either way the value is dropped and the
        // default is used.
        const bool listed = f.ExceptValue.contains(QLatin1Char('/') + value + QLatin1Char('/'));
        if (f.ExceptValue.startsWith(QLatin1Char('=')) ? !listed : listed)
            skip = true;
        value.clear();
    }
    if (value.isEmpty())
        value = f.DefaultValue.trimmed();
    if (!value.isEmpty()) {
        // m_decodeDerived is true only during the two operations, and only for a value that was
        // markup.
        m_decodeDerived = markup;
        ApplyOperation(value, f.Dispose, toValueSet, flagSwitch);
        ApplyOperation(value, f.Dispose1, toValueSet, flagSwitch);
        m_decodeDerived = false;
        // A markup value is decoded once the operations leave no '<' in it.
        if (markup && !value.contains(QLatin1Char('<')))
            value = HtmlText::decode(value);
        if (toValueSet)
            StoreValue(f.FieldName, value, f.isAdd, f.isCalcu, f.toSub, true, f.OneTimes);
    }
    // Set again after the operations, so it names this row on return whatever they set.
    m_currentField = &f;
    m_run.CurrentFieldValue = value;
    return value;
}

void TCollect::StoreValue(const QString &name, const QString &value, bool isAdd, bool isCalcu, bool toSub,
                          bool toValueSet, bool oneTimes)
{
    // An empty name or value stores nothing, so an empty value never clears an earlier one.
    if (name.isEmpty() || value.isEmpty())
        return;
    if (!toValueSet) {
        // Without the value set, the value goes straight into the target record, and its name is
        // recorded in m_fieldsSet.
        SetColumn(*m_target, name, value);
        AddName(m_fieldsSet, name);
        return;
    }
    // A value holds ValueWidth characters, counted as the embedded database counts them.
    auto fit = [](const QString &v) { return Dialect::sqlite().fitText(v, ValueWidth); };
    // Names match ignoring case. An existing row is replaced, or with isAdd extended: summed with
    // isCalcu ("2" then "3" gives "5"), otherwise joined as text ("a" then "b" gives "ab") and
    // fitted to ValueWidth. toSub and oneTimes follow the latest store.
    for (ValueRow &row : m_values) {
        if (row.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!isAdd)
            row.value = fit(value);
        else if (isCalcu)
            row.value = NumberText(Number(row.value, name) + Number(value, name));
        else
            row.value = fit(row.value + value);
        row.toSub = toSub;
        row.oneTimes = oneTimes;
        return;
    }
    // A new name is appended, so m_values keeps first-seen order.
    m_values.append({name, fit(value), toSub, oneTimes});
}

bool TCollect::PageHasColorProperty(const QString &text)
{
    // The sections after the markers together are the text after the first one.
    const qsizetype at = text.indexOf(QStringLiteral("J_sell-property"));
    if (at < 0)
        return false;
    // The view starts at the first marker, so both labels are searched only after it.
    const QStringView rest = QStringView(text).mid(at);
    return rest.contains(QStringLiteral("颜色分类：")) || rest.contains(QStringLiteral("颜色："));
}

void TCollect::CollectItemNumber(const QString &numIid, const QString &text)
{
    const QString t = Mid(text, 200, QStringLiteral("货号："), QStringLiteral("name="));
    const QString n = Mid(t, 20, QStringLiteral("value="), QStringLiteral("type=text"));
    // A blank item id updates nothing, even though the number has already been read.
    if (numIid.trimmed().isEmpty())
        return;
    // The number read between "value=" and "type=text" after the label becomes the ProductName of
    // every Product row with that Num_iid.
    DM->ADOConnection1.exec(QStringLiteral("UPDATE Product SET ProductName = ") + Sql::quote(n)
                            + QStringLiteral("\nWHERE Num_iid =") + Sql::quote(numIid));
}
