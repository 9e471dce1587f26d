/*
 * Shows the Providers table as a grid on the first tab and as bound fields on the second,
 * extending TfrmBase1_Page's FormShow, UpdateButtons, bbEditClick and AdoItemAfterOpen. Each post
 * passes through AdoItemBeforePost, which throws AbortOperation to refuse it; bbSaveClick catches
 * that and keeps the row. The memo box is synced by hand in both directions. After each open, a
 * change of the name refills the Recoll field from the name's pinyin. installProviderPicker makes
 * TDM::ProviderPicker show TfrmFindProviders over the rows it is given.
 */
#include "products/Providers.h"
#include "foundation/DataModule.h"
#include "foundation/Pinyin.h"
#include "foundation/forms/FindList.h"
#include "products/FindProviders.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include <QCloseEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTextEdit>

namespace {
const QString kInfo = QStringLiteral("提示");
}

TfrmProviders::TfrmProviders(QWidget *parent)
    : TfrmBase1_Page(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("供应商资料"));
    AdoItem->setBatchMode(false);
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM Providers"));
    // Every post runs AdoItemBeforePost first, and a refusal there throws out of post.
    AdoItem->beforePost = [this](DataSet &ds) { AdoItemBeforePost(ds); };
    Panel1->hide();
    DBGrid1->setStatusColor(DataSet::Modified, QColor(198, 0, 198));
    DBGrid1->setStatusColor(DataSet::Inserted, QColor(Qt::blue));
    RzPageControl1->setTabText(0, QStringLiteral("供应商一览表"));
    RzPageControl1->setTabText(1, QStringLiteral("供应商详细资料"));

    setFieldDisplay(QStringLiteral("ProviderNO"), QStringLiteral("供应商编号"), 10, true, TDM::ZeroText(4));
    setFieldDisplay(QStringLiteral("ProviderName"), QStringLiteral("供应商名称"), 24);
    setFieldDisplay(QStringLiteral("Recoll"), QStringLiteral("助记码"), 10, false);
    setFieldDisplay(QStringLiteral("Addr"), QStringLiteral("地址"), 30);
    setFieldDisplay(QStringLiteral("Manager"), QStringLiteral("法人代表"), 10);
    setFieldDisplay(QStringLiteral("Linkman"), QStringLiteral("联系人"), 10);
    setFieldDisplay(QStringLiteral("MovePhone"), QStringLiteral("手机"), 12);
    setFieldDisplay(QStringLiteral("Phone1"), QStringLiteral("电话1"), 12);
    setFieldDisplay(QStringLiteral("Phone2"), QStringLiteral("电话2"), 12);
    setFieldDisplay(QStringLiteral("Fax"), QStringLiteral("传真"), 12);
    setFieldDisplay(QStringLiteral("Web"), QStringLiteral("网址"), 20);
    setFieldDisplay(QStringLiteral("EMail"), QStringLiteral("EMail"), 20);
    setFieldDisplay(QStringLiteral("Bank"), QStringLiteral("开户银行"), 20);
    setFieldDisplay(QStringLiteral("Accounts"), QStringLiteral("银行帐号"), 20);
    setFieldDisplay(QStringLiteral("TaxNO"), QStringLiteral("税号"), 12);
    setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("备注说明"), 30);
    setFieldDisplay(QStringLiteral("State"), QString(), 0, false);

    auto *form = new QFormLayout(TabSheet2);
    // Adds a labelled line edit on the detail tab, bound to the named AdoItem field.
    const auto edit = [&](const char *caption, const char *field) {
        return FieldBinding::addLineEdit(form, QString::fromUtf8(caption), AdoItem, QString::fromLatin1(field));
    };
    edProviderNO = edit("供应商编号：", "ProviderNO");
    edProviderName = edit("供应商名称：", "ProviderName");
    edRecoll = edit("助记码：", "Recoll");
    edAddr = edit("地址：", "Addr");
    edManager = edit("法人代表：", "Manager");
    edLinkman = edit("联系人：", "Linkman");
    edMovePhone = edit("手机：", "MovePhone");
    edPhone1 = edit("联系电话1：", "Phone1");
    edPhone2 = edit("联系电话2：", "Phone2");
    edFax = edit("传真：", "Fax");
    edWeb = edit("网址：", "Web");
    edEMail = edit("EMail：", "EMail");
    edBank = edit("开户银行：", "Bank");
    edAccounts = edit("银行帐号：", "Accounts");
    edTaxNO = edit("税号：", "TaxNO");
    edMemo = new QTextEdit;
    edMemo->setAcceptRichText(false);
    edMemo->setObjectName(QStringLiteral("edMemo"));
    form->addRow(QStringLiteral("备注说明："), edMemo);
    // The rich-text box holds the note as plain text: the binding knows plain editors.
    connect(edMemo, &QTextEdit::textChanged, this, [this] {
        // Only the user's typing writes back, and only into a loaded row. DataSource1DataChange
        // sets the text only while the box lacks focus, so its updates never loop back into the
        // row.
        if (!edMemo->hasFocus() || !AdoItem->isActive() || AdoItem->isEmpty())
            return;
        run([this] {
            Field &memo = AdoItem->fieldByName(QStringLiteral("Memo"));
            // An unchanged text leaves the row in Browse, so focus alone never starts an edit.
            if (memo.asString() == edMemo->toPlainText())
                return;
            if (AdoItem->state() == DataSet::Browse)
                AdoItem->edit();
            memo.setValue(edMemo->toPlainText());
        });
    });
}

