/*
 * Checks that ReportDesignXml writes and reads designs and that Pictures::read decodes picture
 * files. A design with every field away from its default is written, read and written again, and
 * the two texts must be byte-equal. The same text with one piece broken must be refused with the
 * format-error prefix and must leave the target design as it was. Hostile inputs, built here or
 * read from files under QN_SOURCE_DIR, run inside Bounded::passes or Bounded::run, and the run
 * must be reported as passed. Picture sizes are judged from their headers, and the memory that
 * decoding takes is measured.
 */
#include "platform/report/Pictures.h"
#include "platform/report/ReportDesignXml.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Bounded.h"
#include "tests/support/MadeFiles.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

// Designs in our XML: what is written reads back the same; what is not a design
// of ours is refused with a message and changes nothing.
class TestReportDesignXml : public QObject {
    Q_OBJECT

    // Every field away from its default.
    static ReportDesign sample()
    {
        // A fresh design that is changed field by field, so that no field is left at its default.
        ReportDesign d;
        d.page.name = QStringLiteral("Page2");
        d.page.paperWidth = Mm(241.3);
        d.page.paperHeight = Mm(93.1);
        d.page.landscape = true;
        d.page.leftMargin = Mm(0.1 + 0.2);
        d.page.topMargin = Mm(5);
        // 19 report units at 96 per 25.4 mm give 5.0270833… mm, another value with no short
        // decimal form.
        d.page.rightMargin = Mm(Units::fromReportUnits(19).value);
        d.page.bottomMargin = Mm(0);
        ReportBand &title = d.addBand(ReportBand::ReportTitle, QStringLiteral("ReportTitle1"), Mm(12.5));
        // Leading and trailing spaces, XML's special characters, \n, \r\n, a lone \r and a tab:
        // each must come back unchanged.
        ReportObject &t = title.addText(QStringLiteral("COMPANY"), Mm(1), Mm(2), Mm(80), Mm(8),
                                        QStringLiteral("  收件人 <\"张三\"> & 'x'\n第二行\r\n第三行\r\t[frxDBMaster.\"Name\"]  \r"));
        t.font = QFont(QStringLiteral("Noto Sans CJK SC"), 14);
        // A fractional point size set after the family; 10.5 must come back as 10.5, not rounded
        // to a whole size.
        t.font.setPointSizeF(10.5);
        t.font.setBold(true);
        t.font.setItalic(true);
        t.font.setUnderline(true);
        t.font.setStrikeOut(true);
        t.alignment = Qt::AlignRight | Qt::AlignBottom;
        t.wordWrap = true;
        t.frame = ReportObject::LeftSide | ReportObject::BottomSide;
        t.lineWidth = Mm(0.35);
        t.autoWidth = true;
        // Alpha 128 checks that the colour's transparency is written too.
        t.textColor = QColor(200, 0, 0, 128);
        // A CRLF inside the format text must survive being an attribute value.
        t.format = {DisplayFormat::DateTime, QStringLiteral("yyyy-m-d\r\nhh:mm")};
        ReportBand &data = d.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(6));
        data.dataSource = QStringLiteral("frxDBDetail");
        data.addText(QStringLiteral("Memo1"), Mm(0), Mm(0), Mm(20), Mm(6), QStringLiteral("[SUM(<frxDBDetail.\"Qty\">)]"))
            .format = {DisplayFormat::Number, QStringLiteral("%2.2f")};
        data.addLine(QStringLiteral("Line1"), Mm(0), Mm(6), Mm(190), Mm(0));
        ReportObject &pic = data.addObject(ReportObject::Picture, QStringLiteral("GoodsPic"), Mm(150), Mm(0), Mm(20), Mm(20));
        // ARGB with one half-transparent pixel at (2, 1), so the stored picture must keep alpha.
        pic.picture = QImage(3, 2, QImage::Format_ARGB32);
        pic.picture.fill(QColor(10, 20, 30));
        pic.picture.setPixelColor(2, 1, QColor(200, 100, 50, 128));
        // A band of height 0 must still be written and read back as 0, not dropped or defaulted.
        d.addBand(ReportBand::PageFooter, QStringLiteral("PageFooter1"), Mm(0));
        ReportBand &detail = d.addBand(ReportBand::DetailData, QStringLiteral("DetailData1"), Mm(5));
        // Only the detail band stretches, and roundTrip checks this against band 1.
        detail.stretch = true;
        return d;
    }

    // A PNG of w x h pixels. Past what a test may decode, only its header and the
    // first of its data are real: the picture is judged by its header.
    static QByteArray picture(int w, int h)
    {
        // Up to a million pixels, a real image is encoded: 1,000 × 1,000 is the largest square
        // built this way, and 16 × 16 is built this way too.
        if (qint64(w) * h <= 1'000'000) {
            QImage image(w, h, QImage::Format_RGB32);
            image.fill(Qt::white);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return png;
        }
        // A PNG chunk: the big-endian length of the data, then the type and the data, then the
        // CRC-32 of type and data.
        const auto chunk = [](const QByteArray &type, const QByteArray &data) {
            QByteArray out;
            MadeFiles::Zip::put<quint32>(out, qToBigEndian(quint32(data.size())));
            out += type + data;
            MadeFiles::Zip::put<quint32>(out, qToBigEndian(MadeFiles::Zip::crc32(type + data)));
            return out;
        };
        QByteArray header;
        MadeFiles::Zip::put<quint32>(header, qToBigEndian(quint32(w)));
        MadeFiles::Zip::put<quint32>(header, qToBigEndian(quint32(h)));
        header += QByteArray("\x08\x02\x00\x00\x00", 5);   // 8 bits, RGB
        // qCompress puts the uncompressed size in four bytes before a zlib stream, and mid(4)
        // keeps only the stream, which is what an IDAT chunk holds. 65,536 zero bytes are far
        // fewer than the 1.2 billion a 20,000 × 20,000 RGB picture needs, so only the header gives
        // the true size.
        return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(QByteArray(65536, '\0')).mid(4))
               + chunk("IEND", {});
    }
    // A design of one picture object "P" holding `png`.
    static QByteArray design(const QByteArray &png)
    {
        // The smallest design that holds one picture: a page, one MasterData band and object P,
        // with the picture's bytes as base64 in the Picture element.
        return "<QuillonReport version=\"1\"><Page name=\"A4\" paperWidth=\"210\" paperHeight=\"297\" landscape=\"0\" "
               "leftMargin=\"10\" topMargin=\"10\" rightMargin=\"10\" bottomMargin=\"10\"/>"
               "<Band kind=\"MasterData\" name=\"B\" height=\"20\" dataSource=\"\"><Object type=\"Picture\" name=\"P\" left=\"0\" "
               "top=\"0\" width=\"20\" height=\"20\" alignment=\"1\" wordWrap=\"0\" frame=\"0\" lineWidth=\"0.2\"><Picture>"
               + png.toBase64() + "</Picture></Object></Band></QuillonReport>";
    }

