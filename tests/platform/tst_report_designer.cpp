/*
 * Drives a ReportDesigner through its canvas, its property panel and its named actions, then
 * checks the ReportDesign it holds. Clicks and drags go to the canvas widget at pixel positions
 * worked out from millimetres at the canvas's Dpi. Panel boxes are found by object name, so
 * renaming a box breaks these tests at once. Saving goes through a save handler that each test
 * sets: one test writes a real file, another fails on purpose. Preview goes through a prepare
 * handler that is given a copy of the design.
 */
#include "platform/report/ReportDesignXml.h"
#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportDesignerCanvas.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

// The designer driven as a user would: clicks and drags on the page, edits in
// the panel, save and preview from the tool bar.
class TestReportDesigner : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Two bands, each with one text. The title band's object is band 0, object 0 on the canvas,
    // and starts at 10 mm left, 2 mm top and 60 mm wide; the drag checks below build on these
    // numbers.
    static ReportDesign sample()
    {
        ReportDesign d;
        d.addBand(ReportBand::ReportTitle, QStringLiteral("ReportTitle1"), Mm(20))
            .addText(QStringLiteral("Title"), Mm(10), Mm(2), Mm(60), Mm(8), QStringLiteral("商品清单"));
        ReportBand &data = d.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(8));
        data.addText(QStringLiteral("Memo1"), Mm(0), Mm(0), Mm(30), Mm(8), QStringLiteral("[Line#]"));
        return d;
    }

    // Finds a panel widget by its object name. A missing one stops the whole run with qFatal
    // rather than failing one check, because every later step would use it.
    template <class T>
    static T *box(ReportDesigner &d, const char *name)
    {
        T *w = d.findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no box %s", name);
        return w;
    }
    static void clickAt(ReportDesigner &d, QPoint pos)
    {
        QTest::mouseClick(d.canvas(), Qt::LeftButton, {}, pos);
    }
    static void drag(ReportDesigner &d, QPoint from, QPoint to)
    {
        QTest::mousePress(d.canvas(), Qt::LeftButton, {}, from);
        // The move event is built by hand so that its buttons report LeftButton held. The canvas
        // then sees press, a move with the button down, and release, in that order.
        QMouseEvent move(QEvent::MouseMove, to, d.canvas()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.canvas(), &move);
        QTest::mouseRelease(d.canvas(), Qt::LeftButton, {}, to);
    }
    // Index of the panel's stacked page. As the checks below find, 0 shows the page's settings and
    // 1 shows a band's.
    static int panelPage(ReportDesigner &d) { return box<QStackedWidget>(d, "panel")->currentIndex(); }
    // Pixels of the canvas for millimetres.
    static int px(double mm) { return qRound(Units::toDevice(Mm(mm), ReportDesignerCanvas::Dpi)); }

