/*
 * A base dialog builds a two-tab window: a paste box where addresses are typed, pasted or loaded
 * from a text file, and a grid previewing the records collected into cdsAddr. The "采集" action
 * hands the box's text to the subclass's parse, which fills cdsAddr and returns what it could not
 * read. That leftover replaces the box's text, and warnings name the skipped addresses and the
 * unmatched lines. The two subclasses differ only in the field layout they define on cdsAddr and
 * the parser they call. Each binds the grid to cdsAddr in its own constructor, after the base has
 * built the widgets.
 */
#include "orders/imports/forms/GetAddr.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }

// Both replaces run before trimming, so "a\r\nb\r" becomes "a\nb"; clipboard text and box text
// then compare equal whatever line ends each used.
QString lines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')).trimmed();
}

// The paste box opens holding the clipboard's text. A clerk pastes as anywhere
// else, often after a click into the box that undoes its selection: pasting
// the same text into the box as it was put there takes its place, never adds
// every address a second time.
class PasteBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // An empty text leaves m_taken empty, which turns the replace rule in insertFromMimeData off.
    void take(const QString &text)
    {
        setPlainText(text);
        // Selecting everything makes a paste straight after opening replace the text rather than
        // add to it.
        selectAll();
        // The text is read back from the box rather than taken from the argument, so the later
        // comparison with toPlainText compares like with like.
        m_taken = lines(toPlainText());
    }

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        // The box is selected again only when all three hold: a recorded text, an incoming paste
        // equal to it, and a box still holding it unchanged. For example, a click that leaves the
        // caret at the end would otherwise make the paste append a second copy. Clearing m_taken
        // limits this to one paste: a second identical paste adds.
        if (!m_taken.isEmpty() && source->hasText() && lines(source->text()) == m_taken && lines(toPlainText()) == m_taken) {
            selectAll();
            m_taken.clear();
        }
        // The base insert replaces whatever is selected, so the reselection above decides between
        // replacing and adding.
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    QString m_taken;   // the clipboard's text while the box holds it unchanged
};
} // namespace

