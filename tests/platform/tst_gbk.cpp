/*
 * Qt Test cases for GBK text: conversion both ways through Gbk and GbkString, and decoding of
 * malformed bytes. They also test searches, replaces and cuts on GbkString, which count a match or
 * boundary only at the start of a whole character. Further cases cover ByteSearch::lastIndexOf
 * over memory with an unreadable page before it, and HtmlText's reading of page text. The helper
 * starts walks bytes from the first and marks where each character begins; referenceHits uses it
 * to list every aligned match, and the random test compares GbkString's searches and isCharStart
 * against both.
 */
#include "platform/text/ByteSearch.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkString.h"
#include "platform/text/HtmlText.h"
#include "tests/support/GuardedBytes.h"
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Wraps raw bytes, so a test can build strings that split or break characters.
GbkString bytes(const QByteArray &b) { return GbkString(b); }
// Converts UTF-8 source text to GBK, for tests that want whole, well-formed characters.
GbkString text(const char *utf8) { return GbkString::fromUnicode(QString::fromUtf8(utf8)); }

// Reference: character starts by a plain walk from the first byte.
QList<bool> starts(const QByteArray &b)
{
    // One entry per byte plus one for the end, so position b.size() is always a boundary.
    QList<bool> s(b.size() + 1, false);
    const auto *d = reinterpret_cast<const uchar *>(b.constData());
    int i = 0;
    while (i < b.size()) {
        s[i] = true;
        // A lead byte 0x81 to 0xFE takes the next byte only if that is a trail byte, 0x40 to 0xFE
        // but not 0x7F; otherwise, and for a lead byte at the end, it stands alone. For "\x81"
        // "AA" the starts are 0, 2 and 3, since 'A' is a trail byte.
        const bool pair = d[i] >= 0x81 && d[i] <= 0xFE && i + 1 < b.size()
            && d[i + 1] >= 0x40 && d[i + 1] <= 0xFE && d[i + 1] != 0x7F;
        i += pair ? 2 : 1;
    }
    s[b.size()] = true;
    return s;
}

QList<int> referenceHits(const QByteArray &hay, const QByteArray &needle)
{
    QList<int> hits;
    const QList<bool> s = starts(hay);
    // An empty needle yields no hits. Only the start of a hit must fall on a character start; the
    // needle may end inside a pair.
    for (int i = 0; !needle.isEmpty() && i + needle.size() <= hay.size(); ++i)
        if (s[i] && hay.mid(i, needle.size()) == needle)
            hits << i;
    return hits;
}

} // namespace

class TestGbk : public QObject {
    Q_OBJECT
private slots:
    void pageTextReadBack_data();
    void pageTextReadBack();
    void conversion_data();
    void conversion();
    void malformedBytesDecode_data();
    void malformedBytesDecode();
    void indexOf_data();
    void indexOf();
    void caseInsensitiveLeavesTrailBytes();
    void lastIndexOfBytes_data();
    void lastIndexOfBytes();
    void lastIndexOf_data();
    void lastIndexOf();
    void searchesAgreeWithCharacterWalk();
    void cutsKeepWholeCharacters_data();
    void cutsKeepWholeCharacters();
    void leftAndMidPartitionTheString();
    void trimmedReplaceAndAffixes();
};

void TestGbk::conversion_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("back"); // what converting back gives
    QTest::newRow("empty") << QString() << QByteArray() << QString();
    QTest::newRow("ascii") << "abc 123" << QByteArray("abc 123") << "abc 123";
    QTest::newRow("chinese") << QString::fromUtf8("中文") << QByteArray("\xD6\xD0\xCE\xC4") << QString::fromUtf8("中文");
    QTest::newRow("mixed") << QString::fromUtf8("单号：A1")
                           << QByteArray("\xB5\xA5\xBA\xC5\xA3\xBA" "A1") << QString::fromUtf8("单号：A1");
    QTest::newRow("euro is 0x80") << QString::fromUtf8("€") << QByteArray("\x80") << QString::fromUtf8("€");
    // The emoji is two QChars but gives a single '?', so each unmappable character, not each
    // UTF-16 unit, costs one byte.
    QTest::newRow("emoji unmappable") << QString::fromUtf8("a😀b") << QByteArray("a?b") << "a?b";
    QTest::newRow("thai unmappable") << QString::fromUtf8("xกy") << QByteArray("x?y") << "x?y";
    QTest::newRow("lone surrogate") << (QString("a") + QChar(0xD800)) << QByteArray("a?") << "a?";
    QTest::newRow("runs of both kinds") << QString::fromUtf8("<TD>张三</TD>€x😀") + QChar(0xDC00) + "y"
                                        << QByteArray("<TD>\xD5\xC5\xC8\xFD</TD>\x80x??y")
                                        << QString::fromUtf8("<TD>张三</TD>€x??y");
}

