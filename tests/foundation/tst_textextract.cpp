/*
 * Tests the GBK-aware text routines: taking the value between a begin and an end marker within a
 * byte window, cutting that value out while keeping the rest, walking a page with findMid,
 * splitting at an ordered list of markers, finding the last byte position of a substring, and
 * splitting on a separator. The data-driven slots pass QString rows to the TDM functions. The
 * other slots call the TextExtract functions on GbkString bytes directly, so they can use bytes
 * that do not form valid characters. Windows are counted in GBK bytes, so a Chinese character
 * counts as two.
 */
#include "foundation/DataModule.h"
#include "foundation/TextExtract.h"
#include "platform/text/Gbk.h"
#include "tests/support/Bounded.h"
#include "tests/support/GuardedBytes.h"
#include <QtTest>

using namespace TextExtract;

namespace {
// Wraps the bytes unchanged, with no conversion from Unicode, so tests can build markers that
// split a character or texts that hold a lone lead byte.
GbkString raw(const QByteArray &bytes)
{
    return GbkString(bytes);
}
} // namespace

class TestTextExtract : public QObject {
    Q_OBJECT
private slots:
    void midText_data();
    void midText();
    void midTextKeepsWholeCharacters();
    void markersMatchOnlyAtCharacterStarts();
    void oddBytes();
    void cutMidText_data();
    void cutMidText();
    void cutMidTextRestMayBeTheText();
    void findMidWalksAPage();
    void splitAtMarkers_data();
    void splitAtMarkers();
    void lastPos_data();
    void lastPos();
    void lastPosIsPlainByteComparison();
    void longMarkerStaysInTheText_data();
    void longMarkerStaysInTheText();
    void splitString_data();
    void splitString();
    void splitStringLeavesListAlone();
};

void TestTextExtract::midText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");
    // An end written as "a||b" holds alternatives, and whichever alternative occurs first in the
    // text ends the value.
    QTest::newRow("total results") << "<rsp><total_results>57</total_results></rsp>" << 10 << "<total_results>"
                                   << "</total_results>" << "57";
    QTest::newRow("second alternative earlier") << "<b>xyz</i>more</u>" << 20 << "<b>" << "</u>||</i>" << "xyz";
    QTest::newRow("first alternative earlier") << "<b>xy</u>z</i>" << 20 << "<b>" << "</u>||</i>" << "xy";
    QTest::newRow("alternative missing") << "<b>xyz</i>" << 20 << "<b>" << "</u>||</i>" << "xyz";
    // "||" gives two empty alternatives and neither is ever found, so MaxLen 5 minus one keeps
    // four bytes.
    QTest::newRow("empty alternative never found") << "<b>abcdef" << 5 << "<b>" << "||" << "abcd";
    QTest::newRow("no end: MaxLen - 1") << "<b>abcdefghij" << 5 << "<b>" << "</b>" << "abcd";
    // The window is MaxLen plus the end length, 5 + 4 = 9 bytes. "</b>" ends at byte 14, so it is
    // ignored and 4 bytes are kept.
    QTest::newRow("end beyond window") << "<b>abcdefghij</b>" << 5 << "<b>" << "</b>" << "abcd";
    // "abcde</b>" is exactly 9 bytes, so the end marker ends on the window's last byte and still
    // counts.
    QTest::newRow("end fills window") << "<b>abcde</b>" << 5 << "<b>" << "</b>" << "abcde";
    // The whole end text "</u>||</i>" is 10 bytes, so the window is 4 + 10 = 14 and
    // "abcdefghij</i>" fits inside it.
    QTest::newRow("window counts the whole end text") << "<b>abcdefghij</i>" << 4 << "<b>" << "</u>||</i>"
                                                      << "abcdefghij";
    // MaxLen 0 becomes 20, so with no end, 20 - 1 = 19 bytes are kept.
    QTest::newRow("MaxLen 0 means 20") << "<b>" + QString(30, 'x') << 0 << "<b>" << "</b>" << QString(19, 'x');
    QTest::newRow("trimmed") << "<b> \t57\r\n</b>" << 10 << "<b>" << "</b>" << "57";
    QTest::newRow("first begin marker") << "<b>1</b><b>2</b>" << 10 << "<b>" << "</b>" << "1";
    QTest::newRow("begin missing") << "<a>1</a>" << 10 << "<b>" << "</b>" << "";
    // An empty begin marker gives an empty value; it does not match at the start of the text.
    QTest::newRow("empty begin") << "<a>1</a>" << 10 << "" << "</a>" << "";
    QTest::newRow("empty end") << "<a>12345" << 3 << "<a>" << "" << "12";
    QTest::newRow("empty text") << "" << 10 << "<a>" << "</a>" << "";
    QTest::newRow("text shorter than window") << "<a>ab" << 20 << "<a>" << "</a>" << "ab";
    QTest::newRow("begin at the very end") << "xx<a>" << 20 << "<a>" << "</a>" << "";
    // A negative MaxLen gives an empty value; unlike 0, it is not replaced by 20.
    QTest::newRow("negative MaxLen") << "<a>abc</a>" << -5 << "<a>" << "</a>" << "";
    // The window is 4 + 2 = 6 bytes, and the comma ends at byte 8, so it is not found. MaxLen - 1
    // = 3 bytes would split the second character, so only one character is kept.
    QTest::newRow("chinese counts two") << "收件人：张三丰，电话" << 4 << "收件人：" << "，" << "张";
    // With MaxLen 6 the window is 8 bytes, and the comma ends exactly at byte 8, so all three
    // characters are returned.
    QTest::newRow("chinese end in window") << "收件人：张三丰，电话" << 6 << "收件人：" << "，" << "张三丰";
    QTest::newRow("chinese markers") << "收件人：张三，电话" << 10 << "收件人：" << "，" << "张三";
}

