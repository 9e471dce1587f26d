/*
 * Edits the settings row of the SysParam table in a dialog with three tabs. Most widgets are bound
 * by field name to ADOQuery1. The print plan, the view after collecting and the merge mode are
 * instead preset from SysParams and written back as indexes. The constructor builds the tabs, and
 * the first show runs FormShow, which reopens the query. Confirming commits the bindings, appends
 * or edits the row, posts it and reloads SysParams. The test buttons show what the stored
 * delimiters extract from a sample text. The delete and repair buttons change the browser
 * hand-over registrations.
 */
#include "admin/SysParam.h"
#include "foundation/DataModule.h"
#include "foundation/HandOverRegistration.h"
#include "foundation/Prompt.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/UiError.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <tuple>
#include <vector>

namespace {

// Pointers to members let one table row name both delimiter fields of a test. TestResultText reads
// them from SysParams.
struct TestButton {
    const char *prompt, *sampleLabel, *resultLabel;
    QString TSysParams::*prefix;
    QString TSysParams::*suffix;
};

// The six delimiter tests: the first on an item title, the others on a seller memo.
const TestButton kTests[] = {
    {"请输入宝贝标题:", "宝贝标题为：", "货号简称为：", &TSysParams::ProductNO_QZ, &TSysParams::ProductNO_HZ},
    {"请输入卖家备忘:", "卖家备忘为：", "客户名称为：", &TSysParams::SalesMan_QZ, &TSysParams::SalesMan_HZ},
    {"请输入卖家备忘:", "卖家备忘为：", "快递类型为：", &TSysParams::Express_QZ, &TSysParams::Express_HZ},
    {"请输入卖家备忘:", "卖家备忘为：", "颜色为：", &TSysParams::Color_QZ, &TSysParams::Color_HZ},
    {"请输入卖家备忘:", "卖家备忘为：", "规格/尺码为：", &TSysParams::Spec_QZ, &TSysParams::Spec_HZ},
    {"请输入卖家备忘:", "卖家备忘为：", "货号简称为：", &TSysParams::PNO_QZ, &TSysParams::PNO_HZ},
};

// An empty result means no password is stored, and FormShow then hides the automatic login box.
QString userPW()
{
    return IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("UserPW"));
}

} // namespace

// The busy prompt is created with the window and released in showEvent after the first show.
TfrmSysParam::TfrmSysParam(QWidget *parent)
    : QDialog(parent), ADOQuery1(&DM->ADOConnection1), m_busy(std::make_unique<Prompt::Busy>())
{
    setWindowTitle(QStringLiteral("参数设置"));
    ADOQuery1.setSql(QStringLiteral("SELECT *\nFROM SysParam"));

    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(generalTab(), QStringLiteral("常规设置"));
    PageControl1->addTab(collectTab(), QStringLiteral("采集设置"));
    PageControl1->addTab(printTab(), QStringLiteral("打印内容设置"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    // The dialog closes only when guard returns true for the save. Otherwise it stays open with
    // what was entered.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (UiError::guard([this] { BitBtn1Click(); }))
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        // Pending edits of the query are dropped before the dialog closes.
        ADOQuery1.cancel();
        reject();
    });
}

