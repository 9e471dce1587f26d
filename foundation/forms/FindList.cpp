/*
 * Runs the combined-search dialog. SetFieldList fills FieldCDS and the first combo with the
 * searchable fields. The user picks a field, an operator and a value, and Add turns them into an
 * SQL condition row in ClientDataSet1. Find joins the stored conditions, plus the current
 * controls, into FindWhere. The operator list, and whether a text box or a date picker shows,
 * follow the chosen field's kind. LastFind restores the previous field, operator and text each
 * time the dialog is shown, and closing by any way but Find clears FindWhere.
 */
#include "foundation/forms/FindList.h"
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/widgets/CommandGate.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString NotANumber = QStringLiteral("查询值必须是数字，请重新输入！");
}

TfrmFindList::TfrmFindList(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("组合查找"));
    // FieldCDS holds one row per field offered, in the order of the first combo, so a combo index
    // is also the row number.
    FieldCDS = new MemTable(this);
    FieldCDS->addField(QStringLiteral("ID"), Field::Integer);
    FieldCDS->addField(QStringLiteral("FieldName"), Field::String, 50);
    FieldCDS->addField(QStringLiteral("FieldMiaoShu"), Field::String, 50);
    FieldCDS->addField(QStringLiteral("FieldType"), Field::Integer);
    FieldCDS->createDataSet();

    // Each condition row keeps its SQL text in a hidden field; the other four fields are only what
    // the grid shows.
    ClientDataSet1 = new MemTable(this);
    ClientDataSet1->addField(QStringLiteral("BoolType"), Field::String, 10).displayLabel = QStringLiteral("关系");
    ClientDataSet1->addField(QStringLiteral("FieldsName"), Field::String, 50).displayLabel = QStringLiteral("条件字段");
    ClientDataSet1->addField(QStringLiteral("OsType"), Field::String, 20).displayLabel = QStringLiteral("操作类型");
    ClientDataSet1->addField(QStringLiteral("FieldsValue"), Field::String, 50).displayLabel = QStringLiteral("查询值");
    Field &sql = ClientDataSet1->addField(QStringLiteral("SQL"), Field::String, 300);
    sql.visible = false;
    ClientDataSet1->createDataSet();

    ComboBox1 = new QComboBox;
    ComboBox2 = new QComboBox;
    Edit1 = new QLineEdit;
    DateTimePicker1 = new DateEdit;
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->hide();
    RadioButton1 = new QRadioButton(QStringLiteral("并且 (AND)"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("或者 (OR)"));
    btAdd = new QPushButton(QStringLiteral("添加(&A)"));
    btDel = new QPushButton(QStringLiteral("删除(&D)"));
    btClear = new QPushButton(QStringLiteral("清空(&C)"));
    btFind = new QPushButton(QStringLiteral("查找(&F)"));
    btCancel = new QPushButton(QStringLiteral("取消(&C)"));
    DBGrid1 = new DataGrid;
    DBGrid1->setDataSet(ClientDataSet1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setAppendAllowed(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(ComboBox1, 0, 0);
    layout->addWidget(ComboBox2, 0, 1);
    layout->addWidget(Edit1, 0, 2);
    layout->addWidget(DateTimePicker1, 0, 3);
    auto *joins = new QHBoxLayout;
    joins->addWidget(RadioButton1);
    joins->addWidget(RadioButton2);
    joins->addStretch();
    layout->addLayout(joins, 1, 0, 1, 4);
    layout->addWidget(DBGrid1, 2, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btAdd, btDel, btClear})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btFind);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons, 3, 0, 1, 4);

    for (QWidget *w : {static_cast<QWidget *>(ComboBox1), static_cast<QWidget *>(ComboBox2),
                       static_cast<QWidget *>(Edit1), static_cast<QWidget *>(DateTimePicker1)})
        w->installEventFilter(this);
    // No button takes Enter as a default press; the event filter uses Enter to move focus instead.
    for (QPushButton *b : {btAdd, btDel, btClear, btFind, btCancel})
        b->setAutoDefault(false);

    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(btAdd, &QPushButton::clicked, this, [this] { UiError::guard([this] { btAddClick(); }); });
    connect(btDel, &QPushButton::clicked, this, [this] { UiError::guard([this] { btDelClick(); }); });
    connect(btClear, &QPushButton::clicked, this, [this] { UiError::guard([this] { btClearClick(); }); });
    // The dialog is accepted only when Find built the condition without refusing the value or
    // throwing.
    connect(btFind, &QPushButton::clicked, this, [this] {
        bool ok = false;
        UiError::guard([&] { ok = btFindClick(); });
        if (ok)
            accept();
    });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    CommandGate::letThrough(btCancel);
}

