/*
 * A tab that collects sold trades through the shop's open API and hands each page of answers to
 * the shared PageCollector. CollectFromApi gates the run, signs calls with the key found for the
 * account box's AppKey, and asks for page 1 to learn the trade count. It then walks every page,
 * fetching pages after the first through request and checking them with answerUsable. When a run
 * stops or fails, namePagesLeft logs and notes in CollectRun which pages were not read. The global
 * CollectRun carries the stop and running flags that the run, the client and the collector share.
 */
#include "orders/OrderApiCollect.h"
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/ShopApi.h"
#include "orders/collect/CollectData.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/ApiAccountBox.h"
#include "orders/web/PageCollector.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/Dialogs.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Turns the UTF-8 literals into QString so the Chinese texts keep their characters.
QString s(const char *text) { return QString::fromUtf8(text); }
} // namespace

// The account controls belong to the ApiAccountBox and are only aliased here under the tab's
// names. The minute edits route their key presses through this object's eventFilter.
OrderApiCollect::OrderApiCollect(PageCollector *collector, QWidget *parent)
    : QWidget(parent), m_collector(collector)
{
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    Accounts = new ApiAccountBox(this);
    RzComboBoxTaoID = Accounts->RzComboBoxTaoID;
    RzEditAppKey = Accounts->RzEditAppKey;
    RzEditAppSecret = Accounts->RzEditAppSecret;
    SpeedButton1 = new QPushButton(s("API设定"));
    named(SpeedButton1, "SpeedButton1");
    RzComboBox4 = new QComboBox;
    named(RzComboBox4, "RzComboBox4");
    CheckBox8 = new QCheckBox(s("成交时间：从"));
    named(CheckBox8, "CheckBox8");
    // Index equals hour: "00" sits at index 0 and "23" at index 23, so hourBox's current index
    // picks the hour directly.
    QStringList hours;
    for (int h = 0; h < 24; ++h)
        hours << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    auto dateEdit = [&](const char *name) {
        auto *d = new DateEdit(QDate::currentDate());
        named(d, name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    auto hourBox = [&](const char *name, int current) {
        auto *b = new QComboBox;
        named(b, name);
        b->addItems(hours);
        b->setCurrentIndex(current);
        return b;
    };
    auto minuteEdit = [&](const char *name, const QString &text) {
        auto *e = new QLineEdit(text);
        named(e, name);
        e->setMaxLength(2);
        e->installEventFilter(this);
        return e;
    };
    RzDate1 = dateEdit("RzDate1");
    RzCbbHour1 = hourBox("RzCbbHour1", 0);
    RzEdtMin1 = minuteEdit("RzEdtMin1", QStringLiteral("00"));
    RzDate2 = dateEdit("RzDate2");
    RzCbbHour2 = hourBox("RzCbbHour2", 23);
    // The defaults 00:00 and 23:59 make the range cover both chosen days whole.
    RzEdtMin2 = minuteEdit("RzEdtMin2", QStringLiteral("59"));
    RzMemo1 = new QPlainTextEdit;
    named(RzMemo1, "RzMemo1");
    RzMemo1->setReadOnly(true);
    RzMemo1->setBackgroundRole(QPalette::ToolTipBase);
    RzMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(s("淘宝ID：")), 0, 0);
    grid->addWidget(RzComboBoxTaoID, 0, 1, 1, 2);
    grid->addWidget(new QLabel(s("AppKey：")), 0, 3);
    grid->addWidget(RzEditAppKey, 0, 4, 1, 2);
    grid->addWidget(new QLabel(s("AppSecret：")), 0, 6);
    grid->addWidget(RzEditAppSecret, 0, 7, 1, 2);
    grid->addWidget(SpeedButton1, 0, 9);
    grid->addWidget(new QLabel(s("订单状态：")), 1, 0);
    grid->addWidget(RzComboBox4, 1, 1, 1, 2);
    grid->addWidget(CheckBox8, 2, 0);
    grid->addWidget(RzDate1, 2, 1);
    grid->addWidget(RzCbbHour1, 2, 2);
    grid->addWidget(new QLabel(s("时")), 2, 3);
    grid->addWidget(RzEdtMin1, 2, 4);
    grid->addWidget(new QLabel(s("分  到")), 2, 5);
    grid->addWidget(RzDate2, 2, 6);
    grid->addWidget(RzCbbHour2, 2, 7);
    grid->addWidget(new QLabel(s("时")), 2, 8);
    grid->addWidget(RzEdtMin2, 2, 9);
    grid->addWidget(new QLabel(s("分")), 2, 10);
    grid->addWidget(RzMemo1, 3, 0, 1, 11);
    grid->setRowStretch(3, 1);

    connect(CheckBox8, &QCheckBox::toggled, this, [this] { CheckBox8Click(); });
    // The button does nothing until the owner sets openAccounts.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        if (openAccounts)
            openAccounts();
    });
    // Brings the six range controls into line with the box's starting state; unchecked, they start
    // disabled.
    CheckBox8Click();
}

