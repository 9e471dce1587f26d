/*
 * Qt Test cases for how messages reach the user: the MessageText helpers that shorten lists,
 * single values and long texts, and Dialogs::warning, which is driven for real as a modal
 * QMessageBox. Each dialog test arms a zero-delay timer before calling the blocking warning. The
 * timer then reads what the box shows and closes it, and the checks run once warning returns. The
 * data functions build every input in code, so the large cases need no files.
 */
#include "platform/text/MessageText.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/Bounded.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// The message box as the clerk sees it.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void markupShowsAsText();
    void listsAndValues_data();
    void listsAndValues();
    void everyMessageFitsTheScreen_data();
    void everyMessageFitsTheScreen();
};

void TestDialogs::listsAndValues_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("expected");
    QStringList three{QStringLiteral("单价"), QStringLiteral("运费"), QStringLiteral("备注")};
    // The three names fit within the limit of 40, so each is wrapped in the given quotes and all
    // are joined by the given separator with none dropped.
    QTest::newRow("a short list whole") << MessageText::items(three, QStringLiteral("、"), 40, QStringLiteral("“"), QStringLiteral("”"))
                                        << QStringLiteral("“单价”、“运费”、“备注”");
    QStringList many;
    for (int i = 1; i <= 2000; ++i)
        many << QStringLiteral("t%1").arg(i);
    // Called with defaults, the row expects the first ten of 2000 names, an ellipsis and the
    // total, not the number left over.
    QTest::newRow("the first ten and the number") << MessageText::items(many)
                                                  << QStringLiteral("t1、t2、t3、t4、t5、t6、t7、t8、t9、t10…等 2000 项");
    // One item of 100 identical characters under a limit of 10 is expected back as four of them
    // and an ellipsis.
    QTest::newRow("a long item cut") << MessageText::items({QString(100, QChar(0x6807))}, QStringLiteral("、"), 10)
                                     << QString(4, QChar(0x6807)) + QStringLiteral("…");
    // Each of \n and \r becomes one blank, so the \r\n pair leaves two blanks between b and c.
    QTest::newRow("a value on one line") << MessageText::value(QStringLiteral("a\nb\r\nc"), 60) << QStringLiteral("a b  c");
    // The cut result is 60 characters long: 59 of the value and the ellipsis, matching the limit
    // of 60.
    QTest::newRow("a value of a million characters")
        << MessageText::value(QString(1000000, QLatin1Char('m')), 60) << QString(59, QLatin1Char('m')) + QStringLiteral("…");
    QTest::newRow("a short text as it stands") << MessageText::fit(QStringLiteral("第一行\n第二行")) << QStringLiteral("第一行\n第二行");
    QString lines;
    for (int i = 1; i <= 100; ++i)
        lines += QStringLiteral("第%1行\n").arg(i);
    // Drops the final newline so the text ends on its 100th line, which fit must keep.
    lines.chop(1);
    QString first22;
    for (int i = 1; i <= 22; ++i)
        first22 += QStringLiteral("第%1行\n").arg(i);
    // Of 100 lines the first 22 stay, one line counts the 77 left out, and the 100th line follows:
    // 22 + 77 + 1 = 100, so 24 lines are shown.
    QTest::newRow("the lines that fit, the number left, the last line")
        << MessageText::fit(lines) << first22 + QStringLiteral("…另有 77 行，共 100 行\n第100行");
    const QString question = QStringLiteral("是否再次向平台发送它们的发货请求？选“否”则不发送它们，只发送其余的订单。");
    QString trades = QStringLiteral("以下80个勾选的订单已发货：");
    for (int i = 1; i <= 80; ++i)
        trades += QStringLiteral("\n%1（交易成功）").arg(8900 + i);
    QString first20;
    for (int i = 1; i <= 20; ++i)
        first20 += QStringLiteral("\n%1（交易成功）").arg(8900 + i);
    // The text has 83 lines: the heading, 80 trade lines, a blank and the question. The heading
    // and 20 trades stay (21), 60 are counted, and the blank and the question keep their place at
    // the end: 21 + 60 + 2 = 83, again 24 lines shown with the count line.
    QTest::newRow("a question after 80 lines keeps its place")
        << MessageText::fit(trades + QStringLiteral("\n\n") + question)
        << QStringLiteral("以下80个勾选的订单已发货：") + first20 + QStringLiteral("\n…另有 60 行，共 83 行\n\n") + question;
}

// A list names its first items and how many there are; a value is quoted on
// one line; a message keeps the lines that fit a box and counts the rest.
void TestDialogs::listsAndValues()
{
    QFETCH(QString, made);
    QFETCH(QString, expected);
    QCOMPARE(made, expected);
}

