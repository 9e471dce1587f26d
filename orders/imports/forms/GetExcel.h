#pragma once
#include "orders/imports/forms/SheetPreview.h"
#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;
class SheetFile;

// "EXCEL": a workbook shown sheet by sheet; after OK the caller reads the
// rows of the sheet shown.
class TfrmGetExcel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGetExcel(QWidget *parent = nullptr);
    ~TfrmGetExcel() override;

    // Reads the workbook and lists its sheets; false (with a message) when it
    // cannot be read.
    bool OpenWorkbook(const QString &fileName);
    // The file dialog "从Excel中导入": the chosen path, empty when cancelled.
    QString OpenDialogExcel();
    QString fileName() const;
    // Rows of the sheet shown (row 0: the titles); empty when none.
    QList<QVariantList> currentRows() const { return m_rows; }
    QString currentSheet() const;

    ChooseFile chooseFile;

    QTableView *DBGridEh1;
    QTabBar *TabSet1;
    QLabel *Label1;
    QPushButton *Button1, *BitBtn1, *BitBtn2;
    QLineEdit *Edit1;
    QAction *Action1;

private:
    void TabSet1Change(int index);
    void Button1Click();

    std::unique_ptr<SheetFile> m_book;
    int m_shown = -1;   // the sheet whose rows are shown
    SheetPreviewModel *m_model;
    QList<QVariantList> m_rows;
};
