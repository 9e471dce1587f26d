/*
 * Exports order lines into a workbook built from a template in the program's PrintSet/Excel
 * folder, and opens the result. run picks the template through chooseTemplate, and exportLines
 * writes a time-stamped .xlsx under TempPath: a zip workbook is patched and saved under the new
 * name, while a legacy one is copied value by value into a new workbook, with its other sheets
 * after the first. Lines go either to fixed columns (fillFixed) or, for the 订单明细 template, to the
 * columns of the cells holding #label# placeholders (fillPlaceholders). Both fill through the
 * Target interface, so neither depends on the kind of workbook; row 0 is left to the template and
 * line i goes to row i + 1.
 */
#include "orders/imports/TemplateExport.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "platform/db/DataSet.h"
#include "platform/os/ShellOpen.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetFile.h"
#include "platform/sheet/WorkbookPatch.h"
#include "platform/sheet/WorkbookWriter.h"
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

namespace TemplateExport {

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

const double DefaultColumnWidth = 8.43;   // characters, as a new sheet has them

QString findTemplate(const QString &baseName)
{
    // Tries .xlt, then .xltx, then .xlsx, so a legacy template comes first when several exist;
    // empty when none is a file.
    for (const char *suffix : {".xlt", ".xltx", ".xlsx"}) {
        const QString path = templateFolder() + baseName + QString::fromLatin1(suffix);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

class LineReader {
public:
    explicit LineReader(const DataSet &lines) : m_lines(lines) {}
    QVariant value(int row, const QString &name) const
    {
        // A field the data set lacks gives an invalid value, which fillPlaceholders skips and text
        // reads as an empty string.
        const Field *f = m_lines.findField(name);
        return f ? m_lines.valueAt(row, f->index()) : QVariant();
    }
    QString text(int row, const QString &name) const
    {
        const QVariant v = value(row, name);
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    }

private:
    const DataSet &m_lines;
};

void copyCells(const QList<QVariantList> &rows, WorkbookWriter &out);

// The other sheets of the template, values only.
void copyOtherSheets(SheetFile &book, WorkbookWriter &out)
{
    const QStringList names = book.sheetNames();
    // Sheet 0 is filled on its own; each later sheet is added, copied and released in order.
    for (int i = 1; i < names.size(); ++i) {
        out.addSheet(names.at(i));
        copyCells(book.rows(i), out);
        book.release(i);
    }
}

// Where the cells go: a copy of the template's values in a new workbook (a
// legacy .xlt) or the template itself, patched (.xlsx, .xltx).
class Target {
public:
    virtual ~Target() = default;
    virtual void write(int row, int col, const QVariant &value) = 0;
    virtual void picture(int row, int col, const QByteArray &image, const QSize &size) = 0;
    // An empty text writes an invalid value, not an empty string.
    void text(int row, int col, const QString &value) { write(row, col, value.isEmpty() ? QVariant() : QVariant(value)); }
};

class NewBook : public Target {
public:
    explicit NewBook(WorkbookWriter &w) : m_w(w) {}
    void write(int row, int col, const QVariant &value) override { m_w.write(row, col, value); }
    void picture(int row, int col, const QByteArray &image, const QSize &size) override
    {
        // Both axes take the same factor, the width of a default-width column over the image's
        // width, so the picture keeps its proportions.
        const double scale = double(WorkbookWriter::columnPixels(DefaultColumnWidth)) / size.width();
        m_w.insertPicture(row, col, image, scale, scale);
    }

private:
    WorkbookWriter &m_w;
};

class PatchedBook : public Target {
public:
    // Column 5 is column F counted from 0; the template's width for it sets the width of every
    // picture.
    explicit PatchedBook(WorkbookPatch &p) : m_p(p), m_pictureWidth(WorkbookWriter::columnPixels(p.columnWidth(5))) {}
    void write(int row, int col, const QVariant &value) override { m_p.set(row, col, value); }
    void picture(int row, int col, const QByteArray &image, const QSize &size) override
    {
        // The height follows the width's ratio and is at least 1 pixel: a 400×300 image in a
        // 64-pixel column is 48 high.
        m_p.insertPicture(row, col, image, m_pictureWidth, qMax(1, qRound(double(size.height()) * m_pictureWidth / size.width())));
    }

private:
    WorkbookPatch &m_p;
    int m_pictureWidth;
};

// The picture of a line as wide as column F, its height following.
void placePicture(Target &out, int row, const QString &path)
{
    QFile f(path);
    // A file that cannot be opened, or an image whose size the reader cannot tell, leaves the cell
    // empty without error.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0)
        return;
    out.picture(row, 5, bytes, size);
}

// Column 0 is not written, column 4 joins five contact fields with a full-width comma, column 5
// takes the picture, and columns 11 to 15 keep what the template has.
void fillFixed(const DataSet &lines, Target &out, const std::function<void(int, int)> &progress)
{
    const LineReader line(lines);
    const int n = lines.recordCount();
    for (int i = 0; i < n; ++i) {
        const int r = i + 1;
        out.write(r, 1, line.value(i, QStringLiteral("PayDate")));
        // SellTag 1 to 5 gives a colour name; any other value leaves the cell empty.
        out.text(r, 2, FlagColorName(int(line.value(i, QStringLiteral("SellTag")).toLongLong())));
        out.text(r, 3, line.text(i, QStringLiteral("TaobaoName")));
        QStringList who;
        for (const char *name : {"EmployeeName", "Mobile", "Tel", "Addr", "PostCode"})
            who << line.text(i, QString::fromLatin1(name));
        out.text(r, 4, who.join(s("，")));
        const QString picture = picturePath(line.text(i, QStringLiteral("Pic_ID")));
        if (!picture.isEmpty())
            placePicture(out, r, picture);
        out.text(r, 6, line.text(i, QStringLiteral("ProductText")));
        out.write(r, 7, line.value(i, QStringLiteral("Qty")));
        out.text(r, 8, line.text(i, QStringLiteral("Color")) + line.text(i, QStringLiteral("Spec")));
        out.text(r, 9, line.text(i, QStringLiteral("BuyMemo")));
        out.text(r, 10, line.text(i, QStringLiteral("Memo")));
        out.write(r, 16, line.value(i, QStringLiteral("HMoney")));
        out.write(r, 17, line.value(i, QStringLiteral("ExpressFee")));
        out.write(r, 18, line.value(i, QStringLiteral("Money")));
        if (progress)
            progress(i + 1, n);
    }
}

// The placeholders of the template become labels; each names its field's column.
QList<QPair<QString, int>> placeholderColumns(const DataSet &lines, const QList<QVariantList> &templ, Target &out)
{
    QHash<QString, QPair<int, int>> cells;   // text -> first cell holding it
    // Scanning from the last cell back lets an earlier cell overwrite a later one with the same
    // text, so each text maps to its first cell in row order.
    for (int r = templ.size() - 1; r >= 0; --r)
        for (int c = templ.at(r).size() - 1; c >= 0; --c)
            if (templ.at(r).at(c).typeId() == QMetaType::QString)
                cells.insert(templ.at(r).at(c).toString(), {r, c});
    QList<QPair<QString, int>> map;   // field name, column
    for (const Field *f : lines.fields()) {
        const QString label = f->displayLabel.isEmpty() ? f->fieldName() : f->displayLabel;
        // A field is looked for as #label#, its display label or else its name; the placeholder
        // cell is overwritten with the plain label.
        const auto it = cells.constFind(QLatin1Char('#') + label + QLatin1Char('#'));
        if (it == cells.cend())
            continue;
        out.write(it->first, it->second, label);
        // Only the first 100 matched fields get data, though every placeholder found is
        // relabelled.
        if (map.size() < 100)
            map.append({f->fieldName(), it->second});
    }
    return map;
}

void fillPlaceholders(const DataSet &lines, Target &out, const QList<QVariantList> &templ,
                      const std::function<void(int, int)> &progress)
{
    const auto map = placeholderColumns(lines, templ, out);
    const LineReader line(lines);
    const int n = lines.recordCount();
    for (int i = 0; i < n; ++i) {
        for (const auto &m : map) {
            const QVariant v = line.value(i, m.first);
            // Cells of the template below the data keep their text where a line has none.
            if (v.isValid() && !v.isNull())
                out.write(i + 1, m.second, v);
        }
        if (progress)
            progress(i + 1, n);
    }
}

void copyCells(const QList<QVariantList> &rows, WorkbookWriter &out)
{
    // Writes each cell of the rows, empty ones included, at the same row and column.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            out.write(r, c, rows.at(r).at(c));
}

} // namespace

QString FlagColorName(int sellTag)
{
    switch (sellTag) {
    case 1: return s("红");
    case 2: return s("黄");
    case 3: return s("绿");
    case 4: return s("蓝");
    case 5: return s("紫");
    default: return {};
    }
}

QString templateFolder() { return AppPath + QStringLiteral("PrintSet/Excel/"); }

// 订单明细 is taken first and filled by placeholders; else 订单明细表 in the fixed layout. When neither
// exists, the path names the .xlt that run reports as missing.
Choice chooseTemplate()
{
    Choice c;
    c.path = findTemplate(s("订单明细"));
    if (!c.path.isEmpty()) {
        c.placeholders = c.exists = true;
        return c;
    }
    c.path = findTemplate(s("订单明细表"));
    c.exists = !c.path.isEmpty();
    if (!c.exists)
        c.path = templateFolder() + s("订单明细表.xlt");
    return c;
}

QString picturePath(const QString &picId)
{
    const QString id = picId.trimmed();
    // Absolute ids and ids starting with a backslash give no picture. Backslashes become slashes,
    // and the cleaned path is kept only when it still lies under GoodsPic and is a file, so
    // "..\x.jpg" gives an empty path.
    if (id.isEmpty() || QDir::isAbsolutePath(id) || id.startsWith(QLatin1Char('\\')))
        return {};
    const QString folder = QDir::cleanPath(AppPath + QStringLiteral("GoodsPic"));
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + QString(id).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!path.startsWith(folder + QLatin1Char('/')) || !QFileInfo(path).isFile())
        return {};
    return path;
}

QString exportLines(const DataSet &lines, const Choice &choice, const std::function<void(int, int)> &progress)
{
    // The milliseconds in the stamp keep two exports within the same second apart.
    const QString out = TempPath + QFileInfo(choice.path).completeBaseName()
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QStringLiteral(".xlsx");
    QDir().mkpath(TempPath);
    SheetFile book(choice.path);
    // A workbook without sheets gives no template cells, so no placeholder is found.
    const QList<QVariantList> first = book.sheetNames().isEmpty() ? QList<QVariantList>() : book.rows(0);
    if (book.isZipWorkbook()) {
        WorkbookPatch patch(choice.path);
        PatchedBook target(patch);
        if (choice.placeholders)
            fillPlaceholders(lines, target, first, progress);
        else
            fillFixed(lines, target, progress);
        patch.save(out);
        return out;
    }
    WorkbookWriter writer(out);
    // The first sheet keeps the template's name for it, or Sheet1 when the template has no sheet.
    writer.addSheet(book.sheetNames().value(0, QStringLiteral("Sheet1")));
    // The template's own cells stay where data does not go.
    copyCells(first, writer);
    NewBook target(writer);
    if (choice.placeholders)
        fillPlaceholders(lines, target, first, progress);
    else
        fillFixed(lines, target, progress);
    copyOtherSheets(book, writer);
    writer.close();
    return out;
}

QString run(const DataSet &lines, const std::function<void(int, int)> &progress)
{
    const Choice choice = chooseTemplate();
    if (!choice.exists) {
        Prompt::message(s("Excel模板不存在！\n") + QDir::toNativeSeparators(choice.path), s("错误"), Prompt::Critical,
                        Prompt::Ok);
        return {};
    }
    QString path;
    // Only SheetError is caught here; any other exception reaches the caller.
    try {
        path = exportLines(lines, choice, progress);
    } catch (const SheetError &e) {
        Prompt::message(s("导出EXCEL出错！\r") + e.message(), s("错误"), Prompt::Critical, Prompt::Ok);
        return {};
    }
    // The file stays and its path is returned even when it cannot be opened.
    if (!ShellOpen::open(path))
        Prompt::message(s("Excel没有正确安装！\n工作簿已保存为：") + QDir::toNativeSeparators(path), s("提示"),
                        Prompt::Information, Prompt::Ok);
    return path;
}

} // namespace TemplateExport
