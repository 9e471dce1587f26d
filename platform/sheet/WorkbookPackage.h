#pragma once
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

class WorkBudget;

// The parts of an .xlsx workbook, a zip archive. A few kilobytes of archive may
// claim gigabytes once inflated, and the XML reader holds a run of text whole,
// so a part that claims more than its limit is refused before anything of it is
// inflated, and the inflating stops at what the part claims.
//
// The archive's directory is walked once and its parts found by name from then
// on; every record walked and every part opened counts against the workbook's
// budget: ten megabytes of directory list hundreds of thousands of parts.
class WorkbookPackage {
public:
    // Some 1.5 million cells as spreadsheet programs write them: more than an
    // .xls sheet of 65,536 orders in 20 columns, far less than memory holds.
    static constexpr qint64 MaxPartBytes = qint64(64) << 20;

    // Throws SheetError when the file is missing or no zip archive, or its
    // directory costs more than `budget` allows (one of its own when none is given).
    explicit WorkbookPackage(const QString &path, WorkBudget *budget = nullptr);
    ~WorkbookPackage();
    WorkbookPackage(const WorkbookPackage &) = delete;
    WorkbookPackage &operator=(const WorkbookPackage &) = delete;

    // The part as a stream; null when it is absent. One part is read at a time.
    // Throws SheetError when it claims more than MaxPartBytes or cannot be opened.
    std::unique_ptr<QIODevice> open(const QString &name);
    // The whole part; null when it is absent. Throws as open(), and when it is damaged.
    QByteArray read(const QString &name);
    // Every part whole, in archive order. Throws SheetError when they claim more
    // than `maxBytes` together, or one is damaged.
    QList<std::pair<QString, QByteArray>> readAll(qint64 maxBytes);

    // Records in the directory, a name repeated counting each time.
    qsizetype records() const { return m_records.size(); }
    // Opening a part, or writing one into a new package, costs about as much as
    // walking this many records of the directory.
    static constexpr int PartUnits = 4;

private:
    struct Record {
        QByteArray name;
        quint64 pos, number;   // where it stands in the directory
        quint64 size;          // what it claims inflated
    };
    std::unique_ptr<QIODevice> openRecord(qsizetype index, qint64 maxBytes);
    void spendOnParts(qint64 units);

    QString m_path;
    void *m_zip = nullptr;   // unzFile
    std::unique_ptr<WorkBudget> m_ownBudget;
    WorkBudget *m_budget;
    QList<Record> m_records;              // in directory order
    QHash<QByteArray, qsizetype> m_first; // each name's first record
};
