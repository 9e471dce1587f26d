/*
 * Carries out the post-processing operation a field row names on a collected value, and reports
 * which columns each operation writes. ApplyOperation resolves the text through
 * MatchCollectOperation. It then either rewrites the value in place or stores derived columns
 * through KeepDerived, into the value set or onto the current target row as toValueSet chooses.
 * Outputs tells CollectedColumns which columns a field fills. PaidTotal arms the money step that
 * FinishLine runs on each line, and Flag queues requests that ProcessRecord hands over after the
 * record is committed.
 */
#include "orders/collect/CollectPrivate.h"
#include "platform/text/HtmlText.h"
#include "foundation/DataModule.h"
#include "foundation/ShopApi.h"
#include "platform/text/GbkString.h"

using namespace CollectText;

namespace {

// a and b of "a->b": the text before the first arrow and the rest; no arrow, no a.
void splitArrow(const QString &parameter, QString *a, QString *b)
{
    // Splits at the first arrow: "a->b->c" gives a "a" and b "b->c"; without an arrow both are
    // empty.
    const qsizetype at = parameter.indexOf(QStringLiteral("->"));
    *a = at < 0 ? QString() : parameter.left(at);
    *b = at < 0 ? QString() : parameter.mid(at + 2);
}

} // namespace

void TCollect::ApplyOperation(QString &value, const QString &operation, bool toValueSet, bool flagSwitch)
{
    const CollectOpMatch m = MatchCollectOperation(operation);
    // Used only in the error Number raises; empty when no field row is current.
    const QString field = m_currentField ? m_currentField->FieldName : QString();
    switch (m.op) {
    case CollectOp::None:
        return;
    case CollectOp::TaobaoPicture:
    case CollectOp::PaipaiPicture:
        Pictures(value, m.op == CollectOp::PaipaiPicture, toValueSet);
        return;
    case CollectOp::SpecFromItemPage:
    case CollectOp::SpecFromApi:
    case CollectOp::SpecFromOnSaleRow:
        SplitSpec(value, m.op, toValueSet);
        return;
    case CollectOp::Replace: {
        QString a, b;
        splitArrow(m.parameter, &a, &b);
        // An empty a leaves the value alone, so a parameter without an arrow does nothing; the
        // pick list's "&nbsp; ->，" replaces every "&nbsp; ", in any case, with "，".
        if (!a.isEmpty())
            value.replace(a, b, Qt::CaseInsensitive);
        return;
    }
    case CollectOp::ReplaceWhole: {
        QString a, b;
        splitArrow(m.parameter, &a, &b);
        if (value == a)
            value = b;
        return;
    }
    case CollectOp::DeleteBefore: {
        // Only the first occurrence counts: with "XX", "abXXcdXXe" becomes "cdXXe", and
        // DeleteAfter below turns it into "ab". A missing marker or an empty parameter leaves the
        // value unchanged.
        const qsizetype at = m.parameter.isEmpty() ? -1 : value.indexOf(m.parameter);
        if (at >= 0)
            value = value.mid(at + m.parameter.size());
        return;
    }
    case CollectOp::DeleteAfter: {
        const qsizetype at = m.parameter.isEmpty() ? -1 : value.indexOf(m.parameter);
        if (at >= 0)
            value = value.left(at);
        return;
    }
    case CollectOp::Plus: {
        double v = 0, n = 0;
        // Unlike Negate, a value or parameter that is not a plain number gives "0" rather than an
        // error: "5" with "Plus-2" gives "3".
        value = ParseNumber(value, &v) && ParseNumber(m.parameter, &n) ? NumberText(v + n) : QStringLiteral("0");
        return;
    }
    case CollectOp::TradeNotesByTid:
        FetchTradeNotes(value);
        return;
    case CollectOp::ItemByNumIid: {
        TApi api = ShopApi::item(value);
        CollectApiAnswer(api);
        return;
    }
    case CollectOp::ItemProps:
        TranslateSkuProperties(value, toValueSet);
        return;
    case CollectOp::OrderStateMatch:
        KeepDerived(QStringLiteral("OrderStateNO"), DM->MatchOrderStateNO(value), toValueSet);
        return;
    case CollectOp::TradeStatusTranslate: {
        Query &ts = DM->ADOTradeStatus;
        // The table is opened on demand. A status it lacks leaves the value as it was and derives
        // no number.
        if (!ts.isActive())
            ts.open();
        if (ts.locate(QStringLiteral("Status"), {value})) {
            value = ts.fieldByName(QStringLiteral("StatusName")).asString();
            KeepDerived(QStringLiteral("OrderStateNO"), DM->MatchOrderStateNO(value), toValueSet);
        }
        return;
    }
    case CollectOp::ShippingTranslate:
        // Upper-cased first so that the codes match in any case; codes it does not know stay
        // upper-cased.
        value = value.toUpper();
        if (value == QLatin1String("EXPRESS"))
            value = QStringLiteral("快递");
        else if (value == QLatin1String("FREE"))
            value = QStringLiteral("卖家包邮");
        else if (value == QLatin1String("VIRTUAL"))
            value = QStringLiteral("虚拟物品");
        return;
    case CollectOp::AddressSplit:
        SplitAddress(value, m.parameter, toValueSet);
        return;
    case CollectOp::TitleSplit:
        value.remove(QLatin1Char('"'));
        // The title keeps its text minus the quotes. The product name goes into the value set
        // whatever toValueSet says, and only when the prefix is set.
        if (!SysParams.ProductNO_QZ.isEmpty())
            KeepDerived(QStringLiteral("ProductName"), Mid(value, 50, SysParams.ProductNO_QZ, SysParams.ProductNO_HZ), true);
        return;
    case CollectOp::MemoSplit: {
        const struct {
            const char *name;
            const QString &prefix, &suffix;
        } parts[] = {{"ProductName", SysParams.PNO_QZ, SysParams.PNO_HZ},
                     {"SalesMan", SysParams.SalesMan_QZ, SysParams.SalesMan_HZ},
                     {"Express", SysParams.Express_QZ, SysParams.Express_HZ},
                     {"Color", SysParams.Color_QZ, SysParams.Color_HZ},
                     {"Spec", SysParams.Spec_QZ, SysParams.Spec_HZ}};
        // Each of the five columns is taken only when its prefix is set, and always into the value
        // set.
        for (const auto &p : parts)
            if (!p.prefix.isEmpty())
                KeepDerived(QLatin1String(p.name), Mid(value, 50, p.prefix, p.suffix), true);
        return;
    }
    case CollectOp::CacheValue:
        m_cache = value;
        value.clear();
        return;
    case CollectOp::ColorAliasFromCache:
        SplitSkuProperties(value, toValueSet);
        return;
    case CollectOp::Negate:
        // Number raises a CollectError naming the field when the text is not a number; "12.5"
        // gives "-12.5".
        value = NumberText(-Number(value, field));
        return;
    case CollectOp::SumAmounts:
        SumAmounts(value);
        return;
    case CollectOp::PaidTotal: {
        double paid = 0;
        // Arms the money step for this record, since ProcessRecord disarms it at each record's
        // start. Each line's MoneyStep subtracts ExpressFee + Qty × Price − Rebate from the paid
        // total, and the last line takes the rounded remainder into its Rebate. For example, 90
        // paid for one line of 2 at 50 leaves 90 − 100 = −10, so Rebate becomes 10. A value that
        // is not a number turns the step off.
        m_moneyOn = ParseNumber(value, &paid);
        if (m_moneyOn)
            m_run.PaidRemainder = paid;
        value.clear();
        return;
    }
    case CollectOp::FullAddress: {
        const QString sheng = DerivedOrColumn(QStringLiteral("Sheng"), toValueSet);
        const QString shi = DerivedOrColumn(QStringLiteral("Shi"), toValueSet);
        const QString qu = DerivedOrColumn(QStringLiteral("Qu"), toValueSet);
        // With isRidCity, a district ending in 市 or 县 drops the middle part, giving "sheng qu
        // value"; empty parts still leave their spaces.
        const bool dropCity = SysParams.isRidCity && (qu.endsWith(QStringLiteral("市")) || qu.endsWith(QStringLiteral("县")));
        const QString addr = dropCity ? sheng + QLatin1Char(' ') + qu + QLatin1Char(' ') + value
                                      : sheng + QLatin1Char(' ') + shi + QLatin1Char(' ') + qu + QLatin1Char(' ') + value;
        KeepDerived(QStringLiteral("Addr"), addr, toValueSet);
        return;
    }
    case CollectOp::Flag:
        Flag(value, toValueSet, flagSwitch);
        return;
    case CollectOp::SalesManFromList: {
        Query &kf = DM->ADOKeFu;
        // Unlike the status table, this list is not opened here: while closed, it gives nothing.
        if (!kf.isActive())
            return;
        for (kf.first(); !kf.eof(); kf.next()) {
            const QString no = kf.fieldByName(QStringLiteral("SystemNO")).asString();
            // Blank numbers are skipped, because every value contains an empty text; the first
            // number found in list order wins.
            if (!no.trimmed().isEmpty() && value.contains(no)) {
                KeepDerived(QStringLiteral("SalesMan"), no, toValueSet);
                return;
            }
        }
        return;
    }
    case CollectOp::ProductNOFromListPage: {
        // Takes the page text from the value up to "投诉维权", then the code between "商家编码:" and
        // "</DIV>" within it; the value itself stays as it was.
        const QString t = Mid(m_run.CollectPageText, 20000, value, QStringLiteral("投诉维权"));
        const QString no = Mid(t, 50, QStringLiteral("商家编码:"), QStringLiteral("</DIV>"));
        // Straight onto the line being written; a record-level field has none yet.
        if (m_target && (m_target->state() == DataSet::Edit || m_target->state() == DataSet::Insert))
            KeepDerived(QStringLiteral("ProductNO"), no, false);
        return;
    }
    }
}

