#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class WorkBudget;

// One reader for every file the imports take: .xls/.xlt workbooks (XlsStream),
// .xlsx/.xltx workbooks (WorkbookReader) and delimited text (.csv, .txt). Each
// sheet is a list of rows; a cell is a QString, a double, a QDateTime or an
// invalid QVariant when empty. A text file is one sheet named after the file,
// all of whose cells are texts.
//
// A workbook has at most SheetRows::MaxSheets sheets. Each reading of a sheet
// counts its work against the file's budget, and the sheets held at once share
// what the file may hold: a sheet no longer shown is released.
class SheetFile {
public:
    // Throws SheetError (naming the file) when it is missing, corrupt,
    // protected, or costs more than its budget. `expectedTitles` decides a text
    // file's encoding when it has no byte-order mark: GBK, unless those titles
    // only appear when it is read as UTF-8.
    explicit SheetFile(const QString &path, const QStringList &expectedTitles = {});
    ~SheetFile();

    QString path() const { return m_path; }
    QStringList sheetNames() const { return m_names; }
    bool isZipWorkbook() const { return m_kind == Xlsx; }
    // Rows of a sheet, read on first use; throws SheetError naming the file. A
    // text file is read as DelimitedText reads it.
    const QList<QVariantList> &rows(int sheet);
    // Lets go of a sheet's rows: what they held is free for other sheets, and
    // they are read again when asked for. Rows the caller copied stay its own.
    void release(int sheet);
    // The file's budget: the work a window does for the file counts in it too.
    WorkBudget &budget() { return *m_budget; }
    const WorkBudget &budget() const { return *m_budget; }

private:
    enum Kind { Xls, Xlsx, Text };
    Kind m_kind = Text;
    QString m_path;
    QStringList m_names;
    QStringList m_parts;       // an .xlsx workbook's: each sheet's part, read once with the names
    QStringList m_expected;
    QList<std::shared_ptr<QList<QVariantList>>> m_sheets;
    QList<qint64> m_laidOut;   // per sheet: the cells it holds against the budget
    QStringList m_xlsErrors;   // per sheet of an .xls workbook: why it cannot be read
    std::unique_ptr<WorkBudget> m_budget;
};
