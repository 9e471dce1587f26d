#pragma once
#include "orders/imports/forms/SheetPreview.h"
#include <QDialog>
#include <QStringList>

class QAction;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;

// "导入EXCEL数据": the platform's order file and item file, each shown on its tab.
class TfrmGetExcel_Taobao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGetExcel_Taobao(QWidget *parent = nullptr);

    // Chooses a file as the button would after its file dialog; false (with a
    // message) when it cannot be read.
    bool setOrderFile(const QString &path);
    bool setItemFile(const QString &path);
    const QList<QVariantList> &orderRows() const { return m_files[0].rows; }
    const QList<QVariantList> &itemRows() const { return m_files[1].rows; }
    QString orderFile() const { return m_files[0].path; }
    QString itemFile() const { return m_files[1].path; }

    ChooseFile chooseFile;

    QPushButton *Button1, *Button2, *BitBtn1, *BitBtn2;
    QLineEdit *Edit1, *Edit2;
    QAction *bbOK;
    QTabBar *TabSet1;
    QTableView *DBGridEh1;

private:
    struct File {
        QString path;
        QList<QVariantList> rows;
        bool chosen = false;
    };
    bool choose(int which, const QString &path);
    void TabSet1Change(int index);

    File m_files[2];
    SheetPreviewModel *m_model;
};
