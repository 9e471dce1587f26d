#include "orders/imports/forms/GetExcel.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetFile.h"
#include "platform/text/MessageText.h"
#include "platform/text/WorkBudget.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
// Excel's longest sheet name, 31 Chinese characters.
constexpr int SheetTabColumns = 62;
} // namespace

TfrmGetExcel::TfrmGetExcel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetExcel"));
    setWindowTitle(QStringLiteral("EXCEL"));
    resize(760, 480);
    chooseFile = fileDialogOf(this);

    DBGridEh1 = previewGrid(this, m_model);
    TabSet1 = previewTabs(this);

    Label1 = new QLabel(this);
    Button1 = new QPushButton(s("打开Excel文件"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    BitBtn2 = new QPushButton(s("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(s("导入(Ctrl+Enter)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    Action1 = new QAction(s("开始导入(Ctrl+Enter)"), this);
    Action1->setObjectName(QStringLiteral("Action1"));
    Action1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    addAction(Action1);

    auto *panel = new QHBoxLayout;
    panel->addWidget(Label1);
    panel->addWidget(Button1);
    panel->addWidget(Edit1, 1);
    panel->addWidget(BitBtn2);
    panel->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(TabSet1);
    layout->addLayout(panel);

    connect(TabSet1, &QTabBar::currentChanged, this, &TfrmGetExcel::TabSet1Change);
    connect(Button1, &QPushButton::clicked, this, &TfrmGetExcel::Button1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Action1, &QAction::triggered, this, &QDialog::accept);
}

TfrmGetExcel::~TfrmGetExcel() = default;

QString TfrmGetExcel::OpenDialogExcel()
{
    // Opens on the second filter: every kind of file the import reads.
    return chooseFile(s("从Excel中导入"), s("所有文件 (*);;Excel、CSV、文本文件 (*.xls *.xlsx *.csv *.txt);;"
                                             "Microsoft Office Excel (*.xls *.xlsx);;Excel (*.csv);;文本文件(*.txt)"));
}

QString TfrmGetExcel::fileName() const
{
    return m_book ? m_book->path() : QString();
}

QString TfrmGetExcel::currentSheet() const
{
    return m_book ? m_book->sheetNames().value(TabSet1->currentIndex()) : QString();
}

bool TfrmGetExcel::OpenWorkbook(const QString &fileName)
{
    const QSignalBlocker block(TabSet1);
    // A tab bar in view lays every tab out again for each tab added or taken.
    // Whether it was hidden is asked of the bar itself: a window not yet shown
    // reports every child invisible, and the bar would stay hidden for good.
    const bool hidden = TabSet1->isHidden();
    TabSet1->hide();
    const auto showTabs = qScopeGuard([this, hidden] { TabSet1->setHidden(hidden); });
    auto clearTabs = [this] {
        while (TabSet1->count() > 0)
            TabSet1->removeTab(TabSet1->count() - 1);
    };
    clearTabs();
    m_book.reset();
    m_shown = -1;
    m_rows.clear();
    m_model->setRows({});
    // Nothing of the file before stays on show: a refused file leaves the window empty.
    Edit1->clear();
    Label1->clear();
    try {
        m_book = std::make_unique<SheetFile>(fileName);
    } catch (const SheetError &e) {
        Dialogs::error(e.message(), Dialogs::defaultCaption(), this);
        return false;
    }
    Edit1->setText(fileName);
    // A name is shown as far as a sheet name may go: Excel's 31 characters.
    for (const QString &name : m_book->sheetNames()) {
        const QString shown = MessageText::value(name, SheetTabColumns);
        if (!m_book->budget().spend(WorkBudget::Texts, shown.size())) {
            const QString refusal = m_book->budget().refusal();
            m_book.reset();
            Edit1->clear();
            clearTabs();
            Dialogs::error(refusal, Dialogs::defaultCaption(), this);
            return false;
        }
        TabSet1->addTab(shown);
    }
    TabSet1->setCurrentIndex(0);
    TabSet1Change(0);
    return true;
}

void TfrmGetExcel::TabSet1Change(int index)
{
    if (!m_book || index < 0)
        return;
    // The sheet shown before goes before the next is read: a workbook's sheets
    // share what it may hold, and a clerk may look through them all.
    m_rows.clear();
    m_model->setRows({});
    if (m_shown >= 0 && m_shown != index)
        m_book->release(m_shown);
    m_shown = index;
    try {
        m_rows = m_book->rows(index);
    } catch (const SheetError &e) {
        m_rows.clear();
        Dialogs::error(e.message(), Dialogs::defaultCaption(), this);
    }
    m_model->setRows(m_rows);
    limitColumnWidths(DBGridEh1);
    Label1->setText(s("  记录数：") + QString::number(m_model->rowCount()));
}

void TfrmGetExcel::Button1Click()
{
    const QString file = OpenDialogExcel();
    if (!file.isEmpty())
        OpenWorkbook(file);
}
