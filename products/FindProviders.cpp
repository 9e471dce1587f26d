/*
 * Builds a dialog that shows a caller's dataset in a read-only grid and narrows its rows as the
 * user types. Edit1Change puts a filter predicate on the dataset, btRefreshClick reopens the
 * dataset, and the Down key moves from the edit into the grid onto the next row. Select, a double
 * click, or Enter (Select is the default button) accept the dialog. The rows remain the caller's,
 * so the destructor only turns the filter off.
 */
#include "products/FindProviders.h"
#include "platform/db/DataSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/UiError.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFindProviders::TfrmFindProviders(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找资料..."));
    // The title bar has no close button, so the dialog is left through its own buttons or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(640, 400);
    auto *v = new QVBoxLayout(this);
    DBGrid1 = new DataGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setAppendAllowed(false);
    DBGrid1->setDeleteAllowed(false);
    DBGrid1->setToolTip(QStringLiteral("双击或回车选取"));
    v->addWidget(DBGrid1, 1);
    auto *h = new QHBoxLayout;
    btRefresh = new QPushButton(QStringLiteral("刷新"));
    btRefresh->setShortcut(Qt::Key_F5);
    btRefresh->setToolTip(QStringLiteral("刷新资料"));
    btSelect = new QPushButton(QStringLiteral("选取(&S)"));
    btSelect->setToolTip(QStringLiteral("选取当前所选资料"));
    btClose = new QPushButton(QStringLiteral("关闭(&C)"));
    btClose->setToolTip(QStringLiteral("关闭当前查找窗口"));
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("助记码、名称的过滤条件"));
    h->addWidget(btRefresh);
    h->addWidget(btSelect);
    h->addWidget(btClose);
    h->addWidget(Edit1, 1);
    v->addLayout(h);
    btSelect->setDefault(true);

    connect(btSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // Both handlers go through UiError::guard, because an exception thrown by the dataset cannot
    // pass up out of a Qt slot.
    connect(btRefresh, &QPushButton::clicked, this, [this] { UiError::guard([this] { btRefreshClick(); }); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { UiError::guard([this] { Edit1Change(); }); });
    Edit1->installEventFilter(this);
    Edit1->setFocus();
}

TfrmFindProviders::~TfrmFindProviders()
{
    // The rows belong to the caller: leave them unfiltered.
    if (m_rows)
        m_rows->setFiltered(false);
    delete DBGrid1;
}

void TfrmFindProviders::setDataSet(DataSet *rows)
{
    m_rows = rows;
    // m_rows is set before the edit is cleared. If the edit had text, the textChanged signal then
    // turns the filter off on the new rows, not on the old ones.
    Edit1->clear();
    DBGrid1->setDataSet(rows);
}

void TfrmFindProviders::Edit1Change()
{
    if (!m_rows)
        return;
    const QString x = Edit1->text().trimmed().toUpper();
    // An empty or blank filter shows all rows instead of testing each row against an empty string.
    if (x.isEmpty()) {
        m_rows->setFiltered(false);
        return;
    }
    // Recoll or ProviderName LIKE '%X%', evaluated on the rows held; LIKE ignores case.
    m_rows->setFilter([x](const DataSet &ds) {
        return ds.fieldByName(QStringLiteral("Recoll")).asString().contains(x, Qt::CaseInsensitive)
            || ds.fieldByName(QStringLiteral("ProviderName")).asString().contains(x, Qt::CaseInsensitive);
    });
    m_rows->setFiltered(true);
}

void TfrmFindProviders::btRefreshClick()
{
    // Clearing the edit first turns any filter off through Edit1Change; the dataset then reopens
    // with fresh rows.
    Edit1->clear();
    if (m_rows) {
        m_rows->close();
        m_rows->open();
    }
}

bool TfrmFindProviders::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The Down key is consumed here rather than reaching the edit. Focus moves to the grid and
        // the dataset advances one row, so the first press lands on the row below the current one.
        if (key == Qt::Key_Down) {
            DBGrid1->setFocus();
            if (m_rows && m_rows->isActive())
                UiError::guard([this] { m_rows->next(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
