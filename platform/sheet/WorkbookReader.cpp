/*
 * Reads the cell values of one sheet of an .xlsx package into rows of QVariants, charging every
 * part it parses to one WorkBudget. The workbook part gives the sheet names and relation ids, its
 * relations turn those ids into part paths, and readSheet then reads the shared strings, the date
 * styles and the sheet itself, turning each cell by its type and style into a text, number, date
 * or UnreadableCell. The Budget helper makes the package, every XmlReader and SheetRows charge the
 * same budget. Damage or an exceeded budget throws SheetError, and take moves the finished rows
 * into the reader.
 */
#include "platform/sheet/WorkbookReader.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetRows.h"
#include "platform/sheet/WorkbookPackage.h"
#include "platform/text/WorkBudget.h"
#include "platform/text/XmlReader.h"
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// A part cut short, in the archive or in its XML, is damage; so is one the reader
// refused. One that cost more than its budget is refused as such.
void checkComplete(const XmlReader &r, const QString &part)
{
    // The budget is checked first, so an exceeded budget is reported with its refusal even when
    // the reader also has an error.
    if (r.budget().exceeded())
        throw SheetError(r.budget().refusal());
    if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(part));
    if (r.error() == QXmlStreamReader::CustomError)
        throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(r.errorString()));
}

// Returns each si's text in order, which is the index a cell of type s uses; without the part the
// list is empty. Text runs are joined and phonetic runs are dropped:
// <si><r><t>ab</t></r><rPh><t>x</t></rPh><r><t>c</t></r></si> gives "abc".
QStringList readSharedStrings(WorkbookPackage &zip, WorkBudget &budget)
{
    QStringList out;
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    const auto part = zip.open(name);
    if (!part)
        return out;
    XmlReader r(part.get(), &budget);
    QString current;
    // Counts the open rPh elements, so a t inside any of them is skipped.
    int phoneticDepth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("si"))
                current.clear();
            else if (r.name() == QLatin1String("rPh"))
                ++phoneticDepth;
            else if (r.name() == QLatin1String("t") && phoneticDepth == 0)
                current += r.readElementText();
        } else if (r.isEndElement()) {
            // Appended at the end of si, so an si with no t still takes its index, as an empty
            // text.
            if (r.name() == QLatin1String("si"))
                out << current;
            else if (r.name() == QLatin1String("rPh"))
                --phoneticDepth;
        }
    }
    checkComplete(r, name);
    return out;
}

// Sheet names in workbook order with their relation ids.
QList<QPair<QString, QString>> readSheetList(QIODevice *xml, WorkBudget &budget)
{
    QList<QPair<QString, QString>> out;
    XmlReader r(xml, &budget);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("sheet")) {
            // Reading stops at the first sheet the budget refuses.
            if (!budget.spend(WorkBudget::Sheets))
                break;
            const QXmlStreamAttributes attributes = r.attributes();
            QString rid;
            // Matched by local name, so the id is found whatever its namespace prefix.
            for (const auto &a : attributes)
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
            // Excel names a sheet with 31 characters at most; a name thousands
            // long is read (its characters count) but kept only as far as any
            // window shows it.
            const QStringView name = attributes.value(QLatin1String("name"));
            // The whole name is charged before it is cut to MaxSheetName below.
            if (!budget.spend(WorkBudget::Texts, name.size()))
                break;
            out.append({name.left(SheetRows::MaxSheetName).toString(), rid});
        }
    }
    checkComplete(r, QStringLiteral("xl/workbook.xml"));
    SheetRows::checkSheetCount(out.size());
    return out;
}

// Every relation's target by its id, the first of an id counting.
QHash<QString, QString> relationTargets(const QByteArray &xml, WorkBudget &budget)
{
    QHash<QString, QString> out;
    XmlReader r(xml, &budget);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
            const QString id = r.attributes().value(QLatin1String("Id")).toString();
            // A later Relationship with the same Id does not replace the first.
            if (!out.contains(id))
                out.insert(id, r.attributes().value(QLatin1String("Target")).toString());
        }
    }
    checkComplete(r, QStringLiteral("xl/_rels/workbook.xml.rels"));
    return out;
}

bool isDateFormatCode(const QString &code)
{
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*'))
            ++i;
        else if (c == QLatin1Char('['))
            ++bracket;
        else if (c == QLatin1Char(']'))
            --bracket;
        else if (bracket == 0 && QStringLiteral("ymdhsYMDHS").contains(c))
            return true;
    }
    return false;
}

