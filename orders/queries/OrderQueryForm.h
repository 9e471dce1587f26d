#pragma once
#include "foundation/forms/FBase1.h"
#include <QColor>

class CriteriaBar;
class QCheckBox;
class QComboBox;
class QDateEdit;

// What the order query windows share: the criteria panel (two rows) with the
// purchase-day box and range, the lists filled from the order lines, and the
// grid colours. Showing fills the lists, sets the last 30 days and runs the query.
class OrderQueryForm : public TfrmFBase1 {
    Q_OBJECT
public:
    QCheckBox *CheckBox1;            // "购买日期："
    QDateEdit *RzDateTimeEdit1;
    QDateEdit *RzDateTimeEdit2;

    void FormShow() override;
    void CheckBox1Click();

    // The colour of highlighted columns beside money green.
    static QColor infoBackground();

protected:
    OrderQueryForm(int moduleNO, const QString &caption, QWidget *parent);

    // Fills the window's lists; runs at every show before the query.
    virtual void fillLists() {}

    QString dateRange(const QString &column) const;
    // Sellers with a name, as most lists offer them.
    static QString namedSellersSql();
    // Clears the box and lists the first column of `sql`, nothing chosen.
    void fillList(QComboBox *box, const QString &sql);
    QComboBox *addFlagBox(CriteriaBar *row, const QString &label);
    void hideColumns(const QStringList &fields);
    void colourColumn(const QString &field, const QColor &colour);

    CriteriaBar *Row1;
    CriteriaBar *Row2;
};
