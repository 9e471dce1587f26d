#pragma once
#include <QComboBox>
#include <functional>

// A pick list whose items come from a query over every order line (provinces,
// sellers, batches): it asks for them when it is first dropped down, stepped or
// scrolled through, not when its window opens, and again after invalidate().
// The text shown is kept. Without a source it is a plain combo box.
class DemandCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    void setItemsSource(std::function<QStringList()> items);
    // The next look at the items asks the source again.
    void invalidate() { m_stale = true; }
    // The items now, for code that reads them.
    void fillNow();
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    std::function<QStringList()> m_items;
    bool m_stale = false;
};