void TestGbk::conversion()
{
    QFETCH(QString, in);
    QFETCH(QByteArray, gbk);
    QFETCH(QString, back);
    QCOMPARE(Gbk::fromUnicode(in), gbk);
    // byteLength must equal the size of the converted bytes, counting one byte for each '?'.
    QCOMPARE(Gbk::byteLength(in), int(gbk.size()));
    QCOMPARE(Gbk::toUnicode(gbk), back);
    // Converting through GbkString must agree with the plain Gbk round trip.
    QCOMPARE(GbkString::fromUnicode(in).toUnicode(), back);
}

void TestGbk::malformedBytesDecode_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QString>("out");
    const QString r(QChar(0xFFFD));
    QTest::newRow("odd trailing lead byte") << QByteArray("ab\xD6") << "ab" + r;
    // A lead byte with no trail byte becomes U+FFFD by itself; the byte after it is decoded on its
    // own, not swallowed.
    QTest::newRow("lead byte then blank") << QByteArray("\x81 x") << r + " x";
    QTest::newRow("lead byte then DEL") << QByteArray("\xB0\x7F") << r + QChar(0x7F);
    QTest::newRow("only a lead byte") << QByteArray("\xFE") << r;
}

void TestGbk::malformedBytesDecode()
{
    QFETCH(QByteArray, in);
    QFETCH(QString, out);
    QCOMPARE(Gbk::toUnicode(in), out);
}

void TestGbk::indexOf_data()
{
    QTest::addColumn<QByteArray>("hay");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("cs"); // Qt::CaseSensitivity
    QTest::addColumn<int>("pos");
    const int S = Qt::CaseSensitive, I = Qt::CaseInsensitive;
    // "中文" is D6D0 CEC4; D0CE is "形", straddling the two characters.
    QTest::newRow("across a boundary") << QByteArray("\xD6\xD0\xCE\xC4") << QByteArray("\xD0\xCE") << 0 << S << -1;
    QTest::newRow("straddle then real") << QByteArray("\xD6\xD0\xCE\xC4\xD0\xCE") << QByteArray("\xD0\xCE") << 0 << S << 4;
    // D0D6 occurs only at odd offsets, each inside a character, so there is no hit.
    QTest::newRow("long run misaligned") << QByteArray("\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0") << QByteArray("\xD0\xD6") << 0 << S << -1;
    // 0x81 and the first 'A' form one character, so the first 'A' that starts a character is at 2.
    QTest::newRow("ascii trail byte") << QByteArray("\x81" "AA") << QByteArray("A") << 0 << S << 2;
    QTest::newRow("odd trailing lead") << QByteArray("ab\xD6") << QByteArray("\xD6") << 0 << S << 2;
    // '<' is below 0x40, so 0x81 stands alone and "<a>" starts at 1.
    QTest::newRow("lead before non-trail") << QByteArray("\x81<a>") << QByteArray("<a>") << 0 << S << 1;
    QTest::newRow("lead before DEL") << QByteArray("\x81\x7F") << QByteArray("\x7F") << 0 << S << 1;
    QTest::newRow("marker after chinese") << QByteArray("\xD6\xD0<td>") << QByteArray("<td>") << 0 << S << 2;
    QTest::newRow("from skips first") << QByteArray("abcabc") << QByteArray("abc") << 1 << S << 3;
    // Starting at 1 leaves only offsets 1 and 3, where D0D6 occurs but never at a character start.
    QTest::newRow("from inside a character") << QByteArray("\xD6\xD0\xD6\xD0") << QByteArray("\xD0\xD6") << 1 << S << -1;
    // A negative start is expected to search from the beginning.
    QTest::newRow("negative from") << QByteArray("abc") << QByteArray("a") << -5 << S << 0;
    QTest::newRow("from past end") << QByteArray("abc") << QByteArray("c") << 3 << S << -1;
    QTest::newRow("empty needle") << QByteArray("abc") << QByteArray() << 0 << S << -1;
    QTest::newRow("empty haystack") << QByteArray() << QByteArray("a") << 0 << S << -1;
    QTest::newRow("needle longer") << QByteArray("ab") << QByteArray("abc") << 0 << S << -1;
    QTest::newRow("case differs") << QByteArray("xABC") << QByteArray("bc") << 0 << S << -1;
    QTest::newRow("case ignored") << QByteArray("xABC") << QByteArray("bc") << 0 << I << 2;
    QTest::newRow("case ignored after chinese") << QByteArray("\xD6\xD0<TD>") << QByteArray("<td>") << 0 << I << 2;
}

