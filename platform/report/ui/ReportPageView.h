#pragma once
#include "platform/report/ReportEngine.h"
#include <QDialog>

class QLabel;
class QSpinBox;

// A plain view of prepared pages, one at a time. It keeps the design the
// pages were laid out from, as their objects belong to it.
class ReportPageView : public QDialog {
    Q_OBJECT
public:
    ReportPageView(ReportDesign design, const std::function<PreparedReport(ReportDesign &)> &prepare,
                   QWidget *parent = nullptr);

    const PreparedReport &report() const { return m_report; }
    int currentPage() const { return m_page; }
    void showPage(int index);

private:
    ReportDesign m_design;
    PreparedReport m_report;
    int m_page = 0;
    QLabel *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
};
