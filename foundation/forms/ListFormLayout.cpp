// The grid's pop-up menu and the per-user arrangement of the list windows.
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "platform/widgets/DataGrid.h"
#include <QInputDialog>
#include <QMenu>
#include <QTimer>

namespace {
// setFrozen switches the freeze item's caption between this text and UnfreezeCaption, so the item
// offers to unfreeze whenever the grid reports at least one frozen column.
const QString FreezeCaption = QStringLiteral("冻结左则列(&F)");
const QString UnfreezeCaption = QStringLiteral("取消冻结列(&F)");
} // namespace

// Must run after DBGrid1 exists, since it connects to the grid. The first three entries of
// miSetField are save, reset and the separator N3, and BuildColumnMenu relies on that count when
// it clears the column items behind them.
void ListFormBase::buildGridMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    miSetField = PopupMenu1->addMenu(QStringLiteral("设置显示列(&C)"));
    miSetField->setObjectName(QStringLiteral("miSetField"));
    save = miSetField->addAction(QStringLiteral("保存列设置(&S)"));
    save->setObjectName(QStringLiteral("save"));
    save->setEnabled(false);   // until the column items are there
    reset = miSetField->addAction(QStringLiteral("还原默认设置(&R)"));
    reset->setObjectName(QStringLiteral("reset"));
    N3 = miSetField->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    PopupMenu1->addSeparator();
    miFrozenCols = PopupMenu1->addAction(FreezeCaption);
    miFrozenCols->setObjectName(QStringLiteral("miFrozenCols"));
    miFilter = PopupMenu1->addAction(QStringLiteral("自动筛选(&V)"));
    miFilter->setObjectName(QStringLiteral("miFilter"));
    miFilter->setCheckable(true);
    miFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    miFilter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Added to the window as well, so Ctrl+F3 toggles the filter while focus is anywhere in the
    // window, not only while the menu is open.
    addAction(miFilter);

    connect(save, &QAction::triggered, this, [this] { run([this] { saveClick(); }); });
    connect(reset, &QAction::triggered, this, [this] { run([this] { resetClick(); }); });
    connect(miFrozenCols, &QAction::triggered, this, [this] { run([this] { miFrozenColsClick(); }); });
    connect(miFilter, &QAction::triggered, this, [this] { run([this] { miFilterClick(); }); });

    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // m_menuByUser is set only on a right click in the grid, and ColumnMenuItemClick reopens the
    // menu at m_menuPoint only in that case.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_menuPoint = DBGrid1->viewport()->mapToGlobal(pos);
        m_menuByUser = true;
        PopupMenu1->popup(m_menuPoint);
    });
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
        // Cleared after the item's click has been handled.
        QTimer::singleShot(0, this, [this] { m_menuByUser = false; });
    });
}

// Reads the columns in their on-screen order; a column counts as technical when its field carries
// TechnicalFieldTag, and a column without a field never does.
GridColumns ListFormBase::gridColumns() const
{
    GridColumns cols;
    for (const DataGridColumn *c : DBGrid1->visualColumns()) {
        GridColumnState s;
        s.fieldName = c->fieldName();
        s.title = c->title();
        s.width = c->width();
        s.visible = c->isVisible();
        s.technical = c->field() && c->field()->tag == TechnicalFieldTag;
        cols << s;
    }
    return cols;
}

// Only the field name, width and visibility reach the grid; the title and technical flag of each
// entry are not applied.
void ListFormBase::applyGridColumns(const GridColumns &columns)
{
    QList<DataGrid::ColumnState> states;
    for (const GridColumnState &c : columns)
        states.append({c.fieldName, c.width, c.visible});
    DBGrid1->applyColumnStates(states);
}

void ListFormBase::setFrozen(int count)
{
    DBGrid1->setFrozenCount(count);
    // The caption follows the count read back from the grid after setting it, not the count asked
    // for.
    miFrozenCols->setText(DBGrid1->frozenCount() > 0 ? UnfreezeCaption : FreezeCaption);
}

