#pragma once
#include <QDialog>
#include <QImage>

class QLabel;

// "Preview": a product picture enlarged, stretched over the window; its
// context menu saves it in its own format.
class TfrmPicPreview : public QDialog {
    Q_OBJECT
public:
    // `jpeg`: the picture's kind (the image Tag: 1 JPEG, 0 bitmap).
    TfrmPicPreview(const QImage &picture, bool jpeg, QWidget *parent = nullptr);

    QLabel *Image1;
    QAction *N1;   // "另存为..."

    // The file name a chosen name is saved under: ".jpg" (".bmp") appended
    // unless the upper-cased name already contains ".JPG" (".BMP").
    static QString SaveName(const QString &chosen, bool jpeg);
    // Writes the picture under SaveName(chosen); false when it cannot be written.
    bool SaveTo(const QString &chosen);
    void N1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QImage m_picture;
    bool m_jpeg;
};
