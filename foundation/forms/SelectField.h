#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;

// Picks fields of the master row for the dialog's text boxes.
class TfrmSelectField : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectField(QWidget *parent = nullptr);

    QListWidget *SrcList, *DstList;
    QPushButton *IncludeBtn, *IncAllBtn, *ExcludeBtn, *ExAllBtn;

    void setFieldNames(const QStringList &names);
    // The chosen names joined by "+Space(50)+"; empty when none.
    QString result() const;

    void moveSelected(QListWidget *from, QListWidget *to);
    void moveAll(QListWidget *from, QListWidget *to);

private:
    void updateButtons();
};
