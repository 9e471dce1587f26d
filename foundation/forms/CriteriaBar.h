#pragma once
#include "platform/widgets/DemandCombo.h"
#include <QWidget>

class QDateEdit;
class FlowLayout;
class QLineEdit;

// A row of labelled criteria across the top of a list window, left to right in
// the order added, going on in another line where the window is narrower;
// Enter moves from one control to the next.
//   DateEdit1 = bar->addDate("日期范围：");
//   DateEdit2 = bar->addDate("至");
//   cbType = bar->addCombo("费用类型：");
class CriteriaBar : public QWidget {
    Q_OBJECT
public:
    explicit CriteriaBar(QWidget *parent = nullptr);

    // Any control after its label (an empty label: none).
    template <class W> W *add(const QString &label, W *control)
    {
        addLabelled(label, control);
        return control;
    }
    QDateEdit *addDate(const QString &label);            // "yyyy-MM-dd" with a calendar
    // A plain combo box until a source of items is set on it.
    DemandCombo *addCombo(const QString &label, bool editable = true);
    QLineEdit *addEdit(const QString &label);

private:
    void addLabelled(const QString &label, QWidget *control);
    FlowLayout *m_row;
};
