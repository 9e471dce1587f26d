#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

// The splash shown while the program connects and logs in.
class TfrmShadow : public QWidget {
    Q_OBJECT
public:
    explicit TfrmShadow(QWidget *parent = nullptr);

    // Shows Text and pauses briefly: Count + 1 repaints 1 ms apart (none when
    // Count is negative). The bar stays hidden.
    void ShowProgress(const QString &text, int step, int count);

    QLabel *Image1;
    QLabel *Label1;        // status text
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Label3;        // legal notices
    QLabel *Label4;
    QLabel *Label2;
    QProgressBar *ProgressBar1;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FormShow();
};