void TestDialogs::everyMessageFitsTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("closing");   // what the box must end with
    QString titles;
    for (int i = 0; i < 16000; ++i)
        titles += QStringLiteral("“未知的很长的标题第%1列ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789”、").arg(i);
    QTest::newRow("16,000 titles in one line") << QStringLiteral("工作表中以下标题不是订单列表的标题，这些列不会导入：\n") + titles
                                               << QStringLiteral("…");
    QString refusals = QStringLiteral("在线升级完成，请重新启动程序!\n\n以下升级项目已被拒绝：");
    for (int i = 0; i < 80; ++i)
        refusals += QStringLiteral("\nPrintSet/Express/模板%1.fr3 未删除：不删除店铺自己的文件（PrintSet、GoodsPic）").arg(i);
    // Three heading lines (the notice, a blank and the list heading) plus 80 refusals make the 83
    // lines the count names.
    QTest::newRow("80 refusals, a line each") << refusals << QStringLiteral("行，共 83 行");
    QTest::newRow("a memo of a million characters")
        << QStringLiteral("采集规则“订单”字段“Memo”的值长于Long1（200字节），已截断为“") + QString(1000000, QChar(0x5907)) + QStringLiteral("”。")
        << QStringLiteral("…");
    QTest::newRow("a path without a blank") << QStringLiteral("无法写入文件：/") + QString(5000, QLatin1Char('d')) + QStringLiteral(".txt")
                                            << QStringLiteral("…");
    QTest::newRow("a short message") << QStringLiteral("导入完成：共导入1行订单。") << QStringLiteral("导入完成：共导入1行订单。");
    // The question after a list of 300 numbers on one line, and after 300 lines.
    const QString question = QStringLiteral("是否再次导入这些订单号的行？选“否”则不导入它们，只导入其余的行。");
    QStringList numbers;
    // Pads i to six digits after the prefix, so i = 7 gives 2026000007 and all 300 numbers have
    // the same length.
    for (int i = 0; i < 300; ++i)
        numbers << QStringLiteral("2026%1").arg(i, 6, 10, QLatin1Char('0'));
    // Joined by the list separator, the 300 numbers make a single long line; the question after it
    // must still close the box.
    QTest::newRow("a question after 300 numbers in a line")
        << QStringLiteral("工作表中以下300个订单号已在订单表中：\n") + numbers.join(QStringLiteral("、")) + QStringLiteral("\n\n") + question
        << question;
    QTest::newRow("a question after 300 lines")
        << QStringLiteral("以下300个勾选的订单已发货：\n") + numbers.join(QStringLiteral("\n")) + QStringLiteral("\n\n") + question
        << question;
    // Here the list is followed not by a question but by a sentence, which must still be the last
    // thing shown.
    QTest::newRow("what happens next, said after the list")
        << QStringLiteral("以下300个订单未发送：\n") + numbers.join(QStringLiteral("\n")) + QStringLiteral("\n它们仍被勾选。")
        << QStringLiteral("它们仍被勾选。");
}

// The box stands whole on a 1366x768 screen, its button within it, and is laid
// out at once whatever the message holds.
void TestDialogs::everyMessageFitsTheScreen()
{
    QFETCH(QString, text);
    QFETCH(QString, closing);
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     QSize size;
                     bool buttonInside = false;
                     QString shown;
                     // A zero-delay timer runs its lambda once control reaches an event loop, here
                     // the loop of the box that warning opens, so the box can be read and closed
                     // while warning waits.
                     QTimer::singleShot(0, [&] {
                         auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                         // With no modal box the captured values keep their defaults, and the
                         // invalid size fails the check below.
                         if (!box)
                             return;
                         size = box->frameGeometry().size();
                         // value(0) gives null when the box has no buttons, and buttonInside then
                         // stays false.
                         QAbstractButton *ok = box->buttons().value(0);
                         // The button's rectangle is mapped into the box's coordinates so it can
                         // be compared with the box's own rect.
                         buttonInside = ok && box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size()));
                         shown = box->text();
                         // Clicking the first button closes the box and lets warning return to the
                         // checks below.
                         QTest::mouseClick(ok, Qt::LeftButton);
                     });
                     Dialogs::warning(text, QStringLiteral("提示"));
                     // The available geometry leaves out the areas the desktop reserves, so the
                     // box must fit the space it can really use.
                     const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
                     // An invalid size means the timer never found a box; on failure the message
                     // prints both sizes.
                     QVERIFY2(size.isValid() && size.width() <= screen.width() && size.height() <= screen.height(),
                              qPrintable(QStringLiteral("%1 x %2 on %3 x %4").arg(size.width()).arg(size.height())
                                             .arg(screen.width()).arg(screen.height())));
                     QVERIFY(buttonInside);
                     // What it shows begins as the message does and ends with what it asks or says.
                     QVERIFY(text.startsWith(shown.left(qMin(shown.size(), 20))));
                     // On failure only the last 200 characters are printed, since the shown text
                     // can still be long.
                     QVERIFY2(shown.endsWith(closing), qPrintable(shown.right(200)));
                 },
                 &why, 60),
             qPrintable(why));
}

// A message naming a rule's mark shows the mark: "<SPAN id=orderNo>" is text,
// not a tag that vanishes from the box.
void TestDialogs::markupShowsAsText()
{
    const QString text = QStringLiteral("开始标识“<SPAN id=orderNo>”没有找到");
    // Stays -1 if no box or no message label is found, which the check after warning catches.
    int shownWidth = -1;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // qt_msgbox_label is the object name QMessageBox gives its message label.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            shownWidth = label->sizeHint().width();
        // accept closes the modal box, so warning returns.
        box->accept();
    });
    Dialogs::warning(text, QStringLiteral("提示"));
    QVERIFY(shownWidth > 0);
    QLabel plain;
    // A label forced to plain text shows the angle-bracket mark literally; if the box read the
    // text as rich text the mark would vanish and its label would measure narrower than this one.
    plain.setTextFormat(Qt::PlainText);
    plain.setText(text);
    QVERIFY2(shownWidth >= plain.sizeHint().width(), qPrintable(QString::number(shownWidth)));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