void TestGbk::indexOf()
{
    QFETCH(QByteArray, hay);
    QFETCH(QByteArray, needle);
    QFETCH(int, from);
    QFETCH(int, cs);
    QFETCH(int, pos);
    QCOMPARE(bytes(hay).indexOf(bytes(needle), from, Qt::CaseSensitivity(cs)), pos);
    // contains takes no start position, so it is checked only on rows that search from 0.
    if (from == 0)
        QCOMPARE(bytes(hay).contains(bytes(needle), Qt::CaseSensitivity(cs)), pos >= 0);
}

void TestGbk::caseInsensitiveLeavesTrailBytes()
{
    // 0x8141 and 0x8161 are different characters whose trail bytes are 'A' and 'a'.
    QCOMPARE(bytes("\x81" "A").indexOf(bytes("\x81" "a"), 0, Qt::CaseInsensitive), -1);
    QCOMPARE(bytes("\x81" "A").indexOf(bytes("\x81" "A"), 0, Qt::CaseInsensitive), 0);
    GbkString s = bytes("\x81" "A-a-A");
    // The 'A' at 1 is the trail byte of 0x81 and stays; the 'a' at 3 and the 'A' at 5 are whole
    // characters and become x.
    s.replace(bytes("a"), bytes("x"), Qt::CaseInsensitive);
    QCOMPARE(s.bytes(), QByteArray("\x81" "A-x-x"));
}

// The text starts a page of memory whose page before cannot be read.
void TestGbk::lastIndexOfBytes_data()
{
    QTest::addColumn<QByteArray>("hay");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("pos");
    QTest::newRow("needle longer than the text") << QByteArray("es>") << QByteArray("</Types>") << -1;
    QTest::newRow("needle far longer") << QByteArray("x") << QByteArray(5000, 'x') << -1;
    QTest::newRow("empty text") << QByteArray() << QByteArray("</Types>") << -1;
    // "</Types>" takes 8 bytes: a at 0, the first match at 1 to 8, b at 9, the second match at 10.
    QTest::newRow("last of two") << QByteArray("a</Types>b</Types>") << QByteArray("</Types>") << 10;
    QTest::newRow("whole text") << QByteArray("</Types>") << QByteArray("</Types>") << 0;
    QTest::newRow("empty needle") << QByteArray("abc") << QByteArray() << -1;
}

void TestGbk::lastIndexOfBytes()
{
    QFETCH(QByteArray, hay);
    QFETCH(QByteArray, needle);
    QFETCH(int, pos);
    // A read before the first byte would touch the unreadable page, so the rows with a needle
    // longer than the text check that the search answers -1 without stepping back past the start.
    const GuardedBytes text(hay);
    QCOMPARE(ByteSearch::lastIndexOf(text.bytes(), needle), qsizetype(pos));
}

