/*
 * Runs one waybill or packing-list print over the ticked order lines. prepare() builds a
 * PrintPreparation from the ticked ids and asks about doubtful lines, excluding those the clerk
 * declines. It then rekeys the parcels, names the batch and fills the data sets the templates
 * print. print() loads and adjusts the template and hands the data sets to the printer with two
 * hooks: beforeJob plans waybill numbers for a job, and record writes the marks, numbers and
 * settings once that job went out. print() relies on the template name, batch and preparation that
 * prepare() leaves behind.
 */
#include "orders/printing/PrintRun.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"

namespace {

// Title of every question dialog, both in ask() and in the reprint confirmation of beforeJob().
const QString Asking = QStringLiteral("询问");

} // namespace

PrintRun::PrintRun(TDM &dm, const TSysParams &params, Kind kind) : m_dm(dm), m_params(params), m_kind(kind)
{
}

PrintRun::~PrintRun() = default;

QString PrintRun::templateFolder() const
{
    return m_kind == Waybill ? WaybillTemplates::expressFolder() : WaybillTemplates::invoiceFolder();
}

DataSet &PrintRun::printRows()
{
    // The casts give both branches the common DataSet type; waybills print one row per receiver,
    // packing lists one per order line.
    return m_kind == Waybill ? static_cast<DataSet &>(m_receivers) : static_cast<DataSet &>(m_lines);
}

bool PrintRun::ask(const QString &question) const
{
    // No is the default button, and any answer other than Yes counts as a refusal.
    return Prompt::message(question, Asking, Prompt::Question, Prompt::Yes | Prompt::No, Prompt::No) == Prompt::Yes;
}

PrintRun::Outcome PrintRun::prepare(const QString &tickedIds, const QString &templateName)
{
    // Reset for each run, so the reprint confirmation in beforeJob() only applies after a job of
    // this run was written.
    m_template = templateName;
    m_printedOnce = false;
    if (!start(tickedIds))
        return NothingTicked;
    PrintPreparation &p = *m_prep;
    const QString waitShip = PrintPreparation::waitShipNumber();
    // The counts after an exclusion are those of the lines still in the run.
    if (const int m = p.count(QStringLiteral(" AND OrderStateNO <>") + waitShip); m > 0) {
        if (!ask(QStringLiteral("有%1条非“已付款、等待发货”状态的数据被勾取，是否将其一并打印？").arg(m))) {
            // Declining keeps only the waiting-for-shipment lines; if none is left, the run ends
            // without printing.
            p.exclude(QStringLiteral(" AND OrderStateNO =") + waitShip);
            if (p.count() <= 0)
                return Ended;
        }
    }
    // The column tested here is the one record() sets for the same kind, so an earlier print of
    // this kind is what counts.
    const QString flag = m_kind == Waybill ? QStringLiteral("isPrint") : QStringLiteral("isOut");
    // The true literal comes from the dialect, matching how record() writes the flag.
    if (const int k = p.count(QStringLiteral(" AND ") + flag + QStringLiteral("= ") + m_dm.dialect().trueLiteral()); k > 0) {
        if (!ask(QStringLiteral("所勾取的数据中有%1条已经打印过，是否再次打印？").arg(k))) {
            p.exclude(QStringLiteral(" AND ") + flag + QStringLiteral(" =0"));
            if (p.count() <= 0)
                return Ended;
        }
    }
    // The buyer is filled only when the call returns true, and is then shown in the question.
    if (QString buyer; p.buyerWithUnprintedOrders(buyer)) {
        const QString q = m_kind == Waybill ? QStringLiteral("买家（%1）还有已付款而未打印的订单，是否继续打印？")
                                            : QStringLiteral("买家（%1）还有已付款而未一起打印的，是否继续打印？");
        if (!ask(q.arg(buyer)))
            return Ended;
    }

    // The Busy object lasts until prepare returns, so it covers the rekeying, the address check
    // and the data building.
    Prompt::Busy busy;
    p.rekeyParcels();
    // The several-addresses check is made only for waybills and only when UniteKind is 0.
    if (m_kind == Waybill && m_params.UniteKind == 0) {
        QString buyer;
        int count = 0;
        if (p.buyerWithSeveralAddresses(buyer, count)) {
            // The buyer's name goes to the clipboard before the question is asked.
            Prompt::setClipboardText(buyer);
            if (!ask(QStringLiteral("买家（%1）存在%2个不同的收货地址，是否继续打印？").arg(buyer).arg(count)))
                return Ended;
        }
    }

    // Twelve digits from yyMMddhhmmss, so runs whose startTime falls in the same second share a
    // batch name.
    m_batch = startTime.toString(QStringLiteral("yyMMddhhmmss"));
    buildData();
    return Printed;
}

