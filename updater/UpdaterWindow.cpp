/*
 * Runs the online update for the program whose folder holds this executable. When the window first
 * appears it reads the server's version list and lists the newer files. On request it downloads
 * them, terminates running copies of the main program, replaces and unpacks files, and reports any
 * items that were refused. The work itself is done by m_engine, whose row, work and progress
 * callbacks keep the list, label and bar current. m_busy marks an engine call in progress; a close
 * made meanwhile only sets m_closeRequested and aborts the engine, and the method that started the
 * call closes the window when it returns. RunUpdater allows one updater per program folder: a
 * second start signals the first one to come forward and exits.
 */
#include "updater/UpdaterWindow.h"
#include "platform/text/MessageText.h"
#include "platform/os/Processes.h"
#include "platform/os/SingleInstance.h"
#include "platform/widgets/Dialogs.h"
#include <QApplication>
#include <algorithm>
#include <climits>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace Brislow {

namespace {

// Shown when the version list was read and yielded no rows.
const QString kNothingNew = QStringLiteral("没有发现新的版本，您目前已经是最新版本。");
// Until a list is read and compared nothing is known about the program's version.
const QString kReading = QStringLiteral("正在读取升级服务器的版本列表，请稍候...");
// Column order matches the header labels; PathColumn stays hidden and carries each row's file
// path.
enum Column { NameColumn, VerColumn, SizeColumn, StatusColumn, PathColumn };

} // namespace

// Lays out every child in fixed pixel coordinates inside the 471x281 client area and wires the
// engine's callbacks; the engine is built for the program folder appPath.
TfrmMain::TfrmMain(const QString &appPath, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_engine(appPath)
{
    setWindowTitle(QStringLiteral("在线升级(Tollan软件)"));
    setFixedSize(471, 281);

    // The artwork is narrow enough to leave the list its four columns.
    auto *image = new QFrame(this);
    image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    image->setGeometry(8, 8, 60, 224);
    image->setStyleSheet(QStringLiteral("QFrame { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a6ea5, stop:1 #9cc3e6); }"));

    Label1 = new QLabel(kReading, this);
    Label1->setGeometry(76, 8, 387, 20);
    Label1->setStyleSheet(QStringLiteral("QLabel { color: red; font-size: 14px; }"));

    ListView1 = new QTreeWidget(this);
    ListView1->setGeometry(76, 32, 387, 150);
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The fifth label is empty because the path column is never shown.
    ListView1->setHeaderLabels({QStringLiteral("文件名"), QStringLiteral("版本"), QStringLiteral("大小"), QStringLiteral("状态"), QString()});
    ListView1->headerItem()->setTextAlignment(VerColumn, Qt::AlignCenter);
    ListView1->headerItem()->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    ListView1->headerItem()->setTextAlignment(StatusColumn, Qt::AlignCenter);
    ListView1->setColumnHidden(PathColumn, true);
    // Only the name column stretches; the other widths come from fitColumns.
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    ListView1->setTextElideMode(Qt::ElideMiddle);
    fitColumns();

    Label2 = new QLabel(QStringLiteral("下载进度:"), this);
    Label2->setGeometry(76, 188, 60, 18);
    // The label shrinks to its text, and the bar then starts 6 px past its right edge and ends at
    // x 463, the list's right edge (76 + 387).
    Label2->adjustSize();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(Label2->geometry().right() + 6, 188, 463 - Label2->geometry().right() - 6, 18);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    Button1 = new QPushButton(QStringLiteral("检测版本(&V)"), this);
    Button1->setGeometry(190, 244, 85, 27);
    // While hidden it cannot be clicked, so the check runs only from the first show.
    Button1->hide();
    Button2 = new QPushButton(QStringLiteral("立即升级(&U)"), this);
    Button2->setGeometry(280, 244, 85, 27);
    // Stays off until ShowNewFiles finds rows to install.
    Button2->setEnabled(false);
    Button2->setDefault(true);
    Button3 = new QPushButton(QStringLiteral("关闭(&C)"), this);
    Button3->setGeometry(370, 244, 85, 27);
    connect(Button1, &QPushButton::clicked, this, &TfrmMain::CheckNewFiles);
    connect(Button2, &QPushButton::clicked, this, &TfrmMain::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmMain::Button3Click);

    m_engine.onRowChanged = [this](int row) { showRow(row); };
    // Each time the engine reports a step, the label and bar are updated and pending events run;
    // that lets the window repaint and lets Close reach Button3Click or closeEvent while a call is
    // still in progress.
    m_engine.onWork = [this](const QString &doing, qint64 done, qint64 total) {
        Label1->setText(doing);
        // Both values are clamped to INT_MAX, because the bar takes int.
        ProgressBar1->setRange(0, int(qMin<qint64>(total, INT_MAX)));
        ProgressBar1->setValue(int(qMin<qint64>(done, INT_MAX)));
        QCoreApplication::processEvents();
    };
    m_engine.onProgress = [this](qint64 position, qint64 maximum) {
        // The bar counts in kilobytes past what an int holds.
        const int scale = maximum > INT_MAX ? 1024 : 1;
        ProgressBar1->setRange(0, int(maximum / scale));
        ProgressBar1->setValue(int(position / scale));
    };

    // Centres the window on the primary screen; without a screen it stays where Qt put it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::fitColumns()
{
    // Versions as wide as the listed ones, sizes and states as their widest
    // text. The file name has the rest, whatever the names: 大小 and 状态 are what
    // tell the clerk which file failed, so a long name is cut (and shown whole
    // in its tooltip) rather than push them out of view.
    const QFontMetrics fm(ListView1->font());
    // Cell padding: the focus-frame margin plus one on each side, plus 8.
    const int pad = 2 * (ListView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1) + 1) + 8;
    const int headerPad = 2 * ListView1->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, ListView1->header()) + 8;
    auto widest = [&](int column, const QStringList &samples) {
        // A column is never narrower than its header text plus the header margins; samples can
        // only widen it.
        int w = QFontMetrics(ListView1->header()->font()).horizontalAdvance(ListView1->headerItem()->text(column)) + headerPad;
        for (const QString &sample : samples)
            w = qMax(w, fm.horizontalAdvance(sample) + pad);
        return w;
    };
    // The sample keeps a minimum width even when no rows are listed.
    QStringList versions{QStringLiteral("V88.88")};
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        versions << ListView1->topLevelItem(i)->text(VerColumn);
    ListView1->setColumnWidth(VerColumn, widest(VerColumn, versions));
    // Fixed samples, so the width does not change as sizes arrive from the engine.
    ListView1->setColumnWidth(SizeColumn, widest(SizeColumn, {QStringLiteral("8888.88MB"), QStringLiteral("8888.88KB")}));
    ListView1->setColumnWidth(StatusColumn, widest(StatusColumn, {QStringLiteral("完成"), QStringLiteral("失败"), QStringLiteral("8888.88KB")}));
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing again later, after a minimize or when a second start raises the window, must not run
    // a second check.
    if (m_shown)
        return;
    m_shown = true;
    // The list is fetched once the window is on screen.
    QTimer::singleShot(0, this, &TfrmMain::FormShow);
}

