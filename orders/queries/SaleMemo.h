#pragma once
#include "foundation/forms/Base1_Page.h"

class Dialect;
class QComboBox;
class QDateEdit;
class QLineEdit;

// "发货问题记录": after-sales problems of shipped parcels and how they were handled.
class TfrmSaleMemo : public TfrmBase1_Page {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 705;
    explicit TfrmSaleMemo(QWidget *parent = nullptr);

    struct Criteria {
        QDate from, to;
        QString state, handling, orderNO, buyer, name, phone;
    };
    static QString BuildQuery(const Dialect &dialect, const Criteria &c);

    QDateEdit *RzDateTimeEdit1, *RzDateTimeEdit2;
    QComboBox *RzComboBox1, *RzComboBox2;   // problem type, handling state
    QLineEdit *RzEdit1, *RzEdit2, *RzEdit3, *RzEdit4;
    QComboBox *cbState, *cbCLState;         // the detail page's lists

    QString listSql() const override;
    void FormShow() override;
    void AdoItemAfterOpen() override;
};
