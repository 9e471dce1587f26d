/*
 * A dialog takes two files, the platform's order export and its item export, reads the first sheet
 * of each through SheetFile, and keeps the rows for the caller to read after accept. Both buttons
 * and both public setters go through choose. It stores the rows, shows the path, switches the
 * shared preview to that file's tab and enables OK only once both files have been read. The tab
 * bar only switches which stored rows the preview model shows. Accepting first returns the tab bar
 * to the order tab.
 */
#include "orders/imports/forms/GetExcel_Taobao.h"
#include "orders/imports/OrderImport.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetFile.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
} // namespace

TfrmGetExcel_Taobao::TfrmGetExcel_Taobao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetExcel_Taobao"));
    setWindowTitle(s("导入EXCEL数据"));
    resize(760, 480);
    chooseFile = fileDialogOf(this);

    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    Button1 = new QPushButton(s("打开淘宝Excel订单"), this);
    Button2 = new QPushButton(s("打开淘宝Excel宝贝"), this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    BitBtn1 = new QPushButton(s("导入(Ctrl+Enter)"), this);
    BitBtn2 = new QPushButton(s("取消(&C)"), this);
    const std::initializer_list<std::pair<QWidget *, const char *>> names{
        {Button1, "Button1"}, {Button2, "Button2"}, {Edit1, "Edit1"}, {Edit2, "Edit2"}, {BitBtn1, "BitBtn1"}, {BitBtn2, "BitBtn2"}};
    for (const auto &[w, n] : names)
        named(w, n);
    Edit1->setReadOnly(true);
    Edit2->setReadOnly(true);
    bbOK = new QAction(s("导入(Ctrl+Enter)"), this);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    bbOK->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // OK stays disabled until both files have been read; the connect below keeps BitBtn1 in step
    // with the action.
    bbOK->setEnabled(false);
    addAction(bbOK);
    BitBtn1->setEnabled(false);
    connect(bbOK, &QAction::changed, this, [this] { BitBtn1->setEnabled(bbOK->isEnabled()); });

    DBGridEh1 = previewGrid(this, m_model);
    TabSet1 = previewTabs(this);
    TabSet1->addTab(s("订单"));
    TabSet1->addTab(s("宝贝"));

    auto *panel = new QGridLayout;
    panel->addWidget(Button1, 0, 0);
    panel->addWidget(Edit1, 0, 1);
    panel->addWidget(BitBtn1, 0, 2);
    panel->addWidget(Button2, 1, 0);
    panel->addWidget(Edit2, 1, 1);
    panel->addWidget(BitBtn2, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(TabSet1);

    // Both file dialogs offer only CSV and text files.
    const QString filter = s("Excel (*.csv);;文本文件(*.txt)");
    connect(Button1, &QPushButton::clicked, this, [this, filter] {
        const QString f = chooseFile(s("打开淘宝Excel订单"), filter);
        if (!f.isEmpty())
            setOrderFile(f);
    });
    connect(Button2, &QPushButton::clicked, this, [this, filter] {
        const QString f = chooseFile(s("打开淘宝Excel宝贝"), filter);
        if (!f.isEmpty())
            setItemFile(f);
    });
    connect(TabSet1, &QTabBar::currentChanged, this, &TfrmGetExcel_Taobao::TabSet1Change);
    // The guard covers the button's click as well as the action's shortcut.
    auto ok = [this] {
        if (bbOK->isEnabled()) {
            TabSet1->setCurrentIndex(0);
            accept();
        }
    };
    connect(bbOK, &QAction::triggered, this, ok);
    connect(BitBtn1, &QPushButton::clicked, this, ok);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmGetExcel_Taobao::setOrderFile(const QString &path) { return choose(0, path); }
bool TfrmGetExcel_Taobao::setItemFile(const QString &path) { return choose(1, path); }

bool TfrmGetExcel_Taobao::choose(int which, const QString &path)
{
    // f refers into m_files. Its rows are assigned only after the read succeeds, so a failed
    // choice keeps any file chosen before, with its rows.
    File &f = m_files[which];
    try {
        SheetFile file(path, which == 0 ? OrderImport::platformOrderTitles() : OrderImport::platformItemTitles());
        // Only the first sheet of the file is kept.
        f.rows = file.rows(0);
    } catch (const SheetError &e) {
        Dialogs::error(e.message(), Dialogs::defaultCaption(), this);
        return false;
    }
    f.path = path;
    f.chosen = true;
    (which == 0 ? Edit1 : Edit2)->setText(path);
    {
        // Signals are blocked so TabSet1Change runs exactly once, through the call below. That
        // call also runs when the index does not change, a case in which currentChanged would not
        // fire.
        const QSignalBlocker block(TabSet1);
        TabSet1->setCurrentIndex(which);
    }
    TabSet1Change(which);
    // For example, once the order file has been read and the item file has not, OK stays off.
    bbOK->setEnabled(m_files[0].chosen && m_files[1].chosen);
    return true;
}

void TfrmGetExcel_Taobao::TabSet1Change(int index)
{
    // This ignores the -1 a tab bar sends when it has no current tab, and any index past the two
    // files.
    if (index < 0 || index > 1)
        return;
    // A tab whose file has not been chosen shows an empty grid.
    m_model->setRows(m_files[index].chosen ? m_files[index].rows : QList<QVariantList>());
    limitColumnWidths(DBGridEh1);
}
