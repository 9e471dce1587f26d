/*
 * A print preview: ReportPageView paints one prepared page at a zoom and may tint one item found
 * by a search, and ReportPreview wraps it with a tool bar for printing, zoom, search, page setup,
 * editing, PDF export and paging. prepare() has to be called first with the engine; layOut() runs
 * the engine with callbacks that put the first page on screen as soon as it exists and keep the
 * window answering. While layout runs only 停止 and 关闭 work, and closing becomes a request to stop.
 * Page setup and edit lay out a changed copy of the engine's design through relayout(), which
 * keeps that copy as m_design next to the pages that refer to it.
 */
#include "platform/report/ui/ReportPreview.h"
#include "platform/report/ui/ReportPageEditor.h"
#include "platform/report/ui/ReportPrinting.h"
#include "platform/widgets/Dialogs.h"
#include "platform/text/MessageText.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Screen dots per inch at 100 %: the page shows at its paper size.
double screenDpi(const QWidget *w)
{
    // A logical dpi of 0 or less falls back to 96.
    return w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
}

// The zoom steps offered in the box; index 2 is 100 %, the default.
const double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};

} // namespace

ReportPageView::ReportPageView(QWidget *parent) : QWidget(parent)
{
    // The paint event fills the whole widget white first, so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The view keeps a pointer to the report, not a copy; ReportPreview passes its own m_report, which
// outlives the view.
void ReportPageView::setPage(const PreparedReport *report, int index, double zoom, int markedItem)
{
    m_report = report;
    m_index = index;
    m_zoom = zoom;
    m_marked = markedItem;
    resize(sizeHint());
    update();
}

QSize ReportPageView::sizeHint() const
{
    if (!m_report)
        return QSize(100, 100);
    // The page at screen dpi times the zoom, plus one pixel so the last row and column fit.
    // Example: a 210 mm wide page at 96 dpi and zoom 1 gives int(793.7) + 1 = 794 pixels.
    const double dpi = screenDpi(this) * m_zoom;
    return QSize(int(Units::toDevice(m_report->page.width(), dpi)) + 1,
                 int(Units::toDevice(m_report->page.height(), dpi)) + 1);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // No report or an index out of range leaves a blank white view.
    if (!m_report || m_index < 0 || m_index >= m_report->pages.size())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double dpi = screenDpi(this) * m_zoom;
    ReportRenderer::paintPage(painter, *m_report, m_index, dpi);
    const auto &items = m_report->pages.at(m_index).items;
    // The marked item is tinted with a translucent yellow over what the renderer drew; -1 or an
    // index out of range marks nothing.
    if (m_marked >= 0 && m_marked < items.size()) {
        const PreparedItem &item = items.at(m_marked);
        const QRectF r(Units::toDevice(item.left, dpi), Units::toDevice(item.top, dpi),
                       Units::toDevice(item.width, dpi), Units::toDevice(item.height, dpi));
        painter.fillRect(r, QColor(255, 255, 0, 90));
    }
}

ReportPreview::ReportPreview(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打印预览"));
    // Closed without printing: nothing went out.
    m_lastPrint.status = PrintResult::Cancelled;
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    build();
    resize(900, 700);
}

void ReportPreview::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    m_bar = bar;
    layout->addWidget(bar);
    // print(true) asks for the printer first.
    bar->addAction(QStringLiteral("打印"), this, [this] { print(true); })->setObjectName(QStringLiteral("actPrint"));
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    for (double z : kZooms)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(int(z * 100)), z);
    // Data 0 stands for fitting the page width; the handler below tells it apart from a zoom by z
    // > 0.
    m_zoomBox->addItem(QStringLiteral("页宽"), 0.0);
    m_zoomBox->setCurrentIndex(2);
    // activated fires only on a choice by the user, so setCurrentIndex above does not trigger a
    // zoom.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const double z = m_zoomBox->itemData(i).toDouble();
        if (z > 0)
            setZoom(z);
        else
            zoomToWidth();
    });
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    m_findEdit = new QLineEdit(bar);
    m_findEdit->setPlaceholderText(QStringLiteral("查找"));
    m_findEdit->setMaximumWidth(160);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::findClicked);
    bar->addWidget(m_findEdit);
    bar->addAction(QStringLiteral("查找下一个"), this, &ReportPreview::findClicked);
    bar->addSeparator();
    // Page setup and edit need the engine that laid the report out (prepare()).
    m_pageSetup = bar->addAction(QStringLiteral("页面设置"), this, &ReportPreview::pageSetupClicked);
    m_pageSetup->setObjectName(QStringLiteral("actPageSetup"));
    m_edit = bar->addAction(QStringLiteral("编辑"), this, [this] { edit(); });
    m_edit->setObjectName(QStringLiteral("actEdit"));
    bar->addAction(QStringLiteral("导出PDF"), this, &ReportPreview::exportClicked)->setObjectName(QStringLiteral("actPdf"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("首页"), this, [this] { setCurrentPage(0); });
    bar->addAction(QStringLiteral("上页"), this, [this] { setCurrentPage(m_page - 1); });
    bar->addAction(QStringLiteral("下页"), this, [this] { setCurrentPage(m_page + 1); });
    bar->addAction(QStringLiteral("末页"), this, [this] { setCurrentPage(pageCount() - 1); });
    m_pageLabel = new QLabel(bar);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    // The action only sets the flag; the engine reads it through stopRequested while it lays out.
    m_stop = bar->addAction(QStringLiteral("停止"), this, [this] { m_stopAsked = true; });
    m_stop->setObjectName(QStringLiteral("actStop"));
    m_stop->setToolTip(QStringLiteral("停止排版，关闭预览"));
    // Hidden until setLayingOut(true) shows it.
    m_stop->setVisible(false);
    bar->addAction(QStringLiteral("关闭"), this, &QDialog::reject)->setObjectName(QStringLiteral("actClose"));
    // Page setup and edit stay disabled until prepare() supplies the engine.
    updateCommands();

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lbErrors"));
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: #a00000; padding: 2px 6px;"));
    m_note->hide();
    layout->addWidget(m_note);

    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_view = new ReportPageView;
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);
    // Shows the empty state (no pages) until a report is set.
    showPage();
}