TfrmFindList::~TfrmFindList()
{
    delete DBGrid1;   // before the condition rows it shows
}

void TfrmFindList::addField(const Field &f, int id)
{
    FieldCDS->append();
    FieldCDS->fieldByName(QStringLiteral("ID")).setValue(id);
    FieldCDS->fieldByName(QStringLiteral("FieldName")).setValue(f.fieldName());
    // The text shown is the field's display label, or its name when it has none.
    FieldCDS->fieldByName(QStringLiteral("FieldMiaoShu")).setValue(f.displayLabel.isEmpty() ? f.fieldName() : f.displayLabel);
    FieldCDS->fieldByName(QStringLiteral("FieldType")).setValue(int(f.type()));
    FieldCDS->post();
    ComboBox1->addItem(f.displayLabel.isEmpty() ? f.fieldName() : f.displayLabel);
}

void TfrmFindList::SetFieldList(DataSet *aDataSet, DataSet *aQuery)
{
    FieldCDS->emptyDataSet();
    ComboBox1->clear();
    try {
        // id counts every field of both sets, whether offered or not, so it gives each field's
        // position across the query's fields followed by the data set's.
        int id = 0;
        if (aQuery) {
            for (const Field *f : aQuery->fields()) {
                // Query fields tagged 1 or 8 and data set fields tagged 1 are left out, as are
                // hidden fields and fields that are not data fields.
                if (f->kind() == Field::Data && f->visible && f->tag != 1 && f->tag != 8)
                    addField(*f, id);
                ++id;
            }
        }
        if (aDataSet) {
            for (const Field *f : aDataSet->fields()) {
                if (f->kind() == Field::Data && f->visible && f->tag != 1)
                    addField(*f, id);
                ++id;
            }
        }
    } catch (...) {
        // A field list that cannot be read leaves fewer fields to choose from.
    }
}

void TfrmFindList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmFindList::FormActivate()
{
    // Index 0 is chosen when the saved index is 0 or out of range for the current list.
    ComboBox1->setCurrentIndex(LastFind.FieldIndex > 0 && LastFind.FieldIndex < ComboBox1->count() ? LastFind.FieldIndex : 0);
    // The operator list is rebuilt for the field before the saved operator index is tried on it.
    ComboBox1Change();
    if (LastFind.OperatorIndex > 0 && LastFind.OperatorIndex < ComboBox2->count())
        ComboBox2->setCurrentIndex(LastFind.OperatorIndex);
    Edit1->setText(LastFind.Text);
    DateTimePicker1->setDate(QDate::currentDate());
    Edit1->selectAll();
    TDM::ActivateIme(CurrentImeName);
}

FindValueKind TfrmFindList::currentKind() const
{
    const int i = ComboBox1->currentIndex();
    // A combo with no selection, or with no matching field row, counts as Other.
    if (i < 0 || i >= FieldCDS->recordCount())
        return FindValueKind::Other;
    return findValueKind(Field::Type(FieldCDS->valueAt(i, FieldCDS->fieldByName(QStringLiteral("FieldType")).index()).toInt()));
}

void TfrmFindList::ComboBox1Change()
{
    const FindValueKind kind = currentKind();
    // Index 6 is the text-only operator appended after the shared ones, so a count of seven means
    // it is present.
    const bool hasContains = ComboBox2->count() == 7;
    if (ComboBox2->count() == 0)
        ComboBox2->addItems(findOperatorCaptions(FindValueKind::Numeric));
    if (kind == FindValueKind::Text) {
        Edit1->show();
        DateTimePicker1->hide();
        if (!hasContains)
            ComboBox2->addItem(findOperatorCaptions(FindValueKind::Text).constLast());
        // Text fields start on that last, text-only operator.
        ComboBox2->setCurrentIndex(6);
        return;
    }
    if (hasContains) {
        // Leaving a text field drops the text-only operator, and the typed value is cleared when
        // the new field is numeric, where that value might not be a number.
        ComboBox2->removeItem(6);
        if (kind == FindValueKind::Numeric)
            Edit1->clear();
    }
    ComboBox2->setCurrentIndex(0);
    // Date fields take their value from the picker instead of the text box; every other kind uses
    // the text box.
    const bool date = kind == FindValueKind::Date;
    Edit1->setVisible(!date);
    DateTimePicker1->setVisible(date);
}

