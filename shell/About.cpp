#include "shell/About.h"
#include "foundation/DataModule.h"
#include "platform/os/ShellOpen.h"
#include "shell/MakerInfo.h"
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QUrlQuery>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    ProgramIcon = new QLabel(panel);
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : QApplication::windowIcon();
    ProgramIcon->setPixmap(icon.pixmap(48, 48));
    ProductName = new QLabel(panel);
    QFont big = ProductName->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    ProductName->setFont(big);
    Version = new QLabel(panel);
    Copyright = new QLabel(panel);
    Comments = new QLabel(panel);
    Comments->setWordWrap(true);
    Contact = new QLabel(QStringLiteral("如有问题或建议，欢迎来信："), panel);
    Label2 = new QLabel(QStringLiteral("写信给我"), panel);
    Label2->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->installEventFilter(this);

    auto *head = new QHBoxLayout;
    head->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->addWidget(ProductName);
    names->addWidget(Version);
    head->addLayout(names, 1);
    auto *contact = new QHBoxLayout;
    contact->addWidget(Contact);
    contact->addWidget(Label2);
    contact->addStretch();
    auto *inner = new QVBoxLayout(panel);
    inner->addLayout(head);
    inner->addWidget(Copyright);
    inner->addWidget(Comments);
    inner->addLayout(contact);

    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *all = new QVBoxLayout(this);
    all->addWidget(panel);
    all->addWidget(OKButton, 0, Qt::AlignHCenter);
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    ProductName->setText(MakerInfo::productName());
    Version->setText(MakerInfo::version());
    Copyright->setText(MakerInfo::copyrightLine());
    Comments->setText(MakerInfo::noticeLine());
    QDialog::showEvent(event);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QUrl TAboutBox::MailLink()
{
    QUrl url(QStringLiteral("mailto:") + MakerInfo::supportMail());
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("subject"), QStringLiteral("关于【%1】").arg(MakerInfo::productName()));
    q.addQueryItem(QStringLiteral("body"), QStringLiteral("使用单位：") + SysParams.CompanyName);
    url.setQuery(q);
    return url;
}

void TAboutBox::Label2Click()
{
    ShellOpen::open(MailLink().toString(QUrl::FullyEncoded));
}