TCollect::OperationOutputs TCollect::Outputs(const QString &operation)
{
    // Gives the derived columns an operation fills and whether the field's own value is still
    // written; CollectedColumns adds the field itself only when both of its operations keep it.
    switch (MatchCollectOperation(operation).op) {
    case CollectOp::TaobaoPicture:
    case CollectOp::PaipaiPicture:
        return {{QStringLiteral("BigPic_ID")}, true};
    case CollectOp::SpecFromItemPage:
    case CollectOp::SpecFromApi:
    case CollectOp::SpecFromOnSaleRow:
    case CollectOp::ColorAliasFromCache:
        return {{QStringLiteral("Color"), QStringLiteral("Spec")}, false};
    case CollectOp::ItemProps:
        return {{QStringLiteral("Color")}, true};
    case CollectOp::OrderStateMatch:
    case CollectOp::TradeStatusTranslate:
        return {{QStringLiteral("OrderStateNO")}, true};
    case CollectOp::AddressSplit:
        return {{QStringLiteral("EmployeeName"), QStringLiteral("Tel"), QStringLiteral("Mobile"), QStringLiteral("Addr"),
                 QStringLiteral("PostCode"), QStringLiteral("RecNO"), QStringLiteral("Sheng"), QStringLiteral("Shi"),
                 QStringLiteral("Qu"), QStringLiteral("Addr1")},
                false};
    case CollectOp::FullAddress:
        return {{QStringLiteral("Addr")}, true};
    case CollectOp::PaidTotal:
        return {{QStringLiteral("Rebate")}, false};
    case CollectOp::CacheValue:
    case CollectOp::Flag:   // the memo page's answer, written after the record
        return {{}, false};
    default:
        return {};
    }
}

