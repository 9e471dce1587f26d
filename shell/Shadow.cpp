/*
 * Splash window painted with a blue diagonal gradient, carrying the product name, version, two
 * legal lines and a status line as white labels laid over it. Each time it becomes visible,
 * showEvent refreshes the product texts from MakerInfo. ShowProgress is how callers change the
 * status text and force the window onto the screen before slow startup work; the progress bar it
 * advances is kept hidden.
 */
#include "shell/Shadow.h"
#include "shell/MakerInfo.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QThread>

TfrmShadow::TfrmShadow(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(430, 250);
    // Builds a child label at a fixed position with the given point size; the transparent
    // background lets the painted gradient show through.
    auto label = [this](const QString &text, int x, int y, int w, int h, int pt, bool bold = false) {
        auto *l = new QLabel(text, this);
        l->setGeometry(x, y, w, h);
        QFont f = l->font();
        f.setPointSize(pt);
        f.setBold(bold);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        return l;
    };
    // The picture is drawn by paintEvent; Image1 stays as the full-size layer.
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, 430, 250);
    ProductName = label(QString(), 24, 40, 380, 40, 20, true);
    Version = label(QString(), 24, 84, 200, 24, 11);
    Label1 = label(QStringLiteral("正在连接数据库...."), 24, 150, 380, 22, 10);
    Label3 = label(QString(), 24, 196, 390, 18, 8);
    Label4 = label(QString(), 24, 214, 390, 18, 8);
    Label2 = label(QStringLiteral("OrvaneHelper"), 300, 10, 120, 18, 8);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(24, 176, 382, 12);
    ProgressBar1->setMaximum(1000);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    // Centres the window on the primary screen's work area; with no primary screen it keeps its
    // default position.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TfrmShadow::showEvent(QShowEvent *event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TfrmShadow::FormShow()
{
    ProductName->setText(MakerInfo::productName());
    Version->setText(MakerInfo::version());
    Label3->setText(MakerInfo::copyrightLine());
    Label4->setText(MakerInfo::noticeLine());
}

void TfrmShadow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(24, 92, 160));
    g.setColorAt(1, QColor(12, 44, 86));
    p.fillRect(rect(), g);
}

void TfrmShadow::ShowProgress(const QString &text, int step, int count)
{
    Label1->setText(text);
    // Mapped and painted now: the next step (connecting) may block for a while.
    show();
    // User input is left queued, so clicks and keys do not act while the splash is being drawn.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    for (int i = 0; i <= count; ++i) {
        show();
        repaint();
        QThread::msleep(1);
        // The value is capped at the maximum of 1000: with the value at 900 and a step of 250 the
        // bar goes to 1000, not 1150.
        ProgressBar1->setValue(qMin(ProgressBar1->value() + step, ProgressBar1->maximum()));
    }
}