bool PrintRun::start(const QString &tickedIds)
{
    // Each start replaces any earlier preparation, along with the parcels and ids it held.
    m_prep = std::make_unique<PrintPreparation>(m_dm, m_params, tickedIds);
    if (!m_prep->tickedIds().isEmpty())
        return true;
    Prompt::information(QStringLiteral("请先勾选要打印的数据，然后再进行打印！"), QStringLiteral("提示"));
    return false;
}

// Unlike prepare(), this sets neither the template nor the batch, so print() is meant to follow
// prepare(), not this.
PrintRun::Outcome PrintRun::prepareData(const QString &tickedIds)
{
    if (!start(tickedIds))
        return NothingTicked;
    Prompt::Busy busy;
    m_prep->rekeyParcels();
    buildData();
    return Printed;
}

void PrintRun::buildData()
{
    if (m_kind == Waybill) {
        m_prep->buildWaybillData(m_receivers, m_sender);
    } else {
        m_prep->openLines(m_lines);
        // The third argument tells fillSender whether the run has any lines.
        m_prep->fillSender(m_sender, m_params.MessageFH, !m_lines.isEmpty());
    }
}

PrintSources PrintRun::sources()
{
    // These are the data-source names the templates refer to; the shipped waybill, for example,
    // reads 收方 and 寄方.
    if (m_kind == Waybill)
        return {{QStringLiteral("收方"), &m_receivers}, {QStringLiteral("寄方"), &m_sender}};
    return {{QStringLiteral("订单"), &m_lines}, {QStringLiteral("卖方"), &m_sender}};
}

PrintRun::Outcome PrintRun::print(WaybillPrinter &printer)
{
    std::optional<ReportDesign> design = printer.load(templateFolder(), m_template);
    if (design && m_kind == Waybill) {
        const WaybillTemplates::Settings s = WaybillTemplates::read(IniFile(SettingFilePath()), m_template);
        // For waybills, the template's stored offsets shift the design; if the shift fails, the
        // design is dropped and the run reports a format error.
        if (!WaybillTemplates::adjust(*design, s.moveSX, s.moveZY))
            design.reset();
    }
    if (!design) {
        Prompt::warning(WaybillTemplates::formatErrorText());
        return FormatError;
    }
    const PrintSources sources = this->sources();
    JobHooks hooks;
    // A false result from beforeJob stops that job, and then nothing is recorded for it.
    hooks.before = [this](const QVector<int> &rows) { return beforeJob(rows); };
    bool written = false;
    // Each job is recorded as it is written: a preview printed twice numbers
    // and marks each job's parcels with that job's numbers.
    hooks.after = [this, &written](const PrintJob &job) {
        written = true;
        m_printedOnce = true;
        record(job.rows);
        // The template of a written job is stored under templateKey() in the user section.
        IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, templateKey(), m_template);
    };
    const PrintJob job = printer.print(*design, sources, hooks);
    // An error is shown only for a job that was neither accepted nor cancelled and that carries an
    // error text.
    if (!job.accepted && !job.cancelled && !job.error.isEmpty())
        Prompt::error(job.error);
    // Printed when at least one job of this print was recorded, even if a later one failed.
    return written ? Printed : NotPrinted;
}

PrintRun::Outcome PrintRun::run(const QString &tickedIds, const QString &templateName, WaybillPrinter &printer)
{
    const Outcome prepared = prepare(tickedIds, templateName);
    return prepared == Printed ? print(printer) : prepared;
}

