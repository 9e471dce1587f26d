#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;

// "删除类别": where the products and sub-types of a deleted type go. The
// caller sets TypeTable, ExcludedIds and DefaultTypeName before showing it.
class TfrmChooseType : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChooseType(QWidget *parent = nullptr);

    QString TypeTable = QStringLiteral("ProductType");
    QString ExcludedIds;        // comma list of TypeIDs that may not be chosen
    QString DefaultTypeName;
    QLineEdit *Edit1;           // the type being deleted
    QComboBox *ComboBox1;       // the target type

    // Fills the list and preselects the default; also done when shown.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_filled = false;
};
