#pragma once
#include "orders/imports/AddressPaste.h"
#include "orders/imports/forms/SheetPreview.h"
#include "platform/db/MemTable.h"
#include <QDialog>

class DataGrid;
class QAction;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The layout both address-paste dialogs share: the paste tab, the result
// grid, "打开" and "采集", "保存" and "取消".
class AddrPasteDialog : public QDialog {
    Q_OBJECT
public:
    ~AddrPasteDialog() override;

    MemTable cdsAddr;
    QTabWidget *RzPageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QPlainTextEdit *RzMemo1;
    DataGrid *DBGridEh1;
    QDialogButtonBox *RzDialogButtons1;
    QLabel *Label1;
    QPushButton *Button1, *Button2;
    QAction *bbOpenFile, *bbRun;
    ChooseFile chooseFile;

    void bbOpenFileExecute();
    void bbRunExecute();
    // The text the dialog opens with (the clipboard's), selected: the clerk's
    // own paste takes its place rather than adding it a second time.
    void takeText(const QString &text);

protected:
    AddrPasteDialog(QWidget *parent, const QString &caption);
    virtual AddressPaste::Leftover parse(const QString &text) = 0;
};

// "淘宝地址采集器": one address per line in the platform's format.
class TfrmGetAddr : public AddrPasteDialog {
    Q_OBJECT
public:
    explicit TfrmGetAddr(QWidget *parent = nullptr);
    static bool MatchLinePattern(const QString &line, const QString &pattern)
    {
        return AddressPaste::MatchLinePattern(line, pattern);
    }

protected:
    AddressPaste::Leftover parse(const QString &text) override;
};

// "eBay地址采集器": blocks of name, street lines, city with post code, country, phone.
class TfrmGetAddr_eBay : public AddrPasteDialog {
    Q_OBJECT
public:
    explicit TfrmGetAddr_eBay(QWidget *parent = nullptr);

protected:
    AddressPaste::Leftover parse(const QString &text) override;
};
