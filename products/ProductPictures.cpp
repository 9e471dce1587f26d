/*
 * Shows, adds and removes the pictures of the current product. LoadPictures opens ADOPicture for
 * AdoItem's list number and fills two tab strips, with one tab per picture row in ID order.
 * TabSet1 and TabSet2 each move ADOPicture's record and redraw only their own label. Adding and
 * deleting put AdoItem into edit and change both strips by hand with their signals blocked, which
 * keeps tab positions and record numbers in step. m_detailFlag and m_stripFlag mark a strip that
 * has not been filled since ADOPicture opened.
 */
#include "products/Product.h"
#include "foundation/DataModule.h"
#include "products/PicPreview.h"
#include "platform/db/Sql.h"
#include "platform/widgets/Dialogs.h"
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// Product pictures: rows of Product_Pic joined by the product's ListNO, held in
// ADOPicture's batch until the product is saved; or, for a collected item
// without stored pictures, its large picture file in GoodsPic/.

namespace {

const QString kNoPicture = QStringLiteral("无图片");

// The kind of picture bytes by their content: 1 JPEG, 0 bitmap, -1 neither.
int pictureKind(const QByteArray &bytes)
{
    // QImageReader judges the format from the leading bytes in the buffer. Anything else Qt
    // recognises, such as PNG, still yields -1.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "jpeg" || format == "jpg")
        return 1;
    if (format == "bmp")
        return 0;
    return -1;
}

QLabel *pictureLabel(const char *name)
{
    auto *label = new QLabel(kNoPicture);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setMinimumSize(160, 160);
    label->setScaledContents(true);
    // A label asks for its picture's size; a large picture would squeeze the
    // edits beside it. The picture is scaled into the room the edits leave.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setToolTip(QStringLiteral("双击可以放大"));
    return label;
}

QTabBar *pictureTabs(const char *name)
{
    auto *tabs = new QTabBar;
    tabs->setObjectName(QString::fromLatin1(name));
    tabs->setShape(QTabBar::TriangularSouth);
    tabs->hide();
    return tabs;
}

} // namespace

