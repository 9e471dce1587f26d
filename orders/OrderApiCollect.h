#pragma once
#include <QDate>
#include <QWidget>
#include <functional>

class ApiAccountBox;
class PageCollector;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TApi;

// The order window's tab "API高速接口": an account's sold trades through the
// open API, 40 a page, each page's answer collected like a seller page by the
// rule whose address marker is the method name; a log shows every step.
class OrderApiCollect : public QWidget {
    Q_OBJECT
public:
    explicit OrderApiCollect(PageCollector *collector, QWidget *parent = nullptr);

    static constexpr int PageSize = 40;

    ApiAccountBox *Accounts;
    QComboBox *RzComboBoxTaoID, *RzComboBox4;
    QLineEdit *RzEditAppKey, *RzEditAppSecret;
    QPushButton *SpeedButton1;
    QCheckBox *CheckBox8;
    QDateEdit *RzDate1, *RzDate2;
    QComboBox *RzCbbHour1, *RzCbbHour2;
    QLineEdit *RzEdtMin1, *RzEdtMin2;
    QPlainTextEdit *RzMemo1;

    // Form shown: the accounts with an AppKey and the trade states.
    void FillAccountList();
    void FillTradeStatusList();
    void RzComboBoxTaoIDChange();
    void CheckBox8Click();
    // The call for one page, as the controls stand (minute edits corrected).
    TApi BuildSoldTradesRequest(int pageNo, int pageSize);
    // F8 on this tab.
    void CollectFromApi();

    // "yyyy-mm-dd hh:mm:ss" of a range end; a minute that is not two digits from
    // 00 to 59 becomes `fallback`.
    static QString RangeTime(const QDate &date, const QString &hour, const QString &minute, const QString &fallback,
                             const QString &seconds);
    static bool IsMinuteKeyAllowed(int key, Qt::KeyboardModifiers modifiers, const QString &text);

    // "API设定"; the order window opens the account form.
    std::function<void()> openAccounts;
    // Sends a call and returns the dump; unset: TApi::Execute.
    std::function<QString(TApi &)> executeApi;
    // Whether the run going on, or the last one, has left pages unread (named in its log).
    bool pagesLeft() const { return m_pagesLeft; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void log(const QString &text);
    // The answer to page `pageNo`; empty, with `failure` saying why (nothing
    // after a stop), when none came whole.
    QString request(int pageNo, QString &failure);
    // False when the answer to page `pageNo` of `pages` (0: not known yet) ends
    // the run: the pages from it on are then named in the log and the run's message.
    bool answerUsable(const QString &answer, const QString &failure, int pageNo, int pages);
    void namePagesLeft(const QString &why, int from, int pages);
    PageCollector *m_collector;
    bool m_pagesLeft = false;
};
