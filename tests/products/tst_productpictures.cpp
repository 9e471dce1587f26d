/*
 * Checks how the product window handles pictures: added pictures wait in ADOPicture and reach
 * Product_Pic under the product's ListNO only on Save, Cancel brings back the stored set, and a
 * collected item's BigPic_ID file is shown only from inside GoodsPic. Each test gets a fresh
 * WindowFixture holding type 2 with two products: product 1 has an empty ListNO and product 2 a
 * NULL one. A stray Product_Pic row with an empty ListNO lets the tests prove that an empty list
 * number never matches. The preview's SaveName and SaveTo are checked apart from the window,
 * against the file format that actually lands on disk.
 */
#include "foundation/DataModule.h"
#include "products/PicPreview.h"
#include "products/Product.h"
#include "platform/db/Sql.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QApplication>
#include <QtTest>
#include <memory>

namespace {
// JPEG shifts a plain colour a little.
bool near(const QColor &a, Qt::GlobalColor b)
{
    // Each channel must lie within 23 of the target. For example, a decoded red of (240, 10, 5)
    // passes against (255, 0, 0), but (200, 0, 0) fails.
    const QColor c(b);
    return std::abs(a.red() - c.red()) < 24 && std::abs(a.green() - c.green()) < 24 && std::abs(a.blue() - c.blue()) < 24;
}
} // namespace

// Product pictures: stored rows held until Save, the collected item's picture
// file, and the preview's save-as.
class TestProductPictures : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addedPicturesWaitForSave();
    void notAPictureIsRefused();
    void deletingTheSecondOfThree();
    void collectedPictureFile_data();
    void collectedPictureFile();
    void doubleClickOnAnEmptyImageOpensNothing();
    void previewSaveNames_data();
    void previewSaveNames();

private:
    // Saves a 40x30 solid image in the fixture folder under the given format and returns the path.
    // The save result is not checked, so a later AddPicture or reader assertion is what catches a
    // failed write.
    QString picture(const QString &name, const char *format, QColor colour = Qt::red);
    // Moves to the first record (product 1, the one with the empty ListNO) and shows page 1, where
    // the picture controls live.
    TfrmProduct *openOnFirst();
    // Rebuilt in init and dropped in cleanup, so no database rows or files carry over between
    // tests.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestProductPictures::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    m_fixture->exec({"INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (1, 'A', '服装', 0), "
                     "(2, 'A1', '上衣', 1)",
                     "INSERT INTO Product (ProductID, ProductText, ProductNO, TypeID, ListNO) VALUES "
                     "(1, 'a', 'p1', 2, ''), (2, 'b', 'p2', 2, NULL)",
                     "INSERT INTO Product_Pic (ListNO, Pic) VALUES ('', x'00')"});
}

void TestProductPictures::cleanup()
{
    m_fixture.reset();
}

QString TestProductPictures::picture(const QString &name, const char *format, QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_fixture->folder().path() + name;
    image.save(path, format);
    return path;
}

TfrmProduct *TestProductPictures::openOnFirst()
{
    auto *w = m_fixture->open<TfrmProduct>();
    w->AdoItem->first();
    w->PageControl1->setCurrentIndex(1);
    return w;
}