void OrderApiCollect::FillAccountList()
{
    Accounts->FillAccountList();
}

// "全部" comes first, then each StatusName in query order. If "买家已付款" is not among them, findText
// gives -1 and the box shows no selection.
void OrderApiCollect::FillTradeStatusList()
{
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT StatusName FROM TradeStatus"));
    q.open();
    RzComboBox4->clear();
    RzComboBox4->addItem(s("全部"));
    for (q.first(); !q.eof(); q.next())
        RzComboBox4->addItem(q.fieldByName(QStringLiteral("StatusName")).asString());
    RzComboBox4->setCurrentIndex(RzComboBox4->findText(s("买家已付款")));
}

void OrderApiCollect::RzComboBoxTaoIDChange()
{
    Accounts->RzComboBoxTaoIDChange();
}

// The date, hour and minute controls of both ends are enabled or disabled together, following the
// box.
void OrderApiCollect::CheckBox8Click()
{
    const bool on = CheckBox8->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{RzDate1, RzCbbHour1, RzEdtMin1, RzDate2, RzCbbHour2, RzEdtMin2})
        w->setEnabled(on);
}

// The minute is kept only when it is exactly two digits between 00 and 59; otherwise the fallback
// is used. For example, hour "09" with minute "7" and fallback "00" gives "… 09:00:00". The result
// is laid out as "yyyy-MM-dd HH:mm:ss", so the minute always sits at characters 14 and 15.
QString OrderApiCollect::RangeTime(const QDate &date, const QString &hour, const QString &minute,
                                   const QString &fallback, const QString &seconds)
{
    bool ok = false;
    const int m = minute.toInt(&ok);
    const bool twoDigits = minute.size() == 2 && minute.at(0).isDigit() && minute.at(1).isDigit();
    const QString used = twoDigits && ok && m >= 0 && m <= 59 ? minute : fallback;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + hour + QLatin1Char(':') + used
        + QLatin1Char(':') + seconds;
}