void TfrmProviders::FormShow()
{
    TfrmBase1_Page::FormShow();
    bbIsPrintPreview->setChecked(true);
}

void TfrmProviders::AdoItemAfterOpen()
{
    TfrmBase1_Page::AdoItemAfterOpen();
    if (Field *name = AdoItem->findField(QStringLiteral("ProviderName"))) {
        // This is set on every open. The pinyin is fitted to the Recoll field's size, or to 50
        // when the size is reported as 0; with a size of 20, for example, the pinyin of the new
        // name is fitted to 20.
        name->onChange = [this](Field &f) {
            Field &recoll = AdoItem->fieldByName(QStringLiteral("Recoll"));
            const int width = recoll.size() > 0 ? recoll.size() : 50;
            recoll.setValue(DM->dialect().fitText(TextToPinYin(f.asString(), PinYinKeepOthers, 255), width));
        };
    }
}

void TfrmProviders::UpdateButtons(bool editing)
{
    // The rights only take away: the state decides what they may take from.
    for (QAction *a : {bbAdd, bbEdit, bbDel, bbFind, bbFirst, bbPrior, bbNext, bbLast})
        a->setEnabled(!editing);
    // The defaults are set first and the base UpdateButtons runs after them, so its rules win.
    DBGrid1->setReadOnly(false);
    TfrmBase1_Page::UpdateButtons(editing);
    // The number is typed only for a new supplier.
    const bool typed = editing && AdoItem->state() == DataSet::Insert && RightGranted(FRights, 1);
    if (auto *binding = edProviderNO->findChild<FieldBinding *>())
        binding->setReadOnly(!typed);
    edProviderNO->setReadOnly(!typed);
}

void TfrmProviders::DataSource1DataChange()
{
    TfrmBase1_Page::DataSource1DataChange();
    // A focused box is left alone so a reload never overwrites what the user is typing; otherwise
    // the text is replaced only when it differs.
    if (!edMemo->hasFocus()) {
        const QString memo = AdoItem->isActive() && !AdoItem->isEmpty()
            ? AdoItem->fieldByName(QStringLiteral("Memo")).asString()
            : QString();
        if (edMemo->toPlainText() != memo)
            edMemo->setPlainText(memo);
    }
    // The memo is editable only with right 1 and a loaded row.
    edMemo->setReadOnly(!RightGranted(FRights, 1) || !AdoItem->isActive() || AdoItem->isEmpty());
}

void TfrmProviders::bbAddClick()
{
    postCellEditor();
    AdoItem->append();
    RzPageControl1->setCurrentIndex(1);
    writeLog(QStringLiteral("新增供应商"));
    // The next number is the largest existing one plus 1, e.g. 1006 after 1005; on an empty table
    // the null maximum converts to 0 and gives 1. AdoItemBeforePost still refuses the number if it
    // already exists when posting.
    const qint64 next =
        DM->ADOConnection1.scalar(QStringLiteral("SELECT Max(ProviderNO) as ProviderNO FROM Providers ")).toLongLong() + 1;
    AdoItem->fieldByName(QStringLiteral("ProviderNO")).setValue(next);
    AdoItem->fieldByName(QStringLiteral("State")).setValue(0);
    UpdateButtons(true);
    edProviderName->setFocus();
}