void TestTextExtract::midText()
{
    QFETCH(QString, text);
    QFETCH(int, maxLen);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    QCOMPARE(TDM::GetMidText(text, maxLen, begin, end), expected);
}

void TestTextExtract::midTextKeepsWholeCharacters()
{
    // MaxLen 4 without end: 3 bytes would split 文; the value keeps 中 only.
    QCOMPARE(TDM::GetMidText("<b>中文字", 4, "<b>", "</b>"), QString("中"));
    // The window (MaxLen + 1 byte of "x") ends inside 文: the end marker after it is
    // outside, and no half character is returned.
    QCOMPARE(TDM::GetMidText("<b>a中文x", 3, "<b>", "x"), QString("a"));
    // The window is 5 + 1 = 6 bytes, "a中文" takes 5 of them, and "x" fills byte 6, so the end
    // marker is found.
    QCOMPARE(TDM::GetMidText("<b>a中文x", 5, "<b>", "x"), QString("a中文"));
}

void TestTextExtract::markersMatchOnlyAtCharacterStarts()
{
    // 中 is D6 D0, 文 is CE C4: "\xD0\xCE" straddles the two characters.
    const GbkString text = GbkString::fromUnicode("<b>中文</b>");
    // The begin bytes straddle two characters, so no begin is found and the value is empty.
    QCOMPARE(getMidText(text, 10, raw("\xD0\xCE"), raw("</b>")).bytes(), QByteArray());
    // The straddling end is not matched, so MaxLen - 1 = 2 bytes are kept, which is exactly the
    // first character.
    QCOMPARE(getMidText(text, 3, raw("<b>"), raw("\xD0\xCE")).toUnicode(), QString("中"));
    // An ASCII marker whose byte is the second half of a character is not found there.
    const GbkString trailA = raw("<b>\x81\x41</b>");   // 0x81 0x41 is one character
    // "A" is not matched, so no end is found, and the 9-byte cut is longer than the 6 bytes left,
    // so all of them are returned.
    QCOMPARE(getMidText(trailA, 10, raw("<b>"), raw("A")).bytes(), QByteArray("\x81\x41</b>"));
}

