#pragma once
#include "orders/printing/WaybillNumbers.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;

// "预设快递单号": keeps the preset number list of a template or an express
// company, generated from a start number or scanned one by one.
class TfrmAddExpressNO : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddExpressNO(const QString &presetListName, QWidget *parent = nullptr);

    QTabWidget *RzPageControl1;
    QLineEdit *RzEdit1;      // start number
    QSpinBox *RzSpinEdit1;   // step
    QLineEdit *RzEdit2;      // count
    QLineEdit *RzEdit3;      // scanner input
    QPlainTextEdit *RzMemo1;
    QLabel *Label5, *Label6;

    void bbMakeExecute();
    void bbClearExecute();
    void bbSaveExecute();
    void RzEdit3Enter();

private:
    void listChanged();
    QString m_name;
};

// "打印时记录快递单号": how the parcels of one print get their numbers.
class TfrmInputExpressNO : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputExpressNO(const QString &moduleName, bool usedUp, QWidget *parent = nullptr);

    QTabWidget *RzPageControl1;
    QLineEdit *RzEdit1;      // start
    QSpinBox *RzSpinEdit1;   // step
    QLineEdit *RzEdit2;      // end
    QPlainTextEdit *RzMemo1; // preset list

    void LoadPresetNumbers();
    void SpeedButton1Click();
    void bbOKExecute();
    // What the print takes from the dialog after OK.
    WaybillNumbers::RoundAnswer answer() const;
    // Told when the dialog comes up, instead of the used-up warning.
    void setNotice(const QString &text) { m_notice = text; }

    // The dialog as the print hook's round: nullopt for "暂不记".
    static WaybillNumbers::AskRound asker(const QString &moduleName, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_name;
    QString m_notice;
};