void TestGbk::lastIndexOf_data()
{
    QTest::addColumn<QByteArray>("hay");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("pos");
    // A from of -1 searches from the end.
    QTest::newRow("last") << QByteArray("abcabc") << QByteArray("abc") << -1 << 3;
    // The match at 3 begins after 2, so the last one not past 2 is at 0.
    QTest::newRow("before from") << QByteArray("abcabc") << QByteArray("abc") << 2 << 0;
    // Overlapping matches count, so of the matches at 0, 1 and 2 the last is 2.
    QTest::newRow("overlapping") << QByteArray("aaaa") << QByteArray("aa") << -1 << 2;
    // The characters are D0CE, D6D0 and CEC4; D0CE also appears at 3 across the last two, which is
    // skipped, leaving 0.
    QTest::newRow("misaligned last") << QByteArray("\xD0\xCE\xD6\xD0\xCE\xC4") << QByteArray("\xD0\xCE") << -1 << 0;
    QTest::newRow("absent") << QByteArray("abc") << QByteArray("x") << -1 << -1;
    QTest::newRow("empty needle") << QByteArray("abc") << QByteArray() << -1 << -1;
}

void TestGbk::lastIndexOf()
{
    QFETCH(QByteArray, hay);
    QFETCH(QByteArray, needle);
    QFETCH(int, from);
    QFETCH(int, pos);
    QCOMPARE(bytes(hay).lastIndexOf(bytes(needle), from), pos);
}

// Random texts full of lead and trail bytes, searched for pieces cut out of them:
// every hit, every miss and every boundary must agree with a walk from the start.
void TestGbk::searchesAgreeWithCharacterWalk()
{
    // A fixed seed makes every run draw the same texts, so a failure repeats.
    QRandomGenerator rng(20240611);
    // Mixes lead bytes, ASCII that can and cannot be a trail byte, DEL, 0x80 (a trail but never a
    // lead byte), 0xFF (neither) and a blank, so pairs form and break often.
    const QByteArray alphabet("\xD6\xD0\xCE\xC4\x81" "AaB<\x7F\xFF\x80 ");
    for (int round = 0; round < 300; ++round) {
        QByteArray hay;
        const int n = int(rng.bounded(1, 200));
        for (int i = 0; i < n; ++i)
            hay += alphabet[int(rng.bounded(alphabet.size()))];
        const int at = int(rng.bounded(n));
        // mid clips at the end of the text, so the needle has one to three bytes and may start or
        // end inside a character.
        const QByteArray needle = hay.mid(at, int(rng.bounded(1, 4)));
        const GbkString g(hay);
        const QList<int> expected = referenceHits(hay, needle);

        QList<int> found;
        // Restarting at p + 1 collects overlapping hits too, matching the reference, which tests
        // every position.
        for (int p = g.indexOf(GbkString(needle)); p >= 0; p = g.indexOf(GbkString(needle), p + 1))
            found << p;
        QCOMPARE(found, expected);
        QCOMPARE(g.lastIndexOf(GbkString(needle)), expected.isEmpty() ? -1 : expected.last());

        const QList<bool> s = starts(hay);
        // i runs to n so that the end of the text is checked as a boundary too.
        for (int i = 0; i <= n; ++i)
            QVERIFY2(g.isCharStart(i) == s[i], qPrintable(QString("%1 at %2").arg(QString(hay.toHex())).arg(i)));
    }
}

void TestGbk::cutsKeepWholeCharacters_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("out");
    // "中文ab": 中 at 0-1, 文 at 2-3, a at 4, b at 5.
    QTest::newRow("whole chars") << 0 << 4 << QString::fromUtf8("中文");
    QTest::newRow("end inside char moves back") << 0 << 3 << QString::fromUtf8("中");
    // The start 1 moves back to 0; the end 3 falls inside 文 and moves back to 2.
    QTest::newRow("start inside char moves back") << 1 << 2 << QString::fromUtf8("中");
    // The start 3 moves back to 2 and the end 5 is already a boundary, so 文 and a remain.
    QTest::newRow("start inside, end aligned") << 3 << 2 << QString::fromUtf8("文a");
    // The end 1 moves back to 0, leaving nothing.
    QTest::newRow("one byte of a char") << 0 << 1 << QString();
    QTest::newRow("to the end") << 2 << -1 << QString::fromUtf8("文ab");
    // A length past the end stops at the end.
    QTest::newRow("past the end") << 4 << 100 << "ab";
    QTest::newRow("start past end") << 9 << 2 << QString();
}

void TestGbk::cutsKeepWholeCharacters()
{
    QFETCH(int, pos);
    QFETCH(int, len);
    QFETCH(QString, out);
    QCOMPARE(text("中文ab").mid(pos, len).toUnicode(), out);
}

