#include "platform/report/ui/ReportPreview.h"
#include "platform/report/ui/ReportPageEditor.h"
#include "platform/report/ui/ReportPrinting.h"
#include "platform/widgets/Dialogs.h"
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Screen dots per inch at 100 %: the page shows at its paper size.
double screenDpi(const QWidget *w)
{
    return w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
}

const double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};

} // namespace

ReportPageView::ReportPageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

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
    const double dpi = screenDpi(this) * m_zoom;
    return QSize(int(Units::toDevice(m_report->page.width(), dpi)) + 1,
                 int(Units::toDevice(m_report->page.height(), dpi)) + 1);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_report || m_index < 0 || m_index >= m_report->pages.size())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double dpi = screenDpi(this) * m_zoom;
    ReportRenderer::paintPage(painter, *m_report, m_index, dpi);
    const auto &items = m_report->pages.at(m_index).items;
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
    layout->addWidget(bar);
    bar->addAction(QStringLiteral("打印"), this, [this] { print(true); })->setObjectName(QStringLiteral("actPrint"));
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    for (double z : kZooms)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(int(z * 100)), z);
    m_zoomBox->addItem(QStringLiteral("页宽"), 0.0);
    m_zoomBox->setCurrentIndex(2);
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
    bar->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
    updateCommands();

    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_view = new ReportPageView;
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);
    showPage();
}

void ReportPreview::prepare(ReportEngine &engine)
{
    m_engine = &engine;
    updateCommands();
    bool shown = false;
    engine.pageReady = [this, &shown](const PreparedReport &partial, int index) {
        if (index != 0 || shown)
            return;
        // The first page goes on screen while the rest is laid out.
        shown = true;
        m_report.page = partial.page;
        m_report.pages = {partial.pages.first()};
        m_page = 0;
        // Shown modal now, since exec() cannot make a visible window modal.
        setModal(true);
        show();
        showPage();
        m_view->repaint();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        emit firstPageShown();
    };
    PreparedReport full = engine.preparePreview();
    engine.pageReady = nullptr;
    setReport(std::move(full));
}

void ReportPreview::setReport(PreparedReport report)
{
    m_report = std::move(report);
    m_page = qBound(0, m_page, qMax(0, pageCount() - 1));
    m_found = -1;
    showPage();
}

void ReportPreview::setCurrentPage(int index)
{
    if (index < 0 || index >= pageCount())
        return;
    if (index != m_page)
        m_found = -1;
    m_page = index;
    showPage();
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 8.0);
    showPage();
}

void ReportPreview::zoomToWidth()
{
    const double pageWidth = Units::toDevice(m_report.page.width(), screenDpi(this));
    const int room = m_scroll->viewport()->width() - 4;
    if (pageWidth > 0 && room > 0)
        setZoom(room / pageWidth);
}

void ReportPreview::showPage()
{
    m_view->setPage(&m_report, m_page, m_zoom, m_found);
    m_pageLabel->setText(pageCount() ? QStringLiteral(" 第 %1 / %2 页 ").arg(m_page + 1).arg(pageCount())
                                     : QStringLiteral(" 无内容 "));
}

bool ReportPreview::findNext(const QString &text)
{
    if (text.isEmpty() || pageCount() == 0)
        return false;
    int page = m_page;
    int from = m_found + 1;
    for (int n = 0; n < pageCount() && page < pageCount(); ++n, ++page, from = 0) {
        const auto &items = m_report.pages.at(page).items;
        for (int i = from; i < items.size(); ++i) {
            if (items.at(i).text.contains(text, Qt::CaseInsensitive)) {
                m_page = page;
                m_found = i;
                showPage();
                const PreparedItem &item = items.at(i);
                m_scroll->ensureVisible(int(Units::toDevice(item.left, screenDpi(this) * m_zoom)),
                                        int(Units::toDevice(item.top, screenDpi(this) * m_zoom)));
                return true;
            }
        }
    }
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
    m_edit->setEnabled(m_engine && editDesign);
}

void ReportPreview::relayout(std::shared_ptr<ReportDesign> design)
{
    m_engine->setDesign(*design);
    PreparedReport report = m_engine->preparePreview();
    // The pages point into this copy (or into the preview event's copy of it).
    m_design = std::move(design);
    setReport(std::move(report));
}

bool ReportPreview::setPage(const ReportPage &page)
{
    if (!m_engine)
        return false;
    auto copy = std::make_shared<ReportDesign>(m_engine->design());
    copy->page = page;
    relayout(std::move(copy));
    return true;
}

void ReportPreview::pageSetupClicked()
{
    ReportPage page = m_report.page;
    if (ReportPageEditor::edit(page, this))
        setPage(page);
}

bool ReportPreview::edit()
{
    if (!m_engine || !editDesign)
        return false;
    auto copy = std::make_shared<ReportDesign>(m_engine->design());
    if (!editDesign(*copy))
        return false;
    relayout(std::move(copy));
    return true;
}

PrintResult ReportPreview::exportPdf(const QString &path)
{
    return ReportRenderer::writePdf(m_report, path);
}

void ReportPreview::exportClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), QString(),
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    const PrintResult result = exportPdf(path);
    if (!result.written())
        Dialogs::error(result.error, Dialogs::defaultCaption(), this);
}

PrintResult ReportPreview::print(bool askPrinter)
{
    m_lastPrint = ReportPrinting::print(m_report, this, askPrinter, onPrint, oneCopy);
    if (m_lastPrint.status == PrintResult::Failed)
        Dialogs::error(m_lastPrint.error, Dialogs::defaultCaption(), this);
    emit printed(m_lastPrint);
    return m_lastPrint;
}
