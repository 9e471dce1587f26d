// TfrmOrder: "计算邮资、选用快递" over the listed lines, and the same after every
// collection run over the lines it collected.
#include "orders/Order.h"
#include "orders/collect/CollectRun.h"
#include "foundation/DataModule.h"
#include "foundation/PrintedOrShipped.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/postage/ExpressChoice.h"
#include "platform/widgets/Dialogs.h"
#include <QCoreApplication>
#include <QProgressBar>

// Gathers the lines for ExpressChoice, either from the collection run (collected) or from every
// record of AdoItem, runs the choice over them, then reports. In the collected case the report
// goes into CollectRun notes and the list is not reread. Otherwise the list is reread and any
// findings are shown in one warning.
void TfrmOrder::RunExpressChoice(bool collected)
{
    ExpressChoice choice(DM->ADOConnection1);
    std::vector<ExpressChoice::Line> lines;
    if (collected) {
        lines = choice.collectedLines();
    } else {
        if (!AdoItem->isActive())
            return;
        // Posting a pending edit first means the rows read below hold what the user typed.
        if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
            AdoItem->post();
        // Column indexes are looked up once, and each row is then read by its index and the
        // column's.
        const int id = AdoItem->fieldByName(QStringLiteral("OrderID")).index();
        const int no = AdoItem->fieldByName(QStringLiteral("OrderNO")).index();
        const int list = AdoItem->fieldByName(QStringLiteral("ListNO")).index();
        const int tag = AdoItem->fieldByName(QStringLiteral("SellTag")).index();
        const int sheng = AdoItem->fieldByName(QStringLiteral("Sheng")).index();
        const int shi = AdoItem->fieldByName(QStringLiteral("Shi")).index();
        const int money = AdoItem->fieldByName(QStringLiteral("Money")).index();
        const int cost = AdoItem->fieldByName(QStringLiteral("CostPrice")).index();
        const int name = AdoItem->fieldByName(QStringLiteral("EmployeeName")).index();
        const int recNo = AdoItem->fieldByName(QStringLiteral("RecNO")).index();
        const int printed = AdoItem->fieldByName(QStringLiteral("isPrint")).index();
        const int packed = AdoItem->fieldByName(QStringLiteral("isOut")).index();
        const int stateNO = AdoItem->fieldByName(QStringLiteral("OrderStateNO")).index();
        const int express = AdoItem->fieldByName(QStringLiteral("Express")).index();
        const int expressCost = AdoItem->fieldByName(QStringLiteral("ExpressCost")).index();
        const int rows = AdoItem->recordCount();
        lines.reserve(rows);
        // A line counts as printed or shipped when either isPrint or isOut is set.
        for (int r = 0; r < rows; ++r)
            lines.push_back({AdoItem->valueAt(r, id).toLongLong(), AdoItem->valueAt(r, no).toString(),
                             AdoItem->valueAt(r, list).toString(), AdoItem->valueAt(r, tag).toInt(),
                             AdoItem->valueAt(r, sheng).toString(), AdoItem->valueAt(r, shi).toString(),
                             AdoItem->valueAt(r, money).toDouble(), AdoItem->valueAt(r, cost).toDouble(),
                             AdoItem->valueAt(r, name).toString(), AdoItem->valueAt(r, recNo).toLongLong(),
                             AdoItem->valueAt(r, printed).toBool() || AdoItem->valueAt(r, packed).toBool(),
                             AdoItem->valueAt(r, stateNO).toString(), AdoItem->valueAt(r, express).toString(),
                             AdoItem->valueAt(r, expressCost).toDouble()});
    }
    // With no lines the method ends silently: no bar and no message.
    if (lines.empty())
        return;
    {
        // The block closes before any report, so the bar is gone and the controls are back before
        // a warning shows.
        Prompt::Busy wait;
        // Controls, progress bar and cursor come back also when a write fails.
        struct Restore {
            TfrmOrder *w;
            ~Restore()
            {
                w->HideProgressBar();
                w->AdoItem->enableControls();
            }
        } restore{this};
        AdoItem->disableControls();
        ShowProgressBar(int(lines.size()), 200);
        // With 1000 lines the bar moves at 256, 512 and 768, and at 1000, the maximum.
        choice.run(lines, [this](int position, int) {
            // Every line would repaint 100,000 times; a step of the bar is enough.
            if (position % 256 == 0 || position == FProgressBar->maximum()) {
                FProgressBar->setValue(position);
                QCoreApplication::processEvents();
            }
        });
    }
    if (collected) {
        // The run's closing message names the parcels the choice left without a
        // courier, and those that went out with another.
        if (choice.hadPostageRules())
            if (const QString left = choice.withoutCompanyText(); !left.isEmpty())
                CollectRun.Note(left, QString());
        for (const QString &kept : choice.kept())
            CollectRun.Note(PrintedOrShipped::heading(), kept);
        return;
    }
    // The list is reread so that the couriers and costs the choice wrote show before any warning.
    RequeryOrders(false);
    QStringList told;
    // Without a single postage rule every recommendation comes back empty: say where they are set.
    if (choice.recommended() > 0 && !choice.hadPostageRules())
        told << QStringLiteral("还没有任何邮资规则，无法为订单推荐快递、计算邮资！\n"
                               "请先在“基础信息”→“邮资设定”中录入各地的邮资。");
    else if (const QString left = choice.withoutCompanyText(); !left.isEmpty())
        told << left;
    // Lines that were already printed or shipped are listed in their own paragraph.
    if (!choice.kept().isEmpty())
        told << PrintedOrShipped::message(choice.kept());
    // All parts go into one warning, separated by blank lines. Nothing is shown when there is
    // nothing to tell.
    if (!told.isEmpty())
        Dialogs::warning(told.join(QStringLiteral("\n\n")), Dialogs::defaultCaption(), this);
}

void TfrmOrder::bbPostageClick()
{
    if (!Permitted(bbPostage))
        return;
    RunExpressChoice(false);
}
