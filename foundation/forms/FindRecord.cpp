/*
 * Searches one column of a dataset for a text and moves the dataset's current record to the first
 * match. The visible combo shows column captions, and the hidden combo holds the matching field
 * names at the same indexes. Each showing refills both lists and restores the last search from
 * LastFind. FindClick saves the settings back and scans forward, row by row, under disabled
 * controls.
 */
#include "foundation/forms/FindRecord.h"
#include "foundation/DataModule.h"
#include "platform/db/DataSet.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmFindRecord::TfrmFindRecord(DataSet *dataSet, QWidget *parent)
    : QDialog(parent)
    , m_dataSet(dataSet)
{
    setWindowTitle(QStringLiteral("查找记录"));
    Edit1 = new QLineEdit;
    Edit1->setMaxLength(100);
    ComboBox1 = new QComboBox;
    ComboBox2 = new QComboBox;
    ComboBox2->hide();
    CheckBox1 = new QCheckBox(QStringLiteral("全字匹配 (&W)"));
    CheckBox2 = new QCheckBox(QStringLiteral("从首行开始查找(&C)"));
    Find = new QPushButton(QStringLiteral("查找下一个(&F)"));
    Find->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("取消(&C)"));

    auto *grid1 = new QGridLayout(this);
    grid1->addWidget(new QLabel(QStringLiteral("查找目标")), 0, 0);
    grid1->addWidget(Edit1, 0, 1);
    grid1->addWidget(new QLabel(QStringLiteral("查找字段")), 1, 0);
    grid1->addWidget(ComboBox1, 1, 1);
    grid1->addWidget(CheckBox1, 2, 1);
    grid1->addWidget(CheckBox2, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Find);
    buttons->addWidget(Cancel);
    grid1->addLayout(buttons, 4, 0, 1, 2);
    grid1->addWidget(ComboBox2, 5, 0);

    // Keeps the hidden name list on the same row as the caption list, so ComboBox2's text is the
    // field to search.
    connect(ComboBox1, &QComboBox::currentIndexChanged, ComboBox2, &QComboBox::setCurrentIndex);
    connect(Find, &QPushButton::clicked, this, [this] {
        UiError::guard([this] { FindClick(); });
        // The dialog is accepted after the search whether or not a record was found. A miss has
        // already shown its message by then.
        accept();
    });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmFindRecord::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmFindRecord::FormActivate()
{
    ComboBox1->clear();
    ComboBox2->clear();
    if (m_dataSet) {
        for (const Field *f : m_dataSet->fields()) {
            // Technical fields the list never shows (its ID) are nothing to search by.
            if (f->tag != 0 || !f->visible)
                continue;
            ComboBox1->addItem(f->displayLabel.isEmpty() ? f->fieldName() : f->displayLabel);
            ComboBox2->addItem(f->fieldName());
        }
    }
    // A saved index beyond the refilled list, for example 7 with 5 fields, falls back to the first
    // field.
    ComboBox1->setCurrentIndex(LastFind.FieldIndex < ComboBox1->count() ? LastFind.FieldIndex : 0);
    // Set explicitly because the index signal fires only on a change.
    ComboBox2->setCurrentIndex(ComboBox1->currentIndex());
    Edit1->setText(LastFind.Text);
    Edit1->selectAll();
    Edit1->setFocus();
    CheckBox1->setChecked(LastFind.WholeWord);
    CheckBox2->setChecked(LastFind.FromFirst);
    TDM::ActivateIme(CurrentImeName);
}

void TfrmFindRecord::FindClick()
{
    const QString text = Edit1->text().trimmed().left(100);
    // The settings are remembered even when the search below is skipped for an empty text or a
    // closed dataset.
    LastFind.FieldIndex = ComboBox1->currentIndex();
    LastFind.OperatorIndex = 0;
    LastFind.Text = text;
    LastFind.WholeWord = CheckBox1->isChecked();
    LastFind.FromFirst = CheckBox2->isChecked();
    if (text.isEmpty() || !m_dataSet || !m_dataSet->isActive())
        return;
    const Field *field = m_dataSet->findField(ComboBox2->currentText());
    if (!field)
        return;

    bool found = false;
    m_dataSet->disableControls();
    try {
        if (LastFind.FromFirst)
            m_dataSet->first();
        // The scan starts at the current record unless FromFirst is set. A match leaves the
        // dataset on that record.
        while (!m_dataSet->eof() && !m_dataSet->isEmpty()) {
            const QString value = field->displayText();
            if (LastFind.WholeWord ? value == text : value.contains(text, Qt::CaseSensitive)) {
                found = true;
                break;
            }
            // With 3 records, starting at record 2 and finding no match, records 2 and 3 are
            // tested, then the loop stops with record 3 current and the message shows.
            if (m_dataSet->recNo() >= m_dataSet->recordCount())
                break;   // the last record was tested
            m_dataSet->next();
        }
    } catch (...) {
        // Controls are turned back on before the error goes on, so the grid is not left frozen.
        m_dataSet->enableControls();
        throw;
    }
    m_dataSet->enableControls();
    if (!found)
        Dialogs::message(QStringLiteral("查询已到达数据结尾部分，未找到查找内容！"), QStringLiteral("Tollan网店管理系统"),
                         Dialogs::NoIcon, Dialogs::Ok, Dialogs::Ok, this);
}
