/*
 * Edits the Postage rule table, sorted by Sheng, Shi and OrderNO, and adds a trial calculation on
 * F9. A trial asks for a destination and a weight and passes them to DM->CalcPostage, which
 * returns the chosen company and fills the postage. It then shows a second, read-only grid over
 * DM->cdsPostage beside the rules. fitCandidates keeps that grid wide enough to show its columns,
 * up to half the splitter, and runs again whenever one of the grid's columns is resized.
 */
#include "orders/postage/forms/Postage.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ListToolBar.h"
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>

TfrmPostage::TfrmPostage(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("邮资设定"));
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM Postage\nOrder by Sheng, Shi, OrderNO"));
    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Sheng"), QStringLiteral("目的地"), 30);
    setFieldDisplay(QStringLiteral("Shi"), QStringLiteral("目的地|市"), 10, false);
    setFieldDisplay(QStringLiteral("OrderNO"), QStringLiteral("优先次序"), 8);
    setFieldDisplay(QStringLiteral("Express"), QStringLiteral("快递公司"), 12);
    setFieldDisplay(QStringLiteral("WeightT"), QStringLiteral("重量(KG)|特重"), 8);
    setFieldDisplay(QStringLiteral("Weight"), QStringLiteral("重量(KG)| 首重"), 8);
    setFieldDisplay(QStringLiteral("WeightX"), QStringLiteral("重量(KG)|续重"), 8);
    setFieldDisplay(QStringLiteral("PriceT1"), QStringLiteral("资费(元)|<=特重"), 8);
    setFieldDisplay(QStringLiteral("PriceT2"), QStringLiteral("资费(元)|<=首重"), 8);
    setFieldDisplay(QStringLiteral("Price"), QStringLiteral("资费(元)|首重费"), 8);
    setFieldDisplay(QStringLiteral("PriceX"), QStringLiteral("资费(元)|续重费"), 8);
    setFieldDisplay(QStringLiteral("ExceptArea"), QStringLiteral("限发区域"), 20);
    setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("描述/备注"), 30);

    DBGrid2 = new DataGrid;
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setReadOnly(true);
    DBGrid2->setDataSet(&DM->cdsPostage);
    // The grid stays hidden until the first trial; until then fitCandidates returns at once, so
    // resize signals do nothing.
    DBGrid2->hide();
    Splitter1->addWidget(DBGrid2);
    // Columns sized by the grid's own fonts and sort marks once shown.
    connect(DBGrid2->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitCandidates(); });

    dxBarManager1->insertSeparator(bbRefresh);
    bbCalu = dxBarManager1->addCommand(QStringLiteral("bbCalu"), QStringLiteral("试算"), QKeySequence(Qt::Key_F9));
    dxBarManager1->insertAction(bbRefresh, bbCalu);
    dxBarManager1->insertSeparator(bbRefresh);
    addAction(bbCalu);
    connect(bbCalu, &QAction::triggered, this, [this] { run([this] { bbCaluExecute(); }); });
}

void TfrmPostage::AdoItemAfterOpen()
{
    TfrmBase1::AdoItemAfterOpen();
    // The special-weight columns stay in the data set but are not shown in the rule grid.
    for (const char *hidden : {"WeightT", "PriceT1", "PriceT2"})
        if (DataGridColumn *c = DBGrid1->findColumn(QString::fromLatin1(hidden)))
            c->setVisible(false);
    // The list is kept so that the Express setter matches typed text against the same names the
    // pick list offers.
    m_companies = lookupNames(QStringLiteral("快递公司"), QStringLiteral("Memo, SystemName"));
    if (DataGridColumn *c = DBGrid1->findColumn(QStringLiteral("Express")))
        c->setPickList(m_companies);
    for (const char *money : {"Weight", "Price"})
        if (DataGridColumn *c = DBGrid1->findColumn(QString::fromLatin1(money)))
            c->setColor(DataGrid::MoneyGreen);
    if (Field *express = AdoItem->findField(QStringLiteral("Express")))
        express->onSetText = [this](Field &f, const QString &text) { f.setValue(pickListEntry(text, m_companies)); };
}

void TfrmPostage::bbCaluExecute()
{
    auto ask = [this](const QString &prompt, QString *text) { return Prompt::askText(windowTitle(), prompt, text); };
    QString province, weightText;
    // Cancelling either prompt ends the trial with no message; the weight is asked for only after
    // a destination was accepted, because || stops at the first false.
    if (!ask(QStringLiteral("请输入快递目的地:"), &province) || !ask(QStringLiteral("请输入货品重量(KG):"), &weightText))
        return;
    bool ok = false;
    // Surrounding spaces are trimmed: " 1.5 " gives 1.5, while "1,5" fails the conversion and
    // shows the error.
    const double weight = weightText.trimmed().toDouble(&ok);
    if (!ok) {
        Dialogs::error(QStringLiteral("“%1”不是有效的重量，请输入数字！").arg(weightText), Dialogs::defaultCaption(), this);
        return;
    }
    double postage = 0;
    const QString express = DM->CalcPostage(province, postage, weight);
    // The grid is shown before the message box, so it is already in view while the result is read.
    showCandidates();
    Dialogs::information(QStringLiteral("选用快递：") + express + QStringLiteral(";邮资：") + QString::number(postage),
                         Dialogs::defaultCaption(), this);
}

void TfrmPostage::showCandidates()
{
    DBGrid2->show();
    fitCandidates();
}

void TfrmPostage::fitCandidates()
{
    // The candidates beside the rules with every column in view: the splitter
    // leaves a grid shown late no more room than it insists on.
    if (DBGrid2->isHidden())
        return;
    // The width is the total column width, plus the row header (the larger of its actual and
    // hinted width), plus both frame edges and a vertical scroll bar. For example, 400 + 30 + 2×1
    // + 17 gives 449.
    const int wanted = DBGrid2->horizontalHeader()->length()
        + qMax(DBGrid2->verticalHeader()->width(), DBGrid2->verticalHeader()->sizeHint().width())
        + 2 * DBGrid2->frameWidth() + DBGrid2->verticalScrollBar()->sizeHint().width();
    // This only sets a minimum, and it is capped at half the splitter: a splitter 800 wide keeps
    // 449, while one 600 wide limits it to 300.
    DBGrid2->setMinimumWidth(qMin(wanted, Splitter1->width() / 2));
}