// For every cell style (the s attribute of a cell), whether it shows a date.
QList<bool> readDateStyles(WorkbookPackage &zip, WorkBudget &budget)
{
    // These ids start out as date formats; a numFmt in styles.xml with the same id then adds or
    // removes it according to its own code.
    QSet<int> dateFormats;
    for (int id = 14; id <= 22; ++id)
        dateFormats.insert(id);
    for (int id : {27, 30, 36, 45, 46, 47, 50, 57})
        dateFormats.insert(id);
    QList<bool> out;
    const QString name = QStringLiteral("xl/styles.xml");
    const auto part = zip.open(name);
    // Without styles.xml the list is empty, and no cell is read as a date.
    if (!part)
        return out;
    XmlReader r(part.get(), &budget);
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto a = r.attributes();
            if (r.name() == QLatin1String("numFmt")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                if (isDateFormatCode(a.value(QLatin1String("formatCode")).toString()))
                    dateFormats.insert(id);
                else
                    dateFormats.remove(id);
            } else if (r.name() == QLatin1String("cellXfs")) {
                // Only xf elements inside cellXfs are counted, so an entry's position in the list
                // equals the s attribute of the cells using it.
                inCellXfs = true;
            } else if (inCellXfs && r.name() == QLatin1String("xf")) {
                out << dateFormats.contains(a.value(QLatin1String("numFmtId")).toInt());
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    checkComplete(r, name);
    return out;
}

} // namespace

// Letters in base 26 without a zero digit. Col 0 gives "A"; col 27: c = 28 gives 'B', then c = 1
// gives 'A', so "AB".
QString WorkbookReader::columnName(int col)
{
    QString name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// The r attribute counts from 1. When it is absent or not a number, the row after the previous one
// is taken: previous -1 gives 0. A result outside [0, MaxRows) is -1. Counting in qint64 keeps a
// huge r or previous + 1 from overflowing.
int WorkbookReader::rowIndex(QStringView rAttribute, int previous)
{
    bool ok = false;
    const qint64 n = rAttribute.toLongLong(&ok);
    const qint64 index = ok ? n - 1 : qint64(previous) + 1;
    return index >= 0 && index < SheetRows::MaxRows ? int(index) : -1;
}

QDateTime WorkbookReader::dateFromSerial(double serial)
{
    // 0 is 1900-01-00 to the spreadsheet; 2958466 would be the year 10000.
    if (!(serial >= 0 && serial < 2958466))
        return {};
    // From this base, serial 2.5 gives 1900-01-01 12:00.
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    // Rounded to whole seconds first, so a serial a hair below a second lands on it.
    const qint64 ms = qRound64(serial * 86400.0) * 1000;
    return base.addMSecs(ms);
}

// Reads the leading letters case-insensitively: "B7" gives 1, "aa3" gives 26, and no letters give
// -1.
int WorkbookReader::columnIndex(QStringView cellRef)
{
    int col = 0;
    int letters = 0;
    for (QChar c : cellRef) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        col = col * 26 + (u - 'A' + 1);
        ++letters;
        // Stopping here keeps a long run of letters from overflowing col. MaxColumns itself is
        // returned, which the caller refuses as out of range.
        if (col > SheetRows::MaxColumns)
            return SheetRows::MaxColumns;
    }
    return letters ? col - 1 : -1;
}

