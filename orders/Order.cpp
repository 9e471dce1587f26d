// The order list: showing, querying, refreshing, layout and rights.
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "foundation/DataModule.h"
#include "foundation/ListRights.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ActivationWatch.h"
#include "foundation/forms/FindList.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/OrderColumns.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/DemandCombo.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/FlagPictures.h"
#include "platform/widgets/ListToolBar.h"
#include "platform/widgets/RadioGroup.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

namespace {
// Converts a UTF-8 literal to a QString for UI texts.
QString s(const char *text) { return QString::fromUtf8(text); }

// The grid's columns as the stored layout sees them, in display order.
GridColumns gridColumns(const DataGrid *grid)
{
    GridColumns cols;
    // Columns are taken in visual order. A column counts as technical only when it has a field
    // tagged TechnicalFieldTag, so a column without a field never does.
    for (const DataGridColumn *c : grid->visualColumns())
        cols.append({c->fieldName(), c->title(), c->width(), c->isVisible(), c->field() && c->field()->tag == TechnicalFieldTag});
    return cols;
}

} // namespace

void TfrmOrder::wireDataSet()
{
    // SellTag1 is a hidden calculated field holding the flag's colour name. It is empty when
    // SellTag is missing or null.
    Field &flagName = AdoItem->addCalculatedField(QStringLiteral("SellTag1"), Field::String, 2);
    flagName.displayLabel = s("旗子");
    flagName.visible = false;
    AdoItem->onCalcFields = [](DataSet &ds) {
        Field *tag = ds.findField(QStringLiteral("SellTag"));
        ds.fieldByName(QStringLiteral("SellTag1")).setValue(tag && !tag->isNull() ? flagColourName(int(tag->asInteger())) : QString());
    };
    AdoItem->onFieldsDefined = [this] { prepareFields(); };
    AdoItem->afterOpen = [this](DataSet &) { AdoItemAfterOpen(); };
    // Moving, editing, resetting or removing rows all refresh the status and the flag controls
    // through the same handler.
    auto dataChange = [this] { run([this] { DataSource1DataChange(); }); };
    connect(AdoItem, &DataSet::currentChanged, this, dataChange);
    connect(AdoItem, &DataSet::recordChanged, this, dataChange);
    connect(AdoItem, &DataSet::layoutReset, this, dataChange);
    connect(AdoItem, &DataSet::rowRemoved, this, dataChange);
    // Entering Edit or Insert turns on save and cancel and turns off the browse commands; any
    // other state reverses this.
    connect(AdoItem, &DataSet::stateChanged, this, [this](DataSet::State st) {
        ApplyPermissions(st == DataSet::Edit || st == DataSet::Insert);
    });
    DBGrid1->cellParams = [](int, const DataGridColumn &column, QStyleOptionViewItem &option) {
        if (column.fieldName() == QLatin1String("SellTag"))
            FlagPictures::showAsPicture(option, option.text.toInt());
    };
    // Each tick posts a pending edit, so a changed line is saved without pressing save.
    connect(Timer3, &QTimer::timeout, this, [this] {
        run([this] {
            if (AdoItem->state() == DataSet::Edit)
                AdoItem->post();
        });
    });
    wireFieldHandlers();
}

