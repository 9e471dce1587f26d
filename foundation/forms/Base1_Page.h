#pragma once
#include "foundation/forms/Base1.h"

class QTabWidget;

// The SQL override of the list windows with a detail page, with the rules of Base1SQL.
extern QString Base1PageSQL;

// The editable list window on two pages: criteria across the top (Panel1), the
// grid on "数据记录表" and the window's own controls for one record on
// "详细信息" (TabSheet2). Adding and editing show the detail page; cancel,
// save and refresh return to the grid. Without the add/edit right the detail
// page only shows the record.
class TfrmBase1_Page : public TfrmBase1 {
    Q_OBJECT
public:
    explicit TfrmBase1_Page(QWidget *parent = nullptr);
    explicit TfrmBase1_Page(int moduleNO, QWidget *parent = nullptr);

    QTabWidget *RzPageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;

    void RefreshData() override;
    void UpdateButtons(bool editing) override;

    void bbAddClick() override;
    void bbEditClick() override;
    void bbCancelClick() override;
    virtual void DBGrid1DblClick();

private:
    void setDetailReadOnly();
};
