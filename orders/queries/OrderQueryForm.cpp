/*
 * Gives the order query windows their shared frame. The constructor puts a two-row criteria panel
 * above the grid, holding a purchase-day check box and a date range. FormShow fills the subclass's
 * lists, sets the range to the last 30 days and then hands over to the base show. Subclasses add
 * their own criteria to Row1 and Row2 and build their date condition with dateRange. They set up
 * lists and grid through fillList, addFlagBox, hideColumns and colourColumn.
 */
#include "orders/queries/OrderQueryForm.h"
#include "foundation/DataModule.h"
#include "foundation/forms/CriteriaBar.h"
#include "orders/queries/OrderQuerySql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QVBoxLayout>

OrderQueryForm::OrderQueryForm(int moduleNO, const QString &caption, QWidget *parent)
    : TfrmFBase1(moduleNO, parent)
{
    setWindowTitle(caption);
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel2"));
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    Row1 = new CriteriaBar;
    Row2 = new CriteriaBar;
    rows->addWidget(Row1);
    rows->addWidget(Row2);
    addTopPanel(panel);

    CheckBox1 = Row1->add(QString(), new QCheckBox(QStringLiteral("购买日期：")));
    // The range starts switched on, so a new window filters by purchase day.
    CheckBox1->setChecked(true);
    RzDateTimeEdit1 = Row1->addDate(QString());
    RzDateTimeEdit2 = Row1->addDate(QStringLiteral("至"));
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    setDateRange(RzDateTimeEdit1, RzDateTimeEdit2, QStringLiteral("购买日期"), CheckBox1);
}

QColor OrderQueryForm::infoBackground()
{
    return QApplication::palette().color(QPalette::ToolTipBase);
}

void OrderQueryForm::CheckBox1Click()
{
    // This only greys the date edits; the filter itself follows the check box through dateRange.
    RzDateTimeEdit1->setEnabled(CheckBox1->isChecked());
    RzDateTimeEdit2->setEnabled(CheckBox1->isChecked());
}

void OrderQueryForm::FormShow()
{
    // The lists are filled first, so the criteria boxes are ready before the base show runs the
    // query.
    fillLists();
    const QDate today = QDate::currentDate();
    RzDateTimeEdit1->setDate(today.addDays(-30));
    RzDateTimeEdit2->setDate(today);
    TfrmFBase1::FormShow();
}

QString OrderQueryForm::dateRange(const QString &column) const
{
    return OrderQuerySql::dateRange(DM->dialect(), column, CheckBox1->isChecked(), RzDateTimeEdit1->date(),
                                    RzDateTimeEdit2->date());
}

QString OrderQueryForm::namedSellersSql()
{
    return QStringLiteral("SELECT [SellerID] FROM [Order] WHERE (SellerID <>'') GROUP BY [SellerID]");
}

void OrderQueryForm::fillList(QComboBox *box, const QString &sql)
{
    box->clear();
    for (const QString &item : DM->ADOConnection1.column(sql))
        box->addItem(item);
    // Index -1 leaves the text empty, so the box adds no condition until the user picks an item.
    box->setCurrentIndex(-1);
}

QComboBox *OrderQueryForm::addFlagBox(CriteriaBar *row, const QString &label)
{
    QComboBox *box = row->addCombo(label, false);
    box->setMinimumWidth(60);
    box->addItems(OrderQuerySql::flagItems());
    return box;
}

void OrderQueryForm::hideColumns(const QStringList &fields)
{
    // A field with no grid column is skipped.
    for (const QString &f : fields)
        if (DataGridColumn *c = DBGrid1->findColumn(f))
            c->setVisible(false);
}

void OrderQueryForm::colourColumn(const QString &field, const QColor &colour)
{
    if (DataGridColumn *c = DBGrid1->findColumn(field))
        c->setColor(colour).setFooterColor(colour);
}