void TestTextExtract::oddBytes()
{
    // A lone lead byte at the end, a lead byte before a control byte, 0xFF: no crash,
    // and cuts still work around them.
    QCOMPARE(getMidText(raw("<b>ab\x81"), 10, raw("<b>"), raw("</b>")).bytes(), QByteArray("ab\x81"));
    // The lead byte does not take the newline as its second byte: the newline is trimmed, and
    // "</b>" right after it is still found.
    QCOMPARE(getMidText(raw("<b>\x81\n</b>"), 10, raw("<b>"), raw("</b>")).bytes(), QByteArray("\x81"));
    // Bytes that cannot start a character before the begin marker do not stop the search for it.
    QCOMPARE(getMidText(raw("\xFF\xFF<b>1</b>"), 10, raw("<b>"), raw("</b>")).bytes(), QByteArray("1"));
    QCOMPARE(getMidText(raw("\xFE<b>1</b>"), 10, raw("<b>"), raw("</b>")).bytes(), QByteArray("1"));
    GbkString rest;
    // MaxLen 2 keeps one byte, and that lone lead byte is returned as it is.
    QCOMPARE(TextExtract::cutMidText(raw("<b>\xD6"), 2, raw("<b>"), raw("</b>"), rest, false, false).bytes(), QByteArray("\xD6"));
}

void TestTextExtract::cutMidText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("keepEnd");
    QTest::addColumn<bool>("keepBefore");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rest");
    // keepEnd leaves the end marker at the front of the rest, and keepBefore puts the text before
    // the begin marker in front of the rest.
    QTest::newRow("plain") << "pre<b>val</b>post" << 20 << "<b>" << "</b>" << false << false << "val" << "post";
    QTest::newRow("keep end") << "pre<b>val</b>post" << 20 << "<b>" << "</b>" << true << false << "val" << "</b>post";
    QTest::newRow("keep before") << "pre<b>val</b>post" << 20 << "<b>" << "</b>" << false << true << "val" << "prepost";
    // With no begin, the value is empty and the rest is the whole text.
    QTest::newRow("begin missing") << "pre<a>val</a>" << 20 << "<b>" << "</b>" << false << true << "" << "pre<a>val</a>";
    // The window is 5 + 4 = 9 bytes, "ab</b>xxx". The rest stops where the window ends, so only
    // three x's remain out of thirty.
    QTest::newRow("rest ends with window") << "<b>ab</b>" + QString(30, 'x') << 5 << "<b>" << "</b>" << false << false
                                           << "ab" << "xxx";
    // With no end and keepEnd set, the rest is everything after the begin marker.
    QTest::newRow("no end, keep end") << "<b>abcdefgh" << 5 << "<b>" << "</b>" << true << false << "abcd" << "abcdefgh";
    // Here the rest starts 3 bytes after the begin marker, so it overlaps the 4-byte value by one
    // byte.
    QTest::newRow("no end, drop end length - 1") << "<b>abcdefgh" << 5 << "<b>" << "</b>" << false << false << "abcd"
                                                 << "defgh";
    // With no end the rest still starts at a character start and holds both characters.
    QTest::newRow("no end, whole character kept") << "<b>中文" << 3 << "<b>" << "，" << false << false << "中" << "中文";
    // Unlike GetMidText, CutMidText treats "||" as one literal end marker.
    QTest::newRow("|| is no alternative") << "<b>ab||cd" << 20 << "<b>" << "||" << false << false << "ab" << "cd";
    // keepEnd leaves the closing comma in the rest, so the next call can use it as its begin
    // marker.
    QTest::newRow("address part") << "，张三，13800000000，" << 300 << "，" << "，" << true << false << "张三"
                                  << "，13800000000，";
}

void TestTextExtract::cutMidText()
{
    QFETCH(QString, text);
    QFETCH(int, maxLen);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(bool, keepEnd);
    QFETCH(bool, keepBefore);
    QFETCH(QString, value);
    QFETCH(QString, rest);
    // Starting from "untouched" proves that every row overwrites the rest.
    QString r = "untouched";
    QCOMPARE(TDM::CutMidText(text, maxLen, begin, end, r, keepEnd, keepBefore), value);
    QCOMPARE(r, rest);
}

