// The order window's imports, address pastes and template export: the dialogs
// of orders/imports/forms and the engines of orders/imports.
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/Order.h"
#include "orders/imports/OrderImport.h"
#include "orders/imports/OrderLineSink.h"
#include "orders/imports/TemplateExport.h"
#include "orders/imports/forms/GetAddr.h"
#include "orders/imports/forms/GetExcel.h"
#include "orders/imports/forms/GetExcel_Taobao.h"
#include "platform/sheet/SheetError.h"
#include "platform/text/MessageText.h"
#include "platform/widgets/Dialogs.h"
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese message fragments built below keep their
// characters.
QString s(const char *text) { return QString::fromUtf8(text); }

// Progress bar, hourglass and input method for the length of a run.
class ImportRun {
public:
    // The wait cursor is set at once, but the progress bar waits for the first progress call,
    // because only that call knows the total.
    explicit ImportRun(TfrmOrder *w) : m_w(w) { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Runs when the run's scope ends, also when an ImportError unwinds out of the import, so the
    // bar, the cursor and the input method named by CurrentImeName come back on every path.
    ~ImportRun()
    {
        m_w->HideProgressBar();
        QApplication::restoreOverrideCursor();
        TDM::ActivateIme(CurrentImeName);
    }
    // The callback captures this, so it must only be called while the ImportRun is alive. Each
    // caller hands it to a call made inside the run's scope. Events are processed on every 200th
    // count: done 400 lets the window repaint, done 401 does not.
    std::function<void(int, int)> progress()
    {
        return [this](int done, int total) {
            if (!m_shown) {
                m_w->ShowProgressBar(total, 200);
                m_shown = true;
            }
            m_w->FProgressBar->setValue(done);
            if (done % 200 == 0)
                QCoreApplication::processEvents();
        };
    }

private:
    TfrmOrder *m_w;
    // Set by the first progress call, so ShowProgressBar runs once per run.
    bool m_shown = false;
};

// Two digits each for year, month, day, hour, minute and second. Platform imports and address
// pastes use it as their batch mark.
QString batchStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmss")); }

} // namespace

// Uses the window's showModal hook when one is set, otherwise QDialog::exec. Callers compare the
// result with QDialog::Accepted.
static int runModal(TfrmOrder *w, QDialog &dlg)
{
    return w->showModal ? w->showModal(dlg) : dlg.exec();
}

void TfrmOrder::bbIntroduce2Click()
{
    if (!Permitted(bbIntroduce2))
        return;
    TfrmGetExcel dlg(this);
    if (chooseImportFile)
        dlg.chooseFile = chooseImportFile;
    // An empty path means the file dialog was cancelled, so nothing is opened.
    const QString file = dlg.OpenDialogExcel();
    if (file.isEmpty())
        return;
    dlg.OpenWorkbook(file);
    // Fewer than two rows is a title row without any data below it, so there is nothing to import.
    if (runModal(this, dlg) != QDialog::Accepted || dlg.currentRows().size() < 2)
        return;
    RzPageControl1->setCurrentWidget(TabSheet1);
    // Only data fields of AdoItem are offered as targets. Each pairs its field name with its
    // display label, or with the name again when the label is empty.
    QList<OrderImport::ListColumn> columns;
    for (const Field *f : AdoItem->fields())
        if (f->kind() == Field::Data)
            columns.append({f->fieldName(), f->displayLabel.isEmpty() ? f->fieldName() : f->displayLabel});
    // The clerk learns which titles are taken before anything is stored, of
    // the file the window holds now: 打开Excel文件 may have switched it.
    const QString where = QDir::toNativeSeparators(dlg.fileName()) + s("，工作表“") + MessageText::value(dlg.currentSheet()) + s("”：\n");
    const OrderImport::SheetTitles titles = OrderImport::sheetTitles(dlg.currentRows().first(), columns);
    // Without a key column the sheet is refused outright, with the file and sheet named in front
    // of the reason.
    if (!titles.hasKey) {
        Dialogs::error(where + titles.refusal(), Dialogs::defaultCaption(), this);
        return;
    }
    // A non-empty question needs the clerk's confirmation. Declining ends here, before anything is
    // stored.
    if (const QString question = titles.question(); !question.isEmpty() && !Dialogs::confirm(where + question, Dialogs::defaultCaption(), this))
        return;
    // A sheet imported before would store its orders a second time: only when the clerk says so.
    QStringList leaveOut = OrderImport::storedOrderNumbers(dlg.currentRows(), columns);
    // Yes clears the list, so every order in the sheet is stored again. No, the default button,
    // keeps the already stored numbers left out.
    if (!leaveOut.isEmpty()
        && Dialogs::message(where + OrderImport::storedQuestion(leaveOut), Dialogs::defaultCaption(), Dialogs::Question,
                            Dialogs::Yes | Dialogs::No, Dialogs::No, this)
            == Dialogs::Yes)
        leaveOut.clear();
    OrderImport::Result result;
    // The ImportRun lives only inside the try block, so the bar is hidden and the cursor restored
    // before any error dialog appears.
    try {
        ImportRun run(this);
        result = OrderImport::importSheet(dlg.currentRows(), columns, run.progress(), leaveOut);
    } catch (const ImportError &e) {
        Dialogs::error(where + e.message(), Dialogs::defaultCaption(), this);
        return;
    }
    // Reached only after a successful import: state numbers are assigned and the list is reread at
    // its first record before the summary shows.
    AssignOrderStateNumbers();
    AdoItem->refresh();
    AdoItem->first();
    Dialogs::information(OrderImport::summary(result), Dialogs::defaultCaption(), this);
}