bool ReportPreview::prepare(ReportEngine &engine)
{
    m_engine = &engine;
    updateCommands();
    std::optional<PreparedReport> full = layOut(nullptr);
    // With a null design layOut() uses the engine's design as it stands.
    if (!full) {
        // Stopped: nothing of it is printed.
        m_lastPrint.status = PrintResult::Cancelled;
        // The base reject closes the window, which may already be shown with its first page, as
        // rejected.
        QDialog::reject();
        return false;
    }
    setReport(std::move(*full));
    return true;
}

std::optional<PreparedReport> ReportPreview::layOut(const ReportDesign *design)
{
    ReportEngine &engine = *m_engine;
    const ReportDesign &before = engine.design();
    if (design)
        engine.setDesign(*design);
    // Only a layout that starts with the window hidden shows it, on the first page ready; a
    // relayout keeps the window and its old pages in place.
    const bool firstTime = !isVisible();
    bool shown = !firstTime;
    m_stopAsked = false;
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    // The callback captures locals by reference; it is cleared right after preparePreview()
    // returns, so it never runs once they are gone.
    engine.pageReady = [&](const PreparedReport &partial, int index) {
        if (!shown) {
            // The first page goes on screen while the rest is laid out.
            shown = true;
            m_report.page = partial.page;
            m_report.pages = {partial.pages.first()};
            m_report.errors.clear();
            m_page = 0;
            // Shown modal now, since exec() cannot make a visible window modal.
            setModal(true);
            show();
            setLayingOut(true);
            showPage();
            m_view->repaint();
            // User input is left out here so the first page paints before any click can be
            // handled.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            emit firstPageShown();
            sinceAnswer.restart();
            return;
        }
        // Cheap to repeat for every page, as setLayingOut() returns at once when nothing changes.
        setLayingOut(true);
        // The window answers while a long report is laid out: how far, and 停止.
        if (sinceAnswer.elapsed() < 50)
            return;
        // Example: after the twelfth page (index 11) the label reports 12 pages laid out.
        m_pageLabel->setText(QStringLiteral(" 正在排版：已排 %1 页 ").arg(index + 1));
        // A full event pass, so that a click on stop or close gets through and sets m_stopAsked,
        // which stopRequested then returns.
        QApplication::processEvents();
        sinceAnswer.restart();
    };
    engine.stopRequested = [this] { return m_stopAsked; };
    PreparedReport out = engine.preparePreview();
    engine.pageReady = nullptr;
    engine.stopRequested = nullptr;
    setLayingOut(false);
    if (!out.stopped)
        return out;
    // A stopped relayout puts the engine's design back, so later layouts use the design that the
    // pages shown came from.
    if (design)
        engine.setDesign(before);
    // On the first layout the partial pages are stored; on a relayout m_report keeps the full
    // pages it had before.
    if (firstTime)
        m_report = std::move(out);   // what was laid out before the stop
    showPage();
    return std::nullopt;
}

