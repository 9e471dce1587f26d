#pragma once
#include <QHash>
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
    QString nextStart;     // the first unused number: past the end once it was reached; empty without one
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

// What a round of the number dialog is asked with.
struct Round {
    QString start, end;    // to show
    bool usedUp = false;   // the numbers ran out in this print
    QStringList given;     // the numbers this print has given so far, one per parcel
    int left = 0;          // parcels still without a number
    QString refused;       // why the last answer was not taken (a number given already)
};
// What the dialog tells when it comes up for `round`; empty for nothing.
QString noticeText(const Round &round);

// Asks for a round. nullopt: no numbers for the parcels left ("暂不记", or not asked).
using AskRound = std::function<std::optional<RoundAnswer>(const Round &round)>;
// Of `numbers`, those recorded on a parcel already, each with that parcel as the clerk finds it.
using HeldBy = std::function<QHash<QString, QString>(const QStringList &numbers)>;

// Rounds of the number dialog until every one of `parcels` parcels is settled:
// a round whose numbers run out asks again, going on where they stopped. A
// number is given to one parcel only: a round that would give one this print
// gave already, or one `heldBy` names, is refused and asked again. The plan
// carries what is left of the sequence and of the preset list.
Plan plan(int parcels, const QString &storedStart, const QString &storedEnd, const AskRound &ask, const HeldBy &heldBy = {});

} // namespace WaybillNumbers
