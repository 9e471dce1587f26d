#pragma once
#include "orders/printing/PrintPreparation.h"
#include "orders/printing/WaybillNumbers.h"
#include "orders/printing/WaybillPrinter.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include <QDateTime>
#include <memory>

class TDM;

// One waybill or packing-list run over the ticked order lines: the questions
// about doubtful lines, the parcels and texts, the template, and the print
// hook that records what went out. Questions go through Prompt; the number
// dialog is `askNumbers`.
//
// Only what reached the printer is recorded: numbers are chosen before a job,
// and marks, batch, next number and the remaining preset list are written
// once the job was accepted (marks in one transaction). A job that failed or
// was called off writes nothing.
class PrintRun {
public:
    enum Kind { Waybill, PackingList };
    enum Outcome { NothingTicked, Ended, FormatError, Printed, NotPrinted };

    PrintRun(TDM &dm, const TSysParams &params, Kind kind);
    ~PrintRun();

    // The number dialog for one round of a waybill print; unset: no numbers.
    WaybillNumbers::AskRound askNumbers;
    // The time the run's batch is named after.
    QDateTime startTime = QDateTime::currentDateTime();

    // Checks and prepares the run; Printed here means ready to print.
    Outcome prepare(const QString &tickedIds, const QString &templateName);
    // One print of the prepared run (a preview may print it more than once).
    Outcome print(WaybillPrinter &printer);
    // prepare, then print.
    Outcome run(const QString &tickedIds, const QString &templateName, WaybillPrinter &printer);
    // The run's data as a print of the ticked lines has it, without the
    // questions and without printing: what a template's preview shows.
    Outcome prepareData(const QString &tickedIds);
    // The data sets the templates print, by the names they use.
    PrintSources sources();

    bool printedOnce() const { return m_printedOnce; }
    QString printBatch() const { return m_batch; }
    PrintPreparation *preparation() const { return m_prep.get(); }
    // The rows printed: receivers (waybills) or lines (packing lists).
    DataSet &printRows();
    // The Setting.INI key the run's template is remembered under.
    QString templateKey() const { return m_kind == Waybill ? QStringLiteral("Express") : QStringLiteral("Invoice"); }
    QString templateFolder() const;

private:
    bool ask(const QString &question) const;
    // A preparation of the ticked lines; false, said so, when none is ticked.
    bool start(const QString &tickedIds);
    void buildData();
    bool beforeJob(const QVector<int> &rows);
    void record(const QVector<int> &rows);

    TDM &m_dm;
    const TSysParams &m_params;
    Kind m_kind;
    std::unique_ptr<PrintPreparation> m_prep;
    QString m_template;
    std::optional<ReportDesign> m_design;
    MemTable m_receivers, m_sender;
    Query m_lines;
    QString m_batch;
    bool m_printedOnce = false;
    WaybillNumbers::Plan m_plan;
};
