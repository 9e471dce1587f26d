#include "platform/widgets/Dialogs.h"
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// The message box as the clerk sees it.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void markupShowsAsText();
};

// A message naming a rule's mark shows the mark: "<SPAN id=orderNo>" is text,
// not a tag that vanishes from the box.
void TestDialogs::markupShowsAsText()
{
    const QString text = QStringLiteral("开始标识“<SPAN id=orderNo>”没有找到");
    int shownWidth = -1;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            shownWidth = label->sizeHint().width();
        box->accept();
    });
    Dialogs::warning(text, QStringLiteral("提示"));
    QVERIFY(shownWidth > 0);
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setText(text);
    QVERIFY2(shownWidth >= plain.sizeHint().width(), qPrintable(QString::number(shownWidth)));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