// The fields as the list shows them: labels and widths of the catalogue, the
// catalogue's technical columns and the table's other columns out of the grid.
void TfrmOrder::prepareFields()
{
    for (Field *f : AdoItem->fields()) {
        // Calculated fields such as SellTag1 keep their own setup.
        if (f->kind() != Field::Data)
            continue;
        const OrderColumn *c = findOrderColumn(f->fieldName());
        // A field not in the catalogue is hidden and tagged technical, which later marks its grid
        // column technical for the stored layout.
        if (!c) {
            f->visible = false;
            f->tag = TechnicalFieldTag;
            continue;
        }
        if (!c->label.isEmpty())
            f->displayLabel = c->label;
        f->displayWidth = c->width;
        f->visible = !c->hidden;
    }
    AdoItem->fieldByName(QStringLiteral("OrderID")).readOnly = true;
    // Both money fields use the decimal mask from GetDecimalMask(1).
    for (const char *money : {"Money", "HMoney"})
        AdoItem->fieldByName(QString::fromLatin1(money)).displayFormat = TDM::GetDecimalMask(1);
    if (CurrentUserIsKDPrint) {
        // An operator never sees who bought or sold; the combined search does not offer it.
        for (const char *name : {"SellerID", "TaobaoName", "EMail"}) {
            Field &f = AdoItem->fieldByName(QString::fromLatin1(name));
            f.visible = false;
            f.tag = 1;
        }
    }
}

void TfrmOrder::AdoItemAfterOpen()
{
    // Reopening on each requery must not undo the user's arrangement. Only the first opening, or a
    // reset, arranges the columns.
    if (m_columnsArranged)
        return;
    // First opening: the catalogue's order with its default hidden columns,
    // then the user's stored arrangement over it.
    QList<DataGrid::ColumnState> states;
    for (const OrderColumn &c : orderColumns()) {
        if (DataGridColumn *col = DBGrid1->findColumn(c.name)) {
            const bool hidden = orderColumnsHiddenByDefault().contains(c.name)
                || (!CurrentUserIsKDPrint && (c.name == QLatin1String("SellerID") || c.name == QLatin1String("EMail")));
            states.append({c.name, col->width(), !hidden});
        }
    }
    DBGrid1->applyColumnStates(states);
    for (const char *name : {"EmployeeName", "Qty"})
        if (DataGridColumn *c = DBGrid1->findColumn(QString::fromLatin1(name)))
            c->setColor(DataGrid::MoneyGreen).setFooterColor(DataGrid::MoneyGreen);
    if (DataGridColumn *c = DBGrid1->findColumn(QStringLiteral("EmployeeName")))
        c->setFooter(DataGridColumn::FooterText, s("合计"));
    for (const char *name : {"Qty", "Rebate", "HMoney", "ExpressFee", "Money", "ExpressCost", "CostPrice", "Profit"})
        if (DataGridColumn *c = DBGrid1->findColumn(QString::fromLatin1(name)))
            c->setFooter(DataGridColumn::FooterSum);
    // The stored layout is applied last, so it overrides the defaults above.
    LoadGridLayout();
    m_columnsArranged = true;
}

void TfrmOrder::LoadGridLayout()
{
    // Stored columns whose field no longer exists are skipped rather than failing.
    const GridLayout::Loaded l = GridLayout::load(gridColumns(DBGrid1), UserConfigFile, Caption(), GridLayout::MissingField::Skip);
    QList<DataGrid::ColumnState> states;
    for (const GridColumnState &c : l.columns)
        states.append({c.fieldName, c.width, c.visible});
    DBGrid1->applyColumnStates(states);
    DBGrid1->setFrozenCount(l.frozen);
    miFrozenCols->setText(l.frozen > 0 ? s("取消冻结列(&F)") : s("冻结左则列(&F)"));
    const QList<QAction *> items = miSetField->actions();
    // The menu's first three actions are kept. The rest are the previous column items, which are
    // removed and deleted later before fillColumnMenu adds the current ones. With three fixed
    // items and 20 columns, 20 items are replaced.
    for (int i = 3; i < items.size(); ++i) {
        miSetField->removeAction(items.at(i));
        items.at(i)->deleteLater();
    }
    DBGrid1->fillColumnMenu(miSetField);
}

void TfrmOrder::SaveGridLayout()
{
    GridLayout::save(gridColumns(DBGrid1), DBGrid1->frozenCount(), UserConfigFile, Caption());
}