void TfrmMain::FormShow()
{
    CheckNewFiles();
}

// Reads and compares the version list, then fills the list and picks the label text; the wait
// cursor is restored on both the error path and the normal path.
void TfrmMain::CheckNewFiles()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // While set, a close request aborts the engine instead of closing the window.
    m_busy = true;
    Label1->setText(kReading);
    Button2->setEnabled(false);
    try {
        m_engine.CheckNewFiles();
    } catch (const VersionConversionError &e) {
        m_busy = false;
        QApplication::restoreOverrideCursor();
        ListView1->clear();
        // The list was not read: nothing says the program is current.
        Label1->setText(QStringLiteral("无法读取升级服务器的版本列表，不能升级。"));
        Dialogs::error(e.chinese, Title, this);
        return;
    }
    m_busy = false;
    // The old rows go before ShowNewFiles rebuilds them, so item indices match engine rows again.
    ListView1->clear();
    ProgressBar1->setValue(0);
    QApplication::restoreOverrideCursor();
    ShowNewFiles();
    // A folder error takes precedence; when one is present, any server error is not shown.
    if (!m_engine.folderError().isEmpty()) {
        Label1->setText(QStringLiteral("无法写入程序目录，不能升级。"));
        Dialogs::error(m_engine.folderError(), Title, this);
    } else if (!m_engine.serverError().isEmpty()) {
        // No list came: the label says which server and why, in the list's room.
        ListView1->hide();
        Label1->setWordWrap(true);
        Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Height is the list's bottom (32 + 150 - 1 = 181) minus 8, or 173 px, so the label covers
        // its own strip and the hidden list.
        Label1->setGeometry(76, 8, 387, ListView1->geometry().bottom() - 8);
        Label1->setText(m_engine.serverError());
    }
    // Refusals are reported even after either error.
    reportRefused(m_engine.refused());
    // A close that was asked for during the check is carried out now.
    if (m_closeRequested)
        close();
}

