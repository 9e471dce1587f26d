#pragma once
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ui/ReportPrinting.h"
#include <memory>
#include <optional>
#include <QDialog>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolBar;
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

// The preview window: print, zoom, find, page setup, edit, page navigation and
// export to PDF. Page setup and edit lay the report out again from a copy of
// its design; the caller's design is never changed.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);

    // The print event with the rows of the pages going out; false cancels a print.
    ReportPrinting::JobHook onPrint;
    // Forms such as waybills print one copy whatever the dialog says.
    bool oneCopy = false;
    // "编辑": edits a copy of the design (the designer); true when it changed.
    std::function<bool(ReportDesign &design)> editDesign;

    // Lays the report out (its preview event on a copy of the design) and shows
    // the first page, modal, as soon as it is ready, before the rest is paginated;
    // meanwhile the window says how far the layout is, and 停止 (or closing the
    // window) ends it: the window closes with nothing printed and false comes
    // back. Page setup and edit lay it out again through the engine, which must
    // live as long as the window is used.
    bool prepare(ReportEngine &engine);
    void setReport(PreparedReport report);
    // What the window says of expressions that could not be computed (their
    // places are left empty).
    static QString errorsText(const QStringList &errors);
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

    // Writes the PDF, showing how far it is; 停止 ends it with no file written,
    // and says so.
    PrintResult exportPdf(const QString &path);
    // Lays the report out again on another page (paper, orientation, margins);
    // only after prepare(). False when there is nothing to lay out.
    bool setPage(const ReportPage &page);
    // Runs `editDesign` on a copy of the design and lays the report out again.
    bool edit();
    // Prints through the print dialog; the answer of the last print.
    PrintResult print(bool askPrinter = true);
    const PrintResult &lastPrint() const { return m_lastPrint; }

signals:
    void printed(const PrintResult &result);
    void firstPageShown();

public slots:
    // While the report is laid out, closing asks the layout to stop.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Runs a layout through the engine with `design` (none: the engine's own),
    // showing its progress; nullopt when it was stopped.
    std::optional<PreparedReport> layOut(const ReportDesign *design);
    void setLayingOut(bool on);
    void build();
    void showPage();
    void exportClicked();
    void findClicked();
    void pageSetupClicked();
    void updateCommands();
    bool relayout(std::shared_ptr<ReportDesign> design);

    PreparedReport m_report;
    ReportEngine *m_engine = nullptr;                 // the caller's, during prepare()'s window
    std::shared_ptr<ReportDesign> m_design;           // the copy page setup and edit changed
    PrintResult m_lastPrint;
    int m_page = 0;
    double m_zoom = 1;
    int m_found = -1;
    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QAction *m_pageSetup = nullptr;
    QAction *m_edit = nullptr;
    QAction *m_stop = nullptr;
    QToolBar *m_bar = nullptr;
    QLabel *m_note = nullptr;      // expressions that could not be computed
    bool m_layingOut = false;
    bool m_stopAsked = false;
};