void TfrmOrder::resetClick()
{
    // With the stored layout erased, rerunning the arrangement leaves the catalogue defaults in
    // place.
    GridLayout::erase(UserConfigFile, Caption());
    m_columnsArranged = false;
    AdoItemAfterOpen();
}

void TfrmOrder::miFrozenColsClick()
{
    if (DBGrid1->frozenCount() > 0) {
        DBGrid1->setFrozenCount(0);
    } else {
        // With no current column (-1), the first column is used. The frozen count comes from the
        // current column's visual position.
        DBGrid1->setFrozenCount(GridLayout::frozenCountAtColumn(gridColumns(DBGrid1), DBGrid1->visualPosition(qMax(0, DBGrid1->currentColumn()))));
    }
    // The frozen count is written at once, separately from the full layout save.
    GridLayout::writeFrozenCount(UserConfigFile, Caption(), DBGrid1->frozenCount());
    miFrozenCols->setText(DBGrid1->frozenCount() > 0 ? s("取消冻结列(&F)") : s("冻结左则列(&F)"));
}

void TfrmOrder::miFilterClick()
{
    DBGrid1->setFilterRowVisible(miFilter->isChecked());
    // Hiding the filter row also clears its filters, so no hidden filter keeps rows out.
    if (!miFilter->isChecked())
        DBGrid1->clearFilters();
}

void TfrmOrder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs only on the first show. Watching the frame is renewed on every show.
    if (!m_shown) {
        m_shown = true;
        run([this] { FormShow(); });
    }
    m_activation->watchFrame();
}

void TfrmOrder::FormShow()
{
    N1->setVisible(!CurrentUserIsKDPrint);
    if (CurrentUserIsKDPrint) {
        for (QLineEdit *e : {m_buyerEdit, m_sellerEdit}) {
            e->setEchoMode(QLineEdit::Password);
            e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        }
    }
    // Rights, dates and lists are set up before the filters are restored. RememberFilters(false)
    // must come before BuildQuickQuery, which saves them again.
    CurrentModuleName = Caption();
    bbIsPrintPreview->setChecked(DM->GetPrintPreviewFlag(UserConfigFile));
    FRights = DM->GetModuleRights(QString::number(Tag));
    RzDateTimeEdit1->setDate(TDM::FirstDayOfMonth(QDate::currentDate()));
    RzDateTimeEdit2->setDate(QDate::currentDate());
    FillFilterLists();
    // Edit pick lists are left out when FManyOrders is set.
    if (!FManyOrders)
        FillEditPickLists();
    ApiCollect->FillAccountList();
    ApiCollect->FillTradeStatusList();
    RememberFilters(false);
    BuildQuickQuery();
    BuildTemplateMenus();
    RequeryOrders(true);
}

void TfrmOrder::FormActivate()
{
    // Printing from elsewhere takes its lines from this list and no master set.
    DM->dsPrintItem = AdoItem;
    DM->dsMaster = nullptr;
    CurrentModuleName = Caption();
}