// With Ctrl held, only copy, paste, cut and undo pass. Backspace, Tab, Return and Enter always
// pass. Any other key passes only when it types a single 0–9 character.
bool OrderApiCollect::IsMinuteKeyAllowed(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (modifiers & Qt::ControlModifier)
        return key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_Z;
    if (key == Qt::Key_Backspace || key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter)
        return true;
    return text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

// Returning true drops the key press before the edit sees it. Other widgets and other events go on
// to the base filter.
bool OrderApiCollect::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == RzEdtMin1 || watched == RzEdtMin2) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Moving about the edit is no typing.
        const bool moving = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Home
            || key->key() == Qt::Key_End || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backtab;
        if (!moving && !IsMinuteKeyAllowed(key->key(), key->modifiers(), key->text()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// With the range off, start and end stay empty. With it on, the minute edits are rewritten with
// the minutes RangeTime used (characters 14–15), so an entry of "7" shows afterwards as "00" or
// "59".
TApi OrderApiCollect::BuildSoldTradesRequest(int pageNo, int pageSize)
{
    QString start, end;
    if (CheckBox8->isChecked()) {
        start = RangeTime(RzDate1->date(), RzCbbHour1->currentText(), RzEdtMin1->text(), QStringLiteral("00"),
                          QStringLiteral("00"));
        end = RangeTime(RzDate2->date(), RzCbbHour2->currentText(), RzEdtMin2->text(), QStringLiteral("59"),
                        QStringLiteral("59"));
        RzEdtMin1->setText(start.mid(14, 2));
        RzEdtMin2->setText(end.mid(14, 2));
    }
    return ShopApi::soldTrades(pageNo, pageSize, start, end, DM->GetTradeStatusCode(RzComboBox4->currentText()));
}

// Fetches one page. The CollectRun stop flag lets the client give up mid-call, and executeApi,
// when set, replaces the real call. The answer is cleared on any failure, so a caller sees either
// an answer or a failure text, not both.
QString OrderApiCollect::request(int pageNo, QString &failure)
{
    TApi api = BuildSoldTradesRequest(pageNo, PageSize);
    api.setStop(&CollectRun.StopCollect);
    // The run names the pages a failure leaves, in its own message.
    api.setReportFailures(false);
    QString answer;
    if (executeApi)
        answer = executeApi(api);
    else
        api.Execute(answer);
    failure = api.failureText();
    if (failure.isEmpty() && api.answerEmpty())
        failure = s("平台接口的应答为空。");
    if (!failure.isEmpty() || api.failure() != HttpClient::NoError)
        answer.clear();
    return answer;
}

// Each line is stamped with the current time. processEvents lets the window repaint and take input
// while the run blocks between pages.
void OrderApiCollect::log(const QString &text)
{
    RzMemo1->appendPlainText(QLatin1Char('[') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             + QStringLiteral("] ") + text);
    QCoreApplication::processEvents();
}

// Example: from 3 with pages 5 names pages 3 to 5, and from 5 with pages 5 names page 5 alone.
// m_pagesLeft records that the run was incomplete.
void OrderApiCollect::namePagesLeft(const QString &why, int from, int pages)
{
    // Before the first answer the pages are not known: nothing was read.
    const QString which = pages <= 0      ? s("订单均未采集。")
                          : from >= pages ? s("第%1页的订单未采集。").arg(from)
                                          : s("第%1页至第%2页的订单未采集。").arg(from).arg(pages);
    const QString left = why + which;
    m_pagesLeft = true;
    log(left);
    CollectRun.Note(left, QString());
}

// Checks run in order: stop, transport failure, empty answer, then an error reported by the
// platform. An API error on page 1 is only logged, since nothing was read yet; on later pages the
// remaining pages are named as well.
bool OrderApiCollect::answerUsable(const QString &answer, const QString &failure, int pageNo, int pages)
{
    if (CollectRun.StopCollect) {
        namePagesLeft(s("采集已停止，"), pageNo, pages);
        return false;
    }
    if (!failure.isEmpty()) {
        namePagesLeft(failure + s("\n"), pageNo, pages);
        return false;
    }
    if (answer.isEmpty()) {
        namePagesLeft(s("第%1页没有应答，").arg(pageNo), pageNo, pages);
        return false;
    }
    QString message;
    if (DM->GetApiError(answer, message)) {
        log(message);
        if (pageNo > 1)
            namePagesLeft(message + s("，"), pageNo, pages);
        return false;
    }
    return true;
}

// Order of the run: permission and busy checks, then the date range, then beginRun, then the key
// lookup, then page 1, then the page loop. endRun closes every run that got past the checks.
void OrderApiCollect::CollectFromApi()
{
    TCollectRun &run = CollectRun;
    // A second run is refused while one is going, as is any run when the collector does not allow
    // collecting.
    if (!m_collector->MayCollect())
        return;
    if (run.CollectRunning) {
        Dialogs::information(s("采集宝贝资料的正在任务执行中，请稍候！"), s("提示"), this);
        return;
    }
    // An invalid date range stops the run before beginRun, so endRun is not reached either.
    if (CheckBox8->isChecked() && DateEntry::refuseRange(RzDate1, RzDate2, s("成交时间"), this))
        return;
    QString error;
    m_pagesLeft = false;
    // Both exception types are caught and turned into a message, so endRun below still runs before
    // the error is shown.
    try {
        m_collector->beginRun();
        RzMemo1->clear();
        log(s("Api开始连接"));
        const QString appKey = Accounts->appKey();
        if (!appKey.isEmpty())
            DM->OpenApiKeyByAppKey(appKey);
        // Without a matching account every call would go out unsigned, or under another shop's keys.
        if (appKey.isEmpty() || DM->ADOApiKey.isEmpty()) {
            log(s("未找到AppKey为“%1”的账户，请先在“API设定”中设置！").arg(appKey));
        } else {
            QString failure;
            QString answer = request(1, failure);
            // A page count of 0 tells answerUsable and namePagesLeft that no page is known yet.
            if (answerUsable(answer, failure, 1, 0)) {
                int total = 0;
                // The page count comes from the total in page 1's answer and PageSize.
                const int pages = TDM::GetApiPageCount(answer, PageSize, total);
                log(s("检测到%1条,约%2页需要采集").arg(total).arg(pages));
                bool failed = false;
                for (int i = 1; i <= pages; ++i) {
                    if (run.StopCollect) {
                        // The trades of those pages are not known: the pages are named.
                        namePagesLeft(s("采集已停止，"), i, pages);
                        failed = true;
                        break;
                    }
                    QCoreApplication::processEvents();
                    log(s("正在采集%1/%2页...").arg(i).arg(pages));
                    // Page 1's answer was already fetched to learn the count and is reused here
                    // rather than requested again.
                    if (i > 1) {
                        answer = request(i, failure);
                        if (!answerUsable(answer, failure, i, pages)) {
                            failed = true;
                            break;
                        }
                    }
                    // The raw page text is kept in CollectRun before the collector parses it.
                    run.CollectPageText = answer;
                    m_collector->CollectPage(answer);
                }
                if (!failed)
                    log(s("采集完毕"));
            }
        }
    } catch (const CollectError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Reached after a finished, stopped or failed run alike, including after a caught exception.
    m_collector->endRun(true);
    if (!error.isEmpty())
        Dialogs::error(error);
}
