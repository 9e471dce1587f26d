/*
 * Fills a copy of an .xlsx template. The constructor reads every part of the package into memory
 * and finds the first sheet; set() and insertPicture() only record values and images; save()
 * splices them into the held parts and writes every part out as a new zip archive. Parts live in
 * m_parts by name, while m_partOrder keeps the order in which names were first read or asked for,
 * and save() writes them in that order. Reading, copying and rewriting all count against one
 * WorkBudget named after the file. Any refusal, or a structure that cannot be recognised, throws
 * SheetError.
 */
#include "platform/sheet/WorkbookPatch.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetRows.h"
#include "platform/sheet/WorkbookPackage.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/text/ByteSearch.h"
#include "platform/text/WorkBudget.h"
#include "platform/text/XmlReader.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <zip.h>

namespace {

// The drawing and image relation types are this namespace plus /drawing or /image, and it also
// binds the r: prefix in inserted elements.
const char *const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Row 0 is written as 1; the column letters come from WorkbookReader::columnName.
QString cellRef(int row, int col) { return WorkbookReader::columnName(col) + QString::number(row + 1); }

[[noreturn]] void damaged()
{
    throw SheetError(QStringLiteral("工作簿已损坏：模板的结构无法识别"));
}

// A part the XML reader refused (a document type, nesting beyond any workbook's)
// is damaged, whatever else is in it; one that cost more than the budget is
// refused as such.
void checkRefused(const XmlReader &r)
{
    // The budget is checked first, so a part cut off for costing too much is reported as such and
    // not as damage.
    if (r.budget().exceeded())
        throw SheetError(r.budget().refusal());
    // Other stream errors pass through here; only CustomError is taken as a refusal.
    if (r.error() == QXmlStreamReader::CustomError)
        throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(r.errorString()));
}

void spend(WorkBudget &budget, WorkBudget::Work what, qint64 units)
{
    // A refused spend ends the patch with the budget's own reason.
    if (!budget.spend(what, units))
        throw SheetError(budget.refusal());
}

// Inserts `what` before the last `tag` of `xml`; a part without it is damaged.
void insertBeforeLast(QByteArray &xml, const QByteArray &tag, const QByteArray &what)
{
    // The last occurrence is taken because a root's closing tag stands at the end of its part.
    const qsizetype at = ByteSearch::lastIndexOf(xml, tag);
    if (at < 0)
        damaged();
    xml.insert(at, what);
}

QByteArray escaped(const QString &text)
{
    // toHtmlEscaped turns &, <, > and " into entities, which is enough for element text such as
    // inline string cells.
    return text.toHtmlEscaped().toUtf8();
}

