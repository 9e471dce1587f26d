#include "shell/About.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "shell/MakerInfo.h"
#include "shell/ProgramIcon.h"
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    ProgramIcon = new QLabel(panel);
    const QIcon icon = ProgramIcon::icon();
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
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Filled on every show rather than in the constructor, so the texts are those MakerInfo
    // returns at that moment.
    ProductName->setText(MakerInfo::productName());
    Version->setText(MakerInfo::version());
    Copyright->setText(MakerInfo::copyrightLine());
    Comments->setText(MakerInfo::noticeLine());
    QDialog::showEvent(event);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // The left-button release acts as the click, as on a link; returning true keeps the label from
    // handling it.
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QUrl TAboutBox::MailLink()
{
    // Each value percent-encoded whole: a "%", "&" or "#" of a company name is text, not syntax.
    const auto encoded = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    QUrl url(QStringLiteral("mailto:") + MakerInfo::supportMail());
    // toPercentEncoding leaves only letters, digits and -._~ as they are, so "A&B #1" becomes
    // A%26B%20%231 and the query parses in StrictMode as written. Chinese text goes out as
    // percent-encoded UTF-8.
    url.setQuery(QStringLiteral("subject=") + encoded(QStringLiteral("关于【%1】").arg(MakerInfo::productName()))
                     + QStringLiteral("&body=") + encoded(QStringLiteral("使用单位：") + SysParams.CompanyName),
                 QUrl::StrictMode);
    return url;
}

void TAboutBox::Label2Click()
{
    // FullyEncoded keeps the percent escapes in the string handed to Prompt::openDocument.
    Prompt::openDocument(MailLink().toString(QUrl::FullyEncoded));
}
