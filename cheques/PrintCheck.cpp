/*
 * Prints the fixed cheque layout over a cheque data set. The constructor builds the design once
 * through QuickRep1BeforePrint, which takes the page from the module's print settings file.
 * Preview, print and writePdf each bind the data set as "frxDBDetail" to a fresh engine over that
 * design. A later settings change therefore shows only after QuickRep1BeforePrint runs again.
 */
#include "cheques/PrintCheck.h"
#include "cheques/ChequeLayout.h"
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "platform/db/DataSet.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/report/ui/ReportPrinting.h"
#include "platform/widgets/Dialogs.h"

TfrmPrintCheck::TfrmPrintCheck(DataSet *cheques, const QString &moduleName)
    : m_cheques(cheques)
    , m_module(moduleName)
{
    QuickRep1BeforePrint();
}

void TfrmPrintCheck::QuickRep1BeforePrint()
{
    const IniFile settings(printBasePath(m_module) + QStringLiteral(".dat"));
    m_design = ChequeLayout::design(ChequeLayout::pageFromSettings(settings, m_module));
    // The stub's amount prints as the register shows it (1234.50, not 1234.5).
    const QString prefix = QStringLiteral("[frxDBDetail.\"");
    for (ReportBand &band : m_design.bands())
        for (ReportObject &o : band.objects)
            if (o.text.startsWith(prefix) && o.text.endsWith(QStringLiteral("\"]")) && o.format.format.isEmpty())
                if (const Field *f = m_cheques ? m_cheques->findField(o.text.mid(prefix.size(), o.text.size() - prefix.size() - 2)) : nullptr)
                    o.format = listDisplayFormat(*f);
}

PreparedReport TfrmPrintCheck::prepare()
{
    ReportEngine engine(m_design);
    engine.addDataSet(QStringLiteral("frxDBDetail"), m_cheques);
    return engine.prepare();
}

void TfrmPrintCheck::preview(QWidget *parent)
{
    ReportEngine engine(m_design);
    engine.addDataSet(QStringLiteral("frxDBDetail"), m_cheques);
    ReportPreview window(parent);
    window.setWindowTitle(QStringLiteral("打印预览 - ") + m_module);
    if (window.prepare(engine))
        window.exec();
}

PrintResult TfrmPrintCheck::print(QWidget *parent)
{
    const PrintResult result = ReportPrinting::print(prepare(), parent, true);
    // Only a failure gets a dialog; the result is returned either way.
    if (result.status == PrintResult::Failed)
        Dialogs::error(result.error, Dialogs::defaultCaption(), parent);
    return result;
}

PrintResult TfrmPrintCheck::writePdf(const QString &path)
{
    return ReportRenderer::writePdf(prepare(), path);
}