// Platform import: the dialog supplies separate order rows and item rows, which are imported
// together under one batch stamp. There is no title check and no question about stored orders
// here.
void TfrmOrder::bbIntroduce1Click()
{
    if (!Permitted(bbIntroduce1))
        return;
    TfrmGetExcel_Taobao dlg(this);
    if (chooseImportFile)
        dlg.chooseFile = chooseImportFile;
    if (runModal(this, dlg) != QDialog::Accepted)
        return;
    RzPageControl1->setCurrentWidget(TabSheet1);
    OrderImport::Result result;
    try {
        ImportRun run(this);
        result = OrderImport::importPlatformFiles(dlg.orderRows(), dlg.itemRows(), batchStamp(), run.progress());
    } catch (const ImportError &e) {
        Dialogs::error(e.message(), Dialogs::defaultCaption(), this);
        return;
    }
    AssignOrderStateNumbers();
    AdoItem->refresh();
    AdoItem->first();
    Dialogs::information(OrderImport::summary(result), Dialogs::defaultCaption(), this);
}

namespace {

// Shared by both address-paste commands: the dialog type and the save function differ, the flow is
// the same. The clipboard text is handed to the dialog before it is shown.
template <class Dialog>
void pasteAddresses(TfrmOrder *w, int (*modal)(TfrmOrder *, QDialog &),
                    int (*save)(MemTable &, const QString &, const std::function<void(int, int)> &))
{
    Dialog dlg(w);
    if (w->chooseImportFile)
        dlg.chooseFile = w->chooseImportFile;
    // When no clipboard is available the dialog gets an empty text.
    dlg.takeText(QApplication::clipboard() ? QApplication::clipboard()->text() : QString());
    if (modal(w, dlg) != QDialog::Accepted)
        return;
    if (dlg.cdsAddr.recordCount() > 0) {
        dlg.RzPageControl1->setCurrentWidget(dlg.TabSheet2);
        ImportRun run(w);
        save(dlg.cdsAddr, batchStamp(), run.progress());
    }
    // These steps run on every accepted dialog, also when the paste produced no records. So
    // AutoPrintAfterCollect may still print.
    w->AssignOrderStateNumbers();
    w->AdoItem->refresh();
    w->AdoItem->first();
    w->AutoPrintAfterCollect();
}

} // namespace

void TfrmOrder::bbAddrPaster1Click()
{
    if (!Permitted(bbAddrPaster1))
        return;
    pasteAddresses<TfrmGetAddr>(this, runModal, AddressPaste::saveTaobao);
}

void TfrmOrder::dxBarLargeButton2Click()
{
    if (!Permitted(dxBarLargeButton2))
        return;
    pasteAddresses<TfrmGetAddr_eBay>(this, runModal, AddressPaste::saveEbay);
}

// Exports the listed lines through TemplateExport with repainting off. run is declared after
// restore, so the bar is hidden first; then the bookmarked record comes back, if it still exists,
// and the controls are re-enabled, also when the export throws.
void TfrmOrder::bbExport2Click()
{
    if (!Permitted(bbExport2))
        return;
    AdoItem->disableControls();
    const DataSet::Bookmark position = AdoItem->bookmark();
    struct Restore {
        TfrmOrder *w;
        DataSet::Bookmark position;
        ~Restore()
        {
            if (w->AdoItem->bookmarkValid(position))
                w->AdoItem->gotoBookmark(position);
            w->AdoItem->enableControls();
        }
    } restore{this, position};
    ImportRun run(this);
    TemplateExport::run(*AdoItem, run.progress());
}
