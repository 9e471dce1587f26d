/*
 * The window of shops and senders: a read-only grid lists the Company rows, and the right panel
 * edits the current row through line edits bound to AdoItem fields. Each post is written at once.
 * A calculated Defult column marks the row whose ID equals DefaultSenderId, and the grid paints
 * that row in defaultRowColor. The F9 command bbSetDefult changes that ID, refreshes the list so
 * the mark and colour move, and stores the ID in the settings file. A post with a blank sender
 * name is refused before it is written.
 */
#include "masterdata/Company.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/EnterMovesFocus.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/ListToolBar.h"
#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>

TfrmCompany::TfrmCompany(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("发件信息"));
    RowSelect = true;
    // Unlike the other editable lists, a posted sender is written at once.
    AdoItem->setBatchMode(false);
    AdoItem->setSql(QStringLiteral("select *\nfrom Company"));
    // Defult is not stored. onCalcFields sets it to true for the one row whose ID equals
    // DefaultSenderId, so it only moves when the rows are recalculated, which is why
    // bbSetDefultClick refreshes.
    AdoItem->addCalculatedField(QStringLiteral("Defult"), Field::Boolean).displayLabel = QStringLiteral("默认");
    AdoItem->onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("Defult"))
            .setValue(ds.fieldByName(QStringLiteral("ID")).asInteger() == DefaultSenderId);
    };
    AdoItem->beforePost = [this](DataSet &ds) { AdoItemBeforePost(ds); };

    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Defult"), QStringLiteral("默认"), 4);
    setFieldDisplay(QStringLiteral("TaobaoName"), QStringLiteral("卖家ID"), 14);
    setFieldDisplay(QStringLiteral("CompanyName"), QStringLiteral("店铺名称"), 18);
    setFieldDisplay(QStringLiteral("EmployeeName"), QStringLiteral("寄件人"), 10);
    setFieldDisplay(QStringLiteral("Mobile"), QStringLiteral("手机"), 12);
    setFieldDisplay(QStringLiteral("Tel"), QStringLiteral("电话"), 12);
    setFieldDisplay(QStringLiteral("Sheng"), QStringLiteral("省"), 6);
    setFieldDisplay(QStringLiteral("Shi"), QStringLiteral("市"), 6);
    setFieldDisplay(QStringLiteral("Qu"), QStringLiteral("区"), 6);
    setFieldDisplay(QStringLiteral("Addr1"), QStringLiteral("地址"), 30);
    setFieldDisplay(QStringLiteral("PostCode"), QStringLiteral("邮编"), 8);
    setFieldDisplay(QStringLiteral("Web"), QStringLiteral("网址"), 20);
    setFieldDisplay(QStringLiteral("Password"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("备注说明"), 20);
    setFieldDisplay(QStringLiteral("CompanyInfo"), QString(), 0, false);

    DBGrid1->setReadOnly(true);
    DBGrid1->setAppendAllowed(false);
    DBGrid1->cellParams = [this](int row, const DataGridColumn &, QStyleOptionViewItem &option) {
        // Selected rows keep the selection colours. Any other row whose ID is DefaultSenderId gets
        // the default colour with button-text coloured text, and a query without an ID column is
        // painted plainly.
        if (option.state & QStyle::State_Selected)
            return;
        const Field *id = AdoItem->findField(QStringLiteral("ID"));
        if (id && AdoItem->valueAt(row, id->index()).toInt() == DefaultSenderId) {
            option.backgroundBrush = defaultRowColor();
            option.palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::ButtonText));
        }
    };

    auto *form = new QFormLayout(Panel1);
    // Each call adds a captioned row to the panel's form and binds its edit to the named AdoItem
    // field.
    const auto edit = [&](const char *caption, const char *field) {
        return FieldBinding::addLineEdit(form, QString::fromUtf8(caption), AdoItem, QString::fromLatin1(field));
    };
    RzDBEdit1 = edit("卖家ID：", "TaobaoName");
    RzDBEdit2 = edit("店铺名称：", "CompanyName");
    RzDBEdit3 = edit("寄件人：", "EmployeeName");
    RzDBEdit4 = edit("手机：", "Mobile");
    RzDBEdit5 = edit("电话：", "Tel");
    RzDBEdit6 = edit("省：", "Sheng");
    RzDBEdit7 = edit("市：", "Shi");
    RzDBEdit8 = edit("区：", "Qu");
    RzDBEdit9 = edit("详细地址：", "Addr1");
    RzDBEdit10 = edit("邮编：", "PostCode");
    RzDBEdit11 = edit("网址：", "Web");
    // The note is a multi-line edit, so it is added and bound by hand rather than through edit().
    RzDBMemo1 = new QPlainTextEdit;
    form->addRow(QStringLiteral("备注说明："), RzDBMemo1);
    FieldBinding::bind(RzDBMemo1, AdoItem, QStringLiteral("Memo"));
    EnterMovesFocus::install(Panel1);
    Panel1->show();
    Splitter1->setSizes({600, 260});

    // The default command sits between two separators, just before the refresh command.
    dxBarManager1->insertSeparator(bbRefresh);
    bbSetDefult = dxBarManager1->addCommand(QStringLiteral("bbSetDefult"), QStringLiteral("默认"), QKeySequence(Qt::Key_F9));
    dxBarManager1->insertAction(bbRefresh, bbSetDefult);
    dxBarManager1->insertSeparator(bbRefresh);
    bbSetDefult->setToolTip(QStringLiteral("将当前记录设置为默认发件信息"));
    // Adding the action to the window lets F9 reach it while the window has focus.
    addAction(bbSetDefult);
    connect(bbSetDefult, &QAction::triggered, this, [this] { run([this] { bbSetDefultClick(); }); });
}

