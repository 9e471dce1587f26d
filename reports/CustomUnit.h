#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

class Connection;
class QComboBox;
class QWidget;
class ReportRunner;
class TDragClass;

// Draws a combo item of two columns: the first at the left, the second (the
// item's Qt::UserRole data, which carries what TMyString held) at 32 pixels,
// divided by a line.
class TComboTwoColumns : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The condition controls of one report on the designer's surface: built from
// the report's ReportConfig rows, added and deleted with their rows, and their
// places written back. Each control's objectName is its KJName and its "Tag"
// property its kind (0 label, 1 edit, 2 date, 3 combo).
class TCustomClass : public QObject {
    Q_OBJECT
public:
    // Rows are read and written on `rows`; combo item SQL runs through `items`.
    TCustomClass(Connection &rows, ReportRunner &items, QObject *parent = nullptr);
    ~TCustomClass() override;

    // Called with the control when it is clicked (the designer finds its row).
    std::function<void(QWidget *)> FOnControlClick;

    // A control whose default cannot be used is built without it, and the
    // user told which one; the rest is built.
    bool BuildControls(int reportId, QWidget *container);
    QWidget *AddControl(int reportId, int kind, QWidget *container);
    void DeleteControl();
    void SavePositions(int reportId);
    void SetDragging(bool on);
    QWidget *CurrentControl();

    const QList<QPointer<QWidget>> &controls() const { return FControls; }
    TDragClass *drag() const { return FDrag.get(); }

    // The name that follows `lastName` in its kind: "Edit003", 3 -> "Edit004".
    static QString nextName(const QString &lastName, int number);
    static QString firstName(int kind);   // "Label001", "Edit001", "DtPicker001", "Combo001"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createControl(int kind, const QString &name, const QString &text, const QRect &bounds,
                           QWidget *container);
    void fillCombo(QComboBox *combo, const QString &sql);

    Connection &m_rows;
    ReportRunner &m_items;
    QList<QPointer<QWidget>> FControls;
    QPointer<QWidget> FContainer;
    std::unique_ptr<TDragClass> FDrag;
    int FReportId = 0;
};
