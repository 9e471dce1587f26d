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
    return s.prefix + QStringLiteral("%1").arg(value, int(s.digits.size()), 10, QLatin1Char('0'));
}

bool canReach(const QString &start, const QString &end, int step)
{
    if (end.trimmed().isEmpty())
        return true;
    if (start.trimmed() == end.trimmed())
        return true;
    const Split s = split(start), e = split(end);
    if (!s.valid() || !e.valid() || s.prefix != e.prefix || step == 0)
        return false;
    return step > 0 ? e.value() > s.value() : e.value() < s.value();
}

SequenceTake takeFromSequence(const Sequence &sequence, int parcels)
{
    SequenceTake take;
    QString current = sequence.start.trimmed();
    const QString end = sequence.end.trimmed();
    while (int(take.numbers.size()) < parcels) {
        if (current.isEmpty()) {
            take.usedUp = true;
            break;
        }
        take.numbers << current;
        if (!end.isEmpty() && current == end) {
            current.clear();
            take.usedUp = true;
            break;
        }
        current = next(current, sequence.step);
        if (!current.isEmpty() && !end.isEmpty() && isPast(current, end, sequence.step))
            current.clear();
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
    return t.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

Plan plan(int parcels, const QString &storedStart, const QString &storedEnd, const AskRound &ask)
{
    Plan p;
    QString start = storedStart, end = storedEnd;
    bool first = true;
    while (int(p.numbers.size()) < parcels) {
        const std::optional<RoundAnswer> answer = ask ? ask(start, end, !first) : std::nullopt;
        first = false;
        const int left = parcels - int(p.numbers.size());
        if (!answer) {
            for (int i = 0; i < left; ++i)
                p.numbers << QString();
            break;
        }
        p.printUseKind = answer->mode;
        if (answer->mode == 1) {
            const ListTake take = takeFromList(answer->presetLines, left);
            p.numbers << take.numbers;
            p.presetLeft = take.remaining;
        } else {
            const SequenceTake take = takeFromSequence(answer->sequence, left);
            p.numbers << take.numbers;
            p.nextExpressNO = take.nextStart;
            p.lastNO = answer->sequence.end.trimmed();
            start = take.nextStart;
            end = p.lastNO;
        }
    }
    return p;
}

} // namespace WaybillNumbers
