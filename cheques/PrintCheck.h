#pragma once
#include "platform/report/ReportRenderer.h"
#include <QString>

class DataSet;
class QWidget;

// The fixed cheque layout on the current cheque of `cheques`, with the page of
// the module's print settings file (PrintSet/<module>.dat).
class TfrmPrintCheck {
public:
    TfrmPrintCheck(DataSet *cheques, const QString &moduleName);

    // Reads the page from the print settings, as every print run does first.
    void QuickRep1BeforePrint();
    const ReportDesign &QuickRep1() const { return m_design; }

    void preview(QWidget *parent);
    PrintResult print(QWidget *parent);
    PrintResult writePdf(const QString &path);

private:
    PreparedReport prepare();
    DataSet *m_cheques;
    QString m_module;
    ReportDesign m_design;
};
