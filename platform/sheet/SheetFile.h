#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// One reader for every file the imports take: .xls/.xlt workbooks (XlsStream),
// .xlsx/.xltx workbooks (WorkbookReader) and delimited text (.csv, .txt). Each
// sheet is a list of rows; a cell is a QString, a double, a QDateTime or an
// invalid QVariant when empty. A text file is one sheet named after the file,
// all of whose cells are texts.
class SheetFile {
public:
    // Throws SheetError (naming the file) when it is missing, corrupt or
    // protected. `expectedTitles` decides a text file's encoding when it has no
    // byte-order mark: GBK, unless those titles only appear when it is read as UTF-8.
    explicit SheetFile(const QString &path, const QStringList &expectedTitles = {});
    ~SheetFile();

    QString path() const { return m_path; }
    QStringList sheetNames() const { return m_names; }
    bool isZipWorkbook() const { return m_kind == Xlsx; }
    // Rows of a sheet, read on first use; throws SheetError.
    const QList<QVariantList> &rows(int sheet);

    // Text of a delimited file: a byte-order mark decides, else GBK, else UTF-8 as above.
    static QString decodeText(const QByteArray &bytes, const QStringList &expectedTitles);
    // Comma-separated rows (a tab when the first line holds tabs and no comma),
    // with quoted fields that may hold separators, doubled quotes and line breaks.
    // Throws SheetError naming the line of a quote that does not pair up, and of
    // a last record cut short (no final line end, fewer columns than the titles).
    static QList<QVariantList> parseDelimited(const QString &text);

private:
    enum Kind { Xls, Xlsx, Text };
    Kind m_kind = Text;
    QString m_path;
    QStringList m_names;
    QStringList m_expected;
    QList<std::shared_ptr<QList<QVariantList>>> m_sheets;
    QStringList m_xlsErrors;   // per sheet of an .xls workbook: why it cannot be read
};
