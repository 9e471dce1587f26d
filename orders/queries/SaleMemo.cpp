/*
 * Shows and edits the shipping-problem records of the SaleMemo table. The constructor lays out two
 * criteria rows on Panel1 and a detail page on TabSheet2. The detail editors are built from one
 * column table and bound to AdoItem's fields, and the same table sets the grid's columns. listSql
 * copies the criteria into a Criteria, and BuildQuery turns that into SQL that is always limited
 * to a date range; FormShow sets that range to the current month. After each open, the
 * problem-type and handling-state lists are reloaded from the dictionary into the criteria boxes,
 * the detail boxes and the grid's pick lists.
 */
#include "orders/queries/SaleMemo.h"
#include "foundation/DataModule.h"
#include "foundation/forms/CriteriaBar.h"
#include "orders/queries/OrderQuerySql.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/FieldBinding.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Dictionary list names, passed to lookupNames after each open.
const QString ProblemTypes = QStringLiteral("发货问题类型");
const QString HandlingStates = QStringLiteral("问题处理状态");
}

TfrmSaleMemo::TfrmSaleMemo(QWidget *parent)
    : TfrmBase1_Page(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("发货问题记录"));
    // Criteria in two rows on the window's top panel.
    auto *rows = new QVBoxLayout(Panel1);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *row1 = new CriteriaBar;
    auto *row2 = new CriteriaBar;
    rows->addWidget(row1);
    rows->addWidget(row2);
    Panel1->setFixedHeight(62);
    RzDateTimeEdit1 = row1->addDate(QStringLiteral("日期范围："));
    RzDateTimeEdit2 = row1->addDate(QStringLiteral("至"));
    setDateRange(RzDateTimeEdit1, RzDateTimeEdit2);
    RzComboBox1 = row1->addCombo(QStringLiteral("问题类型："));
    RzComboBox2 = row1->addCombo(QStringLiteral("处理状态："));
    RzEdit1 = row2->addEdit(QStringLiteral("订单号："));
    RzEdit2 = row2->addEdit(QStringLiteral("会员："));
    RzEdit3 = row2->addEdit(QStringLiteral("名字："));
    RzEdit4 = row2->addEdit(QStringLiteral("手机/电话："));
    // The lists until the dictionary's replace them at the first open.
    RzComboBox1->addItems({QStringLiteral("商品问题"), QStringLiteral("快递慢"), QStringLiteral("快递返回"),
                           QStringLiteral("退货"), QStringLiteral("换货"), QStringLiteral("电话不通"),
                           QStringLiteral("地址不对"), QStringLiteral("改地址")});
    RzComboBox2->addItems({QStringLiteral("未处理"), QStringLiteral("处理中"), QStringLiteral("已处理")});
    // Nothing is chosen, so an empty text adds no condition to the query.
    RzComboBox1->setCurrentIndex(-1);
    RzComboBox2->setCurrentIndex(-1);

    struct Column {
        const char *field, *label;
        int width;
        char kind;   // d date, l list, e edit
    };
    // Each entry sets both the grid column (label and width) and the detail editor. Its kind picks
    // a date edit, an editable list or a line edit.
    const Column columns[] = {{"Create_Date", "记录日期", 10, 'd'}, {"State", "问题类型", 12, 'l'},
                              {"CLState", "处理状态", 10, 'l'},     {"ReceiveDate", "收到日期", 10, 'd'},
                              {"ExpressNO", "收到单号", 16, 'e'},   {"TaobaoName", "会员", 16, 'e'},
                              {"OrderNO", "订单号", 20, 'e'},       {"EmployeeName", "名字", 12, 'e'},
                              {"Mobile", "手机", 14, 'e'},          {"Tel", "电话", 14, 'e'},
                              {"Addr", "原地址", 40, 'e'},          {"Addr_New", "新地址", 40, 'e'},
                              {"Spec", "原尺码", 10, 'e'},          {"Spec_New", "新尺码", 10, 'e'},
                              {"RePostDate", "重发日期", 10, 'd'},  {"ExpressNO_New", "重发单号", 16, 'e'},
                              {"Memo", "备注", 40, 'e'}};
    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);

    auto *panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(panel);
    int at = 0;
    for (const Column &c : columns) {
        const QString field = QString::fromUtf8(c.field);
        const bool dated = c.kind == 'd';
        // Only these two fields show in the grid as bare dates; every date editor on the detail
        // page uses yyyy-MM-dd.
        const bool shortDate = field == QLatin1String("Create_Date") || field == QLatin1String("RePostDate");
        setFieldDisplay(field, QString::fromUtf8(c.label), c.width, true, shortDate ? QStringLiteral("yyyy-MM-dd") : QString());
        QWidget *editor = nullptr;
        if (dated) {
            auto *d = new DateEdit;
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            d->setCalendarPopup(true);
            editor = d;
        } else if (c.kind == 'l') {
            // Only State and CLState have kind 'l', so each list box lands in the member named
            // after its field.
            auto *box = new QComboBox;
            box->setEditable(true);
            (field == QLatin1String("State") ? cbState : cbCLState) = box;
            editor = box;
        } else {
            editor = new QLineEdit;
        }
        editor->setObjectName(QStringLiteral("RzDB") + field);
        FieldBinding::bind(editor, AdoItem, field);
        // Three fields go on each row, each taking a label column and an editor column. The fifth
        // field (at 4) goes to row 1, with its label in column 2 and its editor in column 3. Memo
        // (at 16) goes to row 5 in the same way.
        const int row = at / 3, col = (at % 3) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(c.label) + QStringLiteral("：")), row, col);
        // The note takes the rest of its row.
        grid->addWidget(editor, row, col + 1, 1, field == QLatin1String("Memo") ? 3 : 1);
        ++at;
    }
    auto *page = new QVBoxLayout(TabSheet2);
    page->addWidget(panel);
    page->addStretch();

    // Undated, a record would never show in the list, which always has a range.
    AdoItem->onNewRecord = [](DataSet &ds) {
        // The date is today at 00:00, with the time part dropped.
        ds.fieldByName(QStringLiteral("Create_Date")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    };
}

