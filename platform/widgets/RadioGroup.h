#pragma once
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A titled group of radio buttons chosen by item index, laid out in columns.
//   auto *g = new RadioGroup("打印状态", {"全部", "未打快递"}, 1);
//   connect(g, &RadioGroup::clicked, ...);
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString &title, const QStringList &items, int columns = 1, QWidget *parent = nullptr);

    int itemIndex() const;              // -1 when none is chosen
    void setItemIndex(int index);       // out of range: none chosen; emits nothing
    int count() const;
    QStringList items() const { return m_items; }

signals:
    void clicked(int index);            // the user chose an item

private:
    QButtonGroup *m_group;
    QStringList m_items;
};
