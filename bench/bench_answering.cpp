// What the clerk waits for where a file could make the program stop answering:
// 从Excel中导入 opening a workbook of 256 sheets named with 80,000 characters
// each (target: a few hundred ms, 300 ms), and the program's start up to the
// login with a Setting.INI of 10 MB (target 1 s). Beside each, floors measured
// in the same run: the window on a workbook of one short sheet name and the
// file's parts inflated; the start with the shipped Setting.INI and the 10 MB
// file read once. Times are the median of five, wall clock and CPU.
// `bench_answering import` or `bench_answering login` measures only that one.
#include "bench/BenchStart.h"
#include "orders/imports/forms/GetExcel.h"
#include "platform/ini/IniFile.h"
#include "shell/Login.h"
#include "shell/ProgramStart.h"
#include "tests/support/ProgramFolder.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figure {
    double wall = 0, cpu = 0;
};

// The median of five runs of `run` (wall clock and CPU time in ms).
Figure median(const std::function<void()> &run)
{
    QList<double> walls, cpus;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        run();
        walls << t.nsecsElapsed() / 1e6;
        cpus << cpuMs() - c;
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls.at(2), cpus.at(2)};
}

void print(const char *what, const Figure &f, const char *target = nullptr)
{
    std::printf("%-58s %8.0f ms (CPU %6.0f ms)%s%s\n", what, f.wall, f.cpu, target ? "  target " : "", target ? target : "");
}

// 从Excel中导入 as the order list opens it on `path`, shown with its tabs laid out.
void openImportWindow(const QString &path)
{
    TfrmGetExcel dlg;
    dlg.OpenWorkbook(path);
    dlg.show();
    dlg.TabSet1->sizeHint();
    QCoreApplication::processEvents();
}

// Every part the workbook packs, inflated through libarchive.
void inflate(const QString &path)
{
    archive *a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 1 << 16) == ARCHIVE_OK) {
        archive_entry *entry = nullptr;
        static char buffer[1 << 16];
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK)
            while (archive_read_data(a, buffer, sizeof buffer) > 0) {
            }
    }
    archive_read_free(a);
}

// A Setting.INI of `bytes`: the shipped settings and sections of print templates.
void growSettings(const QString &file, qint64 bytes)
{
    QFile f(file);
    if (!f.open(QIODevice::Append))
        qFatal("cannot write %s", qPrintable(file));
    for (int i = 0; f.size() < bytes; ++i)
        f.write("\r\n[PrintTemplate" + QByteArray::number(i) + "]\r\nLeft=12\r\nTop=30\r\nPrinter=\\\\SERVER\\HP LaserJet "
                + QByteArray::number(i) + "\r\nCopies=1\r\n");
    f.close();
    // As a shop has it: written some time ago, not a moment before the start.
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime);
}

// The program's start in `folder` up to its login window.
void startToLogin(const QString &folder)
{
    bool reached = false;
    ProgramStart start(folder);
    start.runLoginDialog = [&reached](TfrmLogin &) {
        reached = true;
        return int(QDialog::Rejected);
    };
    start.start();
    if (!reached)
        qFatal("the start never reached its login");
    delete DM;
    DM = nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchStart::useOffscreen();
    QApplication app(argc, argv);
    ScriptedDialogs answers;

    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString longNames = qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/sheet-xlsx/x21-256-long-sheet-names.xlsx");
    QTemporaryDir dir;
    const QString oneSheet = dir.filePath(QStringLiteral("one.csv"));
    {
        QFile f(oneSheet);
        f.open(QIODevice::WriteOnly);
        f.write("订单号,姓名,地址\r\nT1,Wang,Hangzhou\r\n");
    }
    if (only.isEmpty() || only == QLatin1String("import")) {
        print("import window, 256 sheets of 80,000-character names", median([&] { openImportWindow(longNames); }), "<= 300 ms");
        print("  floor: the window on a one-sheet file", median([&] { openImportWindow(oneSheet); }));
        print("  floor: the workbook's parts inflated", median([&] { inflate(longNames); }));
    }
    if (!only.isEmpty() && only != QLatin1String("login"))
        return 0;

    // Each start on a folder of its own, as a shop's: nothing read before is held.
    std::vector<std::unique_ptr<ProgramFolder>> folders;
    auto fresh = [&folders](qint64 settingBytes) {
        folders.push_back(std::make_unique<ProgramFolder>());
        if (!folders.back()->isValid())
            qFatal("no program folder");
        if (settingBytes > 0)
            growSettings(folders.back()->filePath(QStringLiteral("Setting.INI")), settingBytes);
        return folders.back()->path();
    };
    QStringList large, shipped;
    for (int i = 0; i < 5; ++i) {
        large << fresh(10 << 20);
        shipped << fresh(0);
    }
    print("start to the login, Setting.INI of 10 MB", median([&] { startToLogin(large.takeFirst()); }), "<= 1000 ms");
    print("  floor: start to the login, the shipped Setting.INI", median([&] { startToLogin(shipped.takeFirst()); }));
    const QString settings = folders.front()->filePath(QStringLiteral("Setting.INI"));
    print("  floor: the 10 MB Setting.INI read once", median([&] {
              QFile f(settings);
              f.open(QIODevice::ReadOnly);
              IniFile::fromBytes(f.readAll());
          }));
    return 0;
}
