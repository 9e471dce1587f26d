// Cutting every field out of a collected page with the extraction helpers: the
// cost must grow linearly with the page, and one search must run at memory speed.
#include "foundation/TextExtract.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct Field {
    GbkString begin, end;
    int maxLen;
};

GbkString gbk(const char *utf8)
{
    return GbkString::fromUnicode(QString::fromUtf8(utf8));
}

// A seller page of order rows, as the browser hands it over, about `bytes` long.
GbkString makePage(int bytes)
{
    GbkString page = gbk("http://127.0.0.1/trade/sold_list.htm<HTML><BODY><TABLE>\r\n");
    int n = 0;
    while (page.size() < bytes) {
        page.append(gbk("<TR><TD class=order>订单号：31000000"));
        page.append(GbkString::fromUnicode(QString::number(100000 + n++)));
        page.append(gbk("</TD><TD>买家：张三丰</TD><TD>收货地址：广东省 广州市 天河区 天河路1号，510000</TD>"
                        "<TD class=money>128.50</TD><TD>状态：<SPAN>等待卖家发货</SPAN></TD>"
                        "<TD>宝贝：纯棉短袖T恤 红色 M码 ×2</TD></TR>\r\n"));
    }
    page.append(gbk("</TABLE><DIV id=end>页尾</DIV></BODY></HTML>"));
    return page;
}

// Walks the page once per field, as the collection engine does, and counts the values.
long cutAllFields(const GbkString &page, const QList<Field> &fields)
{
    long values = 0;
    for (const Field &f : fields) {
        int pos = 0;
        for (TextExtract::MidCut c = TextExtract::findMid(page, pos, f.maxLen, f.begin, f.end); c.found;
             c = TextExtract::findMid(page, pos, f.maxLen, f.begin, f.end)) {
            if (!page.mid(c.valueBegin, c.valueEnd - c.valueBegin).trimmed().isEmpty())
                ++values;
            pos = c.next;
        }
    }
    return values;
}

// Best of a few runs, so that a stray pause does not pass for growth.
double cutSeconds(int bytes, const QList<Field> &fields, long *values)
{
    const GbkString page = makePage(bytes);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        *values = cutAllFields(page, fields);
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main()
{
    const QList<Field> fields = {
        {gbk("订单号："), gbk("</TD>"), 30},
        {gbk("买家："), gbk("</TD>"), 30},
        {gbk("收货地址："), gbk("</TD>"), 160},
        {gbk("<TD class=money>"), gbk("</TD>"), 20},
        {gbk("状态：<SPAN>"), gbk("</SPAN>||</TD>"), 30},
        {gbk("宝贝："), gbk("</TD>"), 100},
    };
    const int mb = 1024 * 1024;

    long v1 = 0, v4 = 0;
    const double t1 = cutSeconds(mb, fields, &v1);
    const double t4 = cutSeconds(4 * mb, fields, &v4);
    std::printf("cut every field, 1 MB page: %8.2f ms  (%ld values)\n", t1 * 1e3, v1);
    std::printf("cut every field, 4 MB page: %8.2f ms  (%ld values)\n", t4 * 1e3, v4);
    std::printf("4 MB / 1 MB time ratio:     %8.2f  (linear: about 4)\n", t4 / t1);

    // One search over the whole page: a marker found only at its end.
    const GbkString page = makePage(4 * mb);
    const GbkString begin = gbk("<DIV id=end>"), end = gbk("</DIV>");
    const int rounds = 20;
    QElapsedTimer t;
    QString last;
    t.start();
    for (int i = 0; i < rounds; ++i)
        last = TextExtract::getMidText(page, 20, begin, end).toUnicode();
    const double s = double(t.nsecsElapsed()) / 1e9;
    // The floor: a plain byte search for the same marker.
    t.start();
    // Every hit is summed: memmem is pure, so a loop keeping only the last
    // result let the compiler drop the other calls.
    qint64 hits = 0;
    const void *hit = nullptr;
    for (int i = 0; i < rounds; ++i) {
        const char *start = page.bytes().constData() + (i & 1);
        hit = memmem(start, page.size() - (i & 1), begin.bytes().constData(), begin.size());
        hits += hit ? static_cast<const char *>(hit) - start : -1;
    }
    const double floor = double(page.size()) * rounds / mb / (double(t.nsecsElapsed()) / 1e9);
    std::printf("single search over 4 MB:    %8.0f MB/s  (found \"%s\")\n",
                double(page.size()) * rounds / mb / s, qPrintable(last));
    std::printf("plain byte search (floor):  %8.0f MB/s  (found %d; target: single search at memory speed, "
                "%.2f x floor)\n",
                floor, hit ? 1 : 0, double(page.size()) * rounds / mb / s / floor);
    std::printf("  (offsets summed: %lld)\n", static_cast<long long>(hits));

    // The same through the string interface, which converts the page at each call.
    const QString text = page.toUnicode();
    t.start();
    last = TextExtract::getMidText(text, 20, QStringLiteral("<DIV id=end>"), QStringLiteral("</DIV>"));
    std::printf("one QString call over 4 MB: %8.2f ms  (includes the GBK conversion)\n",
                double(t.nsecsElapsed()) / 1e6);
    return 0;
}