QWidget *TfrmSysParam::generalTab()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout;
    RzComboBox1 = new QComboBox(page);
    // The item order is the stored value: BitBtn1Click writes currentIndex as PrintKind, so the
    // third text is saved as 2.
    RzComboBox1->addItems({QStringLiteral("打快递单"), QStringLiteral("打发货单"), QStringLiteral("快递单打印后，立即打印发货单"),
                           QStringLiteral("发货单打印后，立即打印快递单")});
    RzComboBox2 = new QComboBox(page);
    RzComboBox2->addItems({QStringLiteral("全部订单"), QStringLiteral("本次采集的订单")});
    RzDBEdit1 = new QLineEdit(page);
    FieldBinding::bind(RzDBEdit1, &ADOQuery1, QStringLiteral("CompanyName"));
    form->addRow(QStringLiteral("打印方案"), RzComboBox1);
    form->addRow(QStringLiteral("采集后显示"), RzComboBox2);
    form->addRow(QStringLiteral("公司名称："), RzDBEdit1);
    // The selected item index is saved as UniteKind and restored by setItemIndex in FormShow.
    RzRadioGroup1 = new RadioGroup(QStringLiteral("订单打印的合并方式"),
                                   {QStringLiteral("自动合并，相同地址、收件人的订单，一同打印时合并打一张."),
                                    QStringLiteral("不合并，每个订单各打一张面单."),
                                    QStringLiteral("分开，每个订单各打一张面单，并把购物车订单分开打多张.")},
                                   1, page);
    auto *checks = new QGridLayout;
    const std::pair<const char *, const char *> boxes[] = {
        {"存储IE缓存，以备分析。", "isSaveWeb"},           {"将报表格式保存在数据库里。", "isRptSaveToTable"},
        {"订单采集完成后立即打印。", "isPreviewAfterCJ"},   {"采集卖家备忘中的小旗子。", "isCJSellTag"},
        {"采集订单时不采集宝贝图片。", "CantDownloadPic"},  {"采集过的订单插上绿旗(灰->绿)。", "isUpdateSellTag"},
        {"快递打印时提示记录面单号。", "isRecWBQ_NO"},      {"采集时，自动剔除地址中的地级市。", "isRidCity"},
    };
    int n = 0;
    for (const auto &[caption, field] : boxes) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), page);
        FieldBinding::bind(box, &ADOQuery1, QString::fromLatin1(field));
        // The grid has two columns. n=0 goes to (0,0), n=1 to (0,1) and n=2 to (1,0), so the eight
        // boxes fill four rows.
        checks->addWidget(box, n / 2, n % 2);
        ++n;
    }
    RzCheckBox1 = new QCheckBox(QStringLiteral("启用自动登录。"), page);
    // The box starts checked. Only unchecking it and confirming clears the stored password.
    RzCheckBox1->setChecked(true);
    RzComboBox3 = new QComboBox(page);
    RzComboBox3->setEditable(true);
    cxButton7 = new QPushButton(QStringLiteral("删除"), page);
    cxButton8 = new QPushButton(QStringLiteral("修复IE右键采集"), page);
    auto *entries = new QHBoxLayout;
    entries->addWidget(new QLabel(QStringLiteral("IE右键清理："), page));
    entries->addWidget(RzComboBox3, 1);
    entries->addWidget(cxButton7);
    entries->addWidget(cxButton8);
    // Any browser hands a page over through this bookmark (see README).
    BookmarkEdit = new QLineEdit(HandOver::bookmarkText(), page);
    BookmarkEdit->setReadOnly(true);
    auto *bookmark = new QHBoxLayout;
    bookmark->addWidget(new QLabel(QStringLiteral("浏览器书签："), page));
    bookmark->addWidget(BookmarkEdit, 1);
    connect(cxButton7, &QPushButton::clicked, this, [this] { UiError::guard([this] { cxButton7Click(); }); });
    connect(cxButton8, &QPushButton::clicked, this, [this] { UiError::guard([this] { cxButton8Click(); }); });

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(RzRadioGroup1);
    layout->addLayout(checks);
    layout->addWidget(RzCheckBox1);
    layout->addLayout(entries);
    layout->addLayout(bookmark);
    layout->addStretch();
    return page;
}