QString TfrmSaleMemo::BuildQuery(const Dialect &dialect, const Criteria &c)
{
    using OrderQuerySql::contains;
    // Unlike the order windows, this query always has a date range: dated is passed as true.
    QString sql = QStringLiteral("SELECT * FROM SaleMemo WHERE 1=1")
                  + OrderQuerySql::dateRange(dialect, QStringLiteral("Create_Date"), true, c.from, c.to)
                  + contains(QStringLiteral("OrderNO"), c.orderNO) + contains(QStringLiteral("TaobaoName"), c.buyer)
                  + contains(QStringLiteral("EmployeeName"), c.name);
    // The trimmed phone text matches when either Mobile or Tel contains it.
    if (const QString phone = c.phone.trimmed(); !phone.isEmpty()) {
        const QString value = Sql::quote(QLatin1Char('%') + phone + QLatin1Char('%'));
        sql += QStringLiteral(" AND ((Mobile like ") + value + QStringLiteral(") Or (Tel Like ") + value + QStringLiteral("))");
    }
    // Problem type and handling state match anywhere in the text, so typing part of a name also
    // filters.
    return sql + contains(QStringLiteral("State"), c.state) + contains(QStringLiteral("CLState"), c.handling)
           + QStringLiteral(" ORDER BY ID");
}

QString TfrmSaleMemo::listSql() const
{
    Criteria c;
    c.from = RzDateTimeEdit1->date();
    c.to = RzDateTimeEdit2->date();
    c.state = RzComboBox1->currentText();
    c.handling = RzComboBox2->currentText();
    c.orderNO = RzEdit1->text();
    c.buyer = RzEdit2->text();
    c.name = RzEdit3->text();
    c.phone = RzEdit4->text();
    return BuildQuery(DM->dialect(), c);
}

void TfrmSaleMemo::FormShow()
{
    // The range covers the current month so far.
    RzDateTimeEdit1->setDate(TDM::FirstDayOfMonth(QDate::currentDate()));
    RzDateTimeEdit2->setDate(QDate::currentDate());
    TfrmBase1_Page::FormShow();
}

void TfrmSaleMemo::AdoItemAfterOpen()
{
    TfrmBase1_Page::AdoItemAfterOpen();
    // Runs once for each of the two lists: the dictionary names go to the criteria box, the detail
    // box and the grid column's pick list.
    auto refill = [this](const QString &list, QComboBox *criteria, QComboBox *detail, const QString &column) {
        const QStringList names = lookupNames(list);
        // Emptied and refilled: what was typed into the box goes too.
        criteria->clear();
        criteria->addItems(names);
        criteria->setCurrentIndex(-1);
        // The detail box shows the current record's value, which may not be in the list; it is
        // kept and put back after the refill.
        const QString shown = detail->currentText();
        detail->clear();
        detail->addItems(names);
        detail->setEditText(shown);
        if (DataGridColumn *c = DBGrid1->findColumn(column))
            c->setPickList(names);
    };
    refill(ProblemTypes, RzComboBox1, cbState, QStringLiteral("State"));
    refill(HandlingStates, RzComboBox2, cbCLState, QStringLiteral("CLState"));
}
