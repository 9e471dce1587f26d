#include "masterdata/Fee.h"
#include "foundation/DataModule.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/EnterMovesFocus.h"
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TfrmFee::TfrmFee(QWidget *parent)
    : TfrmBase1(parent)
{
    Tag = 707;
    setWindowTitle(QStringLiteral("经营费用登记"));

    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *row = new QHBoxLayout(Panel2);
    DateEdit1 = new QDateEdit;
    DateEdit2 = new QDateEdit;
    for (QDateEdit *d : {DateEdit1, DateEdit2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    cbType = new QComboBox;
    cbType->setEditable(true);
    cbType->setMinimumWidth(120);
    edMemo = new QLineEdit;
    row->addWidget(new QLabel(QStringLiteral("日期范围：")));
    row->addWidget(DateEdit1);
    row->addWidget(new QLabel(QStringLiteral("至")));
    row->addWidget(DateEdit2);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("费用类型：")));
    row->addWidget(cbType);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("备注：")));
    row->addWidget(edMemo);
    row->addStretch();
    addTopPanel(Panel2);
    EnterMovesFocus::install(Panel2);

    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Create_Date"), QStringLiteral("日期"), 10, true, QStringLiteral("yyyy-M-d"));
    setFieldDisplay(QStringLiteral("Type"), QStringLiteral("费用类型"), 16);
    setFieldDisplay(QStringLiteral("Money"), QStringLiteral("金额"), 12);
    setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("备注"), 40);
}

QString TfrmFee::FeeSql(const Dialect &dialect, const QDate &from, const QDate &to, const QString &type,
                        const QString &memo)
{
    QString sql = QStringLiteral("SELECT * FROM Fee WHERE 1=1");
    sql += QStringLiteral(" AND (") + dialect.dayRange(QStringLiteral("Create_Date"), from, to) + QLatin1Char(')');
    const QString t = type.trimmed();
    if (!t.isEmpty())
        sql += QStringLiteral(" AND ([Type] like ") + Sql::quote(QLatin1Char('%') + t + QLatin1Char('%')) + QLatin1Char(')');
    const QString m = memo.trimmed();
    if (!m.isEmpty())
        sql += QStringLiteral(" AND (Memo like ") + Sql::quote(QLatin1Char('%') + m + QLatin1Char('%')) + QLatin1Char(')');
    return sql + QStringLiteral(" ORDER BY ID");
}

QString TfrmFee::TypeFromTyped(const QString &typed, const QStringList &types)
{
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= types.size() ? types.at(n - 1) : typed;
}

void TfrmFee::BuildFeeSQL()
{
    Base1SQL = FeeSql(DM->dialect(), DateEdit1->date(), DateEdit2->date(), cbType->currentText(), edMemo->text());
}

void TfrmFee::FormShow()
{
    DateEdit1->setDate(TDM::FirstDayOfMonth(QDate::currentDate()));
    DateEdit2->setDate(QDate::currentDate());
    BuildFeeSQL();
    TfrmBase1::FormShow();
}

void TfrmFee::bbFindClick()
{
    BuildFeeSQL();
    RefreshData();
}

void TfrmFee::AdoItemAfterOpen()
{
    TfrmBase1::AdoItemAfterOpen();
    DBGrid1->setFooterVisible(true);
    if (DataGridColumn *type = DBGrid1->findColumn(QStringLiteral("Type")))
        type->setFooter(DataGridColumn::FooterText, QStringLiteral("合计"));
    if (DataGridColumn *money = DBGrid1->findColumn(QStringLiteral("Money")))
        money->setColor(DataGrid::MoneyGreen).setFooter(DataGridColumn::FooterSum).setFooterColor(DataGrid::MoneyGreen);

    m_types.clear();
    ADOQuery1->close();
    ADOQuery1->setSql(QStringLiteral("SELECT SystemName FROM T_System WHERE SystemType =")
                      + Sql::quote(QStringLiteral("经营费用类型")) + QStringLiteral(" Order by Memo, SystemName"));
    ADOQuery1->open();
    for (ADOQuery1->first(); !ADOQuery1->eof(); ADOQuery1->next())
        m_types << ADOQuery1->fieldByName(QStringLiteral("SystemName")).asString();
    ADOQuery1->close();
    const QString typed = cbType->currentText();
    cbType->clear();
    cbType->addItems(m_types);
    cbType->setCurrentText(typed);
    if (DataGridColumn *type = DBGrid1->findColumn(QStringLiteral("Type")))
        type->setPickList(m_types);

    if (Field *type = AdoItem->findField(QStringLiteral("Type"))) {
        type->onSetText = [this](Field &f, const QString &text) { f.setValue(TypeFromTyped(text, m_types)); };
    }
}