void TfrmProduct::buildPictureControls(QWidget *detailPanel, QWidget *stripPanel)
{
    auto *box = new QGroupBox;
    auto *v = new QVBoxLayout(box);
    Image1 = pictureLabel("Image1");
    TabSet1 = pictureTabs("TabSet1");
    SpeedButton1 = new QPushButton(QStringLiteral("添加"));
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("删除"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setEnabled(false);
    v->addWidget(Image1, 1);
    v->addWidget(TabSet1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    v->addLayout(buttons);
    // The picture group is appended to the box layout detailPanel must already carry. It gets no
    // stretch, so the widgets before it keep the spare width.
    static_cast<QBoxLayout *>(detailPanel->layout())->addWidget(box);

    auto *s = new QVBoxLayout(stripPanel);
    s->setContentsMargins(0, 0, 0, 0);
    Image2 = pictureLabel("Image2");
    TabSet2 = pictureTabs("TabSet2");
    s->addWidget(Image2);
    s->addWidget(TabSet2);

    Image1->installEventFilter(this);
    Image2->installEventFilter(this);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { run([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { run([this] { SpeedButton2Click(); }); });
    connect(TabSet1, &QTabBar::currentChanged, this, [this](int i) { run([this, i] { TabSetClick(i); }); });
    connect(TabSet2, &QTabBar::currentChanged, this, [this](int i) {
        run([this, i] {
            // A -1 index, which QTabBar reports when no tab is current, is ignored.
            if (ADOPicture->isActive() && i >= 0) {
                // Tab i stands for record i+1: the first tab, index 0, selects record 1.
                ADOPicture->setRecNo(i + 1);
                ShowStripPicture();
            }
        });
    });
}

bool TfrmProduct::SafePictureName(const QString &name)
{
    // Refuses empty names and any name holding a slash, backslash, "..", or colon. So "a.jpg"
    // passes, while "../a.jpg" and "C:a.jpg" do not.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QStringLiteral("..")) && !name.contains(QLatin1Char(':'));
}

void TfrmProduct::closePictures()
{
    ADOPicture->close();
}

void TfrmProduct::showPicture(QLabel *image, QImage &picture, int &tag)
{
    // The picture and label are cleared first, so every early return leaves a null picture and
    // kNoPicture showing. The tag keeps its old value then.
    picture = QImage();
    image->clear();
    image->setText(kNoPicture);
    if (!ADOPicture->isActive() || ADOPicture->isEmpty())
        return;
    const Field &pic = ADOPicture->fieldByName(QStringLiteral("Pic"));
    if (pic.isNull())
        return;
    const QByteArray bytes = pic.value().toByteArray();
    const int kind = pictureKind(bytes);
    // loadFromData is given the format just sniffed. Bytes that pass pictureKind but fail to
    // decode therefore also end here with the warning.
    if (kind < 0 || !picture.loadFromData(bytes, kind == 1 ? "JPEG" : "BMP")) {
        picture = QImage();
        Dialogs::warning(QStringLiteral("图片数据无法显示：不是JPEG或BMP格式。"), Dialogs::defaultCaption(), this);
        return;
    }
    // The tag (1 JPEG, 0 bitmap) later tells the preview which kind it shows.
    tag = kind;
    image->setPixmap(QPixmap::fromImage(picture));
}

void TfrmProduct::ShowDetailPicture()
{
    showPicture(Image1, Picture1, Image1Tag);
}

void TfrmProduct::ShowStripPicture()
{
    showPicture(Image2, Picture2, Image2Tag);
}

void TfrmProduct::fillStrip(QTabBar *strip, QLabel *image, bool detail)
{
    // Blocked so that removing and adding tabs does not move ADOPicture's record through the
    // currentChanged handlers.
    const QSignalBlocker block(strip);
    while (strip->count() > 0)
        strip->removeTab(0);
    const int n = ADOPicture->recordCount();
    for (int i = 1; i <= n; ++i)
        strip->addTab(QString::number(i));
    // One picture needs no tabs. With n = 1 the strip hides; with n = 3 it shows tabs "1", "2",
    // "3".
    strip->setVisible(n > 1);
    if (n > 0) {
        strip->setCurrentIndex(0);
        // Tab 0 and the first record are set together, so the picture drawn next matches the
        // selected tab.
        ADOPicture->first();
    }
    if (detail)
        ShowDetailPicture();
    else
        ShowStripPicture();
    Q_UNUSED(image);
}

void TfrmProduct::LoadPictures()
{
    // With no current product, ADOPicture is closed so that the next product reopens it with its
    // own list number.
    if (!AdoItem->isActive() || AdoItem->isEmpty()) {
        closePictures();
        for (QTabBar *strip : {TabSet1, TabSet2})
            strip->hide();
        for (QLabel *image : {Image1, Image2}) {
            image->clear();
            image->setText(kNoPicture);
        }
        Picture1 = Picture2 = QImage();
        SpeedButton2->setEnabled(false);
        return;
    }
    // ADOPicture stays open across calls and reopens only after closePictures. Later calls refill
    // only the strips whose flags are still set.
    if (!ADOPicture->isActive()) {
        const QString listNO = AdoItem->fieldByName(QStringLiteral("ListNO")).asString();
        // Without a list number the product owns no picture rows yet.
        ADOPicture->setSql(QStringLiteral("SELECT *\nFROM Product_Pic\nWHERE ")
                           + (listNO.isEmpty() ? QStringLiteral("1=0") : QStringLiteral("ListNO=") + Sql::quote(listNO))
                           + QStringLiteral(" Order By ID"));
        ADOPicture->open();
        m_detailFlag = m_stripFlag = true;
    }
    // The detail strip is filled only while page index 1 is current. Its flag stays set meanwhile,
    // so a later call fills it.
    if (m_detailFlag && PageControl1->currentIndex() == 1) {
        fillStrip(TabSet1, Image1, true);
        m_detailFlag = false;
    }
    if (m_stripFlag) {
        fillStrip(TabSet2, Image2, false);
        m_stripFlag = false;
    }
    // The GoodsPic/ file is drawn in both labels but adds no row to ADOPicture, so the delete
    // button below stays off for it.
    if (ADOPicture->isEmpty()) {
        const QString big = AdoItem->fieldByName(QStringLiteral("BigPic_ID")).asString();
        const QString path = AppPath + QStringLiteral("GoodsPic/") + big;
        if (SafePictureName(big) && QFile::exists(path)) {
            TabSet1->hide();
            TabSet2->hide();
            QFile file(path);
            QByteArray bytes;
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            const int kind = pictureKind(bytes);
            QImage picture;
            if (kind >= 0 && picture.loadFromData(bytes, kind == 1 ? "JPEG" : "BMP")) {
                Picture1 = Picture2 = picture;
                Image1Tag = Image2Tag = kind;
                Image1->setPixmap(QPixmap::fromImage(picture));
                Image2->setPixmap(QPixmap::fromImage(picture));
            }
        }
    }
    // Deleting requires the add button to be enabled and at least one stored row.
    SpeedButton2->setEnabled(SpeedButton1->isEnabled() && !ADOPicture->isEmpty());
}

void TfrmProduct::TabSetClick(int index)
{
    if (!ADOPicture->isActive() || index < 0)
        return;
    ADOPicture->setRecNo(index + 1);
    ShowDetailPicture();
}

bool TfrmProduct::AddPicture(const QString &fileName)
{
    // No current product to attach to; this false comes without a message.
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return false;
    QFile file(fileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QImage picture;
    const int kind = pictureKind(bytes);
    if (kind < 0 || !picture.loadFromData(bytes, kind == 1 ? "JPEG" : "BMP")) {
        Dialogs::warning(QStringLiteral("[") + fileName + QStringLiteral("]不是有效的图片文件，只能添加JPEG或BMP图片！"),
                         Dialogs::defaultCaption(), this);
        return false;
    }
    if (AdoItem->state() == DataSet::Browse)
        AdoItem->edit();
    Field &listNO = AdoItem->fieldByName(QStringLiteral("ListNO"));
    // A product without a list number gets the next one before its first picture, so the picture
    // row and the product share it.
    if (listNO.asString().isEmpty())
        listNO.setValue(DM->GetNextListNO());
    if (!ADOPicture->isActive())
        LoadPictures();
    ADOPicture->append();
    ADOPicture->fieldByName(QStringLiteral("Pic")).setValue(bytes);
    ADOPicture->fieldByName(QStringLiteral("ListNO")).setValue(listNO.asString());
    ADOPicture->post();
    // The caption is the row count after posting: a third picture gets tab "3".
    const QString caption = QString::number(ADOPicture->recordCount());
    for (QTabBar *strip : {TabSet1, TabSet2}) {
        const QSignalBlocker block(strip);
        strip->setCurrentIndex(strip->addTab(caption));
        strip->setVisible(strip->count() > 1);
    }
    ADOPicture->last();
    ShowDetailPicture();
    ShowStripPicture();
    UpdateButtons(true);
    return true;
}

void TfrmProduct::SpeedButton1Click()
{
    const QString name = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        QStringLiteral("JPEG Image File (*.jpg);;Bitmaps (*.bmp);;All (*.jpg *.jpeg *.bmp)"));
    if (!name.isEmpty())
        AddPicture(name);
}

void TfrmProduct::SpeedButton2Click()
{
    if (!ADOPicture->isActive() || ADOPicture->isEmpty())
        return;
    // The picture the detail panel shows, whatever row the other strip moved to.
    const int index = std::max(0, TabSet1->currentIndex());
    if (AdoItem->state() == DataSet::Browse)
        AdoItem->edit();
    {
        const QSignalBlocker block1(TabSet1);
        const QSignalBlocker block2(TabSet2);
        // A position is removed only where it exists. TabSet1 may be unfilled while its page has
        // not been shown, and its index -1 was raised to 0 above.
        if (index < TabSet2->count())
            TabSet2->removeTab(index);
        if (index < TabSet1->count())
            TabSet1->removeTab(index);
        // Record index+1 is the row the removed tab stood for: removing tab 2 (index 1) deletes
        // record 2.
        ADOPicture->setRecNo(index + 1);
        ADOPicture->deleteRecord();
        // Both strips then select the record ADOPicture lands on. A recNo of 0 or less leaves
        // their own selection.
        const int current = ADOPicture->recNo();
        for (QTabBar *strip : {TabSet1, TabSet2}) {
            if (current > 0)
                strip->setCurrentIndex(current - 1);
            strip->setVisible(strip->count() > 1);
        }
    }
    ShowDetailPicture();
    ShowStripPicture();
    UpdateButtons(true);
}

void TfrmProduct::ImageDblClick(bool detail)
{
    const QImage &picture = detail ? Picture1 : Picture2;
    // A null picture, or one under 5 pixels tall, opens no preview.
    if (picture.isNull() || picture.height() < 5)
        return;
    // The preview learns whether the shown picture is JPEG from the tag set when it was drawn.
    TfrmPicPreview preview(picture, (detail ? Image1Tag : Image2Tag) == 1, this);
    preview.exec();
}
