// The text-extraction helpers: the input cut at zero bytes into a text and markers.
#include "foundation/TextExtract.h"
#include "fuzz/FuzzFiles.h"

// Zero bytes split the input into fields; value() turns any missing field into an empty one, so an
// input with no zero byte is all text with empty markers and a length of 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> f = FuzzFiles::bytes(data, size).split('\0');
    const auto field = [&](int i) { return GbkString(f.value(i)); };
    const GbkString text = field(0);
    // The first byte of the sixth field gives a length from 0 to 255, and an empty or missing
    // sixth field gives 0.
    const int maxLen = f.value(5).isEmpty() ? 0 : uchar(f.value(5).at(0));
    TextExtract::getMidText(text, maxLen, field(1), field(2));
    GbkString rest;
    TextExtract::cutMidText(text, maxLen, field(1), field(2), rest, true, false);
    TextExtract::cutMidText(text, maxLen, field(1), field(2), rest, false, true);
    GbkString right;
    // The parity of the input size picks the last flag, so both of its settings get inputs.
    TextExtract::splitAtMarkers(text, field(1), field(2), field(3), field(4), right, size % 2);
    const int last = TextExtract::lastPos(field(1), text);
    // The fuzzer requires lastPos, given these arguments, to return a position from 0 to the
    // text's size; anything else aborts.
    if (last < 0 || last > text.size())
        std::abort();
    TextExtract::lastPos(text, field(1));
    TextExtract::lastPosBefore(field(1), field(2), text);
    QStringList list;
    SplitString(text.toUnicode(), field(1).toUnicode(), &list);
    return 0;
}
