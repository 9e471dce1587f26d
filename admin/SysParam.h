#pragma once
#include "foundation/Prompt.h"
#include "platform/db/Query.h"
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class RadioGroup;

// "参数设置": the settings row, the delimiter tests, the browser hand-over
// registration with its repair and bookmark, and switching the automatic login
// off.
class TfrmSysParam : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSysParam(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QComboBox *RzComboBox1;      // 打印方案
    QComboBox *RzComboBox2;      // 采集后显示
    RadioGroup *RzRadioGroup1;   // 合并方式
    QLineEdit *RzDBEdit1;        // 公司名称
    QCheckBox *RzCheckBox1;      // 启用自动登录
    QComboBox *RzComboBox3;      // the hand-over registrations
    QPushButton *cxButton7;      // 删除
    QPushButton *cxButton8;      // 修复
    QLineEdit *BookmarkEdit;     // the hand-over bookmark, for copying
    QPushButton *cxButton1, *cxButton2, *cxButton3, *cxButton4, *cxButton5, *cxButton6;
    QPushButton *BitBtn1;        // 确定
    QPushButton *BitBtn2;        // 取消
    Query ADOQuery1;

    void FormShow();
    void BitBtn1Click();
    // Test button 1 to 6.
    void TestClick(int button);
    void cxButton7Click();
    void cxButton8Click();

    // The box a test shows for a sample, or empty when it shows none.
    static QString TestResultText(int button, const QString &sample);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *generalTab();
    QWidget *collectTab();
    QWidget *printTab();
    void fillEntries();
    bool m_shown = false;
    // From the window's making until it is on screen (the settings row and the
    // hand-over entries are read on the way).
    std::unique_ptr<Prompt::Busy> m_busy;
};
