/*
 * Shows a picture in a tool window, stretched over a label that fills the window, and saves it
 * through the label's context menu. The jpeg flag given at construction fixes the file filter, the
 * appended extension and the format written. showEvent sizes the window to the picture, bounded by
 * the screen, and centres it.
 */
#include "products/PicPreview.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <algorithm>
#include <QFileDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TfrmPicPreview::TfrmPicPreview(const QImage &picture, bool jpeg, QWidget *parent)
    : QDialog(parent)
    , m_picture(picture)
    , m_jpeg(jpeg)
{
    setWindowTitle(QStringLiteral("Preview"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumSize(1, 1);
    // Scaled contents with a 1×1 minimum let the window shrink below the picture size; the image
    // is stretched to whatever size the label has.
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(m_picture));
    Image1->setContextMenuPolicy(Qt::ActionsContextMenu);
    N1 = new QAction(QStringLiteral("另存为..."), Image1);
    N1->setObjectName(QStringLiteral("N1"));
    Image1->addAction(N1);
    connect(N1, &QAction::triggered, this, &TfrmPicPreview::N1Click);
    v->addWidget(Image1);
}

void TfrmPicPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Without a screen, a 1024×768 area is assumed. The window is the picture plus 12 by 31
    // pixels, but at least 60 pixels short of the area each way. For example, a 2000×500 picture
    // on a 1920×1080 area gives a window of 1860×531.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(m_picture.width() + 12, screen.width() - 60), std::min(m_picture.height() + 31, screen.height() - 60));
    move(screen.center() - rect().center());
}

QString TfrmPicPreview::SaveName(const QString &chosen, bool jpeg)
{
    const QString extension = jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    // The extension may appear anywhere in the name, and case is ignored. With jpeg set,
    // "a.JPG.txt" is kept as it is and "a.png" becomes "a.png.jpg".
    return chosen.toUpper().contains(extension.toUpper()) ? chosen : chosen + extension;
}

bool TfrmPicPreview::SaveTo(const QString &chosen)
{
    if (m_picture.isNull() || chosen.isEmpty())
        return false;
    return m_picture.save(SaveName(chosen, m_jpeg), m_jpeg ? "JPEG" : "BMP");
}

void TfrmPicPreview::N1Click()
{
    if (m_picture.isNull())
        return;
    const QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("另存为..."), QString(),
        m_jpeg ? QStringLiteral("JPEG Image File (*.jpg)") : QStringLiteral("Bitmaps (*.bmp)"));
    // A cancelled dialog returns an empty name, and nothing happens. The warning shows the name
    // with the extension that SaveTo used.
    if (!name.isEmpty() && !SaveTo(name))
        Dialogs::warning(QStringLiteral("图片保存失败：") + SaveName(name, m_jpeg), Dialogs::defaultCaption(), this);
}