private slots:
    void roundTrip()
    {
        const ReportDesign original = sample();
        const QByteArray xml = ReportDesignXml::write(original);
        ReportDesign read;
        QString error;
        QVERIFY2(ReportDesignXml::read(xml, read, &error), qPrintable(error));
        // Writing what was read must give the same bytes, so every field the writer knows survives
        // the round trip. The checks after this one name fields one at a time, so a failure says
        // which field broke.
        QCOMPARE(ReportDesignXml::write(read), xml);

        QCOMPARE(read.page.leftMargin.value, 0.1 + 0.2);
        QCOMPARE(read.page.rightMargin.value, Units::fromReportUnits(19).value);
        QVERIFY(read.page.landscape);
        // Four bands in the order they were added: title, data, page footer, detail.
        QCOMPARE(read.bands().size(), size_t(4));
        QCOMPARE(read.bands().at(3).kind, ReportBand::DetailData);
        QVERIFY(read.bands().at(3).stretch && !read.bands().at(1).stretch);
        QCOMPARE(read.bands().at(2).height.value, 0.0);
        const ReportObject *t = read.object(QStringLiteral("COMPANY"));
        QVERIFY(t);
        QCOMPARE(t->text, original.bands().front().objects.front().text);
        QCOMPARE(t->font.family(), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(t->font.pointSizeF(), 10.5);
        QVERIFY(t->font.bold() && t->font.italic() && t->font.underline() && t->font.strikeOut());
        QCOMPARE(t->alignment, Qt::AlignRight | Qt::AlignBottom);
        QCOMPARE(t->frame, int(ReportObject::LeftSide | ReportObject::BottomSide));
        QVERIFY(t->autoWidth);
        QCOMPARE(t->textColor, QColor(200, 0, 0, 128));
        QCOMPARE(t->format.kind, DisplayFormat::DateTime);
        QCOMPARE(t->format.format, original.bands().front().objects.front().format.format);
        QCOMPARE(read.band(QStringLiteral("MasterData1"))->dataSource, QStringLiteral("frxDBDetail"));
        QCOMPARE(read.object(QStringLiteral("Line1"))->type, ReportObject::Line);
        const ReportObject *pic = read.object(QStringLiteral("GoodsPic"));
        QCOMPARE(pic->type, ReportObject::Picture);
        QCOMPARE(pic->picture.size(), QSize(3, 2));
        QCOMPARE(pic->picture.pixelColor(2, 1), QColor(200, 100, 50, 128));
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Most rows are the good design with one piece of text replaced. If the writer ever spells
        // that text differently, replace changes nothing, the row reads as valid and malformed
        // fails.
        const QByteArray good = ReportDesignXml::write(sample());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("PK\x03\x04 binary");
        // Half the bytes leaves elements open.
        QTest::newRow("cut off") << good.left(good.size() / 2);
        QTest::newRow("another program's design")
            << QByteArray("<?xml version=\"1.0\"?><TfrxReport Version=\"4.0\"><TfrxReportPage Name=\"Page1\"/></TfrxReport>");
        QTest::newRow("newer version") << QByteArray(good).replace("version=\"1\"", "version=\"9\"");
        QTest::newRow("no page") << QByteArray("<QuillonReport version=\"1\"></QuillonReport>");
        QTest::newRow("garbage number") << QByteArray(good).replace("height=\"12.5\"", "height=\"12,5mm\"");
        QTest::newRow("no paper") << QByteArray(good).replace("paperWidth=\"241.3\"", "paperWidth=\"0\"");
        QTest::newRow("missing attribute") << QByteArray(good).replace("lineWidth=\"0.35\"", "");
        QTest::newRow("unknown band") << QByteArray(good).replace("kind=\"PageFooter\"", "kind=\"Overlay\"");
        QTest::newRow("unknown object") << QByteArray(good).replace("type=\"Line\"", "type=\"Barcode\"");
        // Extra base64 characters before the picture's own bytes shift its data, so it must no
        // longer read as a picture.
        QTest::newRow("broken picture") << QByteArray(good).replace("<Picture>", "<Picture>AAAA");
        QTest::newRow("font of no size") << QByteArray(good).replace("size=\"10.5\"", "size=\"-3\"");
    }
    void malformed()
    {
        QFETCH(QByteArray, data);
        ReportDesign design;
        // The target already holds a band. A refused read must leave it exactly as before,
        // compared as written XML.
        design.addBand(ReportBand::PageHeader, QStringLiteral("Kept"), Mm(7));
        const QByteArray before = ReportDesignXml::write(design);
        QString error;
        QVERIFY(!ReportDesignXml::read(data, design, &error));
        // Every refusal starts with this prefix, whatever the cause.
        QVERIFY(error.startsWith(QStringLiteral("报表格式错误：")));
        QCOMPARE(ReportDesignXml::write(design), before);
    }

    // Designs that expand, nest or swell past what memory holds: refused, in
    // bounded time and memory, as any other malformed design.
    void hostileDesigns_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");
        // The file's path is built from QN_SOURCE_DIR. If that variable is unset the path is wrong
        // and the data comes back empty, which hostileDesigns checks first.
        QTest::newRow("r1-report-entity-quadratic.xml")
            << TestFiles::read(qEnvironmentVariable("QN_SOURCE_DIR") + "/tests/data/hostile/reportdesign/r1-report-entity-quadratic.xml")
            << "含有文档类型声明";
        // Twenty million opening tags, 60 MB, never closed. The read must stop at the 256-level
        // nesting limit named in the error.
        QTest::newRow("nested 20 million levels deep")
            << "<QuillonReport version=\"1\"><Band kind=\"MasterData\" name=\"B\" height=\"5\" dataSource=\"\">"
                   + QByteArray("<x>").repeated(20'000'000)
            << "元素嵌套超过 256 层";
        // A million attributes on the root element, refused for having more than 100.
        QByteArray attributes;
        for (int i = 0; i < 1'000'000; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        QTest::newRow("an element of a million attributes") << "<QuillonReport version=\"1\"" + attributes + "/>" << "属性超过 100 个";
        // 6.5 MB: 99 prefixes declared on each of 250 nested elements, then 1.5 million plain ones.
        QByteArray declarations;
        // 99 declarations on one element stay under the limit of 256 named in the error, but
        // stacked on 250 nested elements they add up to 24,750.
        for (int p = 0; p < 99; ++p)
            declarations += " xmlns:p" + QByteArray::number(p) + "=\"urn:q" + QByteArray::number(p) + "\"";
        // Once previewed as a blank page without a word.
        QTest::newRow("paper of 1e300 mm")
            << QByteArray("<QuillonReport version=\"1\"><Page name=\"A4\" paperWidth=\"1e300\" paperHeight=\"297\" landscape=\"0\" "
                          "leftMargin=\"10\" topMargin=\"10\" rightMargin=\"10\" bottomMargin=\"10\"/></QuillonReport>")
            << "纸张大小 1e+300 × 297 mm 无效";
        // The nested elements keep their declarations in scope while 1.5 million empty elements
        // follow: 6 MB of the 6.5 MB total.
        QTest::newRow("namespace declarations stacked 250 deep")
            << "<QuillonReport version=\"1\"><Page name=\"A4\" paperWidth=\"210\" paperHeight=\"297\" landscape=\"0\" "
                   "leftMargin=\"10\" topMargin=\"10\" rightMargin=\"10\" bottomMargin=\"10\"/>"
                   + ("<n" + declarations + ">").repeated(250) + QByteArray("<e/>").repeated(1'500'000)
                   + QByteArray("</n>").repeated(250) + "</QuillonReport>"
            << "命名空间声明超过 256 个";
    }
    // Pictures are counted by the size their header gives before they are
    // decoded: what would exceed the design's budget is refused, named.
    void picturesCountedBeforeDecoding_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");   // empty: read
        const QByteArray three =
            TestFiles::read(qEnvironmentVariable("QN_SOURCE_DIR") + "/tests/data/hostile/reportdesign/r30s-3-pictures-5600.fr3");
        // Three pictures of 5,600 x 5,600 in 367 KB: 8 s and 377 MB.
        QTest::newRow("r30s-3-pictures-5600.fr3") << three << "图片 P1 有 5600 × 5600 像素";
        // Thirty in 3.7 MB: 56 s and 3.6 GB.
        QTest::newRow("thirty pictures of 5,600 x 5,600") << MadeFiles::objectsRepeated(three, 10) << "图片的像素超出上限";
        // A small picture reads, so the limit does not refuse every picture.
        QTest::newRow("one picture of 16 x 16") << design(picture(16, 16)) << "";
        // 20,000 x 20,000 in a few kilobytes: more than a design may hold.
        QTest::newRow("one picture of 20,000 x 20,000") << design(picture(20'000, 20'000)) << "图片 P 有 20000 × 20000 像素";
    }
    void picturesCountedBeforeDecoding()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        QString why;
        QVERIFY2(Bounded::passes(
                     [&] {
                         ReportDesign design;
                         QString message;
                         QCOMPARE(ReportDesignXml::read(data, design, &message), error.isEmpty());
                         // For rows with an empty error, contains on an empty string is always
                         // true, so only the success of read is checked.
                         QVERIFY2(message.contains(error), qPrintable(message));
                         // The one picture that reads must decode at its real 16 × 16 size.
                         if (error.isEmpty())
                             QCOMPARE(design.object(QStringLiteral("P"))->picture.size(), QSize(16, 16));
                     },
                     &why),
                 qPrintable(why));
    }

    // A picture file is decoded within what its header was counted at, whatever
    // its decoder would allocate (a GIF of 30 bytes names a screen of 166 million
    // pixels and a picture of a few hundred thousand: found by fuzzing).
    void pictureFilesDecodedWithinTheirCount_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");   // empty: read
        QTest::newRow("a GIF whose screen is 14648 x 11361")
            << QByteArray::fromHex("4749463839613839612c38b9612c460000143a000000000000000800003b")
            << "无法读取";
        // A real 16 × 16 PNG must still decode under the same limits.
        QTest::newRow("a PNG of 16 x 16") << picture(16, 16) << "";
    }
    void pictureFilesDecodedWithinTheirCount()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // Pictures::read takes a path, so the bytes are written to a file first. The directory is
        // removed when dir goes out of scope.
        const QString path = dir.filePath(QStringLiteral("p.pic"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Memory is judged by what is held, as a decoder that fills what it allocates holds it.
        const Bounded::Outcome run = Bounded::run(
            [&] {
                QString why;
                const QImage image = Pictures::read(path, &why);
                // A picture that cannot be read comes back null, with the reason in why.
                QCOMPARE(image.isNull(), !error.isEmpty());
                QVERIFY2(why.contains(error), qPrintable(why));
            },
            Bounded::Seconds, 4096);
        QVERIFY2(run.passed(), qPrintable(run.why));
        // Beyond passing, the run's peak memory must stay under 64 MB. The 166 million pixels the
        // GIF's screen names would take about 666 MB at four bytes each.
        QVERIFY2(run.peakMegaBytes < 64, qPrintable(QString::number(run.peakMegaBytes)));
    }

    void hostileDesigns()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        // An unset QN_SOURCE_DIR gives empty data. This check names that cause instead of failing
        // on an unrelated message.
        QVERIFY(!data.isEmpty());
        QString why;
        QVERIFY2(Bounded::passes(
                     [&] {
                         ReportDesign design;
                         QString message;
                         // Each hostile input must be refused with the usual prefix and with its
                         // own reason, within Bounded's limits.
                         QVERIFY(!ReportDesignXml::read(data, design, &message));
                         QVERIFY2(message.startsWith(QStringLiteral("报表格式错误：")) && message.contains(error), qPrintable(message));
                     },
                     &why),
                 qPrintable(why));
    }

    void files()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("清单.fr3"));
        QString error;
        // saveFile followed by loadFile must give back the design that sample() builds, compared
        // as written XML.
        QVERIFY(ReportDesignXml::saveFile(sample(), path, &error));
        ReportDesign read;
        QVERIFY2(ReportDesignXml::loadFile(path, read, &error), qPrintable(error));
        QCOMPARE(ReportDesignXml::write(read), ReportDesignXml::write(sample()));

        // Loading a missing file fails, and the message names the file.
        QVERIFY(!ReportDesignXml::loadFile(dir.filePath(QStringLiteral("none.fr3")), read, &error));
        QVERIFY(error.contains(QStringLiteral("none.fr3")));
        // A folder where the file should go: nothing written, a reason given.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.fr3")));
        error.clear();
        // A directory at the target path makes saving fail, and the message names the path.
        QVERIFY(!ReportDesignXml::saveFile(sample(), dir.filePath(QStringLiteral("taken.fr3")), &error));
        QVERIFY(error.contains(QStringLiteral("taken.fr3")));
    }
};

QTEST_MAIN(TestReportDesignXml)
#include "tst_report_designxml.moc"
