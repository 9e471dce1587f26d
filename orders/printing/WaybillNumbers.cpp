/*
 * Hands out waybill numbers, either stepping through a sequence or taking them from the head of a
 * preset list. split separates trailing ASCII digits, next steps them, and takeFromSequence and
 * takeFromList give numbers for a count of parcels and say when the supply ran out. plan asks
 * AskRound for rounds until every parcel has a number or is settled without one. It refuses a
 * round that repeats a number this print gave already or one heldBy names. Nothing is stored here;
 * the Plan carries what the caller writes afterwards.
 */
#include "orders/printing/WaybillNumbers.h"
#include <QRegularExpression>

namespace WaybillNumbers {

namespace {

// The text before the trailing digits (at most 8 of them) and their value.
struct Split {
    QString prefix;
    QString digits;
    bool valid() const { return !digits.isEmpty(); }
    qint64 value() const { return digits.toLongLong(); }
};

Split split(const QString &code)
{
    const QString c = code.trimmed();
    qsizetype start = c.size();
    // Only ASCII digits count, and at most 8 of them: "SF123456789" splits into "SF1" and
    // "23456789".
    while (start > 0 && c.at(start - 1).isDigit() && c.at(start - 1).unicode() < 128 && c.size() - start < 8)
        --start;
    return {c.left(start), c.mid(start)};
}

// Past the end in the step's direction; numbers of another prefix are never past.
bool isPast(const QString &code, const QString &end, int step)
{
    const Split c = split(code), e = split(end);
    if (!c.valid() || !e.valid() || c.prefix != e.prefix)
        return false;
    // With step 0 the value is never past the end.
    return step > 0 ? c.value() > e.value() : c.value() < e.value();
}

} // namespace

QString next(const QString &code, int step)
{
    const Split s = split(code);
    if (!s.valid())
        return {};
    const qint64 value = s.value() + step;
    if (value < 0)
        return {};
    // The width is the minimum width: "A0099" + 1 gives "A0100", "A99" + 1 gives "A100", and
    // "A000" - 1 gives empty.
    return s.prefix + QStringLiteral("%1").arg(value, int(s.digits.size()), 10, QLatin1Char('0'));
}

bool canReach(const QString &start, const QString &end, int step)
{
    if (end.trimmed().isEmpty())
        return true;
    if (start.trimmed() == end.trimmed())
        return true;
    const Split s = split(start), e = split(end);
    // A step of 0 can never reach a different end.
    if (!s.valid() || !e.valid() || s.prefix != e.prefix || step == 0)
        return false;
    return step > 0 ? e.value() > s.value() : e.value() < s.value();
}

SequenceTake takeFromSequence(const Sequence &sequence, int parcels)
{
    SequenceTake take;
    QString current = sequence.start.trimmed();
    const QString end = sequence.end.trimmed();
    // Start A001, end A003, step 1 and 5 parcels give A001, A002 and A003, then stop: usedUp, with
    // nextStart A004. With 2 parcels it stops at A003, not used up.
    while (int(take.numbers.size()) < parcels) {
        if (current.isEmpty()) {
            take.usedUp = true;
            break;
        }
        take.numbers << current;
        const bool atEnd = !end.isEmpty() && current == end;
        current = next(current, sequence.step);
        // The range is used up; the numbers go on after it, where the next paper starts.
        if (atEnd || (!current.isEmpty() && !end.isEmpty() && isPast(current, end, sequence.step))) {
            take.usedUp = true;
            break;
        }
    }
    // A sequence that has nothing left for the next parcel counts as used up at once,
    // so the next print asks for numbers instead of printing without.
    if (current.isEmpty())
        take.usedUp = true;
    take.nextStart = current;
    return take;
}

ListTake takeFromList(const QStringList &lines, int parcels)
{
    ListTake take;
    take.remaining = lines;
    while (int(take.numbers.size()) < parcels) {
        // Blank lines at the head are dropped from remaining; later blank lines stay until they
        // reach the head.
        while (!take.remaining.isEmpty() && take.remaining.first().trimmed().isEmpty())
            take.remaining.removeFirst();
        if (take.remaining.isEmpty()) {
            take.usedUp = true;
            break;
        }
        take.numbers << take.remaining.takeFirst().trimmed();
    }
    return take;
}

QStringList splitList(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Blank lines inside the text are kept here; takeFromList skips them.
    return t.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

QString noticeText(const Round &round)
{
    // A refusal outranks the running-out notice.
    if (!round.refused.isEmpty())
        return round.refused;
    if (!round.usedUp)
        return {};
    QString text = QStringLiteral("纸张不足，号码已用完，请准备纸张并预设单号！");
    // With A001 to A003 given and 2 parcels left, the text names 3 parcels, A001至A003, and 2
    // without numbers.
    if (!round.given.isEmpty())
        text += QStringLiteral("\n本次打印已有%1个包裹记了快递单号（%2），还有%3个包裹没有单号。")
                    .arg(round.given.size())
                    .arg(round.given.size() == 1 ? round.given.first() : round.given.first() + QStringLiteral("至") + round.given.last())
                    .arg(round.left);
    return text;
}

Plan plan(int parcels, const QString &storedStart, const QString &storedEnd, const AskRound &ask, const HeldBy &heldBy)
{
    Plan p;
    Round round;
    round.start = storedStart;
    round.end = storedEnd;
    while (int(p.numbers.size()) < parcels) {
        round.left = parcels - int(p.numbers.size());
        // Without an AskRound, every remaining parcel gets an empty number.
        const std::optional<RoundAnswer> answer = ask ? ask(round) : std::nullopt;
        // The refusal was shown in this round's ask, so it is cleared before the new answer is
        // checked.
        round.refused.clear();
        const int left = round.left;
        if (!answer) {
            for (int i = 0; i < left; ++i)
                p.numbers << QString();
            break;
        }
        QStringList numbers;
        std::optional<QStringList> presetLeft;
        SequenceTake sequence;
        if (answer->mode == 1) {
            const ListTake take = takeFromList(answer->presetLines, left);
            numbers = take.numbers;
            presetLeft = take.remaining;
        } else {
            sequence = takeFromSequence(answer->sequence, left);
            numbers = sequence.numbers;
        }
        // One parcel per number: a number given already sends the clerk back to the dialog.
        const QHash<QString, QString> held = heldBy ? heldBy(numbers) : QHash<QString, QString>();
        // A duplicate points to its parcel: with 3 numbers planned and this round giving B, C, B,
        // the second B is refused as held by parcel 4. Checking stops at the first refusal.
        for (int i = 0; i < numbers.size() && round.refused.isEmpty(); ++i) {
            const QString &n = numbers.at(i);
            const qsizetype earlier = p.numbers.indexOf(n);
            const QString holder = earlier >= 0 ? QStringLiteral("本次打印的第%1个包裹").arg(earlier + 1)
                : numbers.indexOf(n) < i       ? QStringLiteral("本次打印的第%1个包裹").arg(p.numbers.size() + numbers.indexOf(n) + 1)
                                               : held.value(n);
            if (!holder.isEmpty())
                round.refused = QStringLiteral("快递单号%1已记录在%2上，一个快递单号只能用于一个包裹，请重新输入！").arg(n, holder);
        }
        if (!round.refused.isEmpty()) {
            // A refused sequence answer is shown again as the clerk typed it; for a preset list
            // the shown values stay.
            if (answer->mode == 0) {
                round.start = answer->sequence.start;
                round.end = answer->sequence.end;
            }
            continue;
        }
        p.numbers << numbers;
        // The mode of the last accepted round is the one stored.
        p.printUseKind = answer->mode;
        if (answer->mode == 1) {
            p.presetLeft = presetLeft;
            // A preset list that fell short marks the round used up, and the loop asks again for
            // the parcels left.
            round.usedUp = int(p.numbers.size()) < parcels;
        } else {
            p.nextExpressNO = sequence.nextStart;
            // A range used up is done with: the next numbers have no end until one is given.
            p.lastNO = sequence.usedUp ? QString() : answer->sequence.end.trimmed();
            round.start = sequence.nextStart;
            round.end = p.lastNO;
            round.usedUp = sequence.usedUp;
        }
        // given accumulates across rounds and feeds the range in noticeText.
        round.given << numbers;
    }
    return p;
}

} // namespace WaybillNumbers