private slots:
    // Tests that write files put them in this directory, so it must exist before any of them runs.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Every kind of edit, saved to a file and opened again: the file holds the
    // design exactly as the designer had it.
    void editSaveAndReopen()
    {
        ReportDesigner designer(sample());
        designer.show();
        const QString path = m_dir.filePath(QStringLiteral("清单.fr3"));
        int saves = 0;
        // Counts calls, so the check after the save action shows that the action went through this
        // handler exactly once.
        designer.setSaveHandler([&](const ReportDesign &d, QString *error) {
            ++saves;
            return ReportDesignXml::saveFile(d, path, error);
        });

        // Select the title and drag it 10 mm right and 5 mm down, then widen it by its corner.
        const QRect title = designer.canvas()->objectRect(0, 0);
        // objectRect is in canvas pixels, so its centre lies inside the title whatever the canvas
        // scale.
        clickAt(designer, title.center());
        QCOMPARE(designer.canvas()->object()->name, QStringLiteral("Title"));
        drag(designer, title.center(), title.center() + QPoint(px(10), px(5)));
        const ReportObject &t = designer.design().bands().front().objects.front();
        // Dragging by px(10), px(5) moves the title from 10, 2 mm to 20, 7 mm. Pixels are whole
        // numbers, so the position is checked within 0.3 mm rather than exactly.
        QVERIFY(qAbs(t.left.value - 20) < 0.3);
        QVERIFY(qAbs(t.top.value - 7) < 0.3);
        const QRect moved = designer.canvas()->objectRect(0, 0);
        // One pixel inside the bottom-right corner grabs the corner. Dragging it px(20) to the
        // right widens 60 mm to 80 mm and, as checked next, leaves the left edge at 20 mm.
        const QPoint corner = moved.bottomRight() - QPoint(1, 1);
        drag(designer, corner, corner + QPoint(px(20), 0));
        QVERIFY(qAbs(t.width.value - 80) < 0.3);
        QVERIFY(qAbs(t.left.value - 20) < 0.3);
        // The width box shows the width rounded to two decimals, so a width of 79.987 mm reads
        // 79.99.
        QCOMPARE(box<QDoubleSpinBox>(designer, "width")->value(), qRound(t.width.value * 100) / 100.0);

        // Text, font, alignment and frame from the panel.
        box<QPlainTextEdit>(designer, "text")->setPlainText(QStringLiteral("合计：[MoneyToCn(100)]"));
        box<QDoubleSpinBox>(designer, "fontSize")->setValue(12.5);
        box<QCheckBox>(designer, "bold")->setChecked(true);
        box<QComboBox>(designer, "hAlign")->setCurrentIndex(2);
        box<QComboBox>(designer, "vAlign")->setCurrentIndex(0);
        box<QCheckBox>(designer, "frameTop")->setChecked(true);
        box<QCheckBox>(designer, "frameBottom")->setChecked(true);
        box<QDoubleSpinBox>(designer, "left")->setValue(15.25);
        // t is a reference into the design, read right after the panel edits, so each edit must
        // reach the object with no apply step. Index 2 of hAlign and index 0 of vAlign come out as
        // AlignRight and AlignTop.
        QCOMPARE(t.text, QStringLiteral("合计：[MoneyToCn(100)]"));
        QCOMPARE(t.font.pointSizeF(), 12.5);
        QVERIFY(t.font.bold());
        QCOMPARE(t.alignment, Qt::AlignRight | Qt::AlignTop);
        QCOMPARE(t.frame, int(ReportObject::TopSide | ReportObject::BottomSide));
        QCOMPARE(t.left.value, 15.25);

        // The data band's height, by clicking its caption strip.
        clickAt(designer, QPoint(5, designer.canvas()->bandTop(1) - 3));
        // Three pixels above bandTop(1) is the data band's caption strip. The click selects band 1
        // rather than an object and switches the panel to page 1.
        QCOMPARE(designer.canvas()->selectedBand(), 1);
        QCOMPARE(panelPage(designer), 1);
        box<QDoubleSpinBox>(designer, "bandHeight")->setValue(12);
        QCOMPARE(designer.design().bands().at(1).height.value, 12.0);

        // The page, by clicking below the bands.
        clickAt(designer, QPoint(5, designer.canvas()->height() - 5));
        // A click below the last band selects neither an object nor a band, and the panel shows
        // the page's settings on page 0.
        QCOMPARE(panelPage(designer), 0);
        box<QCheckBox>(designer, "landscape")->setChecked(true);
        box<QDoubleSpinBox>(designer, "marginLeft")->setValue(25);
        QVERIFY(designer.design().page.landscape);
        QCOMPARE(designer.design().page.leftMargin.value, 25.0);

        // The edits above mark the design modified. A save through a handler that returns true
        // clears the flag.
        QVERIFY(designer.isModified());
        designer.action(QStringLiteral("save"))->trigger();
        QCOMPARE(saves, 1);
        QVERIFY(!designer.isModified());

        ReportDesign reopened;
        QString error;
        QVERIFY2(ReportDesignXml::loadFile(path, reopened, &error), qPrintable(error));
        // Compares the file against the designer's design as written XML, which covers every field
        // the writer knows.
        QCOMPARE(ReportDesignXml::write(reopened), ReportDesignXml::write(designer.design()));

        // Opened in the designer again and saved without an edit: the same file.
        const QByteArray first = ReportDesignXml::write(reopened);
        ReportDesigner again(reopened);
        again.show();
        again.setSaveHandler([&](const ReportDesign &d, QString *e) { return ReportDesignXml::saveFile(d, path, e); });
        // A click that only selects must leave the modified flag clear.
        clickAt(again, again.canvas()->objectRect(0, 0).center());   // selecting changes nothing
        QVERIFY(!again.isModified());
        // save() runs the handler without going through the action. The saved design must write
        // the same XML as the one loaded, so loading and saving changes nothing.
        QVERIFY(again.save());
        QCOMPARE(ReportDesignXml::write(again.design()), first);
    }

    void addAndDeleteObjects()
    {
        ReportDesigner designer(sample());
        designer.show();
        // Added objects go into the selected band, so the data band is first selected through its
        // caption strip.
        clickAt(designer, QPoint(5, designer.canvas()->bandTop(1) - 3));   // the data band
        designer.action(QStringLiteral("addText"))->trigger();
        designer.action(QStringLiteral("addText"))->trigger();
        designer.action(QStringLiteral("addLine"))->trigger();
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(designer.addPicture(picture));
        const ReportBand &data = designer.design().bands().at(1);
        QStringList names;
        // Each kind counts its own names. The two texts skip the existing Memo1 and become Memo2
        // and Memo3, while the line and the picture start at 1.
        for (const ReportObject &o : data.objects)
            names << o.name;
        // Memo1 is taken by the design already.
        QCOMPARE(names, (QStringList{"Memo1", "Memo2", "Memo3", "Line1", "Picture1"}));
        QCOMPARE(data.objects.at(3).type, ReportObject::Line);
        QCOMPARE(data.objects.at(4).picture.pixelColor(0, 0), QColor(Qt::red));
        // The object added last is left selected, and that is what the delete action below
        // removes.
        QCOMPARE(designer.canvas()->object()->name, QStringLiteral("Picture1"));

        // Delete the selected one; nothing selected deletes nothing.
        designer.action(QStringLiteral("delete"))->trigger();
        // data still refers to band 1, so its size shows the removal directly: one of five objects
        // is gone.
        QCOMPARE(data.objects.size(), size_t(4));
        QVERIFY(!designer.canvas()->object());
        designer.action(QStringLiteral("delete"))->trigger();   // nothing selected: nothing happens
        QCOMPARE(data.objects.size(), size_t(4));
        QCOMPARE(designer.canvas()->object(), nullptr);
        // With the picture removed, index 3 of band 1 is Line1.
        designer.canvas()->select(1, 3);
        QVERIFY(!box<QPlainTextEdit>(designer, "text")->isEnabled());   // a line has no text
        // A line added from the tool bar has height 0.
        QCOMPARE(data.objects.at(3).height.value, 0.0);

        // A design without bands takes no objects, and says why.
        ScriptedDialogs dialogs;
        // Brace initialisation keeps the declaration from being read as a function declaration.
        ReportDesigner empty{ReportDesign()};
        QVERIFY(!empty.addText());
        // ScriptedDialogs records the dialogs shown. Exactly one message tells the user why
        // nothing was added.
        QCOMPARE(dialogs.shown().size(), 1);
        QVERIFY(empty.design().bands().empty());
    }

    // The preview works on a copy: what its event changes never reaches the design.
    void previewOnACopy()
    {
        ReportDesigner designer(sample());
        designer.show();
        bool prepared = false;
        // The handler gets a copy. Changing the title in it must show in the preview but never in
        // the designer's design.
        designer.setPrepareHandler([&](ReportDesign &copy) {
            prepared = true;
            copy.object(QStringLiteral("Title"))->text = QStringLiteral("预览时改过");
            return ReportEngine(copy).prepare();
        });
        designer.action(QStringLiteral("preview"))->trigger();
        QVERIFY(prepared);
        // The preview is a child of the designer, found by type without a name.
        auto *view = designer.findChild<ReportPreview *>();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QVERIFY(!view->report().pages.isEmpty());
        QStringList texts;
        for (const PreparedItem &item : view->report().pages.first().items)
            texts << item.text;
        QVERIFY(texts.contains(QStringLiteral("预览时改过")));
        // The design keeps the title's first text and no modified flag, so the change made in the
        // preview never reached it.
        QCOMPARE(designer.design().bands().front().objects.front().text, QStringLiteral("商品清单"));
        QVERIFY(!designer.isModified());
        view->close();
    }

    void failedSaveAndClosing()
    {
        // The dialogs are built with Cancel. Answers queued later with enqueue decide the close
        // questions below.
        ScriptedDialogs dialogs(Dialogs::Cancel);
        ReportDesigner designer(sample());
        designer.show();
        // This handler always fails and sets the message that must reach the user through the
        // dialogs.
        designer.setSaveHandler([](const ReportDesign &, QString *error) {
            *error = QStringLiteral("无法保存报表格式文件 x");
            return false;
        });
        designer.canvas()->select(0, 0);
        // Any edit marks the design modified; italic on the selected title is one such edit.
        box<QCheckBox>(designer, "italic")->setChecked(true);
        // A failed save returns false, shows the handler's message and keeps the modified flag, so
        // the edit is not lost.
        QVERIFY(!designer.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("无法保存报表格式文件 x"));
        QVERIFY(designer.isModified());

        // Closing asks; Cancel stays, a failed save stays, No closes without saving.
        designer.reject();
        // Closing a modified design asks first. With Cancel as the answer, the window stays open.
        QVERIFY(designer.isVisible());
        dialogs.enqueue(Dialogs::Yes);
        // Yes tries to save through the failing handler, so the window still stays open.
        designer.reject();
        QVERIFY(designer.isVisible());
        dialogs.enqueue(Dialogs::No);
        // No closes the window without saving.
        designer.reject();
        QVERIFY(!designer.isVisible());
    }
};

QTEST_MAIN(TestReportDesigner)
#include "tst_report_designer.moc"
