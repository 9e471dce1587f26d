/*
 * Provides two dialogs over waybill templates, each showing an in-memory table, cdsKDList, with
 * one row per template name given. TfrmKDMove reads each template's settings from the settings
 * file into the table. It writes every row back on 确定 and opens the preset-number dialog for the
 * current row. Design goes through the designTemplate callback set by its owner. TfrmKDList picks
 * a template from all of them, or from those whose name contains a company name, and can remember
 * the pick per company in the settings file. chosen() returns it after the dialog is accepted.
 */
#include "orders/KDMove.h"
#include "foundation/DataModule.h"
#include "orders/ExpressNO.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/UiError.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Converts a UTF-8 literal to a QString for the UI texts.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TfrmKDMove::TfrmKDMove(const QStringList &templates, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(s("报表设置"));
    // The field order here must match the value order appended below.
    cdsKDList.addField(QStringLiteral("KDName"), Field::String, 50).displayLabel = s("快递单");
    cdsKDList.addField(QStringLiteral("ExpressNO"), Field::String, 20).displayLabel = s("起始单号");
    cdsKDList.addField(QStringLiteral("isView"), Field::Boolean).displayLabel = s("启用");
    cdsKDList.addField(QStringLiteral("MoveSX"), Field::Integer).displayLabel = s("偏移调整(mm)|向下移");
    cdsKDList.addField(QStringLiteral("MoveZY"), Field::Integer).displayLabel = s("偏移调整(mm)|向右移");
    cdsKDList.addField(QStringLiteral("Memo"), Field::String, 100).displayLabel = s("备注");
    cdsKDList.createDataSet();
    const IniFile ini(SettingFilePath());
    for (const QString &t : templates) {
        const WaybillTemplates::Settings st = WaybillTemplates::read(ini, t);
        // Values go in field order: name, start number, enabled, down offset, right offset,
        // remark.
        cdsKDList.appendRecord({t, st.expressNO, st.isView, st.moveSX, st.moveZY, st.memo});
    }
    // The name is the settings section that bbOKClick writes to, so it cannot be edited.
    cdsKDList.fieldByName(QStringLiteral("KDName")).readOnly = true;   // the file's name
    // Starting at the first record means design and preset act on a template before any row is
    // clicked.
    cdsKDList.first();

    auto *layout = new QVBoxLayout(this);
    DBGrid1 = new DataGrid;
    DBGrid1->setDataSet(&cdsKDList);
    DBGrid1->setAppendAllowed(false);
    DBGrid1->setToolTip(s("[双击]对模板进行设计"));
    DBGrid1->cellParams = [](int row, const DataGridColumn &, QStyleOptionViewItem &option) {
        // Rows are zero-based, so rows 0, 2, 4 are records 1, 3, 5. A selected row keeps its
        // selection colour.
        if (!(option.state & QStyle::State_Selected) && row % 2 == 0)   // odd record numbers
            option.backgroundBrush = QColor(0xDE, 0xFF, 0xDE);
    };
    layout->addWidget(DBGrid1);
    Label1 = new QLabel(s("模板数：%1").arg(templates.size()));
    layout->addWidget(Label1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *design = buttons->addButton(s("模板设计"), QDialogButtonBox::ActionRole);
    design->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QPushButton *preset = buttons->addButton(s("预设快递单号"), QDialogButtonBox::ActionRole);
    preset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    QPushButton *ok = buttons->addButton(s("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(s("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Does nothing if no designer is connected or the table is empty. Otherwise it passes the
    // current record's name.
    const auto designCurrent = [this] {
        UiError::guard([this] {
            if (designTemplate && !cdsKDList.isEmpty())
                designTemplate(cdsKDList.fieldByName(QStringLiteral("KDName")).asString());
        });
    };
    connect(design, &QPushButton::clicked, this, designCurrent);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, designCurrent);
    design->setEnabled(false);   // enabled once a designer is connected
    connect(preset, &QPushButton::clicked, this, [this] { UiError::guard([this] { bbPresetClick(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { UiError::guard([this] { bbOKClick(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The queued call runs from the event loop after the constructor returns. By then the owner
    // can have assigned designTemplate, and the button is enabled only if it did.
    QMetaObject::invokeMethod(this, [this, design] { design->setEnabled(bool(designTemplate)); }, Qt::QueuedConnection);
}

// The grids go before the table they show.
TfrmKDMove::~TfrmKDMove()
{
    // cdsKDList is destroyed right after this body, but QDialog deletes child widgets only later
    // in its own destructor. Deleting the grid here removes it while its table still exists.
    delete DBGrid1;
}

void TfrmKDMove::bbOKClick()
{
    // Posting first puts a pending cell edit into the row before it is read.
    if (cdsKDList.state() == DataSet::Edit)
        cdsKDList.post();
    IniFile ini(SettingFilePath());
    // Rows are read by index through valueAt, so the current record does not move. Each row is
    // written under its template name.
    for (int row = 0; row < cdsKDList.recordCount(); ++row) {
        const auto v = [&](const char *f) { return cdsKDList.valueAt(row, cdsKDList.fieldByName(QString::fromLatin1(f)).index()); };
        WaybillTemplates::Settings st;
        st.isView = v("isView").toBool();
        st.moveSX = v("MoveSX").toInt();
        st.moveZY = v("MoveZY").toInt();
        st.expressNO = v("ExpressNO").toString();
        st.memo = v("Memo").toString();
        WaybillTemplates::writeDialogKeys(ini, v("KDName").toString(), st);
    }
    accept();
}

void TfrmKDMove::bbPresetClick()
{
    if (cdsKDList.isEmpty())
        return;
    // The preset list edited is the one named after the current template. The result is not used
    // because this dialog shows nothing of that list.
    TfrmAddExpressNO dialog(cdsKDList.fieldByName(QStringLiteral("KDName")).asString(), this);
    dialog.exec();
}

TfrmKDList::TfrmKDList(const QStringList &templates, const QString &company, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(s("选用模板"));
    cdsKDList.addField(QStringLiteral("KDName"), Field::String, 50).displayLabel = s("快递单打印模板");
    cdsKDList.createDataSet();
    for (const QString &t : templates)
        cdsKDList.appendRecord({t});
    cdsKDList.first();

    auto *layout = new QVBoxLayout(this);
    RzPageControl1 = new QTabWidget;
    DBGrid1 = new DataGrid;
    DBGrid2 = new DataGrid;
    // Both grids show the same table, so the company filter and the current record are shared
    // between them.
    for (DataGrid *g : {DBGrid1, DBGrid2}) {
        g->setDataSet(&cdsKDList);
        g->setReadOnly(true);
        connect(g, &QAbstractItemView::doubleClicked, this, [this] { choose(); });
    }
    RzPageControl1->addTab(DBGrid1, s("全部"));
    auto *recommended = new QWidget;
    auto *r = new QVBoxLayout(recommended);
    RzComboBox1 = new QComboBox;
    RzComboBox1->setEditable(true);
    // Companies come from T_System rows of type 快递公司, ordered by Memo and then name. The box is
    // editable so a name outside the list can also be typed.
    RzComboBox1->addItems(DM->ADOConnection1.column(QStringLiteral("SELECT SystemName FROM T_System WHERE SystemType =")
                                                    + Sql::quote(s("快递公司")) + QStringLiteral(" Order by Memo, SystemName")));
    RzComboBox1->setCurrentText(company);
    r->addWidget(RzComboBox1);
    r->addWidget(DBGrid2);
    CheckBox1 = new QCheckBox(s("记住选择,不再提示."));
    r->addWidget(CheckBox1);
    RzPageControl1->addTab(recommended, s("推荐"));
    layout->addWidget(RzPageControl1);
    Label1 = new QLabel(s("模板数：%1").arg(templates.size()));
    layout->addWidget(Label1);
    auto *buttons = new QDialogButtonBox;
    bbPrint = buttons->addButton(s("打印"), QDialogButtonBox::AcceptRole);
    buttons->addButton(s("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(bbPrint, &QPushButton::clicked, this, [this] { choose(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(RzComboBox1, &QComboBox::currentTextChanged, this, [this] { filterByCompany(); });
    // Leaving the recommended tab drops the filter, so 全部 shows every template again.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == 1) {
            filterByCompany();
        } else {
            cdsKDList.setFiltered(false);
            updatePrintButton();
        }
    });
    // With a company given, opening on the recommended tab runs filterByCompany through
    // currentChanged.
    if (!company.isEmpty())
        RzPageControl1->setCurrentIndex(1);
    updatePrintButton();
}

TfrmKDList::~TfrmKDList()
{
    delete DBGrid1;
    // Deleted here before the member table goes, for the same reason as in TfrmKDMove.
    delete DBGrid2;
}

void TfrmKDList::filterByCompany()
{
    const QString company = RzComboBox1->currentText();
    // Matching is a case-insensitive substring test on the template name. An empty company matches
    // every template.
    cdsKDList.setFilter([company](const DataSet &ds) {
        return ds.fieldByName(QStringLiteral("KDName")).asString().contains(company, Qt::CaseInsensitive);
    });
    cdsKDList.setFiltered(true);
    // The template remembered for this company sits under its own section, key Default. If it
    // survives the filter, locate makes it the current record.
    const QString remembered = IniFile(SettingFilePath()).readString(company, QStringLiteral("Default"));
    if (!remembered.isEmpty())
        cdsKDList.locate(QStringLiteral("KDName"), {remembered});
    DBGrid2->setFocus();
    updatePrintButton();
}

void TfrmKDList::updatePrintButton()
{
    bbPrint->setEnabled(!cdsKDList.isEmpty());
}

void TfrmKDList::choose()
{
    // Does nothing when no template is visible, matching the disabled 打印 button.
    if (cdsKDList.isEmpty())
        return;
    m_chosen = cdsKDList.fieldByName(QStringLiteral("KDName")).asString();
    // A choice is remembered only on the recommended tab with a company named. The last argument
    // is true when the don't-ask-again box is unticked.
    if (RzPageControl1->currentIndex() == 1 && !RzComboBox1->currentText().isEmpty()) {
        IniFile ini(SettingFilePath());
        WaybillTemplates::remember(ini, RzComboBox1->currentText(), m_chosen, !CheckBox1->isChecked());
    }
    accept();
}
