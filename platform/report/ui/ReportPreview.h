#pragma once
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

// Draws one prepared page at a zoom; the found text is marked.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);
    void setPage(const PreparedReport *report, int index, double zoom, int markedItem);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const PreparedReport *m_report = nullptr;
    int m_index = -1;
    double m_zoom = 1;
    int m_marked = -1;
};

// The preview window: page navigation, zoom, find, print and export to PDF.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);

    // The report's print event; false cancels a print from the preview.
    std::function<bool()> onPrint;

    // Lays the report out (its preview event on a copy of the design) and shows
    // the first page, modal, as soon as it is ready, before the rest is paginated.
    void prepare(ReportEngine &engine);
    void setReport(PreparedReport report);
    const PreparedReport &report() const { return m_report; }

    int pageCount() const { return int(m_report.pages.size()); }
    int currentPage() const { return m_page; }   // 0-based
    void setCurrentPage(int index);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void zoomToWidth();

    // Looks for the text from the object after the last one found, page by page,
    // and shows it; false when it occurs no further.
    bool findNext(const QString &text);
    int foundItem() const { return m_found; }

    PrintResult exportPdf(const QString &path);
    // Prints through the print dialog; the answer of the last print.
    PrintResult print(bool askPrinter = true);
    const PrintResult &lastPrint() const { return m_lastPrint; }

signals:
    void printed(const PrintResult &result);
    void firstPageShown();

private:
    void build();
    void showPage();
    void exportClicked();
    void findClicked();

    PreparedReport m_report;
    PrintResult m_lastPrint;
    int m_page = 0;
    double m_zoom = 1;
    int m_found = -1;
    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLineEdit *m_findEdit = nullptr;
};