void TestTextExtract::cutMidTextRestMayBeTheText()
{
    GbkString rest = GbkString::fromUnicode("，a，b，c");
    const GbkString comma = GbkString::fromUnicode("，");
    QStringList values;
    for (int i = 0; i < 4; ++i)
        values << TextExtract::cutMidText(rest, 300, comma, comma, rest, true, false).toUnicode();
    QCOMPARE(values, (QStringList{"a", "b", "c", ""}));
}

void TestTextExtract::findMidWalksAPage()
{
    const GbkString page = GbkString::fromUnicode("<tid>1</tid><x/><tid>22</tid><tid>333");
    const GbkString b = raw("<tid>"), e = raw("</tid>");
    QStringList got;
    int pos = 0;
    // Each search restarts at c.next, the position past the last cut. The final "<tid>333" has no
    // end marker, yet it is still found, with its value running up to the window.
    for (MidCut c = findMid(page, pos, 10, b, e); c.found; c = findMid(page, pos, 10, b, e)) {
        got << page.mid(c.valueBegin, c.valueEnd - c.valueBegin).toUnicode();
        // Checks that each step moves forward, so the loop always ends.
        QVERIFY(c.next > pos);
        pos = c.next;
    }
    QCOMPARE(got, (QStringList{"1", "22", "333"}));
}

void TestTextExtract::splitAtMarkers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<bool>("keepMark");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    // The four markers are tried in list order.
    const QStringList province{"省", "自治区", "特别行政区", " "};
    QTest::newRow("province") << "广东省广州市天河区" << province << false << "广东省" << "广州市天河区";
    // Without keepMark, the matched marker belongs to the left part (row "province") or is dropped
    // entirely (row "autonomous region").
    QTest::newRow("autonomous region dropped") << "内蒙古自治区呼和浩特市" << province << false << "内蒙古" << "呼和浩特市";
    // When no marker matches, the left part is empty and the right part is the whole text.
    QTest::newRow("none found") << "上海市浦东新区" << province << false << "" << "上海市浦东新区";
    // The blank comes before "省" in the text, but "省" is earlier in the list, so it wins.
    QTest::newRow("order wins over position") << "甲 乙省丙" << province << false << "甲 乙省" << "丙";
    QTest::newRow("keep mark in right") << "香港特别行政区九龙" << province << true << "香港" << "特别行政区九龙";
    QTest::newRow("blank closes part") << "北京 朝阳区" << province << false << "北京" << "朝阳区";
    // Empty markers are skipped rather than matching at position 0.
    QTest::newRow("empty markers skipped") << "a市b" << QStringList{"", "", "市", ""} << false << "a市" << "b";
    QTest::newRow("empty text") << "" << province << false << "" << "";
}

void TestTextExtract::splitAtMarkers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, marks);
    QFETCH(bool, keepMark);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QString r;
    // SplitAtMarkers takes exactly four markers, so every row's list has four entries.
    QCOMPARE(TDM::SplitAtMarkers(text, marks[0], marks[1], marks[2], marks[3], r, keepMark), left);
    QCOMPARE(r, right);
}

void TestTextExtract::lastPos_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("lastPos");
    QTest::addColumn<int>("lastPosBefore");
    // Positions are 1-based byte offsets, and 0 means not found. With an empty "before" these rows
    // give the first occurrence for LastPosBefore, which is 1 for "abxab".
    QTest::newRow("ab in abxab") << "ab" << "" << "abxab" << 4 << 1;
    QTest::newRow("absent") << "zz" << "" << "abxab" << 0 << 0;
    QTest::newRow("empty sub") << "" << "" << "abxab" << 0 << 0;
    // The two-byte character moves "ab" to byte 3.
    QTest::newRow("bytes after chinese") << "ab" << "" << "中ab" << 3 << 3;
    QTest::newRow("before the marker") << "a" << "<" << "xa a<a" << 6 << 4;
    // The occurrence "a<" at byte 2 ends on the marker's own byte and is still counted.
    QTest::newRow("ending on the marker's first byte") << "a<" << "<" << "xa<" << 2 << 2;
    QTest::newRow("before absent") << "a" << "<" << "xa a" << 4 << 0;
    // Bytes: a=1, 省=2–3, a=4, 市=5–6, a=7. The last "a" is at 7, and the last one before 市 is at 4.
    QTest::newRow("chinese before") << "a" << "市" << "a省a市a" << 7 << 4;
}

