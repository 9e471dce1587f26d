#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Waybill numbers: a sequence (start, step, optional end) or a preset list, one
// number per line. Pure logic; the settings and the list file are read and
// written by the callers, so that nothing is stored before a job went out.
namespace WaybillNumbers {

// The number after `code`: its trailing digits moved by `step`, zero-padded to
// their width. Empty when `code` ends in no digit or the count would fall below
// zero (a "-001" is no waybill number).
QString next(const QString &code, int step);

// Whether a sequence from `start` by `step` can ever come to `end`: the same
// text before the digits, and the end not behind the start. An empty end is no end.
bool canReach(const QString &start, const QString &end, int step);

struct Sequence {
    QString start;
    int step = 1;
    QString end;   // empty: no end
};

// Numbers taken for parcels from a sequence.
struct SequenceTake {
    QStringList numbers;   // one per parcel numbered
    QString nextStart;     // the first unused number; empty once used up
    bool usedUp = false;   // the end (or the first number past it) was reached
};
// Numbers for at most `parcels` parcels. A start without trailing digits numbers
// one parcel and is then used up.
SequenceTake takeFromSequence(const Sequence &sequence, int parcels);

// Numbers taken from the head of a preset list; blank lines are skipped.
struct ListTake {
    QStringList numbers;
    QStringList remaining;   // the lines left, as they stood
    bool usedUp = false;     // the list gave out before every parcel had a number
};
ListTake takeFromList(const QStringList &lines, int parcels);

// A preset list's lines from its file text (trimmed as a whole, CR LF or LF).
QStringList splitList(const QString &text);

// What the number dialog answered for one round.
struct RoundAnswer {
    int mode = 0;   // 0 sequence, 1 preset list
    Sequence sequence;
    QStringList presetLines;
};

// The numbers of one print, decided before the job and stored after it.
struct Plan {
    QStringList numbers;                    // per parcel, in printed order; empty: no number
    std::optional<QString> nextExpressNO;   // the sequence's next number to store
    QString lastNO;                         // with nextExpressNO: the end to store
    std::optional<QStringList> presetLeft;  // the preset list to store
    std::optional<int> printUseKind;        // the mode last chosen
};

// Asks for a round: `start`/`end` to show, `usedUp` when the numbers ran out in
// this print. nullopt: no numbers for the parcels left ("暂不记", or not asked).
using AskRound = std::function<std::optional<RoundAnswer>(const QString &start, const QString &end, bool usedUp)>;

// Rounds of the number dialog until every one of `parcels` parcels is settled:
// a round whose numbers run out asks again. The plan carries what is left of
// the sequence and of the preset list.
Plan plan(int parcels, const QString &storedStart, const QString &storedEnd, const AskRound &ask);

} // namespace WaybillNumbers