void TfrmProviders::bbEditClick()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    TfrmBase1_Page::bbEditClick();
    edProviderName->setFocus();
}

void TfrmProviders::bbDelClick()
{
    if (AdoItem->isActive() && !AdoItem->isEmpty()) {
        const QString name = AdoItem->fieldByName(QStringLiteral("ProviderName")).asString();
        if (Dialogs::message(QStringLiteral("真的要删除 \"") + name + QStringLiteral("\" 的供应商资料吗？"),
                             QStringLiteral("删除供应商信息"), Dialogs::Question, Dialogs::Ok | Dialogs::Cancel,
                             Dialogs::Ok, this)
            == Dialogs::Ok)
            AdoItem->deleteRecord();
    }
    // The buttons are reset whether or not the user confirmed.
    UpdateButtons(false);
}

void TfrmProviders::refuse(const QString &text, QWidget *focus)
{
    Dialogs::message(text, kInfo, Dialogs::Information, Dialogs::Ok, Dialogs::Ok, this);
    // Switching to the detail tab makes the field that receives focus visible.
    RzPageControl1->setCurrentIndex(1);
    focus->setFocus();
    throw AbortOperation();
}

void TfrmProviders::AdoItemBeforePost(DataSet &ds)
{
    // The duplicate check uses the trimmed name, while the emptiness check below reads the raw
    // text.
    const QString name = ds.fieldByName(QStringLiteral("ProviderName")).asString().trimmed();
    const Field &number = ds.fieldByName(QStringLiteral("ProviderNO"));
    if (ds.fieldByName(QStringLiteral("ProviderName")).asString().isEmpty())
        refuse(QStringLiteral("供应商名称不能为空！"), edProviderName);
    if (number.isNull())
        refuse(QStringLiteral("供应商编号不能为空！"), edProviderNO);
    if (ds.fieldByName(QStringLiteral("Recoll")).asString().isEmpty())
        refuse(QStringLiteral("助记码不能为空！"), edRecoll);
    const QString no = Sql::number(number.asInteger());
    auto &c = DM->ADOConnection1;
    // The number is checked only on insert, since an existing supplier's number is read-only. The
    // name check excludes the row's own number and also runs on edit: renaming 1006 to a name held
    // by 1002 is refused.
    if (ds.state() == DataSet::Insert
        && c.scalar(QStringLiteral("SELECT ProviderNO FROM Providers\nwhere ProviderNO=") + no).isValid())
        refuse(QStringLiteral("供应商编号[") + no + QStringLiteral("]已存在，不可以重复使用！"), edProviderNO);
    if (c.scalar(QStringLiteral("SELECT ProviderName FROM Providers\nwhere ProviderNO<>") + no
                 + QStringLiteral(" and ProviderName=") + Sql::quote(name))
            .isValid())
        refuse(QStringLiteral("供应商名称[") + name + QStringLiteral("]已存在，不可以重复创建！"), edProviderName);
}

void TfrmProviders::bbSaveClick()
{
    postCellEditor();
    try {
        // Outside Edit or Insert nothing is posted, but the log entry, the button reset and the
        // tab switch still follow.
        if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
            AdoItem->post();
    } catch (const AbortOperation &) {
        return;   // a check said why and kept the row
    }
    writeLog(QStringLiteral("保存供应商数据"));
    UpdateButtons(false);
    RzPageControl1->setCurrentIndex(0);
}

void TfrmProviders::bbFindClick()
{
    TfrmFindList dlg(this);
    dlg.SetFieldList(nullptr, AdoItem);
    dlg.exec();
    // An empty FindWhere after the dialog means no search. Otherwise the page SQL becomes all
    // Providers rows filtered by it, and RefreshData reloads them.
    if (FindWhere.isEmpty())
        return;
    Base1PageSQL = QStringLiteral("Select * From Providers ") + FindWhere;
    RefreshData();
}

void TfrmProviders::DiscardOnClose()
{
    // Closing without saving drops the pending edit or insert.
    AdoItem->cancel();
}

void installProviderPicker()
{
    // The picker works on the rows it is given and reports true only when its dialog is accepted;
    // ProviderPicker shows it only after installProviderPicker has run.
    TDM::ProviderPicker = [](DataSet &rows) {
        TfrmFindProviders picker;
        picker.setDataSet(&rows);
        return picker.exec() == QDialog::Accepted;
    };
}