void TestTextExtract::lastPos()
{
    QFETCH(QString, sub);
    QFETCH(QString, before);
    QFETCH(QString, s);
    QFETCH(int, lastPos);
    QFETCH(int, lastPosBefore);
    QCOMPARE(TDM::LastPos(sub, s), lastPos);
    QCOMPARE(TDM::LastPosBefore(sub, before, s), lastPosBefore);
}

void TestTextExtract::lastPosIsPlainByteComparison()
{
    // Unlike the other searches, LastPos also finds bytes straddling two characters.
    QCOMPARE(TextExtract::lastPos(raw("\xD0\xCE"), GbkString::fromUnicode("中文")), 2);
}

// A marker longer than the text: nothing before the text may be read. The text
// starts a page of memory whose page before cannot be read.
void TestTextExtract::longMarkerStaysInTheText_data()
{
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("lastPos");
    QTest::newRow("marker longer than the text") << QByteArray("<b>price") << QByteArray("price") << 0;
    // The file that found it: a text, a zero byte, a marker longer than the text, ...
    QFile f(qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/textextract/lastpos-oob.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = f.readAll().split('\0');
    // Needs at least three fields, with the second field longer than the first, so that the first
    // row really uses a marker longer than its text.
    QVERIFY(fields.size() > 2 && fields.at(1).size() > fields.at(0).size());
    QTest::newRow("lastpos-oob.bin") << fields.at(1) << fields.at(0) << 0;
    // lastIndexOf is 0-based and returns -1 when the marker is absent, so adding one gives the
    // 1-based position or 0.
    QTest::newRow("lastpos-oob.bin, the other way") << fields.at(0) << fields.at(1) << int(fields.at(1).lastIndexOf(fields.at(0))) + 1;
}

void TestTextExtract::longMarkerStaysInTheText()
{
    QFETCH(QByteArray, marker);
    QFETCH(QByteArray, text);
    QFETCH(int, lastPos);
    // Receives the message that QVERIFY2 prints when the guarded run fails.
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     // The lookups below read only guarded.bytes(), the copy that sits after the
                     // unreadable page.
                     const GuardedBytes guarded(text);
                     QCOMPARE(TextExtract::lastPos(raw(marker), raw(guarded.bytes())), lastPos);
                     // Only the text's first byte lies before its first byte: no marker fits there.
                     QCOMPARE(TextExtract::lastPosBefore(raw(marker), raw(text.left(1)), raw(guarded.bytes())), 0);
                 },
                 &why),
             qPrintable(why));
}

void TestTextExtract::splitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QStringList>("items");
    // Each piece between separators becomes an item. A trailing separator adds an empty last item,
    // and a text with no separator gives one item.
    QTest::newRow("two") << "a,b" << "," << QStringList{"a", "b"};
    QTest::newRow("trailing separator") << "a," << "," << QStringList{"a", ""};
    QTest::newRow("no separator") << "abc" << "," << QStringList{"abc"};
    QTest::newRow("long separator") << "a||b||" << "||" << QStringList{"a", "b", ""};
    QTest::newRow("chinese") << "张三，李四" << "，" << QStringList{"张三", "李四"};
}

void TestTextExtract::splitString()
{
    QFETCH(QString, text);
    QFETCH(QString, sep);
    QFETCH(QStringList, items);
    // Starts with "old" to prove that the list is replaced, not appended to.
    QStringList list{"old"};
    SplitString(text, sep, &list);
    QCOMPARE(list, items);
}

void TestTextExtract::splitStringLeavesListAlone()
{
    QStringList list{"keep"};
    // Empty text and an empty separator both leave the list exactly as it was.
    SplitString("", ",", &list);
    QCOMPARE(list, QStringList{"keep"});
    SplitString("a,b", "", &list);
    QCOMPARE(list, QStringList{"keep"});
    // A null list must be accepted and the call must return normally.
    SplitString("a,b", ",", nullptr);
}

QTEST_GUILESS_MAIN(TestTextExtract)
#include "tst_textextract.moc"