QWidget *TfrmSysParam::collectTab()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    // Pointers to the member pointers let the loop set cxButton1 to cxButton6 in table order.
    QPushButton **buttons[] = {&cxButton1, &cxButton2, &cxButton3, &cxButton4, &cxButton5, &cxButton6};
    const std::tuple<const char *, const char *, const char *> pairs[] = {
        {"货号简称：前缀", "ProductNO_QZ", "ProductNO_HZ"}, {"客服名称： 前缀", "SalesMan_QZ", "SalesMan_HZ"},
        {"快递类型： 前缀", "Express_QZ", "Express_HZ"},    {"颜色： 前缀", "Color_QZ", "Color_HZ"},
        {"规格尺码： 前缀", "Spec_QZ", "Spec_HZ"},         {"货号简称： 前缀", "PNO_QZ", "PNO_HZ"},
    };
    int row = 0;
    for (int i = 0; i < 6; ++i) {
        // A heading spanning all five columns comes before the first and the second pair. The
        // headings take rows 0 and 2, the pairs rows 1 and 3 to 7, and the stretch goes on row 8.
        if (i == 0 || i == 1)
            grid->addWidget(new QLabel(i == 0 ? QStringLiteral("从宝贝标题中提取内容：") : QStringLiteral("从卖家备忘中提取内容："), page),
                            row++, 0, 1, 5);
        const auto &[caption, qz, hz] = pairs[i];
        auto *prefix = new QLineEdit(page);
        auto *suffix = new QLineEdit(page);
        FieldBinding::bind(prefix, &ADOQuery1, QString::fromLatin1(qz));
        FieldBinding::bind(suffix, &ADOQuery1, QString::fromLatin1(hz));
        *buttons[i] = new QPushButton(QStringLiteral("测试"), page);
        // i is captured by value. TestClick gets i + 1, so the first button runs test 1, which is
        // kTests[0].
        connect(*buttons[i], &QPushButton::clicked, this, [this, i] { UiError::guard([this, i] { TestClick(i + 1); }); });
        grid->addWidget(new QLabel(QString::fromUtf8(caption), page), row, 0);
        grid->addWidget(prefix, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("后缀"), page), row, 2);
        grid->addWidget(suffix, row, 3);
        grid->addWidget(*buttons[i], row, 4);
        ++row;
    }
    grid->setRowStretch(row, 1);
    return page;
}

QWidget *TfrmSysParam::printTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // The lambda holds layout and page by reference. It is called only inside this function.
    auto memo = [&](const QString &caption, const char *field) {
        layout->addWidget(new QLabel(caption, page));
        auto *edit = new QPlainTextEdit(page);
        edit->setMaximumHeight(60);
        FieldBinding::bind(edit, &ADOQuery1, QString::fromLatin1(field));
        layout->addWidget(edit);
    };
    memo(QStringLiteral("快递单广告词："), "MessageKD");
    memo(QStringLiteral("发货清单广告词："), "MessageFH");
    auto group = [&](const QString &title, const std::vector<std::pair<const char *, const char *>> &items) {
        auto *box = new QGroupBox(title, page);
        auto *grid = new QGridLayout(box);
        int n = 0;
        for (const auto &[caption, field] : items) {
            auto *check = new QCheckBox(QString::fromUtf8(caption), box);
            FieldBinding::bind(check, &ADOQuery1, QString::fromLatin1(field));
            // Four boxes per row, so the first group of twelve takes three rows and the second
            // group of six takes two.
            grid->addWidget(check, n / 4, n % 4);
            ++n;
        }
        layout->addWidget(box);
    };
    group(QStringLiteral("快递单打印项目"),
          {{"宝贝标题", "isP_ProductText"}, {"商家编码", "isP_ProductNO"}, {"颜色", "isP_Color"}, {"规格/尺码", "isP_Spec"},
           {"数量", "isP_Qty"}, {"价格", "isP_Price"}, {"金额", "isP_Money"}, {"买家留言", "isP_BuyMemo"},
           {"合计数量", "isP_TotalQty"}, {"合计金额", "isP_TotalMoney"}, {"货号简称", "isP_ProductName"},
           {"卖家留言(备忘)", "isP_Memo"}});
    group(QStringLiteral("发货清单打印项目"),
          {{"宝贝标题", "isP_ProductText1"}, {"商家编码", "isP_ProductNO1"}, {"颜色", "isP_Color1"},
           {"规格/尺码", "isP_Spec1"}, {"货号简称", "isP_ProductName1"}, {"库位", "isP_StockAddr1"}});
    layout->addStretch();
    return page;
}