void TestGbk::leftAndMidPartitionTheString()
{
    const GbkString s = text("订单<b>中文</b>x");
    // k runs one past the size to cover cuts beyond the string.
    for (int k = 0; k <= s.size() + 1; ++k) {
        // left cuts back to a boundary and mid moves its start back to the same one, so the pieces
        // meet with no byte lost or doubled.
        QCOMPARE(s.left(k) + s.mid(k), s);
        if (k <= s.size())
            QCOMPARE(s.left(s.size() - k) + s.right(k), s);
        QVERIFY(s.left(k).size() <= k);
        // No U+FFFD means no piece ends with half a character.
        QVERIFY(!s.left(k).toUnicode().contains(QChar(0xFFFD)));
    }
}

void TestGbk::trimmedReplaceAndAffixes()
{
    // The row expects the 0x01 control byte trimmed as well as the blanks.
    QCOMPARE(bytes(" \t\r\n\xD6\xD0\xCE\xC4 \x01").trimmed().toUnicode(), QString::fromUtf8("中文"));
    QCOMPARE(bytes("  ").trimmed().size(), 0);

    GbkString s = text("中文中文");
    s.replace(bytes("\xD0\xCE"), bytes("x")); // straddles: nothing to replace
    QCOMPARE(s, text("中文中文"));
    s.replace(text("文"), text("ab"));
    QCOMPARE(s, text("中ab中ab"));
    // An empty replacement deletes each match.
    s.replace(text("ab"), GbkString());
    QCOMPARE(s, text("中中"));

    QVERIFY(text("中文").startsWith(text("中")));
    QVERIFY(text("中文").endsWith(text("文")));
    QVERIFY(!bytes("\xD6\xD0\xCE\xC4").endsWith(bytes("\xC4"))); // half a character
    // An empty prefix is expected to give false.
    QVERIFY(!text("中文").startsWith(GbkString()));
}

void TestGbk::pageTextReadBack_data()
{
    QTest::addColumn<QString>("shown");   // what the page shows
    QTest::addColumn<QString>("text");    // the serialised page's text of it
    QTest::newRow("escaped") << QStringLiteral("杯 & <礼盒装> \"A\"") << QStringLiteral("杯 &amp; &lt;礼盒装&gt; &quot;A&quot;");
    // The escaped ampersand decodes once, leaving the entity's text on the page.
    QTest::newRow("an entity shown as text") << QStringLiteral("&lt;") << QStringLiteral("&amp;lt;");
    // An ampersand that starts no known entity stays as written.
    QTest::newRow("a lone ampersand") << QStringLiteral("A & B &x") << QStringLiteral("A & B &x");
    QTest::newRow("numeric") << QStringLiteral("\U0001F600€") << QStringLiteral("&#x1F600;&#8364;");
    // Numeric references to a surrogate, to nothing, and past 0x10FFFF name no character and stay
    // as written.
    QTest::newRow("not a character") << QStringLiteral("&#xD800;&#;&#x110000;") << QStringLiteral("&#xD800;&#;&#x110000;");
}

// Text as a collected value reads it: entities as their characters, and a
// character GBK lacks kept through the rules' GBK bytes.
void TestGbk::pageTextReadBack()
{
    QFETCH(QString, shown);
    QFETCH(QString, text);
    QCOMPARE(HtmlText::decode(text), shown);
    // The literal '?' checks that a real question mark, which conversion also gives for characters
    // GBK lacks, survives beside the changed ones.
    const QString page = QStringLiteral("表情") + shown + QStringLiteral("?杯");
    const QString safe = HtmlText::gbkSafe(page);
    // Whatever gbkSafe returns must come back unchanged through GBK, so it holds only characters
    // GBK can encode.
    QCOMPARE(Gbk::toUnicode(Gbk::fromUnicode(safe)), safe);
    // Only rows without an ampersand are expected to decode back to the whole page.
    if (!shown.contains(QLatin1Char('&')))
        QCOMPARE(HtmlText::decode(safe), page);
}

QTEST_GUILESS_MAIN(TestGbk)
#include "tst_gbk.moc"
