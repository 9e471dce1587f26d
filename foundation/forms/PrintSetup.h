#pragma once
#include "foundation/ListPrint.h"
#include "foundation/PrintSettings.h"
#include "platform/db/MemTable.h"
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QVector>

class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTextEdit;
class QWidget;

// Which text box of the print-setup dialog last had the focus: 1 header lines,
// 2 footer lines, 11 title, 12 subtitle. The field picker appends there.
extern int ActiveTextBox;

// One entry of the paper combo: sizes in 0.1 mm.
struct TPaperValue {
    int code = 0;
    QString name;
    int width = 0, height = 0;
};

// The print settings of the current report (PrintSet/<report>.dat): paper,
// margins, header and footer lines, titles, columns and totals. OK writes the
// file; the preview prints from a temporary copy; Cancel writes nothing. The
// stored columns are shown matched to the list as it is now; a column the
// list's grid `list` does not show starts unprinted.
class TfrmPrintSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintSetup(QWidget *parent = nullptr, DataGrid *list = nullptr);
    ~TfrmPrintSetup() override;

    QTabWidget *PageControl1;
    QComboBox *ComboBox1;          // paper
    QDoubleSpinBox *Edit5, *Edit6; // width, height (cm)
    QCheckBox *CheckBox2;          // "使用默认纸张"
    QRadioButton *RadioButton1, *RadioButton2;
    QDoubleSpinBox *Edit3, *Edit4, *Edit1, *Edit2;   // top, bottom, left, right (cm)
    QPlainTextEdit *txtBeforeGrid, *txtAfterGrid;
    QLineEdit *RichEdit1, *RichEdit2;                // title, subtitle
    MemTable ClientDataSet1;
    DataGrid *DBGridEh1;
    QCheckBox *CheckBox4, *CheckBox3, *CheckBox1;
    QLabel *lbColumnsFit = nullptr; // shown when the printed columns are narrowed to the page
    QLabel *lbColumnsGone = nullptr; // names the stored columns the list no longer has
    QList<QAction *> viewFieldActions;               // the four "(&V) 查看字段..." items

    // An empty file name reads the defaults (and the columns from the fields).
    void LoadColumns(const QString &file);
    void LoadTitles(const QString &file);
    void LoadPage(const QString &file);
    // The settings as the dialog shows them; saving writes them all at once.
    PrintSettings currentSettings() const;
    bool saveAll(const QString &file);
    int FillPaperList(QComboBox *combo);

    void FormShow();
    void bbPreviewClick();
    void bbResetClick();
    void BitBtn2Click();
    void ComboBox1Change();
    void CheckBox2Click();
    void ViewFieldClick();
    // Says whether the printed columns are wider than the page and will be narrowed.
    void updateColumnsFit();
    // Whether every 统计公式 fits its column; else says which does not and
    // puts the clerk on it.
    bool formulasFit();

    // Line settings of the four text boxes (height, font, colour).
    PrintLineSettings headerLine, footerLine, titleLine, subtitleLine;

    QString settingsBase() const;   // AppPath + PrintDir + report

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<ListColumn> tableColumns(bool printedOnly) const;
    void fitToColumnTable();
    bool m_fitted = false;
    QHash<QString, ListReportBuilder::ColumnNeed> m_columnNeeds;   // by title, field, kind, total and format
    void buildPages();
    QWidget *buildPaperPage();
    QWidget *buildMarginPage();
    QWidget *buildLinesPage();
    QWidget *buildColumnsPage();
    void addTextBoxMenu(QWidget *box, int which);
    PrintLineSettings &lineFor(int which);
    void appendToTextBox(int which, const QString &text);
    PrintSettings readFile(const QString &file) const;

    // Whether the list shows a field: its grid's column, else the field's own setting.
    bool shownInList(const Field &field) const;
    QPointer<DataGrid> m_list;
    QVector<TPaperValue> m_papers;
    QString FPaperName;
    int FPaperLength = 2900, FPaperWidth = 2100;
};