QString TfrmFindList::BuildCondition()
{
    const int i = ComboBox1->currentIndex();
    // With no field chosen, the condition is empty.
    if (i < 0 || i >= FieldCDS->recordCount())
        return {};
    FindConditionInput in;
    in.useAnd = RadioButton1->isChecked();
    in.fieldName = FieldCDS->valueAt(i, FieldCDS->fieldByName(QStringLiteral("FieldName")).index()).toString();
    in.fieldType = Field::Type(FieldCDS->valueAt(i, FieldCDS->fieldByName(QStringLiteral("FieldType")).index()).toInt());
    in.operatorIndex = ComboBox2->currentIndex();
    in.text = Edit1->text();
    in.date = DateTimePicker1->date();
    // Without a data module, the condition is written for SQLite.
    return buildFindCondition(in, DM ? DM->dialect() : Dialect::sqlite());
}

bool TfrmFindList::valueRefused()
{
    // Only a non-empty value for a numeric field is checked; an empty value, or a field of another
    // kind, passes.
    if (currentKind() != FindValueKind::Numeric || Edit1->text().trimmed().isEmpty() || Sql::isNumber(Edit1->text()))
        return false;
    Dialogs::warning(NotANumber, Dialogs::defaultCaption(), this);
    Edit1->setFocus();
    Edit1->selectAll();
    return true;
}

void TfrmFindList::btAddClick()
{
    // A visible but blank text box adds nothing, while a date always has a value.
    if (!Edit1->isHidden() && Edit1->text().trimmed().isEmpty())
        return;
    if (valueRefused())
        return;
    const QString condition = BuildCondition();
    ClientDataSet1->append();
    ClientDataSet1->fieldByName(QStringLiteral("BoolType")).setValue(RadioButton1->isChecked() ? QStringLiteral("并且") : QStringLiteral("或者"));
    ClientDataSet1->fieldByName(QStringLiteral("FieldsName")).setValue(ComboBox1->currentText());
    ClientDataSet1->fieldByName(QStringLiteral("OsType")).setValue(ComboBox2->currentText());
    ClientDataSet1->fieldByName(QStringLiteral("FieldsValue"))
        .setValue(!Edit1->isHidden() ? Edit1->text() : DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")));
    ClientDataSet1->fieldByName(QStringLiteral("SQL")).setValue(condition);
    ClientDataSet1->post();
    // Clearing the value after adding is what btFindClick reads as no further condition.
    Edit1->clear();
    ComboBox1->setFocus();
}

void TfrmFindList::btDelClick()
{
    if (!ClientDataSet1->isEmpty())
        ClientDataSet1->deleteRecord();
}

void TfrmFindList::btClearClick()
{
    ClientDataSet1->emptyDataSet();
}

bool TfrmFindList::btFindClick()
{
    LastFind.FieldIndex = ComboBox1->currentIndex();
    LastFind.OperatorIndex = ComboBox2->currentIndex();
    // The saved text is trimmed and cut to 100 characters, and it is saved even when the value is
    // then refused.
    LastFind.Text = Edit1->text().trimmed().left(100);
    if (valueRefused())
        return false;
    QStringList conditions;
    const int sqlField = ClientDataSet1->fieldByName(QStringLiteral("SQL")).index();
    for (int r = 0; r < ClientDataSet1->recordCount(); ++r)
        conditions << ClientDataSet1->valueAt(r, sqlField).toString();
    // The controls as they stand count as one more condition, unless Add has
    // just emptied the value: an empty value would then rule out every row
    // ("= ''") or, joined by Or, let every row through.
    if (!(!Edit1->isHidden() && Edit1->text().trimmed().isEmpty() && !conditions.isEmpty()))
        conditions << BuildCondition();
    // With no stored rows, the current controls always count, even when the value is blank.
    FindWhere = joinFindWhere(conditions);
    return true;
}

void TfrmFindList::btCancelClick()
{
    FindWhere.clear();
    reject();
}

void TfrmFindList::done(int result)
{
    // Closed by any way but Find: no condition from an earlier search stays behind.
    if (result != QDialog::Accepted)
        FindWhere.clear();
    QDialog::done(result);
}

bool TfrmFindList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter in any of the four input controls moves focus to the next control and does not
        // reach the dialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        // For a numeric field, the value box drops printable characters other than digits, while
        // Backspace, control keys and keys with no text pass. For example, '5' goes through while
        // '.' and '-' are dropped, so only whole numbers can be typed; pasted text still goes
        // through and is checked by valueRefused.
        if (watched == Edit1 && currentKind() == FindValueKind::Numeric && !key->text().isEmpty()
            && key->key() != Qt::Key_Backspace) {
            const QChar c = key->text().at(0);
            if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c.isPrint())
                return true;   // whole numbers only
        }
    }
    return QDialog::eventFilter(watched, event);
}