bool PrintRun::beforeJob(const QVector<int> &rows)
{
    // From the second job of the same run on, the clerk must confirm with Ok; any other answer
    // stops the job.
    if (m_printedOnce
        && Prompt::message(QStringLiteral("本次预览已打印过，请确认是否要再次打印？"), Asking, Prompt::Question,
                           Prompt::Ok | Prompt::Cancel, Prompt::Ok)
               != Prompt::Ok)
        return false;
    // Cleared before each job, so numbers planned for an earlier job are never written for this
    // one.
    m_plan = {};
    if (m_kind != Waybill)
        return true;
    // The settings are read for each job, after any earlier job's record() has written the
    // template's section.
    const WaybillTemplates::Settings s = WaybillTemplates::read(IniFile(SettingFilePath()), m_template);
    // The job's own parcels take new numbers: a number they hold now is free for them.
    QStringList jobLines;
    // Job rows count from 1, hence row - 1. The OrderIDs of the job's parcels become the exception
    // list, so numbers these parcels already hold are not reported as held.
    const int recNOField = printRows().fieldByName(QStringLiteral("RecNO")).index();
    for (const int row : rows)
        if (const QString ids = m_prep->parcelLineIds(printRows().valueAt(row - 1, recNOField).toInt()); !ids.isEmpty())
            jobLines << ids;
    const QString except = jobLines.join(QLatin1Char(','));
    // Without isRecWBQ_NO an empty AskRound is passed, and plan() then gives every parcel an empty
    // number.
    m_plan = WaybillNumbers::plan(int(rows.size()), s.expressNO, s.lastNO,
                                  m_params.isRecWBQ_NO ? askNumbers : WaybillNumbers::AskRound(),
                                  [this, except](const QStringList &numbers) { return m_dm.WaybillNOHolders(numbers, except); });
    return true;
}

void PrintRun::record(const QVector<int> &rows)
{
    Connection &c = m_dm.ADOConnection1;
    DataSet &printed = printRows();
    if (m_kind == Waybill) {
        const int recNOField = printed.fieldByName(QStringLiteral("RecNO")).index();
        // All parcel updates of the job are committed together.
        Transaction tx(c);
        for (int i = 0; i < rows.size(); ++i) {
            // A parcel without a planned number, or with an empty one, keeps its ExpressNO,
            // because the column is left out of the update.
            const QString number = i < m_plan.numbers.size() ? m_plan.numbers.at(i) : QString();
            QVariantMap values{{QStringLiteral("batch"), m_batch}};
            QString sql = QStringLiteral("UPDATE [Order]\nSET isPrint= ") + m_dm.dialect().trueLiteral()
                + QStringLiteral(", PrintBatch =:batch");
            // The Express column is set to the template name only for templates that name a
            // courier.
            if (WaybillTemplates::namesCourier(m_template)) {
                sql += QStringLiteral(", Express =:express");
                values.insert(QStringLiteral("express"), m_template);
            }
            if (!number.isEmpty()) {
                sql += QStringLiteral(", ExpressNO =:number");
                values.insert(QStringLiteral("number"), number);
            }
            // The parcel's lines of the run by their keys: a short statement per parcel.
            const QString lines = m_prep->parcelLineIds(printed.valueAt(rows.at(i) - 1, recNOField).toInt());
            // A parcel with no line ids in the run is skipped, yet it still used its position in
            // the plan.
            if (lines.isEmpty())
                continue;
            c.exec(sql + QStringLiteral("\nWHERE OrderID IN(") + lines + QLatin1Char(')'), values);
        }
        tx.commit();

        IniFile ini(SettingFilePath());
        // With write-through off, the keys below are written together by the single save().
        ini.setWriteThrough(false);
        // The end is stored only together with a next number, so a used-up range is stored with an
        // empty end.
        if (m_plan.nextExpressNO) {
            ini.writeString(m_template, QStringLiteral("ExpressNO"), *m_plan.nextExpressNO);
            ini.writeString(m_template, QStringLiteral("Express_LastNO"), m_plan.lastNO);
        }
        if (m_plan.printUseKind)
            ini.writeInteger(m_template, QStringLiteral("PrintUseKind"), *m_plan.printUseKind);
        ini.save();
        QString error;
        // The preset list is saved after the marks were committed; a failure here is only
        // reported.
        if (m_plan.presetLeft && !WaybillTemplates::savePresetList(m_template, *m_plan.presetLeft, &error))
            Prompt::error(error);
        return;
    }
    const int idField = printed.fieldByName(QStringLiteral("OrderID")).index();
    QStringList ids;
    // Packing lists mark each printed line by its OrderID, with no numbers or batch.
    for (const int row : rows)
        ids << printed.valueAt(row - 1, idField).toString();
    if (ids.isEmpty())
        return;
    // The joined ids pass through Sql::integerList before they go into the IN list.
    c.exec(QStringLiteral("UPDATE [Order] SET isOut= ") + m_dm.dialect().trueLiteral() + QStringLiteral("\nWHERE OrderID IN(")
           + Sql::integerList(ids.join(QLatin1Char(','))) + QLatin1Char(')'));
}