void TfrmOrder::RequeryOrders(bool untickAll)
{
    FExtraWhere.clear();
    Prompt::Busy wait;
    // Ticks are cleared in the table only within the current quick-query condition.
    if (untickAll)
        DM->ADOConnection1.exec(OrderQuery::untickSql(FListWhere));
    TickedIds.clear();
    AdoItem->close();
    AdoItem->setFiltered(false);
    // An empty FListSQL reopens with the SQL already set. The text written to SQLTemp.txt is
    // GBK-encoded, and a file that cannot be opened is passed over.
    if (!FListSQL.isEmpty()) {
        AdoItem->setSql(FListSQL);
        QFile f(TempPath + QStringLiteral("SQLTemp.txt"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(Gbk::fromUnicode(FListSQL));
    }
    AdoItem->open();
    ApplyPermissions(false);
    // Every requery returns to the first tab with select-all unticked.
    RzPageControl1->setCurrentWidget(TabSheet1);
    setSelectAll(false);
}

void TfrmOrder::setSelectAll(bool checked)
{
    // The flag is up only for the duration of setChecked, so a reaction to this toggle can tell it
    // came from here.
    FInSelectAll = true;
    CheckBoxAll->setChecked(checked);
    FInSelectAll = false;
}

void TfrmOrder::bbRefreshClick()
{
    // Only the two list tabs refresh. State numbers and list numbers are reassigned before the
    // list is read again.
    if (RzPageControl1->currentWidget() != TabSheet1 && RzPageControl1->currentWidget() != TabSheet2)
        return;
    AssignOrderStateNumbers();
    AssignListNumbers();
    RequeryOrders(true);
}

void TfrmOrder::AssignOrderStateNumbers(const QString &among)
{
    Prompt::Busy wait;
    DM->AssignOrderStateNumbers([](int, int) { QCoreApplication::processEvents(); }, among);
}

void TfrmOrder::AssignListNumbers()
{
    Prompt::Busy wait;
    // The destructor hides the progress bar however the call ends, including on an exception.
    struct Hide {
        TfrmOrder *w;
        ~Hide() { w->HideProgressBar(); }
    } hide{this};
    bool shown = false;
    DM->AssignListNumbers([this, &shown](int position, int count) {
        // The bar is sized on the first callback, once the total is known.
        if (!shown) {
            ShowProgressBar(count, 200);
            shown = true;
        }
        FProgressBar->setValue(position);
        // Processing events keeps the window painting during the long renumbering.
        QCoreApplication::processEvents();
    });
}

void TfrmOrder::governCommands()
{
    auto govern = [this](std::initializer_list<QAction *> commands, OrderRight right) {
        for (QAction *a : commands)
            m_rightOf.insert(a, right);
    };
    // Whatever writes lines or products needs 修改, the pop-up menu's commands
    // and the copy-down key as much as the tool bar's.
    govern({bbAdd, bbIntroduce, bbAdd1, bbIntroduce1, bbIntroduce2, bbAddrPaster1, dxBarLargeButton2, bbEdit, bbTheSame,
            bbInsertProduct, bbGetProductID, N10, bbPostage, N6, N1},
           OrderRight::Edit);
    govern({bbDel, bbDel1, bbDel2, bbDelAll, dxBarLargeButton3}, OrderRight::Delete);
    govern({bbCollect}, OrderRight::Collect);
    govern({bbSaveAs, bbExport1, bbExport2}, OrderRight::SaveAs);
    govern({bbPrintFH, bbPrintKD, bbIsPrintPreview, bbP}, OrderRight::Print);
}

bool TfrmOrder::Permitted(QAction *command) const
{
    // A command absent from the map is always permitted.
    const auto it = m_rightOf.constFind(command);
    return it == m_rightOf.cend() || !OrderRightDenied(FRights, it.value());
}

void TfrmOrder::ApplyPermissions(bool editing)
{
    // A command in m_later stays disabled whatever the state.
    auto set = [this](QAction *a, bool on) { a->setEnabled(on && !m_later.contains(a)); };
    set(bbSave, editing);
    set(bbCancel, editing);
    for (QAction *a : {bbAdd, bbIntroduce, bbAdd1, bbIntroduce1, bbIntroduce2, bbAddrPaster1, dxBarLargeButton2, bbEdit, bbDel,
                       bbDel1, bbDel2, bbDelAll, dxBarLargeButton3, bbCollect, bbFirst, bbPrior, bbNext, bbLast, bbSaveAs,
                       bbRefresh, bbPrintKD, bbPrintFH})
        set(a, !editing);
    // Denied rights are applied after the state pass and override it. For example, while browsing,
    // bbDel is first enabled and then disabled again if Delete is denied.
    for (auto it = m_rightOf.cbegin(); it != m_rightOf.cend(); ++it)
        if (OrderRightDenied(FRights, it.value()))
            it.key()->setEnabled(false);
    if (OrderRightDenied(FRights, OrderRight::Edit)) {
        // "同步" writes the flag into the line and to the shop.
        SpeedButton2->setEnabled(false);
        // Read-only is set once and kept. No path shown here sets the grid writable again.
        if (!m_readOnlyForever) {
            m_readOnlyForever = true;
            DBGrid1->setReadOnly(true);
            SetDetailReadOnly(true);
        }
    }
    if (OrderRightDenied(FRights, OrderRight::Templates)) {
        bbPrintEditKD->setEnabled(false);
        bbPrintEditFH->setEnabled(false);
    }
}

void TfrmOrder::DataSource1DataChange()
{
    if (!AdoItem->isActive())
        return;
    // The record count shows even for an empty list, before the early return.
    StatusPanel[0]->setText(s("记录数：") + QString::number(AdoItem->recordCount()));
    if (AdoItem->isEmpty())
        return;
    const Field &kind = AdoItem->fieldByName(QStringLiteral("OrderKind"));
    // OrderKind 0 shows 旺 and 2 shows QQ. Any other value leaves the button's text as it was.
    if (!kind.isNull() && kind.asInteger() == 0)
        SpeedButton3->setText(s("旺"));
    else if (!kind.isNull() && kind.asInteger() == 2)
        SpeedButton3->setText(QStringLiteral("QQ"));
    // The flag radio follows the record only while browsing, so an edit in progress is not
    // overwritten.
    if (AdoItem->state() == DataSet::Browse)
        RadioGroup3->setItemIndex(int(AdoItem->fieldByName(QStringLiteral("SellTag")).asInteger()));
}

// ---- queries and filters ---------------------------------------------------------

OrderQueryPanel TfrmOrder::queryPanel() const
{
    OrderQueryPanel p;
    p.dateRange = CheckBox1->isChecked();
    p.from = RzDateTimeEdit1->date();
    p.to = RzDateTimeEdit2->date();
    p.orderNO = RzEdit1->text();
    p.memo = RzEdit2->text();
    p.addr = RzEdit3->text();
    p.taobaoName = RzEdit4->text();
    p.productText = RzEdit5->text();
    p.stateName = RzComboBox1->currentText();
    if (!p.stateName.trimmed().isEmpty()) {
        // An unknown state name falls back to "0", so a typed name still yields a state number
        // instead of none.
        p.stateNO = DM->GetOrderStateNO(p.stateName.trimmed(), false);
        if (p.stateNO.isEmpty())
            p.stateNO = QStringLiteral("0");
    }
    p.sheng = RzComboBox2->currentText();
    // qMax turns "nothing selected" (-1) into the first item.
    p.flagIndex = qMax(0, RzComboBox3->currentIndex());
    p.seller = RzComboBox5->currentText();
    p.batch = RzComboBox6->currentText();
    p.orderKind = qMax(0, RadioGroup2->itemIndex());
    p.printState = qMax(0, RadioGroup1->itemIndex());
    return p;
}

QString TfrmOrder::PrintStateFilter() const
{
    return OrderQuery::printStateFilter(qMax(0, RadioGroup1->itemIndex()), DM->dialect());
}

void TfrmOrder::BuildQuickQuery()
{
    // Filters are saved on every quick query. FListWhere and the shown condition both take its
    // condition.
    RememberFilters(true);
    const OrderListQuery q =
        OrderQuery::quickQuery(queryPanel(), OrderQuery::operatorClause(CurrentUserIsKDPrint, CurrentUserId), DM->dialect());
    FListSQL = q.listSql;
    FListWhere = q.where;
    m_shownWhere = q.where;
}

bool TfrmOrder::dateRangeValid()
{
    // An unticked date range always passes. Otherwise refuseRange checks the two dates and reports
    // a bad range itself.
    return !CheckBox1->isChecked() || !DateEntry::refuseRange(RzDateTimeEdit1, RzDateTimeEdit2, s("购买日期"), this);
}

void TfrmOrder::bbFind1Click()
{
    if (!dateRangeValid())
        return;
    BuildQuickQuery();
    RequeryOrders(true);
}

void TfrmOrder::RadioGroup1Click()
{
    // Changing the print state reruns the quick query, including the date check.
    bbFind1Click();
}

void TfrmOrder::bbFind2Click()
{
    // Ticks are cleared across the whole table before the combined search, not just within the
    // current list.
    DM->ADOConnection1.exec(OrderQuery::untickSql(QString()));
    TfrmFindList dlg(this);
    dlg.SetFieldList(nullptr, AdoItem);
    dlg.exec();
    if (FindWhere.isEmpty()) {
        // The ticks are gone from the table; show that.
        AdoItem->refresh();
        return;
    }
    // The combined query also takes the print-state choice.
    const OrderListQuery q = OrderQuery::combinedQuery(FindWhere, OrderQuery::operatorClause(CurrentUserIsKDPrint, CurrentUserId),
                                                       qMax(0, RadioGroup1->itemIndex()), DM->dialect());
    FListSQL = q.listSql;
    // FListWhere keeps the quick query's condition; select-all acts on the list shown.
    m_shownWhere = q.where;
    RequeryOrders(true);
}

void TfrmOrder::RememberFilters(bool write)
{
    // The section is the window's caption. On reading, any stored index outside its box falls back
    // to 0.
    IniFile ini(SettingFilePath());
    const QString section = Caption();
    if (write) {
        ini.writeString(section, QStringLiteral("OrderState"), RzComboBox1->currentText());
        ini.writeInteger(section, QStringLiteral("SellTag"), qMax(0, RzComboBox3->currentIndex()));
        ini.writeInteger(section, QStringLiteral("OrderType"), qMax(0, RadioGroup2->itemIndex()));
        return;
    }
    RzComboBox1->setCurrentText(ini.readString(section, QStringLiteral("OrderState"), QString()));
    const int flag = ini.readInteger(section, QStringLiteral("SellTag"), 0);
    RzComboBox3->setCurrentIndex(flag >= 0 && flag < RzComboBox3->count() ? flag : 0);
    const int kind = ini.readInteger(section, QStringLiteral("OrderType"), 0);
    RadioGroup2->setItemIndex(kind >= 0 && kind < RadioGroup2->count() ? kind : 0);
}

void TfrmOrder::fillList(QComboBox *box, const QString &sql)
{
    // The typed or chosen text survives the reload even if it is no longer among the items.
    const QString text = box->currentText();
    box->clear();
    box->addItems(DM->ADOConnection1.column(sql));
    box->setCurrentText(text);
}

void TfrmOrder::FillFilterLists()
{
    const QStringList states = DM->ADOConnection1.column(QStringLiteral("SELECT OrderStateName FROM OrderState ORDER BY OrderStateNO"));
    // Both state boxes get the same names, each keeping its own text.
    for (QComboBox *box : {RzComboBox1, m_stateBox}) {
        const QString text = box->currentText();
        box->clear();
        box->addItems(states);
        box->setCurrentText(text);
    }
    // Each reads every order line: asked for when the user looks, not at opening.
    RzComboBox2->setItemsSource([] { return DM->ADOConnection1.column(QStringLiteral("SELECT [Sheng] FROM [Order] GROUP BY [Sheng]")); });
    RzComboBox5->setItemsSource([] {
        // Empty sellers are left out by comparing against a quoted empty string.
        return DM->ADOConnection1.column(QStringLiteral("SELECT [SellerID] FROM [Order] WHERE (SellerID <>")
                                         + Sql::quote(QString()) + QStringLiteral(") GROUP BY [SellerID]"));
    });
    RzComboBox6->setItemsSource([] { return DM->CollectBatches(); });
}
