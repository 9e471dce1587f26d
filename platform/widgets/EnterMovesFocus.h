#pragma once
#include <QObject>

class QWidget;

// Enter in a criteria panel or a detail page moves to the next control, the way
// Tab does. Installed once on the container; it acts on the Enter presses its
// controls leave unused, so multi-line texts still break lines, default buttons
// still click, grids keep their own Enter, and controls added later are covered.
//   EnterMovesFocus::install(panelCriteria);
class EnterMovesFocus : public QObject {
    Q_OBJECT
public:
    static EnterMovesFocus *install(QWidget *container);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EnterMovesFocus(QWidget *container);
    QWidget *m_container;
};
