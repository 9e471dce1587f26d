#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

// The parts of an .xlsx workbook, a zip archive. A few kilobytes of archive may
// claim gigabytes once inflated, and the XML reader holds a run of text whole,
// so a part that claims more than its limit is refused before anything of it is
// inflated, and the inflating stops at what the part claims.
class WorkbookPackage {
public:
    // Some 1.5 million cells as spreadsheet programs write them: more than an
    // .xls sheet of 65,536 orders in 20 columns, far less than memory holds.
    static constexpr qint64 MaxPartBytes = qint64(64) << 20;

    // Throws SheetError when the file is missing or no zip archive.
    explicit WorkbookPackage(const QString &path);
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

private:
    std::unique_ptr<QIODevice> openCurrent(const QString &part, quint64 claimed, qint64 maxBytes);

    QString m_path;
    void *m_zip = nullptr;   // unzFile
};
