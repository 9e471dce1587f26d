#pragma once
// Acting on a modal window that a command opens and waits for.
#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

// Runs `act` on the next modal window of type W once it is up, then closes it.
template <class W> void whenModal(std::function<void(W *)> act, bool *seen)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto rounds = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen, rounds] {
        // Only inside the window's own event loop: the preview is up, modal,
        // while it still lays out the pages after the first.
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (w && QThread::currentThread()->loopLevel() > 0) {
            timer->stop();
            timer->deleteLater();
            *seen = true;
            act(w);
            if (w->isVisible())
                w->reject();
        } else if (++*rounds > 500) {   // five seconds: give up, the test fails on `seen`
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Answers every message box of the program with Ok, as a real modal window that
// takes the focus while it is up (a script alone would not) and closes itself.
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/Dialogs.h"
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QtTest>

class ModalMessages {
public:
    explicit ModalMessages(QWidget *parent = nullptr)
    {
        Dialogs::setScript([this, parent](const Dialogs::Shown &shown) {
            told << shown.text;
            QDialog box(parent);
            box.setLayout(new QVBoxLayout);
            box.layout()->addWidget(new QPushButton(QStringLiteral("确定")));
            QTimer::singleShot(50, &box, &QDialog::accept);
            box.exec();
            return Dialogs::Ok;
        });
    }
    ~ModalMessages() { Dialogs::clearScript(); }
    ModalMessages(const ModalMessages &) = delete;
    ModalMessages &operator=(const ModalMessages &) = delete;

    // `typed` was refused as no date, once and with nothing else told, and the
    // focus is back in `box` (null: it is gone) once `window` is active again:
    // the offscreen platform leaves a window inactive after a message. Fails
    // the test otherwise.
    void expectDateRefusedOnce(const QString &typed, QWidget *window, QWidget *box)
    {
        const QString refusal = DateEntry::refusal(typed);
        QTRY_COMPARE(told.count(refusal), 1);
        window->activateWindow();
        const QPointer<QWidget> b(box);
        QTRY_VERIFY(b && b->hasFocus());
        QTest::qWait(100);   // nothing more comes after
        QCOMPARE(told, QStringList{refusal});
    }

    QStringList told;
};