void TfrmCompany::AdoItemAfterOpen()
{
    TfrmBase1::AdoItemAfterOpen();
    // The password column is hidden. Text set through the field is stored as a DES hex cipher
    // under the user key, and clearing it stores an empty value rather than the cipher of nothing.
    if (Field *password = AdoItem->findField(QStringLiteral("Password")))
        password->onSetText = [](Field &f, const QString &text) {
            f.setValue(text.isEmpty() ? QString() : DesEncryptHex(text, DesUserKeyText()));
        };
}

void TfrmCompany::bbAddClick()
{
    TfrmBase1::bbAddClick();
    // The new row starts with an empty shop name, and the cursor goes to the shop name edit.
    AdoItem->fieldByName(QStringLiteral("CompanyName")).setValue(QString());
    RzDBEdit2->setFocus();
}

void TfrmCompany::bbEditClick()
{
    TfrmBase1::bbEditClick();
    RzDBEdit2->setFocus();
}

void TfrmCompany::bbDelClick()
{
    if (Dialogs::message(QStringLiteral("真的要删除本条发件信息吗？"), QStringLiteral("删除发件信息"), Dialogs::Question,
                         Dialogs::Ok | Dialogs::Cancel, Dialogs::Ok, this)
        != Dialogs::Ok)
        return;
    // A cancelled question returns before this line, so nothing is deleted and the buttons stay as
    // they were.
    TfrmBase1::bbDelClick();
    UpdateButtons(false);
}

void TfrmCompany::UpdateButtons(bool editing)
{
    TfrmBase1::UpdateButtons(editing);
    // The default command is enabled whenever the user has the add right, in editing and browsing
    // alike.
    bbSetDefult->setEnabled(AddRight());
}

void TfrmCompany::bbSetDefultClick()
{
    // There must be a right, an open list and a current row. A row whose ID reads as 0 is never
    // made the default.
    if (!AddRight() || !AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const qint64 id = AdoItem->fieldByName(QStringLiteral("ID")).asInteger();
    if (id == 0)
        return;
    // The global is set before the refresh so the recalculated Defult column and the row colour
    // follow the new ID. The ID is then kept in the user section as DefaultCompanyID.
    DefaultSenderId = int(id);
    AdoItem->refresh();
    IniFile(SettingFilePath()).writeInteger(SettingKeys::UserSection, QStringLiteral("DefaultCompanyID"), int(id));
}

void TfrmCompany::DataSource1DataChange()
{
    TfrmBase1::DataSource1DataChange();
    // The buttons are only updated while the list is open, and they count as editing in Edit or
    // Insert state.
    if (AdoItem->isActive())
        UpdateButtons(AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert);
}

void TfrmCompany::AdoItemBeforePost(DataSet &ds)
{
    // A sender name that is empty or only whitespace aborts the post: a warning, focus on the
    // sender edit, and AbortOperation thrown out of beforePost.
    if (!ds.fieldByName(QStringLiteral("EmployeeName")).asString().trimmed().isEmpty())
        return;
    Dialogs::message(QStringLiteral("[寄件人]不能为空,请输入！"), QStringLiteral("Tollan网店管理系统"), Dialogs::Warning,
                     Dialogs::Ok, Dialogs::Ok, this);
    RzDBEdit3->setFocus();
    throw AbortOperation();
}
