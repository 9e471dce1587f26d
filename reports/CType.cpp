/*
 * A modal choice of the kind of a new condition control: four radio buttons with the edit
 * preselected. OK writes the checked index into the global ChosenKind; Cancel leaves it as it was.
 */
#include "reports/CType.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Starts at 1, the edit, matching the button checked when the dialog opens.
int ChosenKind = 1;

TfrmCType::TfrmCType(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择组件类型"));
    auto *group = new QGroupBox(QStringLiteral("组件类型"), this);
    auto *g = new QVBoxLayout(group);
    const QString captions[4] = {QStringLiteral("标签(Label)"), QStringLiteral("文本匡(Edit)"),
                                 QStringLiteral("日期(DateTimePicker)"), QStringLiteral("下拉匡(ComboBox)")};
    for (int i = 0; i < 4; ++i) {
        m_items[i] = new QRadioButton(captions[i], group);
        g->addWidget(m_items[i]);
    }
    // Index 1 is checked so that one button is always on and Apply always finds a choice.
    m_items[1]->setChecked(true);
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfrmCType::Btn_ApplyClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmCType::btnCancelClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TfrmCType::Btn_ApplyClick()
{
    // The buttons share one group box, so they are exclusive and the loop finds the single checked
    // one.
    for (int i = 0; i < 4; ++i)
        if (m_items[i]->isChecked())
            ChosenKind = i;
    accept();
}

void TfrmCType::btnCancelClick()
{
    reject();
}
