/*
 * Table-driven checks of TextToPinYin, which turns text into upper-case pinyin initials or full
 * syllables. Depending on flags, other characters are kept, mapped or dropped, and the result is
 * cut to maxLen.
 */
#include "foundation/Pinyin.h"
#include <QtTest>

class TestPinyin : public QObject {
    Q_OBJECT
private slots:
    void textToPinYin_data();
    void textToPinYin();
};

void TestPinyin::textToPinYin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("expected");
    // By the rows, flags 0 and 4 give initials and flags 1 and 5 give full syllables; 4 also keeps
    // the blanks, full-width commas and ASCII punctuation that 0 drops.
    QTest::newRow("initials") << "深圳市" << 4 << 255 << "SZS";
    QTest::newRow("syllables") << "深圳市" << 5 << 255 << "SHENZHENSHI";
    QTest::newRow("blank kept") << "红色 M码" << 4 << 255 << "HS MM";
    QTest::newRow("blank dropped") << "红色 M码" << 0 << 255 << "HSMM";
    QTest::newRow("numbered symbol") << "⑤号" << 4 << 255 << "5H";
    // The adjacent literals join to 1201010712, since each numbered symbol becomes the digits of
    // its number.
    QTest::newRow("numbered symbols") << "ⅰ⒛⑽⑩㈦Ⅻ" << 0 << 255 << "12010107" "12";
    // Full-width letters keep their case, whereas ASCII letters are upper-cased.
    QTest::newRow("full-width letter own case") << "ａＢ１" << 0 << 255 << "aB1";
    QTest::newRow("full-width comma kept") << "甲，乙" << 4 << 255 << "J,Y";
    QTest::newRow("full-width comma dropped") << "甲，乙" << 0 << 255 << "JY";
    QTest::newRow("greek") << "αΩθ" << 0 << 255 << "AOTH";
    QTest::newRow("readings of the table") << "啊中国深张长行重乐" << 1 << 255 << "AZHONGGUOSHENZHANGZHANGHANGZHONGLE";
    QTest::newRow("common readings") << "茄子蹒跚豆豉咳嗽傀儡脊椎黄埔辗转肉脯湖泊" << 4 << 255 << "QZPSDCKSKLJZHPZZRFHB";
    QTest::newRow("common readings in full") << "著名开拓佛地肋潦" << 1 << 255 << "ZHUMINGKAITUOFODILEILIAO";
    QTest::newRow("ü as v") << "女绿" << 1 << 255 << "NVLV";
    QTest::newRow("ascii upper-cased") << "ab-12" << 0 << 255 << "AB12";
    QTest::newRow("ascii others kept") << "ab-12" << 4 << 255 << "AB-12";
    QTest::newRow("no reading") << "、" << 0 << 255 << "";
    // Flag 2 writes ? for a character with no reading, where flag 0 drops it.
    QTest::newRow("no reading marked") << "甲、乙" << 2 << 255 << "J?Y";
    QTest::newRow("dotted and bracketed numbers") << "\u2488\u2474" << 2 << 255 << "11";
    // The cut happens after conversion: SHENZHENSHI cut to four characters gives SHEN.
    QTest::newRow("cut to MaxLen") << "深圳市" << 5 << 4 << "SHEN";
    QTest::newRow("MaxLen 0") << "深圳市" << 4 << 0 << "";
    // A negative flags value, like maxLen 0, gives an empty string.
    QTest::newRow("negative flags") << "深圳市" << -1 << 255 << "";
    QTest::newRow("empty") << "" << 4 << 255 << "";
    // A character that GBK cannot encode comes out as ?.
    QTest::newRow("not in GBK kept as ?") << "a\U0001F600" << 4 << 255 << "A?";
}

void TestPinyin::textToPinYin()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(int, maxLen);
    QFETCH(QString, expected);
    QCOMPARE(TextToPinYin(text, flags, maxLen), expected);
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
