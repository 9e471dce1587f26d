#pragma once
#include <QString>
#include <array>

// What one outside file may make its reader do. A file's size says little of
// the work it causes: a few kilobytes of archive write gigabytes through hard
// links or make thousands of folders, a name resolves through thousands of
// parts or namespace declarations, a workbook lists sheets by the thousand. So
// every reader counts each unit of work a file makes it do against one budget
// for the file, each kind priced at what a unit of it costs, and refuses the
// file, naming it, once the budget is spent: a trick in a dimension nobody
// thought of is bounded before anybody finds it.
//
// Work done is spent for good; what the reader keeps (cells, lines, texts) is
// held against a second bound and given back when the reader lets it go.
class WorkBudget {
public:
    enum Work {
        Bytes,      // read, inflated, written or copied (a hard link's copy too)
        Entries,    // archive entries, XML elements, records
        Folders,    // folders made or looked up on disk
        PathParts,  // parts of a path or a link's target resolved
        Names,      // names compared or looked up: attributes, namespace declarations
        Sheets,     // sheets listed or opened
        Lines,      // lines of a text
        Rows,       // rows written to the database (the item lines of a collected page)
        Cells,      // cells laid out
        Texts,      // characters of names and texts handled (a text referenced many times, each time)
        Inflated,   // bytes a decompressor puts out, whether they are written or skipped
        PathText,   // characters of paths handed to the system (each copied, converted and walked)
        PackageParts, // records of a zip's directory walked, parts opened
        UpdateFiles,  // files an update lists: each checked on disk, shown and fetched
        Pixels,     // pixels of a picture, counted from its header before it is decoded
        Kinds
    };

    // How a stream was packed. Each decompressor inflates at a cost of its own,
    // which depends on the data as much as on the method (bzip2 of text costs
    // twenty times gzip of zeros a byte): each is priced at what the data dearest
    // to it costs, per byte taken in and per byte put out (bench_readers measures
    // them). Unknown: a method nobody measured, priced as the dearest. Formats
    // that keep their method to themselves (7z, RAR) are timed instead:
    // spendInflatedTime.
    enum class Packing { Deflate, Bzip2, Lzma, Zstd, Lz4, Compress, Ppmd, Unknown, Count };
    struct InflationPrice {
        qint64 perPacked;     // steps a byte taken in
        qint64 perInflated;   // steps a byte put out
    };
    static InflationPrice price(Packing packing);
    // What a unit of a kind of work is charged, in steps.
    static qint64 steps(Work what);

    // About two and a half seconds of work on a quiet machine, so that a file
    // refused for its cost has cost no more than that, and one read within it
    // stays within five.
    static constexpr qint64 Steps = 2'500'000'000;
    // What a reader keeps of one file: a sheet of ten million cells.
    static constexpr qint64 HeldBytes = qint64(320) << 20;

    // `file`: the name the refusal gives (its name alone, no folder).
    explicit WorkBudget(const QString &file = {}, qint64 steps = Steps, qint64 heldBytes = HeldBytes);

    void setFile(const QString &file);
    QString file() const { return m_file; }
    // What the refusal names when it is no file ("页面 …").
    void setSubject(const QString &subject) { m_subject = subject; }

    // Counts `units` of work; false once the file has cost more than its budget,
    // and from then on.
    bool spend(Work what, qint64 units = 1);
    // Counts what one decompressor did: `packed` bytes taken in and `inflated`
    // put out (counted as Inflated), at its packing's price.
    bool spendInflated(Packing packing, qint64 packed, qint64 inflated);
    // Counts `nanoseconds` of CPU time a decompressor whose method is not known
    // was seen to take putting out `inflated` bytes, a step a nanosecond: any of
    // its methods may be the one (7z's PPMd costs a microsecond a byte of noise).
    bool spendInflatedTime(qint64 nanoseconds, qint64 inflated);
    // Counts what the reader keeps; false past the bound, and until enough of it
    // is released again.
    bool hold(Work what, qint64 units);
    void release(Work what, qint64 units);
    // The work of another reading of the same file (a sheet read again) starts
    // from nothing; what is held stays held.
    void restart();

    bool exceeded() const { return m_over != Within; }
    // Why the file is refused (Chinese, naming it); empty while it is not.
    QString refusal() const;

    qint64 spent() const { return m_spent; }   // in steps
    qint64 spent(Work what) const { return m_units.at(what); }
    qint64 held() const { return m_held; }     // in bytes

private:
    enum Over { Within, Work_, Held };
    bool spendSteps(Work what, qint64 units, qint64 steps);

    QString m_file;
    QString m_subject;
    qint64 m_steps;
    qint64 m_heldBytes;
    qint64 m_spent = 0;
    qint64 m_held = 0;
    std::array<qint64, Kinds> m_units{};
    std::array<qint64, Kinds> m_costs{};   // in steps
    std::array<qint64, Kinds> m_heldUnits{};
    Over m_over = Within;
    Work m_overBy = Bytes;
};
