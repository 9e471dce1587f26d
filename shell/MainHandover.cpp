// The main window's side of a page handed over from another browser: the
// marker word, the page address and its HTML arrive on the clipboard, the
// program is started (or the running one signalled), and the order list opens
// to collect the page.
#include "shell/Main.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ModuleRegistry.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace {
constexpr int kOrderListTag = 701;   // 网店订单
}

void TfrmMain::buildHandover()
{
    clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    clearClipboard = [] { QGuiApplication::clipboard()->clear(); };
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1->start();
    bbTestClipboard = new QAction(QStringLiteral("测试剪切板"), this);
    bbTestClipboard->setObjectName(QStringLiteral("bbTestClipboard"));
    bbTestClipboard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F8));
    addAction(bbTestClipboard);
    connect(bbTestClipboard, &QAction::triggered, this, &TfrmMain::ReadClipboardPage);
}

void TfrmMain::ReadClipboardPage()
{
    // The order list opens whether or not a page came.
    FPageReady = true;
    const QString text = clipboardText ? clipboardText() : QString();
    const int at = text.indexOf(HandoverMarker);
    if (at < 0) {
        ClipboardPageText.clear();
        return;
    }
    ClipboardPageText = text.mid(at + HandoverMarker.size());
    if (clearClipboard)
        clearClipboard();
}

void TfrmMain::Timer1Timer()
{
    if (!FPageReady)
        return;
    FPageReady = false;
    // The list holds every buyer's name, address and phone: it opens, at the
    // start as for a page, only for a user whose role lets him browse it. The
    // list itself refuses to collect for one without its 采集.
    if (!DM->MayBrowse(kOrderListTag)) {
        if (!ClipboardPageText.isEmpty()) {
            ClipboardPageText.clear();
            Dialogs::warning(HandoverRefusedText(), Dialogs::defaultCaption(), this);
        }
        return;
    }
    const QAction *item = itemByTag(kOrderListTag);
    if (ModuleRegistry::childFactory(kOrderListTag))
        openChild(kOrderListTag, item ? item->text() : QStringLiteral("网店订单"));
    if (!ClipboardPageText.isEmpty())
        ClipboardPageWaiting = true;
}
