#pragma once
#include "foundation/forms/ListFormBase.h"

class QAbstractItemView;

// The SQL override of the editable list windows: a window writes its SQL here
// and calls RefreshData; cleared at creation and at every activation, so it only
// serves the refresh right after it was set.
extern QString Base1SQL;

// The editable list window: rows of one query in a grid, added, changed and
// deleted in batch mode and written together on save. A window built on it:
//
//   class TfrmOrderState : public TfrmBase1 {
//   public:
//       static constexpr int ModuleNO = 504;   // registerListWindow<TfrmOrderState>()
//       TfrmOrderState() : TfrmBase1(ModuleNO) {
//           setWindowTitle("订单状态设置");
//           AdoItem->setSql("SELECT *\nFROM OrderState");
//           setFieldDisplay("OrderStateNO", "状态编号", 9);
//       }
//   };
//
// A window with criteria returns its SQL from listSql(). Overrides call the base
// handler where they want its behaviour: FormShow last (it runs the query),
// AdoItemAfterOpen before or after their own set-up.
class TfrmBase1 : public ListFormBase {
    Q_OBJECT
public:
    explicit TfrmBase1(QWidget *parent = nullptr);
    explicit TfrmBase1(int moduleNO, QWidget *parent = nullptr);
    ~TfrmBase1() override;

    void FormClose(QCloseEvent *event) override;
    virtual void bbAddClick();
    virtual void bbEditClick();
    virtual void bbDelClick();
    virtual void bbSaveClick();
    virtual void bbCancelClick();
    virtual void DataSource1StateChange();
    void DataSource1DataChange() override;
    void DBGrid1TitleClick(int column) override;

    // Whether the rights string grants the operation at `position` (from 1):
    // here only a "1" grants; a window that reads its rights otherwise states it.
    virtual bool Granted(int position) const;
    // Adding and editing rows (position 1) and deleting them (position 2). The
    // list's records refuse what is not granted, whatever asks: a command, a
    // key, a bound box, the question on closing.
    bool AddRight() const { return Granted(1); }
    bool DeleteRight() const { return Granted(2); }

protected:
    TfrmBase1(QString &sqlOverride, int moduleNO, QWidget *parent);

    // Writes the pending rows (a row still being edited is posted first).
    void saveBatch();
    // Text typed into a cell or a bound control and not yet left goes into the row.
    void postCellEditor();
    // Closing with unsaved changes: Yes saves as 保存 does, with its checks
    // and its log line (false keeps the window open), and No throws away.
    bool SaveOnClose();
    virtual void DiscardOnClose() {}
    // Rows changed, added or deleted and not yet written.
    bool PendingChanges() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QAbstractItemView *> cellViews() const;
    void watchCellEditor(QWidget *editor);
};