namespace {

// The sheet list of the workbook part; throws SheetError when there is none.
QList<QPair<QString, QString>> readBook(WorkbookPackage &zip, const QString &path, WorkBudget &budget)
{
    // Read as it inflates: a list of long names is held once, as names.
    const auto book = zip.open(QStringLiteral("xl/workbook.xml"));
    if (!book)
        throw SheetError(QStringLiteral("%1 不是Excel工作簿").arg(path));
    return readSheetList(book.get(), budget);
}

// The caller's budget, or one of its own for the file.
struct Budget {
    // own is declared before budget, so it exists by the time budget is bound to it. It is created
    // only when no budget is given.
    Budget(const QString &path, WorkBudget *given)
        : own(given ? nullptr : std::make_unique<WorkBudget>(QFileInfo(path).fileName())), budget(given ? *given : *own)
    {
    }
    std::unique_ptr<WorkBudget> own;
    WorkBudget &budget;
};

// Read when a sheet's relation id has no target, or when the workbook lists no sheets.
const QString FirstSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");

// Every sheet's name and part, the workbook part and its relations read once.
QList<std::pair<QString, QString>> sheetParts(WorkbookPackage &zip, const QString &path, WorkBudget &budget)
{
    const auto sheets = readBook(zip, path, budget);
    const QHash<QString, QString> targets =
        sheets.isEmpty() ? QHash<QString, QString>() : relationTargets(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")), budget);
    QList<std::pair<QString, QString>> out;
    for (const auto &[name, id] : sheets) {
        const QString target = targets.value(id);
        // "/xl/worksheets/a.xml" loses its slash; "worksheets/sheet2.xml" becomes
        // "xl/worksheets/sheet2.xml".
        out.append({name, target.isEmpty()                      ? FirstSheetPart
                              : target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                                    : QStringLiteral("xl/") + target});
    }
    return out;
}

// The rows of one sheet part into `rows`.
void readSheet(WorkbookPackage &zip, const QString &path, const QString &sheetPart, WorkBudget &budget, SheetRows &rows)
{
    // The shared strings and styles are read again each time a sheet is read.
    const QStringList shared = readSharedStrings(zip, budget);
    const QList<bool> dateStyles = readDateStyles(zip, budget);
    // Read as it inflates: memory grows with the cells kept, not with the part.
    const auto sheet = zip.open(sheetPart);
    if (!sheet)
        throw SheetError(QStringLiteral("%1 不是Excel工作簿").arg(path));

    XmlReader r(sheet.get(), &budget);
    // Stays -1 until the first row, so c elements before any row are ignored.
    int rowIndex = -1;
    // The column for a cell without a usable r: the one after the previous cell, starting again at
    // 0 in each row.
    int nextCol = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("row")) {
            const auto ref = r.attributes().value(QLatin1String("r"));
            const int previous = rowIndex;
            rowIndex = WorkbookReader::rowIndex(ref, previous);
            if (rowIndex < 0)
                throw SheetError(QStringLiteral("工作簿已损坏：行号 %1 超出工作表的范围")
                                     .arg(ref.isEmpty() ? QString::number(qint64(previous) + 2) : ref.left(20).toString()));
            rows.touchRow(rowIndex);
            nextCol = 0;
        } else if (r.name() == QLatin1String("c") && rowIndex >= 0) {
            // Views into the attributes: a sheet may hold millions of cells.
            const auto attrs = r.attributes();
            const QStringView ref = attrs.value(QLatin1String("r"));
            int col = WorkbookReader::columnIndex(ref);
            if (col < 0)
                col = nextCol;
            // A cell without a reference is named by where it stands.
            const auto named = [&] { return ref.isEmpty() ? WorkbookReader::columnName(col) + QString::number(rowIndex + 1) : ref.left(20).toString(); };
            if (col >= SheetRows::MaxColumns)
                throw SheetError(QStringLiteral("工作簿已损坏：单元格 %1 超出工作表的范围").arg(named()));
            nextCol = col + 1;
            const QStringView type = attrs.value(QLatin1String("t"));
            const int style = attrs.value(QLatin1String("s")).toInt();
            QString raw, formula;
            bool hasValue = false, hasFormula = false;
            // Consumes the cell up to its </c>. The texts of v and t are joined, so the runs of an
            // inline string become one text.
            while (!(r.isEndElement() && r.name() == QLatin1String("c")) && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && (r.name() == QLatin1String("v") || r.name() == QLatin1String("t"))) {
                    raw += r.readElementText();
                    hasValue = true;
                } else if (r.isStartElement() && r.name() == QLatin1String("f")) {
                    formula = r.readElementText();
                    hasFormula = true;
                }
            }
            // A formula with no stored result becomes an UnreadableCell showing at most 60
            // characters of the formula.
            if (!hasValue && hasFormula) {
                // Written by a program that left the calculating to the spreadsheet.
                rows.set(rowIndex, col, QVariant::fromValue(UnreadableCell{
                                            QLatin1Char('=') + formula.left(60),
                                            QStringLiteral("公式没有保存计算结果，请在Excel中打开并保存后再导入")}));
                continue;
            }
            // A cell with neither a value nor a formula stays unset.
            if (!hasValue)
                continue;
            QVariant v;
            if (type == QLatin1String("s")) {
                // Another number would read another cell's text.
                bool ok = false;
                // The index must name an existing shared string; anything else throws.
                const int i = raw.trimmed().toInt(&ok);
                if (!ok || i < 0 || i >= shared.size())
                    throw SheetError(QStringLiteral("工作簿已损坏：单元格 %1 的共享字符串序号 %2 无效").arg(named(), raw.left(20)));
                // One text referenced a million times is a million texts to whoever reads the cells.
                if (!budget.spend(WorkBudget::Texts, shared.at(i).size()))
                    throw SheetError(budget.refusal());
                v = shared.at(i);
            } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")
                       || type == QLatin1String("e")) {
                v = raw;
            } else if (type == QLatin1String("b")) {
                // "1" gives 1.0 and any other value gives 0.0.
                v = raw.trimmed() == QLatin1String("1") ? 1.0 : 0.0;
            } else if (type == QLatin1String("d")) {
                v = QDateTime::fromString(raw, Qt::ISODate);
                if (!v.toDateTime().isValid())
                    v = QVariant::fromValue(UnreadableCell{raw.left(20), QStringLiteral("“%1”不是日期").arg(raw.left(20))});
            } else if (style > 0 && style < dateStyles.size() && dateStyles.at(style)) {
                v = WorkbookReader::dateFromSerial(raw.toDouble());
                if (!v.toDateTime().isValid())
                    v = QVariant::fromValue(UnreadableCell{raw.left(20), QStringLiteral("日期 %1 超出Excel的日历").arg(raw.left(20))});
            } else {
                bool ok = false;
                const double d = raw.trimmed().toDouble(&ok);
                // A blank value leaves the cell unset; any other value that is not a number
                // becomes an UnreadableCell.
                if (!ok && raw.trimmed().isEmpty())
                    continue;   // an empty value: an empty cell
                v = ok ? QVariant(d) : QVariant::fromValue(UnreadableCell{raw.left(20), QStringLiteral("“%1”不是数字").arg(raw.left(20))});
            }
            rows.set(rowIndex, col, v);
        }
    }
    // Unlike checkComplete, any reader error counts as damage here.
    if (budget.exceeded())
        throw SheetError(budget.refusal());
    if (r.hasError())
        throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(r.errorString()));
}

} // namespace

