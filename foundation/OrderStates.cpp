/*
 * Decides from order-state names whether a state counts as shipped or past shipping, and keeps a
 * line's OrderStateNO in step with the state text typed into it. Lookups walk the shared
 * DM->AdoOrderState query, which is opened on first use. shippedSql gives the same shipped test as
 * SQL for use inside queries.
 */
#include "foundation/OrderStates.h"
#include "foundation/DataModule.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include <initializer_list>

namespace OrderStates {

namespace {

// Whether the state `stateNO` has a name holding one of `words`.
bool named(const QString &stateNO, std::initializer_list<const char *> words)
{
    const QString no = stateNO.trimmed();
    if (no.isEmpty() || !DM)
        return false;
    Query &states = DM->AdoOrderState;
    if (!states.isActive())
        states.open();
    // The scan moves the shared query's current row and does not restore it; on a match it stays
    // on that row.
    for (states.first(); !states.eof(); states.next()) {
        if (states.fieldByName(QStringLiteral("OrderStateNO")).asString() != no)
            continue;
        const QString name = states.fieldByName(QStringLiteral("OrderStateName")).asString();
        for (const char *w : words)
            if (name.contains(QString::fromUtf8(w)))
                return true;
    }
    return false;
}

} // namespace

QString shippedSql()
{
    return QStringLiteral("SELECT OrderStateNO FROM OrderState WHERE (OrderStateName LIKE '%已发货%') "
                          "OR (OrderStateName LIKE '%交易成功%')");
}

bool isShipped(const QString &stateNO)
{
    return named(stateNO, {"已发货", "交易成功"});
}

bool isAfterShipping(const QString &stateNO)
{
    return named(stateNO, {"已发货", "交易成功", "关闭"});
}

void numberFollowsText(DataSet &lines)
{
    Field *state = lines.findField(QStringLiteral("OrderState"));
    if (!state || !lines.findField(QStringLiteral("OrderStateNO")))
        return;
    // The handler captures lines by reference, so the data set must outlive this handler on its
    // field.
    state->onSetText = [&lines](Field &f, const QString &text) {
        f.setValue(text);
        Field &number = lines.fieldByName(QStringLiteral("OrderStateNO"));
        const QString no = DM ? DM->StateNOOfText(text) : QString();
        // Text that DM maps to no number, or no DM at all, clears the number instead of leaving a
        // stale one.
        if (no.isEmpty())
            number.clear();
        else
            number.setValue(no);
    };
}

} // namespace OrderStates