void TestProductPictures::addedPicturesWaitForSave()
{
    auto *w = openOnFirst();
    // An empty list number owns nobody's pictures: the stray row is not shown.
    QVERIFY(w->Picture1.isNull());
    // The first picture puts the record into Edit and gives it a ListNO that is not empty,
    // although nothing has been written to Product_Pic yet.
    QVERIFY(w->AddPicture(picture("a.jpg", "JPEG")));
    QCOMPARE(w->AdoItem->state(), DataSet::Edit);
    QVERIFY(w->bbSave->isEnabled());
    const QString listNO = w->AdoItem->fieldByName("ListNO").asString();
    QVERIFY(!listNO.isEmpty());
    QCOMPARE(w->Image1Tag, 1);
    // A second picture brings the strip of picture tabs into view, and Image1Tag changes from 1 to
    // 0.
    QVERIFY(w->AddPicture(picture("b.bmp", "BMP", Qt::blue)));
    QCOMPARE(w->Image1Tag, 0);
    QCOMPARE(w->TabSet1->count(), 2);
    QVERIFY(w->TabSet1->isVisibleTo(w));
    // Zero rows before Save and two after it: pictures are held in memory until bbSaveClick, which
    // also stores the new ListNO on product 1.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Pic WHERE ListNO = '" + listNO + "'").toInt(), 0);
    w->bbSaveClick();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Pic WHERE ListNO = '" + listNO + "'").toInt(), 2);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT ListNO FROM Product WHERE ProductID = 1").toString(), listNO);
    // Shown again after moving away and back, in ID order.
    w->AdoItem->next();
    w->AdoItem->first();
    w->PageControl1->setCurrentIndex(1);
    QCOMPARE(w->TabSet1->count(), 2);
    QCOMPARE(w->Image1Tag, 1);
    QVERIFY(near(w->Picture1.pixelColor(0, 0), Qt::red));
}

void TestProductPictures::notAPictureIsRefused()
{
    auto *w = openOnFirst();
    const QString path = m_fixture->folder().path() + "text.jpg";
    // A text file with a .jpg extension shows that the content decides, not the name.
    TestFiles::write(path, "this is no picture");
    ScriptedDialogs dialogs;
    QVERIFY(!w->AddPicture(path));
    QCOMPARE(dialogs.shown().size(), 1);
    // A refused file leaves no trace: the record stays in Browse and no ListNO is handed out.
    QCOMPARE(w->AdoItem->state(), DataSet::Browse);
    QVERIFY(!w->ADOPicture->isActive() || w->ADOPicture->isEmpty());
    QVERIFY(w->AdoItem->fieldByName("ListNO").asString().isEmpty());
}

void TestProductPictures::deletingTheSecondOfThree()
{
    auto *w = openOnFirst();
    const QList<std::pair<QString, Qt::GlobalColor>> pictures = {{"1.jpg", Qt::red}, {"2.jpg", Qt::green}, {"3.jpg", Qt::blue}};
    for (const auto &[name, colour] : pictures)
        QVERIFY(w->AddPicture(picture(name, "JPEG", colour)));
    w->bbSaveClick();
    w->AdoItem->next();
    w->AdoItem->first();
    w->PageControl1->setCurrentIndex(1);
    QCOMPARE(w->TabSet1->count(), 3);
    // The strip under the tree shows the third; the detail panel the second.
    w->TabSet2->setCurrentIndex(2);
    w->TabSet1->setCurrentIndex(1);
    w->SpeedButton2Click();
    // The remaining tabs keep their old captions, 1 and 3, rather than being renumbered.
    QCOMPARE(w->TabSet1->tabText(0) + w->TabSet1->tabText(1), QString("13"));
    QCOMPARE(w->TabSet2->count(), 2);
    QCOMPARE(w->ADOPicture->recordCount(), 2);
    QVERIFY(w->bbCancel->isEnabled());
    // The delete touches only the edit buffer: the database still holds all three rows until Save,
    // and Cancel brings the third tab back.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Pic WHERE ListNO <> ''").toInt(), 3);
    w->bbCancelClick();
    w->PageControl1->setCurrentIndex(1);
    QCOMPARE(w->TabSet1->count(), 3);
    // Deleted and saved: the green one is gone.
    w->TabSet1->setCurrentIndex(1);
    w->SpeedButton2Click();
    w->bbSaveClick();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Pic WHERE ListNO <> ''").toInt(), 2);
    w->AdoItem->next();
    w->AdoItem->first();
    w->PageControl1->setCurrentIndex(1);
    w->TabSet1->setCurrentIndex(1);
    // After the green one is deleted and saved, the blue picture moves into second place.
    QVERIFY(near(w->Picture1.pixelColor(0, 0), Qt::blue));
}

