// Report designs in our XML: what reads must write and read back the same; the
// work a design costs is the fuzzer's signal (FuzzWork).
#include "fuzz/FuzzFiles.h"
#include "platform/report/ReportDesignXml.h"
#include <QGuiApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_reportxml";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);   // fonts and pictures need it
    }();
    (void)app;
    ReportDesign design;
    WorkBudget budget;
    const bool read = ReportDesignXml::read(FuzzFiles::bytes(data, size), design, nullptr, &budget);
    FuzzWork::done(budget);
    if (!read)
        return 0;
    const QByteArray once = ReportDesignXml::write(design);
    ReportDesign again;
    QString error;
    if (!ReportDesignXml::read(once, again, &error) || ReportDesignXml::write(again) != once) {
        fprintf(stderr, "round trip: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
