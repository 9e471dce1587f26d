#pragma once
#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

// The about box of the help menu.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // The mail the link starts: to the maker, subject the product, body the
    // company name of the settings row.
    static QUrl MailLink();

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Copyright;
    QLabel *Comments;
    QLabel *Contact;
    QLabel *Label2;
    QPushButton *OKButton;

public slots:
    void Label2Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
