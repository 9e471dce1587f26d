#pragma once
#include "foundation/forms/ListFormBase.h"

// The SQL override of the browse windows, with the rules of Base1SQL.
extern QString FBase1SQL;

// The read-only list window for browsing and queries: search, sort, print and
// export, no changes. A query window writes its SQL into FBase1SQL in its
// FormShow before calling the base FormShow, and from its own bbFindClick
// before calling RefreshData. Every refresh is logged as a look at the module.
class TfrmFBase1 : public ListFormBase {
    Q_OBJECT
public:
    explicit TfrmFBase1(QWidget *parent = nullptr);

    void RefreshData() override;

    void FormShow() override;
    void FormActivate() override;
    void FormClose(QCloseEvent *event) override;
};