void TCollect::KeepDerived(const QString &name, const QString &value, bool toValueSet)
{
    // Taken from markup: what the page shows once the markup is gone.
    StoreValue(name, m_decodeDerived && !value.contains(QLatin1Char('<')) ? HtmlText::decode(value) : value, false,
               false, false, toValueSet, false);
}

QString TCollect::StoredValue(const QString &name) const
{
    for (const ValueRow &row : m_values)
        if (row.name.compare(name, Qt::CaseInsensitive) == 0)
            return row.value;
    return QString();
}

QString TCollect::DerivedOrColumn(const QString &name, bool toValueSet) const
{
    if (toValueSet)
        return StoredValue(name);
    const Field *f = m_target ? m_target->findField(name) : nullptr;
    // Empty when there is no target, no such column, or the target is closed or has no rows.
    return f && m_target->isActive() && !m_target->isEmpty() ? f->asString() : QString();
}

void TCollect::SumAmounts(QString &value)
{
    // Works on GBK bytes, piece by piece. Each "元" ends an amount, and the search resumes after
    // it, so each piece starts where the last amount ended. A sum of zero empties the value.
    const GbkString yuan = GbkString::fromUnicode(QStringLiteral("元"));
    GbkString rest = GbkString::fromUnicode(value);
    double sum = 0;
    for (int at = rest.indexOf(yuan); at >= 0; at = rest.indexOf(yuan)) {
        // The byte right before "元" is not part of the number.
        const GbkString before = rest.left(at);
        sum += ParseTrailingNumber(before.left(before.size() - 1).toUnicode());
        rest = rest.mid(at + yuan.size());
    }
    value = sum == 0 ? QString() : NumberText(sum);
}

double TCollect::ParseTrailingNumber(const QString &text) const
{
    const QString t = text.trimmed();
    qsizetype start = t.size();
    // Walks back from the end over digits, '.' and '-', at most eight characters: "合计123.45" gives
    // 123.45 and "1234567890" gives 34567890. Text with no such characters gives 0, and a run
    // Number cannot read, such as "1-2", raises its error.
    while (start > 0 && t.size() - start < 8) {
        const QChar c = t.at(start - 1);
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            break;
        --start;
    }
    const QString number = t.mid(start);
    return number.isEmpty() ? 0 : Number(number, m_currentField ? m_currentField->FieldName : QString());
}

void TCollect::Flag(QString &value, bool toValueSet, bool flagSwitch)
{
    // The flag is cleared unless flag collection is on or the caller switches it on; an empty flag
    // is left alone.
    if (!SysParams.isCJSellTag && !flagSwitch) {
        value.clear();
        return;
    }
    if (value.isEmpty())
        return;
    if (!SysParams.isUpdateSellTag) {
        value.clear();
        return;
    }
    // A list target asks at once and keeps the answer as the value.
    if (m_targetIsList) {
        value = m_services.requestFlag(m_run, value);
        return;
    }
    // Answered after the record is committed (see ProcessRecord).
    m_pendingFlags.append({m_currentField ? m_currentField->FieldName : QStringLiteral("SellTag"), value,
                           toValueSet ? -1 : m_linePart});
    // Cleared so that nothing is written now. HandOverFlags later updates every written key when
    // the line is -1 (value set), else only the key of part m_linePart.
    value.clear();
}
