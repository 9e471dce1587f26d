/*
 * The window of running expenses. A criteria bar holds a date range, a type box and a note edit,
 * and listSql turns their values into the list's query through FeeSql. On show, the range is set
 * to the start of the month up to today. Each time the list opens, the footer sums Money and the
 * expense types are loaded once more from the lookup. Those types then fill the box and the grid's
 * pick list, and typed type cells are mapped through them.
 */
#include "masterdata/Fee.h"
#include "foundation/DataModule.h"
#include "foundation/forms/CriteriaBar.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

TfrmFee::TfrmFee(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("经营费用登记"));
    CriteriaBar *bar = addCriteriaBar();
    Panel2 = bar;
    DateEdit1 = bar->addDate(QStringLiteral("日期范围："));
    DateEdit2 = bar->addDate(QStringLiteral("至"));
    setDateRange(DateEdit1, DateEdit2);
    cbType = bar->addCombo(QStringLiteral("费用类型："));
    edMemo = bar->addEdit(QStringLiteral("备注："));

    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Create_Date"), QStringLiteral("日期"), 10, true, QStringLiteral("yyyy-MM-dd"));
    setFieldDisplay(QStringLiteral("Type"), QStringLiteral("费用类型"), 16);
    setFieldDisplay(QStringLiteral("Money"), QStringLiteral("金额"), 12);
    setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("备注"), 40);
}

QString TfrmFee::FeeSql(const Dialect &dialect, const QDate &from, const QDate &to, const QString &type,
                        const QString &memo)
{
    // Starting with 1=1 lets every condition that follows begin with AND. The day range comes from
    // the dialect, so each database gets its own date test.
    QString sql = QStringLiteral("SELECT * FROM Fee WHERE 1=1");
    sql += QStringLiteral(" AND (") + dialect.dayRange(QStringLiteral("Create_Date"), from, to) + QLatin1Char(')');
    sql += Sql::contains(QStringLiteral("[Type]"), type);
    sql += Sql::contains(QStringLiteral("Memo"), memo);
    return sql + QStringLiteral(" ORDER BY ID");
}

QString TfrmFee::TypeFromTyped(const QString &typed, const QStringList &types)
{
    // This only hands over to pickListEntry, with the types in their loaded order.
    return pickListEntry(typed, types);
}

QString TfrmFee::listSql() const
{
    return FeeSql(DM->dialect(), DateEdit1->date(), DateEdit2->date(), cbType->currentText(), edMemo->text());
}

void TfrmFee::FormShow()
{
    // Both dates are set before TfrmBase1::FormShow runs.
    DateEdit1->setDate(TDM::FirstDayOfMonth(QDate::currentDate()));
    DateEdit2->setDate(QDate::currentDate());
    TfrmBase1::FormShow();
}

void TfrmFee::AdoItemAfterOpen()
{
    TfrmBase1::AdoItemAfterOpen();
    showFooterSums(QStringLiteral("Type"), {QStringLiteral("Money")});
    m_types = lookupNames(QStringLiteral("经营费用类型"), QStringLiteral("Memo, SystemName"));
    // The box is emptied and refilled: what was typed into it goes too.
    cbType->clear();
    cbType->addItems(m_types);
    // With no entry chosen, currentText starts empty for the list's query.
    cbType->setCurrentIndex(-1);
    if (DataGridColumn *type = DBGrid1->findColumn(QStringLiteral("Type")))
        type->setPickList(m_types);
    if (Field *type = AdoItem->findField(QStringLiteral("Type")))
        type->onSetText = [this](Field &f, const QString &text) { f.setValue(TypeFromTyped(text, m_types)); };
}
