#pragma once
#include "foundation/forms/Base1.h"
#include <QDate>

class Dialect;
class QComboBox;
class QDateEdit;
class QLineEdit;

// "经营费用登记": the shop's running expenses of a date range, filtered by
// type and note, with the sum of the listed amounts; edited in the grid.
class TfrmFee : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 707;
    explicit TfrmFee(QWidget *parent = nullptr);

    QWidget *Panel2;          // criteria
    QDateEdit *DateEdit1;
    QDateEdit *DateEdit2;
    QComboBox *cbType;
    QLineEdit *edMemo;

    void FormShow() override;
    void AdoItemAfterOpen() override;
    QString listSql() const override;

    // The list's SQL for a day range, a type and a note (both matched as parts).
    static QString FeeSql(const Dialect &dialect, const QDate &from, const QDate &to, const QString &type,
                          const QString &memo);
    // Typed into the type cell: a number n from 1 to the number of types means the n-th type.
    static QString TypeFromTyped(const QString &typed, const QStringList &types);

private:
    QStringList m_types;
};