// The first sheet's part name from the workbook and its relations.
QString firstSheetPart(const QByteArray &workbook, const QByteArray &rels, WorkBudget &budget)
{
    QString rid;
    XmlReader r(workbook, &budget);
    // The loop stops at the first sheet element with an id attribute. Attributes are matched by
    // local name, so r:id counts whatever its prefix.
    while (!r.atEnd() && rid.isEmpty()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("sheet"))
            for (const auto &a : r.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
    }
    checkRefused(r);
    // The relations are searched for that id. When no Relationship carries it, or there is no rels
    // part, the conventional xl/worksheets/sheet1.xml is assumed.
    XmlReader rr(rels, &budget);
    while (!rr.atEnd()) {
        rr.readNext();
        if (rr.isStartElement() && rr.name() == QLatin1String("Relationship")
            && rr.attributes().value(QLatin1String("Id")) == rid) {
            const QString target = rr.attributes().value(QLatin1String("Target")).toString();
            // A Target starting with / is taken from the package root and loses the slash; any
            // other is taken under xl/, so worksheets/sheet2.xml becomes xl/worksheets/sheet2.xml.
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    checkRefused(rr);
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// A free relation id in a relations part; `next` is where the search starts
// (and goes on from at the next call), so adding many relations stays linear.
QString freeRelationId(const QByteArray &rels, int &next)
{
    // An id counts as taken when it appears anywhere in the part inside double quotes. Example:
    // with rIdQn1 taken and next at 1, rIdQn2 is returned and next becomes 3.
    for (;; ++next) {
        const QString id = QStringLiteral("rIdQn%1").arg(next);
        if (!rels.contains("\"" + id.toUtf8() + "\"")) {
            ++next;
            return id;
        }
    }
}

void addRelation(QByteArray &rels, const QString &id, const QString &type, const QString &target)
{
    // An absent relations part starts as an empty Relationships list.
    if (rels.isEmpty())
        rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>";
    const QByteArray rel = "<Relationship Id=\"" + id.toUtf8() + "\" Type=\"" + type.toUtf8() + "\" Target=\""
        + target.toUtf8() + "\"/>";
    // This is the usual case: an explicit closing tag to insert before.
    if (ByteSearch::lastIndexOf(rels, "</Relationships>") >= 0) {
        insertBeforeLast(rels, "</Relationships>", rel);
        return;
    }
    // A self-closed empty list.
    static const QRegularExpression empty(QStringLiteral("<Relationships\\b[^>]*/>"));
    const auto m = empty.match(QString::fromUtf8(rels));
    if (!m.hasMatch())
        damaged();
    const QByteArray tag = m.captured(0).toUtf8();
    // The self-closed tag is opened and closed around the new relation, keeping its attributes:
    // <Relationships .../> becomes <Relationships ...>rel</Relationships>.
    rels.replace(tag, tag.left(tag.size() - 2) + ">" + rel + "</Relationships>");
}

// The tags of a part's XML where they stand in its bytes, past text, comments,
// CDATA sections and instructions, so that what the patch keeps is copied to
// the letter.
class Tags {
public:
    // A Tag's span and name are views into the part's bytes, so a Tag stays meaningful only while
    // that QByteArray is unchanged.
    struct Tag {
        qsizetype start = -1;   // its "<"
        qsizetype end = -1;     // past its ">"
        QByteArrayView name;    // as written, with a prefix
        bool closing = false;   // </x>
        bool empty = false;     // <x/>
        bool isValid() const { return start >= 0; }
        QByteArrayView localName() const
        {
            // Example: x:row gives row.
            const qsizetype colon = name.indexOf(':');
            return colon < 0 ? name : name.sliced(colon + 1);
        }
    };

    explicit Tags(const QByteArray &xml) : m_xml(xml) {}

    // The next tag from `from`; an invalid one at the end or where the markup is broken.
    Tag next(qsizetype from) const
    {
        const QByteArrayView x(m_xml);
        // Each < is classified in turn. Comments, CDATA and processing instructions are skipped
        // whole, any other <! (such as a document type) ends the scan, and everything else is read
        // as a tag.
        for (qsizetype i = x.indexOf('<', from); i >= 0; i = x.indexOf('<', i)) {
            const QByteArrayView rest = x.sliced(i);
            const char *skipTo = rest.startsWith("<!--") ? "-->" : rest.startsWith("<![CDATA[") ? "]]>" : rest.startsWith("<?") ? "?>" : nullptr;
            if (skipTo) {
                const qsizetype e = x.indexOf(skipTo, i + 2);
                // An unterminated comment, CDATA section or instruction ends the scan with an
                // invalid tag.
                if (e < 0)
                    return {};
                i = e + qsizetype(strlen(skipTo));
                continue;
            }
            if (rest.startsWith("<!"))
                return {};
            Tag t;
            t.start = i;
            t.closing = rest.startsWith("</");
            qsizetype j = i + (t.closing ? 2 : 1);
            const qsizetype nameStart = j;
            // The name runs to the first blank, / or >.
            while (j < x.size() && !isBlank(x.at(j)) && x.at(j) != '/' && x.at(j) != '>')
                ++j;
            t.name = x.sliced(nameStart, j - nameStart);
            // The tag ends at the first > outside a quoted value, so a > inside an attribute value
            // does not end it.
            for (char quote = 0; j < x.size(); ++j) {
                const char c = x.at(j);
                if (quote)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            // A tag with no > before the part's end, or with an empty name as in "< x", counts as
            // broken markup.
            if (j >= x.size() || t.name.isEmpty())
                return {};
            t.end = j + 1;
            // A start tag whose > directly follows a / is self-closing.
            t.empty = !t.closing && x.at(j - 1) == '/';
            return t;
        }
        return {};
    }

    // Past the end of the element a start tag opens; -1 where it never ends.
    qsizetype endOf(const Tag &start) const
    {
        if (start.empty)
            return start.end;
        // Depth counts start tags against end tags without matching names. Example: from <c> in
        // <c><v>1</v></c>, <v> raises the depth to 2, </v> lowers it to 1, and </c> to 0, so the
        // result lies past </c>.
        int depth = 1;
        for (Tag t = next(start.end); t.isValid(); t = next(t.end)) {
            depth += t.closing ? -1 : t.empty ? 0 : 1;
            if (depth == 0)
                return t.end;
        }
        // Running out of tags before the depth reaches 0 makes damaged() throw.
        damaged();
    }

    // The value of an attribute of a start tag as written; null when it has none.
    QByteArrayView attribute(const Tag &t, QByteArrayView name) const
    {
        QByteArrayView value;
        forEachAttribute(t, [&](QByteArrayView n, QByteArrayView v, QByteArrayView) {
            // Names are compared as written, prefix included; when an attribute is written twice,
            // the last value wins.
            if (n == name)
                value = v;
        });
        return value;
    }

    // The attributes of a start tag as written, each with its blank before it,
    // but for the named ones.
    QByteArray attributesWithout(const Tag &t, std::initializer_list<const char *> names) const
    {
        QByteArray out;
        forEachAttribute(t, [&](QByteArrayView n, QByteArrayView, QByteArrayView whole) {
            // Used to copy a row's own attributes except the ones the patch rewrites.
            if (std::none_of(names.begin(), names.end(), [&](const char *skip) { return n == skip; }))
                out += ' ' + whole.toByteArray();
        });
        return out;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    template<typename F>
    void forEachAttribute(const Tag &t, F f) const
    {
        // Only the tag's own bytes are scanned, starting past the < and the name.
        const QByteArrayView x = QByteArrayView(m_xml).sliced(t.start, t.end - t.start);
        qsizetype i = 1 + t.name.size();
        for (;;) {
            while (i < x.size() && isBlank(x.at(i)))
                ++i;
            const qsizetype nameStart = i;
            while (i < x.size() && x.at(i) != '=' && !isBlank(x.at(i)) && x.at(i) != '/' && x.at(i) != '>')
                ++i;
            const QByteArrayView name = x.sliced(nameStart, i - nameStart);
            while (i < x.size() && isBlank(x.at(i)))
                ++i;
            // Scanning stops at the first thing that is not name="value" or name='value', such as
            // the closing / or >, so attributes after a malformed one go unseen.
            if (name.isEmpty() || i >= x.size() || x.at(i) != '=')
                return;
            ++i;
            while (i < x.size() && isBlank(x.at(i)))
                ++i;
            if (i >= x.size() || (x.at(i) != '"' && x.at(i) != '\''))
                return;
            // The value ends at the next matching quote, and entities in it stay escaped as
            // written.
            const qsizetype close = x.indexOf(x.at(i), i + 1);
            if (close < 0)
                return;
            // The whole attribute runs from the name to the closing quote, e.g. r="A1".
            f(name, x.sliced(i + 1, close - i - 1), x.sliced(nameStart, close + 1 - nameStart));
            i = close + 1;
        }
    }

    // The part is held by reference: it must outlive the Tags and stay unmodified while tags taken
    // from it are in use.
    const QByteArray &m_xml;
};

} // namespace

WorkbookPatch::WorkbookPatch(const QString &path) : m_budget(std::make_unique<WorkBudget>(QFileInfo(path).fileName()))
{
    // A template is held whole while it is filled: a form, far below the limit.
    WorkbookPackage zip(path, m_budget.get());
    // Every part held is written again when the filled copy is saved.
    spend(*m_budget, WorkBudget::PackageParts, qint64(WorkbookPackage::PartUnits) * zip.records());
    // A name that repeats in the archive is read again. part() then keeps only the later bytes,
    // while m_partOrder lists the name once, at its first place.
    for (auto &[name, data] : zip.readAll(WorkbookPackage::MaxPartBytes)) {
        spend(*m_budget, WorkBudget::Bytes, data.size());
        part(name) = std::move(data);
    }
    // part() would create an empty workbook part, so hasPart is asked first.
    if (!hasPart(QStringLiteral("xl/workbook.xml")))
        throw SheetError(QStringLiteral("%1 不是Excel工作簿").arg(path));
    const QString bookRels = QStringLiteral("xl/_rels/workbook.xml.rels");
    // Without a workbook rels part, the lookup gets no relations and falls back to sheet1.xml.
    m_sheet = firstSheetPart(part(QStringLiteral("xl/workbook.xml")), hasPart(bookRels) ? part(bookRels) : QByteArray(), *m_budget);
    if (!hasPart(m_sheet))
        throw SheetError(QStringLiteral("%1 不是Excel工作簿").arg(path));
    // A template becomes a workbook.
    QByteArray &types = part(QStringLiteral("[Content_Types].xml"));
    // A package without [Content_Types].xml gets an empty part of that name here, because part()
    // creates it.
    types.replace("spreadsheetml.template.main+xml", "spreadsheetml.sheet.main+xml");
}

WorkbookPatch::~WorkbookPatch() = default;

bool WorkbookPatch::hasPart(const QString &name) const
{
    return m_parts.count(name) > 0;
}

QByteArray &WorkbookPatch::part(const QString &name)
{
    // try_emplace adds an empty part the first time a name is asked for, and only then does the
    // name join m_partOrder. So save() writes every part ever asked for, empty ones included.
    const auto [it, added] = m_parts.try_emplace(name);
    if (added)
        m_partOrder.append(name);
    return it->second;
}

QString WorkbookPatch::sheetRelsName() const
{
    const int slash = m_sheet.lastIndexOf(QLatin1Char('/'));
    // Example: xl/worksheets/sheet1.xml gives xl/worksheets/_rels/sheet1.xml.rels.
    return m_sheet.left(slash) + QStringLiteral("/_rels/") + m_sheet.mid(slash + 1) + QStringLiteral(".rels");
}

double WorkbookPatch::columnWidth(int col) const
{
    // 8.43 is used when the sheet declares neither a default width nor a col range holding the
    // column.
    double fallback = 8.43;
    if (const auto p = m_parts.find(m_sheet); p != m_parts.end()) {
        XmlReader r(p->second, m_budget.get());
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            const auto a = r.attributes();
            // Only elements before sheetData are read, since the scan ends at the rows.
            if (r.name() == QLatin1String("sheetFormatPr") && a.hasAttribute(QLatin1String("defaultColWidth")))
                fallback = a.value(QLatin1String("defaultColWidth")).toDouble();
            else if (r.name() == QLatin1String("col") && a.value(QLatin1String("min")).toInt() <= col + 1
                     && a.value(QLatin1String("max")).toInt() >= col + 1)
                return a.value(QLatin1String("width")).toDouble();
            else if (r.name() == QLatin1String("sheetData"))
                break;
        }
    }
    return fallback;
}

void WorkbookPatch::set(int row, int col, const QVariant &value)
{
    // Values are only recorded, by row and then by column. A later set() of the same cell replaces
    // the earlier value, and the sheet part is untouched until save().
    m_values[row][col] = value;
}

void WorkbookPatch::insertPicture(int row, int col, const QByteArray &image, int widthPx, int heightPx)
{
    QString ext = QStringLiteral("png"), type = QStringLiteral("image/png");
    // The format is chosen from the first bytes: JPEG, GIF and BMP signatures are recognised, and
    // anything else is stored as PNG.
    if (image.startsWith("\xFF\xD8")) {
        ext = QStringLiteral("jpeg");
        type = QStringLiteral("image/jpeg");
    } else if (image.startsWith("GIF8")) {
        ext = QStringLiteral("gif");
        type = QStringLiteral("image/gif");
    } else if (image.startsWith("BM")) {
        ext = QStringLiteral("bmp");
        type = QStringLiteral("image/bmp");
    }
    // Each extension used is remembered with its content type, to be declared once in
    // [Content_Types].xml at save time.
    m_mediaTypes.insert(ext, type);
    // Media are numbered from 1 in insertion order, so a second picture that is a JPEG becomes
    // xl/media/qn_image2.jpeg. The bytes join the package at once; the anchor waits for save().
    const QString media = QStringLiteral("xl/media/qn_image%1.%2").arg(++m_mediaCount).arg(ext);
    part(media) = image;
    m_pictures.append({row, col, widthPx, heightPx, media});
}

int WorkbookPatch::dateStyle()
{
    // The date style is added to styles.xml at most once per patch, on the first date cell, and
    // its index is reused after that.
    if (m_dateStyle >= 0)
        return m_dateStyle;
    QByteArray &styles = part(QStringLiteral("xl/styles.xml"));
    // The new xf goes at the end of cellXfs, so its index is the old count: with count="5" the
    // date style is index 5 and count becomes 6.
    const QRegularExpression count(QStringLiteral("<cellXfs count=\"(\\d+)\""));
    const QString text = QString::fromUtf8(styles);
    const auto m = count.match(text);
    const int end = styles.indexOf("</cellXfs>");
    // Without a recognisable cellXfs list, dates use style 0 and nothing is inserted. A missing
    // styles part is created empty by part() and is written out as such.
    if (!m.hasMatch() || end < 0)
        return m_dateStyle = 0;
    m_dateStyle = m.captured(1).toInt();
    styles.insert(end, "<xf numFmtId=\"22\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>");
    styles.replace(m.captured(0).toUtf8(), QStringLiteral("<cellXfs count=\"%1\"").arg(m_dateStyle + 1).toUtf8());
    return m_dateStyle;
}

QByteArray WorkbookPatch::cellXml(int row, int col, const QVariant &value, const QString &style)
{
    // `style`, when given, is the s attribute the cell keeps from the template.
    QByteArray head = "<c r=\"" + cellRef(row, col).toUtf8() + "\"";
    QByteArray s = style.isEmpty() ? QByteArray() : " s=\"" + style.toUtf8() + "\"";
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // Numbers are written with 17 significant digits, enough to read back the same double;
        // integers pass through double too.
        return head + s + "><v>" + QByteArray::number(value.toDouble(), 'g', 17) + "</v></c>";
    case QMetaType::Bool:
        return head + s + "><v>" + (value.toBool() ? "1" : "0") + "</v></c>";
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // An invalid date leaves the cell empty apart from its style.
        if (!dt.isValid())
            return head + s + "/>";
        // The serial is days from the origin, with the time of day as a fraction: noon on the day
        // after the origin gives 1.5.
        const double serial = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(dt) / 86400000.0;
        // A cell whose style shows no date gets the date style.
        s = " s=\"" + QByteArray::number(dateStyle()) + "\"";
        return head + s + "><v>" + QByteArray::number(serial, 'g', 17) + "</v></c>";
    }
    default:
        // Anything else is written as an inline string, so no shared-strings part needs changing;
        // xml:space keeps leading and trailing blanks.
        if (!value.isValid() || value.isNull())
            return head + s + "/>";
        return head + s + " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + escaped(value.toString()) + "</t></is></c>";
    }
}

void WorkbookPatch::fillSheetData()
{
    QByteArray &sheet = part(m_sheet);
    // The reader refuses what it must not read (a document type, nesting beyond
    // any workbook's) and damage within the rows.
    {
        // The reader runs up to the end of sheetData to check the rows before the byte-level copy,
        // which relies on the markup being well formed.
        XmlReader r(sheet, m_budget.get());
        while (!r.atEnd() && !(r.readNext() == QXmlStreamReader::EndElement && r.name() == QLatin1String("sheetData"))) {
        }
        checkRefused(r);
        // A parse error stops the fill only when the part has a sheetData.
        if (r.hasError() && sheet.contains("<sheetData"))
            throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(r.errorString()));
    }
    // The rows are then copied as written, in one pass, with the filled cells put
    // in their places: the time and memory the part itself takes, however many
    // cells it holds. Rows and cells stand in order, as spreadsheet programs
    // write them; a template whose rows do not is damaged.
    // Copying the rows reads the part once more.
    spend(*m_budget, WorkBudget::Bytes, sheet.size());
    // This finds the first sheetData start tag, with any prefix.
    const Tags tags(sheet);
    Tags::Tag t = tags.next(0);
    while (t.isValid() && (t.closing || t.localName() != "sheetData"))
        t = tags.next(t.end);
    qsizetype from, to;
    // With no sheetData, the new one goes right before </worksheet> and replaces nothing, because
    // from equals to.
    if (!t.isValid()) {
        from = to = sheet.indexOf("</worksheet>");
        if (from < 0)
            damaged();
    } else {
        from = t.start;
        // A self-closed <sheetData/> is replaced whole; otherwise to stays -1 until the loop meets
        // the closing tag.
        to = t.empty ? t.end : -1;
    }
    // The part as it will be, built once: what stands before the rows, the rows, what follows.
    QByteArray out;
    // The 4096 extra bytes leave room for new cells before the buffer has to grow.
    out.reserve(sheet.size() + 4096);
    out += QByteArrayView(sheet).first(from);
    out += "<sheetData>";
    auto pending = m_values.cbegin();
    // This writes each recorded row whose index lies below `index`, as a new row of unstyled
    // cells. pending only moves forward, so each recorded row is written once.
    const auto newRowsBefore = [&](qint64 index) {
        for (; pending != m_values.cend() && pending.key() < index; ++pending) {
            out += "<row r=\"" + QByteArray::number(pending.key() + 1) + "\">";
            for (auto c = pending->cbegin(); c != pending->cend(); ++c)
                out += cellXml(pending.key(), c.key(), c.value(), {});
            out += "</row>";
        }
    };
    int previousRow = -1;
    // The loop runs only while the closing sheetData is unseen; for a self-closed or absent one it
    // never runs.
    for (Tags::Tag x = to < 0 ? tags.next(t.end) : Tags::Tag(); to < 0; x = tags.next(x.end)) {
        if (!x.isValid())
            damaged();
        if (x.closing) {
            if (x.localName() != "sheetData")
                damaged();
            to = x.end;
            break;
        }
        // Any other element inside sheetData is skipped whole, and its bytes are not copied.
        if (x.localName() != "row") {
            x.end = tags.endOf(x);
            continue;
        }
        const int index = WorkbookReader::rowIndex(QString::fromUtf8(tags.attribute(x, "r")), previousRow);
        // Row indices must rise strictly; a missing, unreadable or repeated one is damage.
        if (index < 0 || index <= previousRow)
            damaged();
        // Recorded rows come before template rows that follow them. Example: with fills at indices
        // 2 and 7 and template rows 5 and 7, row 2 is written new before row 5, and row 7's fills
        // merge into the template's row 7.
        newRowsBefore(index);
        QMap<int, QVariant> fills;
        if (pending != m_values.cend() && pending.key() == index)
            fills = *pending++;
        auto fill = fills.cbegin();
        // The row keeps its attributes except r, which is rewritten from the index, and spans,
        // which is dropped since filled cells may lie outside the range it gives.
        out += "<row r=\"" + QByteArray::number(index + 1) + "\"" + tags.attributesWithout(x, {"r", "spans"}) + ">";
        // Cells kept as they stand are copied a run at a time.
        qsizetype keptFrom = -1, keptTo = -1;
        const auto flush = [&] {
            if (keptFrom >= 0)
                out += QByteArrayView(sheet).sliced(keptFrom, keptTo - keptFrom);
            keptFrom = -1;
        };
        int previousCol = -1;
        // A self-closed row has no cells to walk, so only its fills are written.
        for (Tags::Tag c = x.empty ? Tags::Tag() : tags.next(x.end); !x.empty; c = tags.next(c.end)) {
            if (!c.isValid())
                damaged();
            if (c.closing) {
                // x takes the row's end tag so that the outer loop goes on after it.
                x = c;   // the row's end
                break;
            }
            const qsizetype cellEnd = tags.endOf(c);
            // A non-cell element in a row is skipped whole and not copied, so the run before it is
            // flushed first.
            if (c.localName() != "c") {
                flush();
                c.end = cellEnd;
                continue;
            }
            // A cell without a readable r follows the previous one. Columns must rise strictly and
            // stay below MaxColumns.
            int col = WorkbookReader::columnIndex(QString::fromUtf8(tags.attribute(c, "r")));
            if (col < 0)
                col = previousCol + 1;
            if (col >= SheetRows::MaxColumns || col <= previousCol)
                damaged();
            // Before a fill goes in ahead of this cell or in its place, the kept run so far is
            // written, which keeps the cells in column order.
            if (fill != fills.cend() && fill.key() <= col)
                flush();
            // Fills for columns the template row lacks are new cells, written before this one.
            for (; fill != fills.cend() && fill.key() < col; ++fill)
                out += cellXml(index, fill.key(), fill.value(), {});
            if (fill != fills.cend() && fill.key() == col) {
                // A filled cell keeps the style it had.
                out += cellXml(index, col, fill.value(), QString::fromUtf8(tags.attribute(c, "s")));
                ++fill;
            } else {
                // A kept cell extends the run only when it starts where the run ends. Any gap,
                // such as blanks or a comment, starts a new run, so those bytes are dropped.
                if (keptFrom < 0 || keptTo != c.start)
                    flush(), keptFrom = c.start;
                keptTo = cellEnd;
            }
            previousCol = col;
            c.end = cellEnd;
        }
        flush();
        // Fills beyond the row's last template cell are appended at its end.
        for (; fill != fills.cend(); ++fill)
            out += cellXml(index, fill.key(), fill.value(), {});
        out += "</row>";
        previousRow = index;
    }
    // Recorded rows after the last template row: MaxRows lies past every valid row index, so all
    // that remain are written.
    newRowsBefore(qint64(SheetRows::MaxRows));
    out += "</sheetData>";
    // Whatever followed the old sheetData is copied as it stood.
    out += QByteArrayView(sheet).sliced(to);
    // The used range changed; the element is optional.
    const qsizetype dim = QByteArrayView(out).first(from).indexOf("<dimension ");
    const qsizetype dimEnd = dim < 0 ? -1 : out.indexOf("/>", dim);
    // It is removed only when its "/>" lies before the rows, so nothing of sheetData is cut.
    if (dim >= 0 && dimEnd >= 0 && dimEnd < from)
        out.remove(dim, dimEnd + 2 - dim);
    sheet = std::move(out);
}

