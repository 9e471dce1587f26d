#pragma once
#include "platform/report/ReportDesign.h"
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;

// Paper size, orientation and margins of a report page, in millimetres; the
// designer's page panel and the preview's page setup.
class ReportPageEditor : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageEditor(QWidget *parent = nullptr);

    // Shows a page without signalling an edit.
    void setPage(const ReportPage &page);
    // The page shown, as edited (its name kept).
    ReportPage page() const;

    // A box that takes millimetres.
    static QDoubleSpinBox *mmBox(QWidget *parent, double minimum = 0);

    // Asks for a page in a modal dialog; false when cancelled.
    static bool edit(ReportPage &page, QWidget *parent);

signals:
    void edited();

private:
    ReportPage m_page;
    bool m_loading = false;
    QDoubleSpinBox *m_paperWidth, *m_paperHeight;
    QCheckBox *m_landscape;
    QDoubleSpinBox *m_marginLeft, *m_marginTop, *m_marginRight, *m_marginBottom;
};