// Adds one item per engine row, in order, so showRow can use a row number as an item index; size
// and status stay empty until the engine reports them.
void TfrmMain::ShowNewFiles()
{
    for (const LiveUpdate::Row &r : m_engine.rows())
        new QTreeWidgetItem(ListView1, {r.file.FileName, r.file.Ver, QString(), QString(), r.file.FilePath});
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        // The tooltip holds the full name, because the cell elides the middle of long names.
        ListView1->topLevelItem(i)->setToolTip(NameColumn, ListView1->topLevelItem(i)->text(NameColumn));
        ListView1->topLevelItem(i)->setTextAlignment(VerColumn, Qt::AlignCenter);
        ListView1->topLevelItem(i)->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        ListView1->topLevelItem(i)->setTextAlignment(StatusColumn, Qt::AlignCenter);
    }
    // Refit because the version column depends on the versions just listed.
    fitColumns();
    if (!m_engine.rows().isEmpty()) {
        Label1->setText(QStringLiteral("发现新的版本，可以进行升级了!"));
        Button3->setText(QStringLiteral("下次再说(&C)"));
        Button2->setEnabled(true);
    } else {
        Label1->setText(kNothingNew);
        Button2->setEnabled(false);
    }
}

void TfrmMain::showRow(int row)
{
    // A row with no item, for example after the list was cleared, is ignored.
    QTreeWidgetItem *item = ListView1->topLevelItem(row);
    if (!item)
        return;
    const LiveUpdate::Row &r = m_engine.rows().at(row);
    item->setText(SizeColumn, r.sizeText);
    item->setText(StatusColumn, r.status);
}

// Builds the refusal message; the log is written every time, but the text only points to it when
// some item does not appear whole.
QString TfrmMain::refusedText(const QStringList &refused)
{
    QString text = QStringLiteral("以下升级项目已被拒绝：\n") + MessageText::items(refused, QStringLiteral("\n"), MessageText::RowColumns);
    // allWhole holds only when there are at most MessageText::ShownItems items and
    // MessageText::value leaves each of them unchanged.
    const bool allWhole = refused.size() <= MessageText::ShownItems
                          && std::all_of(refused.cbegin(), refused.cend(), [](const QString &r) {
                                 return MessageText::value(r, MessageText::RowColumns) == r;
                             });
    // What the box cannot show whole is read in the update's log.
    const QString log = m_engine.writeLog(refused);
    if (!allWhole)
        text += log.isEmpty() ? QStringLiteral("\n（无法写入升级记录，其余项目无法列出）")
                              : QStringLiteral("\n全部 %1 项见升级记录 %2").arg(refused.size()).arg(QDir::toNativeSeparators(log));
    return text;
}

void TfrmMain::reportRefused(const QStringList &refused)
{
    // Nothing is shown when no item was refused.
    if (!refused.isEmpty())
        Dialogs::warning(refusedText(refused), Title, this);
}

void TfrmMain::Button2Click()
{
    // Guards against re-entry while a download or check is still running.
    if (m_busy)
        return;
    Button3->setText(QStringLiteral("中止关闭(&C)"));
    Button2->setEnabled(false);
    m_busy = true;
    // Runs synchronously; the window stays responsive only through the onWork callback.
    const LiveUpdate::Pass pass = m_engine.DownloadFiles();
    m_busy = false;
    // Re-enabled so that a failed download can be retried.
    Button2->setEnabled(true);
    if (!pass.ok) {
        // Nothing is being fetched any more, and nothing was finished.
        ProgressBar1->setValue(0);
        Button3->setText(QStringLiteral("下次再说(&C)"));
    }
    // A named file and error take precedence over the generic failure box.
    if (!pass.errorText.isEmpty()) {
        Dialogs::error(QStringLiteral("下载文件 %1 失败：%2\n\n升级未完成，没有替换任何文件。").arg(pass.fileName, pass.errorText),
                       Title, this);
    } else if (!pass.ok) {
        Dialogs::message(QStringLiteral("文件下载出错，请按<升级>按钮重新下载!"), QStringLiteral("错误"), Dialogs::Critical, Dialogs::Ok,
                         Dialogs::Ok, this);
    }
    // A close requested during the download is honoured after the report and before anything is
    // replaced.
    if (m_closeRequested) {
        close();
        return;
    }
    if (!pass.ok)
        return;
    // From here on the update runs to its end, so it cannot be started again.
    Button2->setEnabled(false);
    KillMainProgram();
    // A true result gets the message that a restart is needed to finish.
    if (m_engine.ReplaceFiles())
        Dialogs::message(QStringLiteral("要更新的文件正在使用中，需要重启才能完成升级!"), QStringLiteral("提示"), Dialogs::Warning,
                         Dialogs::Ok, Dialogs::Ok, this);
    finish();
}