void WorkbookPatch::addPictureParts()
{
    if (m_pictures.isEmpty())
        return;
    QByteArray &sheet = part(m_sheet);
    // Asking for the sheet's rels part creates an empty one when the sheet has none.
    QByteArray &sheetRels = part(sheetRelsName());
    // The sheet's own drawing, or a new one.
    QString drawing;
    // Looked for in the sheet's bytes: the sheet may be tens of megabytes.
    static const QRegularExpression existing(QStringLiteral("<drawing [^>]*r:id=\"([^\"]+)\""));
    // Only the first <drawing tag's bytes are turned into a QString for the pattern, never the
    // whole sheet.
    const qsizetype tag = sheet.indexOf("<drawing ");
    const qsizetype tagEnd = tag < 0 ? -1 : sheet.indexOf('>', tag);
    const auto m = existing.match(tagEnd < 0 ? QString() : QString::fromUtf8(QByteArrayView(sheet).sliced(tag, tagEnd + 1 - tag)));
    if (m.hasMatch()) {
        XmlReader r(sheetRels, m_budget.get());
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("Relationship")
                && r.attributes().value(QLatin1String("Id")) == m.captured(1)) {
                const QString target = r.attributes().value(QLatin1String("Target")).toString();
                // A Target from the root loses its slash; any other keeps only its file name under
                // xl/drawings/, so ../drawings/drawing1.xml gives xl/drawings/drawing1.xml.
                drawing = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                              : QStringLiteral("xl/drawings/") + target.section(QLatin1Char('/'), -1);
            }
        }
        checkRefused(r);
    }
    // A drawing that cannot be found in the package is replaced by a new, empty one, related to
    // the sheet under a free id.
    if (drawing.isEmpty() || !hasPart(drawing)) {
        drawing = QStringLiteral("xl/drawings/qn_drawing1.xml");
        part(drawing) = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"></xdr:wsDr>";
        int first = 1;
        const QString id = freeRelationId(sheetRels, first);
        addRelation(sheetRels, id, QString::fromLatin1(RelNs) + QStringLiteral("/drawing"),
                    QStringLiteral("../drawings/qn_drawing1.xml"));
        const QByteArray element = "<drawing xmlns:r=\"" + QByteArray(RelNs) + "\" r:id=\"" + id.toUtf8() + "\"/>";
        int at = -1;
        // The drawing element goes before the first of these names found in the sheet, tried in
        // this order, or else before </worksheet>.
        for (const char *next : {"<legacyDrawing", "<legacyDrawingHF", "<drawingHF", "<picture", "<oleObjects", "<controls",
                                 "<webPublishItems", "<tableParts", "<extLst", "</worksheet>"}) {
            at = sheet.indexOf(next);
            if (at >= 0)
                break;
        }
        if (at < 0)
            damaged();
        sheet.insert(at, element);
        // The new drawing part gets its own content type override.
        insertBeforeLast(part(QStringLiteral("[Content_Types].xml")), "</Types>",
                         "<Override PartName=\"/" + drawing.toUtf8()
                             + "\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>");
    }
    const int slash = drawing.lastIndexOf(QLatin1Char('/'));
    // The drawing's relations part, created empty when new, gets one image relation per picture.
    QByteArray &drawingRels = part(drawing.left(slash) + QStringLiteral("/_rels/") + drawing.mid(slash + 1) + QStringLiteral(".rels"));
    QByteArray anchors;
    int id = 0;
    // nextRel carries over between pictures, so each id search starts where the last one ended.
    int nextRel = 1;
    for (const Picture &p : m_pictures) {
        const QString rel = freeRelationId(drawingRels, nextRel);
        addRelation(drawingRels, rel, QString::fromLatin1(RelNs) + QStringLiteral("/image"),
                    QStringLiteral("../media/") + p.media.section(QLatin1Char('/'), -1));
        // Sizes are pixels times 9525: a 100 by 50 picture gives cx 952500 and cy 476250.
        const QByteArray cx = QByteArray::number(qint64(p.width) * 9525), cy = QByteArray::number(qint64(p.height) * 9525);
        ++id;
        // Each picture is anchored by its top-left corner to cell (col, row), both counted from 0,
        // with no offset, and sized by ext. cNvPr ids start at 10001 and names at Picture 1.
        anchors += "<xdr:oneCellAnchor><xdr:from><xdr:col>" + QByteArray::number(p.col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>"
            + QByteArray::number(p.row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"" + cx + "\" cy=\"" + cy
            + "\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + QByteArray::number(10000 + id) + "\" name=\"Picture " + QByteArray::number(id)
            + "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip xmlns:r=\""
            + RelNs + "\" r:embed=\"" + rel.toUtf8() + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\""
            + cx + "\" cy=\"" + cy + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor>";
    }
    // All anchors go in at once, before the drawing's closing tag.
    insertBeforeLast(part(drawing), "</xdr:wsDr>", anchors);
    QByteArray &types = part(QStringLiteral("[Content_Types].xml"));
    // A Default is added for an image extension only when the types part does not declare it yet.
    for (auto it = m_mediaTypes.begin(); it != m_mediaTypes.end(); ++it)
        if (!types.contains("Extension=\"" + it.key().toUtf8() + "\""))
            insertBeforeLast(types, "</Types>",
                             "<Default Extension=\"" + it.key().toUtf8() + "\" ContentType=\"" + it.value().toUtf8() + "\"/>");
}

void WorkbookPatch::save(const QString &path)
{
    // Values and pictures are merged into the held parts before anything is written.
    fillSheetData();
    addPictureParts();

    const QByteArray p = QFile::encodeName(path);
    // APPEND_STATUS_CREATE starts a new archive at path.
    zipFile zip = zipOpen64(p.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw SheetError(QStringLiteral("无法写入文件 %1").arg(path));
    bool ok = true;
    for (const QString &partName : std::as_const(m_partOrder)) {
        const QByteArray &data = m_parts.at(partName);
        zip_fileinfo info{};
        const QByteArray name = partName.toUtf8();
        // Each part is deflated at level 1, in m_partOrder order, with a zeroed file info.
        ok = zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0) == ZIP_OK
            && zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) == ZIP_OK
            && zipCloseFileInZip(zip) == ZIP_OK;
        if (!ok)
            break;
    }
    // The archive is closed even after a failed part, and the partial file is deleted before the
    // error is thrown.
    if (zipClose(zip, nullptr) != ZIP_OK || !ok) {
        QFile::remove(path);
        throw SheetError(QStringLiteral("无法写入文件 %1").arg(path));
    }
}
