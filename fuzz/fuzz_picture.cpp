// Pictures from outside (a design's, a product's): a picture is decoded only
// after its pixels were counted from its header, so none decodes to more pixels
// than its budget saw. The work it caused is the fuzzer's signal (FuzzWork).
#include "fuzz/FuzzFiles.h"
#include "platform/report/Pictures.h"
#include <QBuffer>
#include <QGuiApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_picture";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);   // the picture formats' plugins
    }();
    (void)app;
    QByteArray bytes = FuzzFiles::bytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    WorkBudget budget;
    const qint64 start = FuzzWork::threadNanoseconds();
    QString error;
    const QImage image = Pictures::read(&buffer, {}, budget, QStringLiteral("P"), &error);
    if (!image.isNull() && qint64(image.width()) * image.height() > budget.spent(WorkBudget::Pixels)) {
        fprintf(stderr, "decoded %d x %d pixels, counted %lld\n", image.width(), image.height(), qlonglong(budget.spent(WorkBudget::Pixels)));
        std::abort();
    }
    FuzzWork::doneTimed(budget, FuzzWork::threadNanoseconds() - start);
    return 0;
}
