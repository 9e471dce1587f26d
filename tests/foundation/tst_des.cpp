/*
 * Checks the DES helpers against published block vectors, then the text layer built on them:
 * folding a key text into an 8-byte key, enciphering text into upper-case hex and back, refusing
 * malformed hex, and the user-settable key text. Block tests call DesKeySchedule before each
 * DesCryptBlock, because the schedule set by the last call, including its direction flag, decides
 * what the next block call does. cleanup puts the default key text back after every test, so a
 * test that changes it cannot affect the next one.
 */
#include "foundation/Des.h"
#include "platform/text/Gbk.h"
#include <QtTest>

namespace {

// Every caller passes exactly 16 hex digits; out starts zeroed, so a shorter literal would leave
// trailing zero bytes.
DesBlock block(const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    DesBlock out{};
    std::copy(b.cbegin(), b.cend(), out.begin());
    return out;
}

// Upper-case hex of all 8 bytes, the form the expected columns are written in, so a failed
// QCOMPARE prints readable values.
QByteArray hex(const DesBlock &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), 8).toHex().toUpper();
}

// keyTextIsASetting expects the default key text to equal this, and most text-level tests encipher
// under it.
const QString kKey = QString::fromUtf8("此程序由某团队维护的，多谢！");

} // namespace

class TestDes : public QObject {
    Q_OBJECT
private slots:
    // An empty text restores the default key text, as keyTextIsASetting shows, so each test starts
    // from the default.
    void cleanup() { DesSetUserKeyText({}); }
    void standardVectors_data();
    void standardVectors();
    void foldedKey();
    void knownEncipheredTexts_data();
    void knownEncipheredTexts();
    void lengths_data();
    void lengths();
    void roundTrips_data();
    void roundTrips();
    void badHexGivesEmpty_data();
    void badHexGivesEmpty();
    void decipheringStopsAtZeroByte();
    void letterCaseMatters();
    void defaultDatabasePassword();
    void keyTextIsASetting();
};

void TestDes::standardVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("textbook") << QByteArray("133457799BBCDFF1") << QByteArray("0123456789ABCDEF") << QByteArray("85E813540F0AB405");
    QTest::newRow("zero result") << QByteArray("0E329232EA6D0D73") << QByteArray("8787878787878787") << QByteArray("0000000000000000");
    QTest::newRow("variable plaintext") << QByteArray("0101010101010101") << QByteArray("95F8A5E5DD31D900") << QByteArray("8000000000000000");
    QTest::newRow("variable key") << QByteArray("8001010101010101") << QByteArray("0000000000000000") << QByteArray("95A8D72813DAA94D");
}

void TestDes::standardVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    // The flag picks the direction, false to encipher and true to decipher; it stays in effect for
    // the following DesCryptBlock, so the key is scheduled again before the reverse check.
    DesKeySchedule(block(key), false);
    QCOMPARE(hex(DesCryptBlock(block(plain))), cipher);
    DesKeySchedule(block(key), true);
    QCOMPARE(hex(DesCryptBlock(block(cipher))), plain);
}

void TestDes::foldedKey()
{
    // GBK bytes of the key text, written out, summed per column of an 8-wide grid
    // whose first column takes bytes 8, 16, 24 (1-based).
    const QByteArray bytes = QByteArray::fromHex("b4cbb3ccd0f2d3c9c4b3cdc5b6d3ceacbba4b5c4a3acb6e0d0bba3a1");
    QCOMPARE(Gbk::fromUnicode(kKey), bytes);
    DesKey sums{};
    // With the 28 bytes here, rows 0 to 3 run and positions 29 to 32 fail the bound check;
    // position 8 lands in sums[0], positions 1 to 7 in sums[1] to sums[7].
    for (int row = 0; row * 8 < bytes.size(); ++row)
        for (int col = 0; col < 8; ++col) {
            const int pos = row * 8 + col + 1; // 1-based byte number
            if (pos <= bytes.size())
                sums[pos % 8] += quint8(bytes[pos - 1]);
        }
    QCOMPARE(hex(DesFoldKey(kKey)), hex(sums));
    QCOMPARE(hex(DesFoldKey(kKey)), QByteArray("5503DDD8F6297157"));
    QCOMPARE(hex(DesFoldKey(QString())), QByteArray("0000000000000000"));
    // Shows the column rule on ASCII: byte 8, '8' (0x38), becomes the first key byte, and bytes 1
    // to 7 follow in order.
    QCOMPARE(hex(DesFoldKey("12345678")), QByteArray("3831323334353637"));
}

// Enciphered by an independent DES (OpenSSL, ECB, no padding) under key 5503DDD8F6297157.
void TestDes::knownEncipheredTexts_data()
{
    QTest::addColumn<QString>("clear");
    QTest::addColumn<QString>("cipher");
    QTest::newRow("admin") << "admin" << "104F55F7AC59F15C";
    QTest::newRow("chinese, two blocks") << QString::fromUtf8("中文密码12") << "3F21DD8A347374FFFF5B1B8771C85EE3";
}