// Opens the package only to list the sheets, with each sheet's part path.
QList<std::pair<QString, QString>> WorkbookReader::sheetsOf(const QString &path, WorkBudget *given)
{
    Budget b(path, given);
    WorkbookPackage zip(path, &b.budget);
    return sheetParts(zip, path, b.budget);
}

WorkbookReader::WorkbookReader(const QString &path, int sheetIndex, WorkBudget *given)
{
    Budget b(path, given);
    WorkbookPackage zip(path, &b.budget);
    const auto sheets = sheetParts(zip, path, b.budget);
    for (const auto &s : sheets)
        m_sheetNames << s.first;
    // Index 0 is accepted even when the workbook lists no sheets; then FirstSheetPart is read.
    if (sheetIndex < 0 || (sheetIndex > 0 && sheetIndex >= sheets.size()))
        throw SheetError(QStringLiteral("工作簿 %1 没有第 %2 个工作表").arg(path).arg(sheetIndex + 1));
    SheetRows rows(&b.budget);
    readSheet(zip, path, sheets.isEmpty() ? FirstSheetPart : sheets.at(sheetIndex).second, b.budget, rows);
    // own is non-null only when the budget was created here.
    take(rows, b.own.get());
}

WorkbookReader::WorkbookReader(const QString &path, const QString &sheetPart, WorkBudget *given)
{
    Budget b(path, given);
    WorkbookPackage zip(path, &b.budget);
    SheetRows rows(&b.budget);
    readSheet(zip, path, sheetPart, b.budget, rows);
    take(rows, b.own.get());
}

// laidOut is read before rows.take() is called.
void WorkbookReader::take(SheetRows &rows, WorkBudget *own)
{
    m_laidOut = rows.laidOut();
    m_rows = rows.take();
    // A reader of its own lets its cells go with itself.
    if (own)
        own->release(WorkBudget::Cells, m_laidOut);
}

// Rows may differ in length, so the column is checked against its own row; out of range gives an
// invalid QVariant.
QVariant WorkbookReader::cell(int row, int col) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_rows.at(row).size())
        return {};
    return m_rows.at(row).at(col);
}