AddrPasteDialog::AddrPasteDialog(QWidget *parent, const QString &caption) : QDialog(parent)
{
    setWindowTitle(caption);
    resize(760, 480);
    chooseFile = fileDialogOf(this);

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    // The box is held through a QPlainTextEdit pointer; takeText relies on it always being created
    // here as a PasteBox.
    RzMemo1 = new PasteBox(TabSheet1);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(TabSheet1))->addWidget(RzMemo1);
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    DBGridEh1 = new DataGrid(TabSheet2);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    (new QVBoxLayout(TabSheet2))->addWidget(DBGridEh1);
    RzPageControl1->addTab(TabSheet1, s("贴入地址"));
    RzPageControl1->addTab(TabSheet2, s("结果预览"));

    RzDialogButtons1 = new QDialogButtonBox(this);
    RzDialogButtons1->addButton(s("保存"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    RzDialogButtons1->addButton(s("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    Label1 = new QLabel(s("记录数："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    bbOpenFile = new QAction(s("打开"), this);
    bbOpenFile->setObjectName(QStringLiteral("bbOpenFile"));
    bbOpenFile->setToolTip(s("打开地址文件"));
    bbOpenFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    bbRun = new QAction(s("采集"), this);
    bbRun->setObjectName(QStringLiteral("bbRun"));
    bbRun->setToolTip(s("采集地址"));
    bbRun->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    addActions({bbOpenFile, bbRun});
    Button1 = new QPushButton(bbOpenFile->text(), this);
    Button1->setToolTip(bbOpenFile->toolTip());
    Button2 = new QPushButton(bbRun->text(), this);
    Button2->setToolTip(bbRun->toolTip());

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label1);
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    bottom->addWidget(RzDialogButtons1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RzPageControl1, 1);
    layout->addLayout(bottom);

    connect(RzDialogButtons1, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(RzDialogButtons1, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(bbOpenFile, &QAction::triggered, this, &AddrPasteDialog::bbOpenFileExecute);
    connect(bbRun, &QAction::triggered, this, &AddrPasteDialog::bbRunExecute);
    // The buttons trigger the actions, so a button, a shortcut and the action itself all reach the
    // same slot once.
    connect(Button1, &QPushButton::clicked, bbOpenFile, &QAction::trigger);
    connect(Button2, &QPushButton::clicked, bbRun, &QAction::trigger);
    // Index 1 is the "结果预览" tab, so the record count shows only beside the grid.
    connect(RzPageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { Label1->setVisible(index == 1); });
    Label1->setVisible(false);
    // What is typed or pasted first goes into the addresses.
    RzMemo1->setFocus();
}

AddrPasteDialog::~AddrPasteDialog()
{
    // cdsAddr is a member and is destroyed right after this body, while child widgets are deleted
    // only later by the QDialog destructor. Deleting the grid here keeps it from outliving the
    // data set it is bound to.
    delete DBGridEh1;   // before the rows it shows
}

void AddrPasteDialog::takeText(const QString &text)
{
    // The cast holds because the constructor always creates RzMemo1 as a PasteBox.
    static_cast<PasteBox *>(RzMemo1)->take(text);
}

void AddrPasteDialog::bbOpenFileExecute()
{
    // An empty path means the dialog was cancelled; the paste tab is still brought forward below.
    const QString path = chooseFile(s("打开地址文本文件"), s("文本文件(*.txt);;所有文件(*)"));
    if (!path.isEmpty()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            // A file starting with the UTF-8 byte order mark is decoded as UTF-8 without its three
            // mark bytes. Any other file is read as GBK.
            RzMemo1->setPlainText(bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3))
                                                                   : Gbk::toUnicode(bytes));
        } else {
            Dialogs::error(s("无法打开文件 %1：%2").arg(path, f.errorString()), Dialogs::defaultCaption(), this);
        }
    }
    // This runs after a cancel, a failure or a load alike, so the clerk always lands on the box.
    RzPageControl1->setCurrentWidget(TabSheet1);
}

void AddrPasteDialog::bbRunExecute()
{
    // From the first collect on, the box stops wrapping, so each leftover line shows as one row.
    RzMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    const AddressPaste::Leftover left = parse(RzMemo1->toPlainText());
    // Only what parse could not use stays in the box.
    RzMemo1->setPlainText(left.text);
    cdsAddr.first();
    Label1->setText(s("记录数：") + QString::number(cdsAddr.recordCount()));
    RzPageControl1->setCurrentWidget(TabSheet2);
    if (left.skipped > 0)
        Dialogs::warning(s("有%1个地址的行数不足（缺少城市、国家或电话行），未采集，仍留在“贴入地址”页。").arg(left.skipped),
                         Dialogs::defaultCaption(), this);
    if (!left.leftLines.isEmpty()) {
        // Named, at most a screenful; all of them stay on the paste tab.
        constexpr int Shown = 20;
        // For example, with 25 leftover lines the message counts 25, lists the first 20 and ends
        // with "……".
        QString lines = left.leftLines.mid(0, Shown).join(QLatin1Char('\n'));
        if (left.leftLines.size() > Shown)
            lines += s("\n……");
        Dialogs::warning(s("以下%1行不是“姓名，手机，电话，地址，邮编”的格式（五段以全角逗号“，”分隔，末段为6位邮编），"
                           "未采集，仍留在“贴入地址”页：\n")
                                 .arg(left.leftLines.size())
                             + lines,
                         Dialogs::defaultCaption(), this);
    }
}

TfrmGetAddr::TfrmGetAddr(QWidget *parent) : AddrPasteDialog(parent, s("淘宝地址采集器"))
{
    setObjectName(QStringLiteral("frmGetAddr"));
    // The fields are defined before the grid is given the data set.
    AddressPaste::defineTaobaoFields(cdsAddr);
    DBGridEh1->setDataSet(&cdsAddr);
}

AddressPaste::Leftover TfrmGetAddr::parse(const QString &text)
{
    // parse fills cdsAddr and returns the unread text together with its counts.
    return AddressPaste::parseTaobao(text, cdsAddr);
}

TfrmGetAddr_eBay::TfrmGetAddr_eBay(QWidget *parent) : AddrPasteDialog(parent, s("eBay地址采集器"))
{
    setObjectName(QStringLiteral("frmGetAddr_eBay"));
    AddressPaste::defineEbayFields(cdsAddr);
    DBGridEh1->setDataSet(&cdsAddr);
}

AddressPaste::Leftover TfrmGetAddr_eBay::parse(const QString &text)
{
    return AddressPaste::parseEbay(text, cdsAddr);
}