void TfrmSysParam::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // FormShow runs on the first show only, and guard handles its errors.
        UiError::guard([this] { FormShow(); });
        // The hourglass goes once the window has painted what it read.
        QTimer::singleShot(0, this, [this] { m_busy.reset(); });
    }
}

void TfrmSysParam::FormShow()
{
    // The automatic login box shows only when a password is stored. A hidden box stays checked, so
    // saving clears nothing.
    RzCheckBox1->setVisible(!userPW().isEmpty());
    fillEntries();
    PageControl1->setCurrentIndex(0);
    // Closing before opening rereads the row, so the bound widgets show what the table holds now.
    ADOQuery1.close();
    ADOQuery1.open();
    // These three widgets are not bound. Their indexes come from the loaded SysParams.
    RzComboBox1->setCurrentIndex(SysParams.PrintKind);
    RzComboBox2->setCurrentIndex(SysParams.ViewKindAfterCJ);
    RzRadioGroup1->setItemIndex(SysParams.UniteKind);
}

void TfrmSysParam::fillEntries()
{
    // The text is kept across the refill, so a typed name stays after the list is reread.
    const QString text = RzComboBox3->currentText();
    RzComboBox3->clear();
    RzComboBox3->addItems(HandOver::installedEntries());
    RzComboBox3->setCurrentText(text);
}

void TfrmSysParam::BitBtn1Click()
{
    if (!RzCheckBox1->isChecked())
        IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, QStringLiteral("UserPW"), QString());
    // What is typed and not yet left goes into the row too.
    for (FieldBinding *b : findChildren<FieldBinding *>())
        b->commit();
    // An empty table gets its first row here. Otherwise the current row is edited.
    if (ADOQuery1.isEmpty())
        ADOQuery1.append();
    else
        ADOQuery1.edit();
    ADOQuery1.fieldByName(QStringLiteral("PrintKind")).setValue(RzComboBox1->currentIndex());
    ADOQuery1.fieldByName(QStringLiteral("ViewKindAfterCJ")).setValue(RzComboBox2->currentIndex());
    ADOQuery1.fieldByName(QStringLiteral("UniteKind")).setValue(RzRadioGroup1->itemIndex());
    // Posting comes before the reload, so LoadSysParams reads the values just saved.
    ADOQuery1.post();
    // The running program takes the new values at once.
    DM->LoadSysParams();
}

QString TfrmSysParam::TestResultText(int button, const QString &sample)
{
    // Button numbers outside 1 to 6, or an empty sample, give an empty text.
    if (button < 1 || button > 6 || sample.isEmpty())
        return {};
    const TestButton &t = kTests[button - 1];
    // The delimiters are the ones held in SysParams, not the text in the edits. For button 3 that
    // is Express_QZ and Express_HZ.
    const QString result = TDM::GetMidText(sample, 50, SysParams.*t.prefix, SysParams.*t.suffix);
    // The result has two lines: the sample label with the sample, then "\r\n", then the result
    // label with what was extracted.
    return QString::fromUtf8(t.sampleLabel) + sample + QStringLiteral("\r\n") + QString::fromUtf8(t.resultLabel) + result;
}

void TfrmSysParam::TestClick(int button)
{
    if (button < 1 || button > 6)
        return;
    QString sample;
    // Cancelling the prompt or entering nothing shows no box.
    if (!Prompt::askText(windowTitle(), QString::fromUtf8(kTests[button - 1].prompt), &sample) || sample.isEmpty())
        return;
    Dialogs::information(TestResultText(button, sample), QStringLiteral("提示"), this);
}

void TfrmSysParam::cxButton7Click()
{
    const QString name = RzComboBox3->currentText();
    // A name is removed only when it is among the installed entries and removeEntry succeeds. Then
    // the text is cleared, and the list is refilled in every case.
    if (!name.isEmpty() && HandOver::installedEntries().contains(name) && HandOver::removeEntry(name))
        RzComboBox3->setCurrentText(QString());
    fillEntries();
}

void TfrmSysParam::cxButton8Click()
{
    // After the reinstall, the list is refilled so the entries on disk show.
    TDM::InstallIEMenu(true);
    fillEntries();
}