void TestProductPictures::collectedPictureFile_data()
{
    QTest::addColumn<QString>("bigPic");
    QTest::addColumn<bool>("shown");
    // A bare name resolves inside GoodsPic. The parent-folder row still fails even though big.jpg
    // exists there, because the picture() call below also writes it beside GoodsPic, so only the
    // path decides.
    QTest::newRow("file in GoodsPic") << "big.jpg" << true;
    QTest::newRow("parent folder") << "../big.jpg" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("missing") << "none.jpg" << false;
}

void TestProductPictures::collectedPictureFile()
{
    QFETCH(QString, bigPic);
    QFETCH(bool, shown);
    QDir().mkpath(m_fixture->folder().path() + "GoodsPic");
    picture("GoodsPic/big.jpg", "JPEG", Qt::green);
    // Writing the same file outside GoodsPic makes the parent-folder case fail on the path rather
    // than on a missing file.
    picture("big.jpg", "JPEG", Qt::green);
    m_fixture->exec({"UPDATE Product SET BigPic_ID = " + Sql::quote(bigPic) + ", Num_iid = '9' WHERE ProductID = 2"});
    auto *w = m_fixture->open<TfrmProduct>();
    w->PageControl1->setCurrentIndex(1);
    QVERIFY(w->AdoItem->locate("ProductID", {2}));
    // Picture1 and Picture2 both show the collected file, but no picture tabs appear, since
    // nothing sits in Product_Pic.
    QCOMPARE(!w->Picture1.isNull(), shown);
    QCOMPARE(!w->Picture2.isNull(), shown);
    QVERIFY(w->TabSet1->isHidden());
    if (!shown)
        return;
    // A picture of its own is stored from then on.
    QVERIFY(w->AddPicture(picture("own.jpg", "JPEG")));
    w->bbSaveClick();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Pic p JOIN Product d ON d.ListNO = p.ListNO "
                                       "WHERE d.ProductID = 2").toInt(), 1);
}

void TestProductPictures::doubleClickOnAnEmptyImageOpensNothing()
{
    auto *w = openOnFirst();
    int opened = 0;
    // Counts and closes any modal window. Queued with singleShot(0), it runs inside the modal's
    // own event loop when one opens, or else at the next processEvents.
    auto closeAny = [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++opened;
            modal->close();
        }
    };
    QTimer::singleShot(0, closeAny);
    w->ImageDblClick(true);
    QCoreApplication::processEvents();
    // With no image, the double-click opens nothing, so the queued check finds no modal window.
    QCOMPARE(opened, 0);
    QVERIFY(w->AddPicture(picture("a.jpg", "JPEG")));
    QTimer::singleShot(0, closeAny);
    w->ImageDblClick(true);
    // After a picture is added, the preview opens modally and the queued timer closes it, so exec
    // returns and the count is one.
    QCOMPARE(opened, 1);
}

void TestProductPictures::previewSaveNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("jpeg");
    QTest::addColumn<QString>("saved");
    // An extension that matches the chosen kind is kept in its original case, in any case.
    // Otherwise .jpg or .bmp is appended, so c.bmp saved as JPEG becomes c.bmp.jpg.
    QTest::newRow("ends in .Jpg") << "a.Jpg" << true << "a.Jpg";
    QTest::newRow("no extension") << "a" << true << "a.jpg";
    QTest::newRow("bitmap") << "b" << false << "b.bmp";
    QTest::newRow("bitmap named .BMP") << "b.BMP" << false << "b.BMP";
    QTest::newRow("other kind's extension") << "c.bmp" << true << "c.bmp.jpg";
}

void TestProductPictures::previewSaveNames()
{
    QFETCH(QString, chosen);
    QFETCH(bool, jpeg);
    QFETCH(QString, saved);
    QCOMPARE(TfrmPicPreview::SaveName(chosen, jpeg), saved);
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    TfrmPicPreview preview(image, jpeg);
    QVERIFY(preview.SaveTo(m_fixture->folder().path() + chosen));
    // QImageReader reads the file's content, so this checks the format actually written and not
    // just the name.
    QImageReader reader(m_fixture->folder().path() + saved);
    QCOMPARE(reader.format(), QByteArray(jpeg ? "jpeg" : "bmp"));
}

QTEST_MAIN(TestProductPictures)
#include "tst_productpictures.moc"