void ReportPreview::setLayingOut(bool on)
{
    if (m_layingOut == on)
        return;
    m_layingOut = on;
    // Only 停止 and 关闭 while the pages are not all there.
    for (QAction *a : m_bar->actions())
        if (!qobject_cast<QWidgetAction *>(a))
            a->setEnabled(!on || a == m_stop || a->objectName() == QLatin1String("actClose"));
    m_zoomBox->setEnabled(!on);
    m_findEdit->setEnabled(!on);
    m_stop->setVisible(on);
    // The loop enabled every action; updateCommands() disables page setup and edit again when they
    // have no engine or edit handler.
    if (!on)
        updateCommands();
}

void ReportPreview::reject()
{
    // During layout a close only asks for the stop; the window stays, and layOut() finishes and
    // resets m_layingOut.
    if (m_layingOut) {
        m_stopAsked = true;
        return;
    }
    QDialog::reject();
}

void ReportPreview::closeEvent(QCloseEvent *event)
{
    if (m_layingOut) {
        m_stopAsked = true;
        // Ignoring the event keeps the window open until layout has stopped.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QString ReportPreview::errorsText(const QStringList &errors)
{
    return QStringLiteral("报表中以下内容无法计算，打印时留空：%1").arg(MessageText::items(errors, QStringLiteral("；")));
}

void ReportPreview::setReport(PreparedReport report)
{
    m_report = std::move(report);
    m_note->setText(m_report.errors.isEmpty() ? QString() : errorsText(m_report.errors));
    m_note->setVisible(!m_report.errors.isEmpty());
    // Keeps the current page if it still exists, otherwise the last page, and 0 with no pages.
    // Example: on page 7 when a relayout gives 5 pages, page 5 (index 4) is shown.
    m_page = qBound(0, m_page, qMax(0, pageCount() - 1));
    // The search mark is an item index of the old pages, so it is cleared.
    m_found = -1;
    showPage();
}

void ReportPreview::setCurrentPage(int index)
{
    // Out of range requests are ignored, so 上页 on the first page and 下页 on the last do nothing.
    if (index < 0 || index >= pageCount())
        return;
    // The mark belongs to one page; it is kept only while that page stays shown.
    if (index != m_page)
        m_found = -1;
    m_page = index;
    showPage();
}

void ReportPreview::setZoom(double zoom)
{
    // Zoom is kept between 10 % and 800 %.
    m_zoom = qBound(0.1, zoom, 8.0);
    showPage();
}

void ReportPreview::zoomToWidth()
{
    // The zoom that fits the page into the viewport less 4 pixels. Example: a 794 pixel page in a
    // 600 pixel viewport gives 596 / 794 ≈ 0.75.
    const double pageWidth = Units::toDevice(m_report.page.width(), screenDpi(this));
    const int room = m_scroll->viewport()->width() - 4;
    // A page of zero width or a viewport not yet sized leaves the zoom as it is.
    if (pageWidth > 0 && room > 0)
        setZoom(room / pageWidth);
}

void ReportPreview::showPage()
{
    m_view->setPage(&m_report, m_page, m_zoom, m_found);
    // Page numbers are shown from 1.
    m_pageLabel->setText(pageCount() ? QStringLiteral(" 第 %1 / %2 页 ").arg(m_page + 1).arg(pageCount())
                                     : QStringLiteral(" 无内容 "));
}

bool ReportPreview::findNext(const QString &text)
{
    if (text.isEmpty() || pageCount() == 0)
        return false;
    // The search starts just after the marked item on the current page, then goes through the
    // following pages from their first item. It does not wrap to earlier pages, so past the last
    // match it finds nothing.
    int page = m_page;
    int from = m_found + 1;
    for (int n = 0; n < pageCount() && page < pageCount(); ++n, ++page, from = 0) {
        const auto &items = m_report.pages.at(page).items;
        for (int i = from; i < items.size(); ++i) {
            // A match is any item whose text contains the search text, ignoring case.
            if (items.at(i).text.contains(text, Qt::CaseInsensitive)) {
                m_page = page;
                m_found = i;
                showPage();
                const PreparedItem &item = items.at(i);
                // Scrolls so the found item's top left corner, at the current zoom, is in view.
                m_scroll->ensureVisible(int(Units::toDevice(item.left, screenDpi(this) * m_zoom)),
                                        int(Units::toDevice(item.top, screenDpi(this) * m_zoom)));
                return true;
            }
        }
    }
    // Without a match the page and the mark stay as they were.
    return false;
}

void ReportPreview::findClicked()
{
    if (!findNext(m_findEdit->text()))
        Dialogs::information(QStringLiteral("没有找到“%1”。").arg(m_findEdit->text()), Dialogs::defaultCaption(), this);
}

void ReportPreview::updateCommands()
{
    m_pageSetup->setEnabled(m_engine);
    // Editing also needs the editDesign handler.
    m_edit->setEnabled(m_engine && editDesign);
}

bool ReportPreview::relayout(std::shared_ptr<ReportDesign> design)
{
    // A null result means the layout was stopped.
    std::optional<PreparedReport> report = layOut(design.get());
    if (!report)   // stopped: the pages shown stay
        return false;
    // The pages point into this copy (or into the preview event's copy of it).
    m_design = std::move(design);
    setReport(std::move(*report));
    return true;
}

bool ReportPreview::setPage(const ReportPage &page)
{
    if (!m_engine)
        return false;
    // A copy of the engine's current design that differs only in its page.
    auto copy = std::make_shared<ReportDesign>(m_engine->design());
    copy->page = page;
    return relayout(std::move(copy));
}

void ReportPreview::pageSetupClicked()
{
    // The page setup starts from the page the shown report was laid out with.
    ReportPage page = m_report.page;
    if (ReportPageEditor::edit(page, this))
        setPage(page);
}

bool ReportPreview::edit()
{
    if (!m_engine || !editDesign)
        return false;
    auto copy = std::make_shared<ReportDesign>(m_engine->design());
    // The editDesign handler may decline, which leaves the report as it is.
    if (!editDesign(*copy))
        return false;
    return relayout(std::move(copy));
}

PrintResult ReportPreview::exportPdf(const QString &path)
{
    // The range is at least 1 so a report with no pages still gives a valid range.
    QProgressDialog progress(QStringLiteral("正在导出PDF..."), QStringLiteral("停止"), 0, qMax(1, pageCount()), this);
    progress.setWindowTitle(QStringLiteral("导出PDF"));
    // Shown at once and kept open (no auto close or reset) until writePdf() returns and it is
    // closed below.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    // The window is updated at most every 50 ms; returning false once cancel is pressed stops the
    // export.
    const PrintResult result = ReportRenderer::writePdf(m_report, path, {}, [&](int done, int total) {
        if (sinceAnswer.elapsed() >= 50) {
            progress.setLabelText(QStringLiteral("正在导出PDF：第 %1 / %2 页").arg(done).arg(total));
            progress.setValue(done);
            QApplication::processEvents();
            sinceAnswer.restart();
        }
        return !progress.wasCanceled();
    });
    progress.close();
    // A cancelled export is reported here; a failed one is reported by exportClicked().
    if (result.status == PrintResult::Cancelled)
        Dialogs::information(QStringLiteral("导出PDF已停止，没有写入文件：%1").arg(path), Dialogs::defaultCaption(), this);
    return result;
}

void ReportPreview::exportClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), QString(),
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    const PrintResult result = exportPdf(path);
    if (result.status == PrintResult::Failed)
        Dialogs::error(result.error, Dialogs::defaultCaption(), this);
}

PrintResult ReportPreview::print(bool askPrinter)
{
    // The result is kept in m_lastPrint, and the onPrint and oneCopy members are passed through to
    // the printing.
    m_lastPrint = ReportPrinting::print(m_report, this, askPrinter, onPrint, oneCopy);
    if (m_lastPrint.status == PrintResult::Failed)
        Dialogs::error(m_lastPrint.error, Dialogs::defaultCaption(), this);
    // Emitted for every outcome, cancelled and failed included.
    emit printed(m_lastPrint);
    return m_lastPrint;
}