void TfrmMain::KillMainProgram()
{
    // One warning box is shown before each process is terminated, so several running copies mean
    // several boxes.
    for (const qint64 pid : m_engine.mainProcesses()) {
        Dialogs::message(QStringLiteral("正在运行主程序将被强制关闭，以便进行升级！"), QStringLiteral("提示"), Dialogs::Warning,
                         Dialogs::Ok, Dialogs::Ok, this);
        Processes::terminate(pid);
    }
}

// Unpacks the main archive, installs the version list, runs and deletes the listed files, reports
// the outcome, and closes the window.
void TfrmMain::finish()
{
    QStringList refused;
    // The window paints and shows how far the work is; a close waits for its end.
    m_busy = true;
    const LiveUpdate::Unpack unpacked = m_engine.UnpackMainArchive(&refused);
    // Without the extractor the method returns early: no version list is installed, nothing is run
    // or deleted, and the window stays open.
    if (unpacked == LiveUpdate::Unpack::NoExtractor) {
        m_busy = false;
        Dialogs::message(QStringLiteral("在当前目录没找到 UnZLib.DLL 文件!"), QStringLiteral("错误"), Dialogs::Critical, Dialogs::Ok,
                         Dialogs::Ok, this);
        return;
    }
    // Only an update that is in says so in the local list; a failed one is offered again.
    if (unpacked != LiveUpdate::Unpack::Failed)
        m_engine.InstallVersionList();
    // Refusals from running and from deleting files are added after the ones from unpacking.
    refused << m_engine.RunExeCapp() << m_engine.DeleteDelFiles();
    m_busy = false;
    // What was refused is named in the closing message itself.
    const QString left = refused.isEmpty() ? QString() : QStringLiteral("\n\n") + refusedText(refused);
    if (unpacked == LiveUpdate::Unpack::Failed) {
        // The program folder holds the new files but not the archive's: the
        // clerk must not be told the update is in.
        Dialogs::error(QStringLiteral("解压文件 %1 失败：%2\n\n在线升级未完成：该文件已删除，其中的文件没有更新；下次升级时将重新提供这次升级的文件。")
                               .arg(LiveUpdate::MainRarName, m_engine.unpackError())
                           + left,
                       Title, this);
    } else {
        // The icon turns into a warning when any item was refused.
        Dialogs::message(QStringLiteral("在线升级完成，请重新启动程序!") + left, QStringLiteral("提示"),
                         refused.isEmpty() ? Dialogs::Information : Dialogs::Warning, Dialogs::Ok, Dialogs::Ok, this);
    }
    // m_busy is false by now, so closeEvent accepts the close.
    close();
}

void TfrmMain::Button3Click()
{
    if (m_busy) {
        // The running transfer ends first; its handler closes the window.
        m_closeRequested = true;
        m_engine.abort();
        return;
    }
    close();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        m_closeRequested = true;
        m_engine.abort();
        // The close is refused while busy; the method that set m_busy closes the window once it
        // returns.
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
}

// Returns the single-instance key for a program folder.
QString instanceKey(const QString &appPath)
{
    // One updater per program folder: another folder's is another program's.
    const QString folder = QFileInfo(appPath).canonicalFilePath();
    // Only the first 16 hex characters of the SHA-1 are kept, so each folder gets a short
    // fixed-length suffix.
    const QByteArray tag = QCryptographicHash::hash((folder.isEmpty() ? QDir::cleanPath(appPath) : folder).toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return SingleInstance::keyFor(MutexName + QLatin1Char('-') + QString::fromLatin1(tag));
}

int RunUpdater(int argc, char *argv[])
{
    // The folder of this executable, known before any application object exists.
    const QString appPath = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() + QLatin1Char('/');
    SingleInstance instance(instanceKey(appPath));
    // Failing to claim means an updater for this folder is already running: it is signalled and
    // this process exits with 0.
    if (!instance.claim()) {
        instance.sendMessage(1);
        return 0;
    }
    // The application object is created only after the claim, so a second start never builds a
    // window.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TfrmMain window(appPath);
    // A signal from a second start restores the window from minimized and brings it to the front.
    QObject::connect(&instance, &SingleInstance::messageReceived, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    instance.listen();
    window.show();
    return app.exec();
}

} // namespace Brislow