void TestDes::knownEncipheredTexts()
{
    QFETCH(QString, clear);
    QFETCH(QString, cipher);
    QCOMPARE(DesEncryptHex(clear, kKey), cipher);
    // Deciphering also accepts lower-case digits, while the enciphered form is upper case, as
    // lengths checks.
    QCOMPARE(DesDecryptHex(cipher, kKey), clear);
    QCOMPARE(DesDecryptHex(cipher.toLower(), kKey), clear);
}

void TestDes::lengths_data()
{
    QTest::addColumn<QString>("clear");
    QTest::addColumn<int>("digits");
    // The length counts GBK bytes, padded up to whole 8-byte blocks of 16 digits each, and an
    // empty text still gives one block; for example 9 bytes need 2 blocks, so 32 digits, and 5
    // Chinese characters are 10 bytes, also 32.
    QTest::newRow("empty") << "" << 16;
    QTest::newRow("1 byte") << "a" << 16;
    QTest::newRow("8 bytes") << "12345678" << 16;
    QTest::newRow("9 bytes") << "123456789" << 32;
    QTest::newRow("16 bytes") << "1234567890abcdef" << 32;
    QTest::newRow("17 bytes") << "1234567890abcdefg" << 48;
    QTest::newRow("4 chinese = 8 bytes") << QString::fromUtf8("中文密码") << 16;
    QTest::newRow("5 chinese = 10 bytes") << QString::fromUtf8("中文密码长") << 32;
}

void TestDes::lengths()
{
    QFETCH(QString, clear);
    QFETCH(int, digits);
    const QString c = DesEncryptHex(clear, kKey);
    QCOMPARE(c.size(), digits);
    QCOMPARE(c, c.toUpper());
}

void TestDes::roundTrips_data()
{
    QTest::addColumn<QString>("clear");
    QTest::addColumn<QString>("key");
    QTest::newRow("short") << "pw" << kKey;
    QTest::newRow("one block") << "Pa$$w0rd" << kKey;
    QTest::newRow("long") << "a much longer password, 3 blocks" << kKey;
    QTest::newRow("chinese") << QString::fromUtf8("店铺密码：张三123") << kKey;
    QTest::newRow("other key") << "secret" << "another key";
    QTest::newRow("empty key") << "secret" << "";
    QTest::newRow("empty text") << "" << kKey;
}

void TestDes::roundTrips()
{
    QFETCH(QString, clear);
    QFETCH(QString, key);
    QCOMPARE(DesDecryptHex(DesEncryptHex(clear, key), key), clear);
}

void TestDes::badHexGivesEmpty_data()
{
    QTest::addColumn<QString>("hex");
    QTest::newRow("letter past F") << "9C2E57A0D41B86FZ";
    QTest::newRow("blank inside") << "9C2E57A0 D41B86F3";
    QTest::newRow("sign") << "-C2E57A0D41B86F3";
    QTest::newRow("full-width digit") << QString::fromUtf8("９C2E57A0D41B86F3");
    QTest::newRow("bad last single digit") << "9C2E57A0D41B86F3G";
}

void TestDes::badHexGivesEmpty()
{
    QFETCH(QString, hex);
    // Any character outside the hex digits, a blank, a sign or a full-width digit, empties the
    // whole result instead of deciphering the valid part before it.
    QCOMPARE(DesDecryptHex(hex, kKey), QString());
}

void TestDes::decipheringStopsAtZeroByte()
{
    // The zero character is enciphered with the rest, yet only "ab" comes back: the deciphered
    // text ends at the first zero byte.
    QCOMPARE(DesDecryptHex(DesEncryptHex(QString("ab") + QChar(0) + "cd", kKey), kKey), "ab");
    // An odd number of digits: the last digit is a byte of its own value.
    QCOMPARE(DesDecryptHex("104F55F7AC59F15C5", kKey), DesDecryptHex("104F55F7AC59F15C0500000000000000", kKey));
    // No digits give an empty text.
    QCOMPARE(DesDecryptHex("", kKey), QString());
}

void TestDes::letterCaseMatters()
{
    QVERIFY(DesEncryptHex("Admin", kKey) != DesEncryptHex("admin", kKey));
    QVERIFY(DesEncryptHex("admin", kKey) != DesEncryptHex("admin", "other"));
}

void TestDes::defaultDatabasePassword()
{
    // Only code points are logged, so any character shows up whatever the console encoding; the
    // sole assertion is that the result is non-empty.
    const QString clear = DesDecryptHex("9C2E57A0D41B86F3", kKey);
    QStringList codes;
    for (QChar c : clear)
        codes << QString("U+%1").arg(c.unicode(), 4, 16, QChar('0')).toUpper();
    qInfo("default database password: %s", qPrintable(codes.join(' ')));
    QVERIFY(!clear.isEmpty());
}

void TestDes::keyTextIsASetting()
{
    // The user key text starts as the default, and setting an empty text falls back to the default
    // instead of keeping an empty key.
    QCOMPARE(DesDefaultKeyText(), kKey);
    QCOMPARE(DesUserKeyText(), kKey);
    DesSetUserKeyText("site key");
    QCOMPARE(DesUserKeyText(), "site key");
    DesSetUserKeyText({});
    QCOMPARE(DesUserKeyText(), kKey);
}

QTEST_GUILESS_MAIN(TestDes)
#include "tst_des.moc"
