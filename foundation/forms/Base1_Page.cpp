/*
 * Rebuilds the inherited editable list window into pages: the criteria panel sits over a tab
 * control whose first page holds the grid and whose second, white page holds the window's controls
 * for one record. Add, edit and double-click switch to the detail page, while cancel and refresh
 * return to the grid. Each button update locks the detail page again when position 1 of the rights
 * is not granted.
 */
#include "foundation/forms/Base1_Page.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/EnterMovesFocus.h"
#include "platform/widgets/FieldBinding.h"
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

QString Base1PageSQL;

TfrmBase1_Page::TfrmBase1_Page(QWidget *parent)
    : TfrmBase1_Page(0, parent)
{
}

TfrmBase1_Page::TfrmBase1_Page(int moduleNO, QWidget *parent)
    : TfrmBase1(Base1PageSQL, moduleNO, parent)
{
    // Criteria on top, grid and detail on two pages; no side panel.
    auto *area = new QWidget;
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Panel1 is detached from its earlier parent and shown again, since a widget reparented to
    // none is hidden; the new layout then takes it.
    Panel1->setParent(nullptr);
    Panel1->setFixedHeight(70);
    Panel1->show();
    v->addWidget(Panel1);

    RzPageControl1 = new QTabWidget;
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *g = new QVBoxLayout(TabSheet1);
    g->setContentsMargins(0, 0, 0, 0);
    DBGrid1->setParent(nullptr);
    g->addWidget(DBGrid1);
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet2->setAutoFillBackground(true);
    QPalette pal = TabSheet2->palette();
    pal.setColor(QPalette::Window, Qt::white);
    TabSheet2->setPalette(pal);
    RzPageControl1->addTab(TabSheet1, QStringLiteral("数据记录表"));
    RzPageControl1->addTab(TabSheet2, QStringLiteral("详细信息"));
    RzPageControl1->setCurrentIndex(0);
    v->addWidget(RzPageControl1, 1);
    setCentralArea(area);
    Splitter1 = nullptr;
    // Enter moves focus through the criteria and through the detail controls.
    EnterMovesFocus::install(Panel1);
    EnterMovesFocus::install(TabSheet2);

    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { run([this] { DBGrid1DblClick(); }); });
}

void TfrmBase1_Page::RefreshData()
{
    TfrmBase1::RefreshData();
    RzPageControl1->setCurrentIndex(0);
}

void TfrmBase1_Page::UpdateButtons(bool editing)
{
    TfrmBase1::UpdateButtons(editing);
    // This runs after the base update each time, so every state change leaves the detail page
    // read-only for a user without position 1.
    if (!RightGranted(FRights, 1))
        setDetailReadOnly();
}

void TfrmBase1_Page::setDetailReadOnly()
{
    // Shown for reading only: the values stay selectable where the control allows it.
    // Bound controls are told as well, or the next record shown makes them editable again.
    FieldBinding::setReadOnly(TabSheet2, true);
    // Each kind of control is locked its own way: text and spin boxes go read-only so their values
    // stay selectable, while combo boxes and buttons, check boxes included, can only be disabled.
    for (QWidget *w : TabSheet2->findChildren<QWidget *>()) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(true);
        else if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
            s->setReadOnly(true);
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            t->setReadOnly(true);
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->setReadOnly(true);
        else if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w))
            w->setEnabled(false);
    }
}

void TfrmBase1_Page::bbAddClick()
{
    postCellEditor();   // what was typed stays with its row
    AdoItem->append();
    // Unlike the base Add, focus does not move to the grid: the new row is typed on the detail
    // page.
    RzPageControl1->setCurrentIndex(1);
    writeLog(QStringLiteral("新增数据"));
    UpdateButtons(true);
}

void TfrmBase1_Page::bbEditClick()
{
    AdoItem->edit();
    RzPageControl1->setCurrentIndex(1);
    UpdateButtons(true);
}

void TfrmBase1_Page::bbCancelClick()
{
    cancelRow();
    AdoItem->cancelUpdates();
    RzPageControl1->setCurrentIndex(0);
    UpdateButtons(false);
}

void TfrmBase1_Page::DBGrid1DblClick()
{
    RzPageControl1->setCurrentIndex(1);
}
