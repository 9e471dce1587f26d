/*
 * Checks that XmlReader ends with an error past 256 nesting levels, past 100 attributes on one
 * element, or at any document type declaration, and that it otherwise reads to the end. The
 * helpers build deep nesting, long attribute lists and a UTF-16 copy of a document.
 */
#include "platform/text/XmlReader.h"
#include <QStringDecoder>
#include <QtTest>

// The bounds of the reader of outside XML, where each meets markup that could
// hide it: comments, CDATA sections, processing instructions, quoted values,
// other encodings. The readers of workbooks and designs test the files.
class TestXmlReader : public QObject {
    Q_OBJECT
private slots:
    void bounds_data();
    void bounds();
};

namespace {

QByteArray nested(int depth)
{
    // depth opening tags followed by as many closing ones; nested(2) gives <a><a></a></a>.
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

QByteArray withAttributes(int count, const QByteArray &value = "\"1\"")
{
    // One element e with count attributes a0, a1, … all holding the same quoted value, inside a
    // root r.
    QByteArray out = "<r><e";
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=" + value;
    return out + "/></r>";
}

QByteArray utf16(const QByteArray &utf8)
{
    // Little-endian UTF-16 with a byte order mark, so the limits must hold after the encoding is
    // detected.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder(QString::fromUtf8(utf8));
}

} // namespace

void TestXmlReader::bounds_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error");   // empty: read to its end
    QTest::newRow("nesting at the limit") << nested(256) << "";
    QTest::newRow("nesting past the limit") << nested(257) << "嵌套超过 256 层";
    QTest::newRow("attributes at the limit") << withAttributes(100) << "";
    QTest::newRow("attributes past the limit") << withAttributes(101) << "属性超过 100 个";
    // Quoted values hide their = and > characters: 100 values holding = stay within the limit, and
    // 101 holding > still exceed it.
    QTest::newRow("'=' inside values counts nothing") << withAttributes(100, "'x=y=z'") << "";
    QTest::newRow("'>' inside a value keeps the element open") << withAttributes(101, "\"a>b\"") << "属性超过 100 个";
    QTest::newRow("attributes past the limit in UTF-16") << utf16(withAttributes(101)) << "属性超过 100 个";
    QTest::newRow("document type") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"x\">]><r>&a;</r>")
                                   << "文档类型";
    QTest::newRow("document type without entities") << QByteArray("<!DOCTYPE r><r/>") << "文档类型";
    QTest::newRow("document type in UTF-16") << utf16("<!DOCTYPE r [<!ENTITY a \"x\">]><r>&a;</r>") << "文档类型";
    // Limits and the document type check must ignore markup inside comments, CDATA sections and
    // processing instructions, so this row reads to its end.
    QTest::newRow("markup in a comment, a CDATA section and an instruction")
        << "<r><!-- <!DOCTYPE x> <e " + QByteArray(" a=\"\"").repeated(200) + "> --><![CDATA[<!DOCTYPE> ]] ]>]]>"
               "<?pi <!DOCTYPE " + QByteArray("=").repeated(200) + "?><e/></r>"
        << "";
}

void TestXmlReader::bounds()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    XmlReader r(xml);
    int elements = 0;
    // The comparison adds 1 for each StartElement token.
    while (!r.atEnd())
        elements += r.readNext() == QXmlStreamReader::StartElement;
    QVERIFY2(r.hasError() == !error.isEmpty(), qPrintable(r.errorString()));
    QVERIFY2(r.errorString().contains(error), qPrintable(r.errorString()));
    // A clean read must get past the root element, so more than one start tag is counted.
    if (error.isEmpty())
        QVERIFY(elements > 1);
}

QTEST_GUILESS_MAIN(TestXmlReader)
#include "tst_xmlreader.moc"
