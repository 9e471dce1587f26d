// Marker searches over a 4 MB page: they must run at memory-scan speed, the
// speed of a plain byte search (memmem) over the same page, measured first.
#include "platform/text/GbkString.h"
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

namespace {

double g_floor = 0;   // MB/s of the plain byte search

void report(const char *what, const GbkString &page, int rounds, qint64 ns, int result)
{
    const double mbps = double(page.size()) * rounds / (1024.0 * 1024.0) / (double(ns) / 1e9);
    std::printf("%-40s %8.0f MB/s  %5.2f x floor (target: memory-scan speed)  (result %d)\n", what, mbps,
                mbps / g_floor, result);
}

} // namespace

int main()
{
    const GbkString row = GbkString::fromUnicode(QString::fromUtf8(
        "<TR><TD class=c1>订单编号：1234567890</TD><TD>收货人：张三，广东省广州市天河区</TD></TR>\r\n"));
    GbkString page;
    while (page.size() < 4 * 1024 * 1024)
        page.append(row);
    const GbkString rare = GbkString::fromUnicode(QString::fromUtf8("<TD>尾部标记</TD>"));
    page.append(rare);

    // Pure Chinese text where every candidate hit straddles two characters.
    const GbkString han = GbkString::fromUnicode(QString(2 * 1024 * 1024, QChar(0x4E2D))); // D6 D0 ...
    const GbkString straddle(QByteArray("\xD0\xD6"));

    const int rounds = 20;
    QElapsedTimer t;
    int r = 0;

    t.start();
    // Every hit is summed: memmem is pure, so a loop keeping only the last
    // result let the compiler drop the other calls.
    qint64 hits = 0;
    const void *hit = nullptr;
    for (int i = 0; i < rounds; ++i) {
        const char *start = page.bytes().constData() + (i & 1);
        hit = memmem(start, page.size() - (i & 1), rare.bytes().constData(), rare.size());
        hits += hit ? static_cast<const char *>(hit) - start : -1;
    }
    g_floor = double(page.size()) * rounds / (1024.0 * 1024.0) / (double(t.nsecsElapsed()) / 1e9);
    std::printf("%-40s %8.0f MB/s  (floor: memmem, found %d, offsets %lld)\n", "plain byte search, rare marker",
                g_floor, hit ? 1 : 0, static_cast<long long>(hits));

    t.start();
    for (int i = 0; i < rounds; ++i)
        r = page.indexOf(rare);
    report("rare marker at the end", page, rounds, t.nsecsElapsed(), r);

    const GbkString td = GbkString::fromUnicode("</TD>");
    t.start();
    for (int i = 0; i < rounds; ++i) {
        r = 0;
        for (int p = page.indexOf(td); p >= 0; p = page.indexOf(td, p + td.size()))
            ++r;
    }
    report("walk every </TD>", page, rounds, t.nsecsElapsed(), r);

    t.start();
    for (int i = 0; i < rounds; ++i)
        r = han.indexOf(straddle);
    report("Chinese run, all hits misaligned", han, rounds, t.nsecsElapsed(), r);

    t.start();
    for (int i = 0; i < rounds; ++i)
        r = page.indexOf(rare, 0, Qt::CaseInsensitive);
    report("rare marker, case ignored", page, rounds, t.nsecsElapsed(), r);
    return 0;
}
