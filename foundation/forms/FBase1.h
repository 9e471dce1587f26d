#pragma once
#include "foundation/forms/ListFormBase.h"

// The SQL override of the browse windows, with the rules of Base1SQL.
extern QString FBase1SQL;

// The read-only list window for browsing and queries: search, sort, print and
// export, no changes. A query window returns its SQL from listSql(), built from
// its criteria; showing and "查询" run it. Every refresh is logged as a look at
// the module.
class TfrmFBase1 : public ListFormBase {
    Q_OBJECT
public:
    explicit TfrmFBase1(QWidget *parent = nullptr);
    explicit TfrmFBase1(int moduleNO, QWidget *parent = nullptr);

    void RefreshData() override;
    void FormClose(QCloseEvent *event) override;
};
