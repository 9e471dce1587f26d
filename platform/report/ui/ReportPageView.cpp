/*
 * A dialog that deletes itself on close; it lays out its own copy of a design with the given
 * prepare function and shows the resulting pages one at a time as images at 96 dpi. The design is
 * moved into the dialog and kept as long as the prepared report, whose objects belong to it. The
 * spin box picks a page number from 1, and showPage() renders that page into the label.
 */
#include "platform/report/ui/ReportPageView.h"
#include "platform/report/ReportRenderer.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

ReportPageView::ReportPageView(ReportDesign design, const std::function<PreparedReport(ReportDesign &)> &prepare,
                               QWidget *parent)
    : QDialog(parent), m_design(std::move(design))
{
    setObjectName(QStringLiteral("ReportPageView"));
    setWindowTitle(QStringLiteral("预览"));
    setAttribute(Qt::WA_DeleteOnClose);
    // prepare() gets the member copy, the one that lives as long as the pages, and runs before any
    // widget is built.
    m_report = prepare(m_design);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("页:"), this));
    m_pageBox = new QSpinBox(this);
    // The range is at least 1 even with no pages; then showPage(0) returns without drawing
    // anything.
    m_pageBox->setRange(1, qMax(1, int(m_report.pages.size())));
    bar->addWidget(m_pageBox);
    bar->addWidget(new QLabel(QStringLiteral("/ %1").arg(m_report.pages.size()), this));
    bar->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bar->addWidget(buttons);

    m_view = new QLabel(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_view);
    scroll->setAlignment(Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll);
    resize(900, 700);

    // The spin box counts pages from 1, showPage() from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    showPage(0);
}

void ReportPageView::showPage(int index)
{
    if (index < 0 || index >= m_report.pages.size())
        return;
    m_page = index;
    const double dpi = 96;
    // The image is the whole page at 96 dpi; it is filled white before the renderer paints onto
    // it, and the painter is ended before the image is turned into a pixmap.
    const QSize size(qRound(Units::toDevice(m_report.page.width(), dpi)), qRound(Units::toDevice(m_report.page.height(), dpi)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportRenderer::paintPage(painter, m_report, index, dpi);
    painter.end();
    m_view->setPixmap(QPixmap::fromImage(image));
    m_view->resize(size);
}