// The layout is keyed by this window's own module name: the same name the
// windows keep in CurrentModuleName while active, and the right one also when a
// window reopens its query while another window is active.
void ListFormBase::LoadGridLayout()
{
    // Unfreezes first, so the columns are read and rearranged unfrozen; the stored frozen count is
    // then applied to the new order, and the column menu is rebuilt to match.
    setFrozen(0);
    const GridLayout::Loaded l = GridLayout::load(gridColumns(), UserConfigFile, Caption());
    applyGridColumns(l.columns);
    setFrozen(l.frozen);
    BuildColumnMenu();
}

void ListFormBase::SaveGridLayout()
{
    GridLayout::save(gridColumns(), DBGrid1->frozenCount(), UserConfigFile, Caption());
}

void ListFormBase::EraseGridLayout()
{
    GridLayout::erase(UserConfigFile, Caption());
}

void ListFormBase::BuildColumnMenu()
{
    const QList<QAction *> items = miSetField->actions();
    // Starts after save, reset and N3, and removes only actions whose object name contains the
    // marker. deleteLater rather than delete, because the action may still be handling the signal
    // that led here.
    for (int i = 3; i < items.size(); ++i) {
        if (items.at(i)->objectName().contains(QLatin1String("Pinor_"))) {
            miSetField->removeAction(items.at(i));
            items.at(i)->deleteLater();
        }
    }
    save->setEnabled(true);
    DBGrid1->fillColumnMenu(miSetField);
}

void ListFormBase::ColumnMenuItemClick(int column, bool shown)
{
    // The grid has shown or hidden the column; settle the frozen columns as if
    // the item had been clicked before it.
    GridColumns cols = gridColumns();
    const int at = DBGrid1->visualPosition(column);
    // A column with no visual position gives -1; then no entry is changed and toggleColumn
    // receives -1.
    if (at >= 0 && at < cols.size())
        cols[at].visible = !shown;
    const int frozen = GridLayout::toggleColumn(cols, at, DBGrid1->frozenCount(),
                                                GridLayout::storedFrozenCount(UserConfigFile, Caption()));
    setFrozen(frozen);
    if (m_menuByUser) {
        // Back into the column list, so several columns can be ticked in a row.
        QTimer::singleShot(0, this, [this] {
            PopupMenu1->popup(m_menuPoint);
            PopupMenu1->setActiveAction(miSetField->menuAction());
        });
    }
}

void ListFormBase::saveClick()
{
    SaveGridLayout();
}

void ListFormBase::resetClick()
{
    EraseGridLayout();
    LoadGridLayout();
}

void ListFormBase::miFrozenColsClick()
{
    // Acts as a toggle: any frozen columns are unfrozen, otherwise a count is worked out and
    // applied only when it is above 0.
    if (DBGrid1->frozenCount() > 0) {
        setFrozen(0);
    } else {
        int count = 0;
        // Row-select grids ask for a count as text; a cancelled dialog gives 0, which freezes
        // nothing. Cell grids freeze up to the current column's visual position, or pass -1 when
        // there is no current column.
        if (RowSelect) {
            bool ok = false;
            const QString typed = QInputDialog::getText(this, QString(), QStringLiteral("请输入左则冻结列数:"),
                                                        QLineEdit::Normal, QString(), &ok);
            count = ok ? GridLayout::frozenCountFromText(gridColumns(), typed) : 0;
        } else {
            const int current = DBGrid1->currentColumn();
            count = GridLayout::frozenCountAtColumn(gridColumns(), current >= 0 ? DBGrid1->visualPosition(current) : -1);
        }
        if (count > 0)
            setFrozen(count);
    }
    // Written on every click, including an unfreeze or a freeze that came to nothing, so the
    // stored count always matches the grid afterwards.
    GridLayout::writeFrozenCount(UserConfigFile, Caption(), DBGrid1->frozenCount());
}

void ListFormBase::miFilterClick()
{
    // The filter row follows the checked state, which Ctrl+F3 also toggles because the action is
    // checkable.
    DBGrid1->setFilterRowVisible(miFilter->isChecked());
}
