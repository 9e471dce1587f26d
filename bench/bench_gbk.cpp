// Marker searches over a 4 MB page: they must run at memory-scan speed.
#include "platform/text/GbkString.h"
#include <QElapsedTimer>
#include <cstdio>

namespace {

void report(const char *what, const GbkString &page, int rounds, qint64 ns, int result)
{
    const double mbps = double(page.size()) * rounds / (1024.0 * 1024.0) / (double(ns) / 1e9);
    std::printf("%-40s %8.0f MB/s  (result %d)\n", what, mbps, result);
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
