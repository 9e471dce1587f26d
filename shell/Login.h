#pragma once
#include <QDate>
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog, shown when the stored credentials do not log in by themselves.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    // 2012年5月3日: no leading zeros.
    static QString DateText(const QDate &date);

    int loginAttempts() const { return FLoginAttempts; }

    QLabel *Label1;
    QLabel *Image1;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label2;
    QLineEdit *txtUserId;
    QLabel *Label3;
    QLineEdit *txtUserPW;
    QCheckBox *RzCheckBox1;
    QPushButton *BitBtnlogin;
    QPushButton *BitBtnExit;

public slots:
    void FormActivate();
    void BitBtnloginClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int FLoginAttempts = 0;
    bool m_activated = false;
};
