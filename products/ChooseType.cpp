/*
 * Builds the dialog that shows the type being deleted and offers the target types in a combo box.
 * FormShow fills the list from TypeTable, leaves out the ids in ExcludedIds, and preselects
 * DefaultTypeName. m_filled records that the list has been filled, so showEvent fills it only when
 * the caller has not already called FormShow.
 */
#include "products/ChooseType.h"
#include "foundation/DataModule.h"
#include "platform/db/Sql.h"
#include "platform/widgets/UiError.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChooseType::TfrmChooseType(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("删除类别"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("你想删除类别")));
    Edit1 = new QLineEdit;
    Edit1->setReadOnly(true);
    v->addWidget(Edit1);
    v->addWidget(new QLabel(QStringLiteral("并将其所属资料移到")));
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    v->addWidget(ComboBox1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    v->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmChooseType::FormShow()
{
    // The flag is set before the query runs, so a FormShow that throws is not run again when the
    // dialog is shown.
    m_filled = true;
    ComboBox1->clear();
    // An empty exclusion list becomes 0, so that the NOT IN clause is still valid SQL. A non-empty
    // list goes through Sql::integerList before it is joined into the query.
    const QString excluded = ExcludedIds.trimmed().isEmpty() ? QStringLiteral("0") : Sql::integerList(ExcludedIds);
    ComboBox1->addItems(DM->ADOConnection1.column(QStringLiteral("SELECT TypeName FROM ") + Sql::identifier(TypeTable)
                                                  + QStringLiteral(" WHERE TypeID Not IN(") + excluded
                                                  + QStringLiteral(") ORDER BY TypeNO")));
    int chosen = 0;
    for (int i = 0; i < ComboBox1->count(); ++i) {
        if (ComboBox1->itemText(i) == DefaultTypeName)
            chosen = i;   // the last equal entry
    }
    // When no name matches, the first entry is chosen. When the list is empty, -1 leaves nothing
    // chosen.
    ComboBox1->setCurrentIndex(ComboBox1->count() ? chosen : -1);
    ComboBox1->setFocus();
}

void TfrmChooseType::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // If filling throws, guard reports the error and the dialog stays open with an empty list.
    if (!m_filled)
        UiError::guard([this] { FormShow(); });
}
