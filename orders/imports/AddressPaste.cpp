/*
 * Parses pasted consignee addresses into an in-memory table and saves the checked rows as order
 * lines. Platform text is taken line by line, and only lines of the five-part form are parsed by
 * DM->ParseAddressText. eBay text is cut into blank-line-separated blocks. In each block the post
 * code is cut off the city line, using the country's patterns first and a pattern built from the
 * line itself after that. Pattern matching works on GBK bytes, so a Chinese character counts as
 * two bytes. Both savers go through save, which writes every row in one transaction.
 */
#include "orders/imports/AddressPaste.h"
#include "foundation/DataModule.h"
#include "orders/imports/OrderLineSink.h"
#include "platform/db/MemTable.h"
#include "platform/text/Gbk.h"

namespace AddressPaste {

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// Up to three patterns per country; empty slots are skipped by MatchPostcodeLine.
struct PostFormats {
    const char *country;
    const char *formats[3];
};

// Post-code patterns per country (upper case); a country without an entry
// falls back to BuildFallbackPattern.
const PostFormats kFormats[] = {
    {"CANADA", {"^%%%%%%", "^%%%^%%%", ""}},
    {"UNITED STATES", {"^#####", "^#####-####", ""}},
    {"USA", {"^#####", "^#####-####", ""}},
    {"AUSTRALIA", {"^####", "", ""}},
    {"CHILE", {"^#######", "", ""}},
    {"ISRAEL", {"^#####", "", ""}},
    {"UNITED KINGDOM", {"^%%%%%%%", "^%%%%%%", "^%%%% %%%"}},
};

// The country is trimmed and upper-cased before comparison. An unknown country gives three empty
// patterns, so parseEbay falls through to the fallback patterns.
QStringList formatsOf(const QString &country)
{
    const QByteArray upper = country.trimmed().toUpper().toUtf8();
    for (const PostFormats &f : kFormats)
        if (upper == f.country)
            return {QString::fromLatin1(f.formats[0]), QString::fromLatin1(f.formats[1]), QString::fromLatin1(f.formats[2])};
    return {QString(), QString(), QString()};
}

// Strips leading whitespace only; trailing blanks stay.
QString trimmedLeft(const QString &t)
{
    int i = 0;
    while (i < t.size() && t.at(i).isSpace())
        ++i;
    return t.mid(i);
}

// Each row becomes one sink line: fill copies its fields, then the batch and the
// ticked/unprinted/unshipped flags are set. Progress counts from 1 to total. The sink is applied
// before the commit, and the table is rewound for display afterwards.
template <class Fill>
int save(MemTable &rows, const QString &batch, const std::function<void(int, int)> &progress, Fill fill)
{
    OrderLineSink sink;
    Transaction tx(DM->ADOConnection1);
    const int total = rows.recordCount();
    int n = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        sink.append();
        fill(sink);
        sink.set(QStringLiteral("IsGet"), true);
        sink.set(QStringLiteral("CjBatch"), batch);
        sink.set(QStringLiteral("isPrint"), false);
        sink.set(QStringLiteral("isOut"), false);
        if (progress)
            progress(++n, total);
    }
    sink.apply();
    tx.commit();
    rows.first();
    return sink.pending();
}

} // namespace

// Each '#' needs a digit and '^' needs a space; '%' takes any byte but still counts toward the
// digit rule. Example: "^#####" against " 90210" matches. A pattern of only '%' never matches
// letters alone.
bool matchBytes(const QByteArray &segment, const QByteArray &pattern)
{
    if (pattern.isEmpty() || segment.size() != pattern.size())
        return false;
    bool digit = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const char p = pattern.at(i), c = segment.at(i);
        const bool isDigit = c >= '0' && c <= '9';
        if (p == '#') {
            if (!isDigit)
                return false;
            digit = true;
        } else if (p == '%') {
            digit = digit || isDigit;
        } else if (p == '^') {
            if (c != ' ')
                return false;
        } else if (p != c) {
            return false;
        }
    }
    return digit;
}

// The line's last pattern-length bytes are compared; a line shorter than the pattern never
// matches.
bool MatchLinePattern(const QString &line, const QString &pattern)
{
    const QByteArray p = Gbk::fromUnicode(pattern);
    const QByteArray l = Gbk::fromUnicode(line.trimmed());
    if (p.isEmpty() || l.size() < p.size())
        return false;
    return matchBytes(l.right(p.size()), p);
}

// The code is cut from the start or end of the line. The line is rewritten (trimmed, one trailing
// comma dropped) even when nothing matches.
void MatchPostcodeLine(QString &line, const QString &pattern, QString &postCode, bool atStart)
{
    postCode.clear();
    if (pattern.isEmpty())
        return;
    const QByteArray p = Gbk::fromUnicode(pattern);
    // The prepended space lets a leading '^' match a code at the very start of the line. Example:
    // "^#####" against "CA 90210" compares " 90210" and leaves "CA".
    QByteArray l = ' ' + Gbk::fromUnicode(line.trimmed());
    if (l.size() >= p.size()) {
        const QByteArray segment = atStart ? l.left(p.size()) : l.right(p.size());
        if (matchBytes(segment, p)) {
            l = atStart ? l.mid(p.size()) : l.left(l.size() - p.size());
            postCode = Gbk::toUnicode(segment).trimmed();
        }
    }
    // After a cut the remainder is re-trimmed; "Springfield, 12345" with "^#####" leaves
    // "Springfield".
    line = Gbk::toUnicode(l).trimmed();
    if (line.endsWith(QLatin1Char(',')))
        line.chop(1);
}

// The pattern is sized to the first or last word. For "Paris 75008" from the end, a = 5 and the
// pattern is "%%##%". From the start of "75008 Paris", a = 6 (the word plus its space) and the
// pattern is "%%%##%", which fits the space MatchPostcodeLine prepends. With no space, a is 0 from
// the start and the whole length from the end.
QString BuildFallbackPattern(const QString &line, bool fromStart)
{
    const QByteArray l = Gbk::fromUnicode(line.trimmed());
    const int a = fromStart ? l.indexOf(' ') + 1 : int(l.size()) - (l.lastIndexOf(' ') + 1);
    return QString(qMax(0, a - 3), QLatin1Char('%')) + QStringLiteral("##%");
}

// RecNO and Addr exist for saving but are hidden from the grid; the fields must all be added
// before createDataSet.
void defineTaobaoFields(MemTable &rows)
{
    auto add = [&](const char *name, Field::Type type, int size, const char *label, bool visible = true) {
        Field &f = rows.addField(QString::fromLatin1(name), type, size);
        f.displayLabel = s(label);
        f.visible = visible;
    };
    add("RecNO", Field::Integer, 0, "RecNO", false);
    add("EmployeeName", Field::String, 50, "姓名");
    add("Mobile", Field::String, 50, "手机");
    add("Tel", Field::String, 50, "电话");
    add("Sheng", Field::String, 16, "省");
    add("Shi", Field::String, 16, "市");
    add("Qu", Field::String, 16, "区");
    add("Addr1", Field::String, 160, "地址");
    add("PostCode", Field::String, 50, "邮编");
    add("Addr", Field::String, 160, "地址", false);
    rows.createDataSet();
}

void defineEbayFields(MemTable &rows)
{
    auto add = [&](const char *name, int size, const char *label) {
        rows.addField(QString::fromLatin1(name), Field::String, size).displayLabel = s(label);
    };
    add("EmployeeName", 50, "姓名");
    add("Addr1", 100, "地址");
    add("City", 50, "城市");
    add("PostCode", 20, "邮编");
    add("Country", 20, "国家");
    add("Tel", 30, "电话");
    rows.createDataSet();
}

// The comma pattern's two GBK bytes must match literally, followed by six digits at the line's
// end.
bool isFivePartLine(const QString &line)
{
    return line.count(s("，")) == 4 && MatchLinePattern(line, s("，######"));
}

// Lines that fail the five-part test are kept, trimmed, for the paste tab; skipped stays 0 for
// this format.
Leftover parseTaobao(const QString &text, MemTable &rows)
{
    rows.emptyDataSet();
    Leftover left;
    QStringList kept;
    // The new address-book rows of a paste are written together, not one commit each.
    Transaction tx(DM->ADOConnection1);
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!isFivePartLine(line)) {
            kept << line;
            continue;
        }
        rows.append();
        DM->ParseAddressText(line, rows);
        rows.post();
    }
    tx.commit();
    left.text = kept.join(QLatin1Char('\n'));
    left.leftLines = kept;
    rows.first();
    return left;
}

// Trailing '\r' is dropped, and runs of blank lines start only one new block.
Leftover parseEbay(const QString &text, MemTable &rows)
{
    rows.emptyDataSet();
    Leftover left;
    QStringList kept;
    QList<QStringList> blocks(1);
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty()) {
            if (!blocks.last().isEmpty())
                blocks.append(QStringList());
        } else {
            blocks.last() << line;
        }
    }
    for (const QStringList &block : blocks) {
        const int n = int(block.size());
        if (n == 0)
            continue;
        const QString last = block.at(n - 1).trimmed();
        // A last line ending in a digit is taken as the phone, shifting country and city up one
        // line.
        const int ph = !last.isEmpty() && last.back().isDigit() ? 1 : 0;
        // A block needs at least name, city and country lines, plus the phone line when there is
        // one; shorter blocks are kept with a blank separator line.
        if (n - 2 - ph < 1) {
            ++left.skipped;
            kept << block.join(QLatin1Char('\n')) << QString();
            continue;
        }
        const QString country = block.at(n - 1 - ph);
        QString city = block.at(n - 2 - ph);
        const QStringList formats = formatsOf(country);
        QString postCode;
        // Search order: each country pattern at the line's end, then each with '^' appended at the
        // start, then the fallback at the end, then at the start; the first hit stops the search.
        for (int i = 0; i < 3 && postCode.isEmpty(); ++i)
            MatchPostcodeLine(city, formats.at(i), postCode, false);
        for (int i = 0; i < 3 && postCode.isEmpty(); ++i)
            if (!formats.at(i).isEmpty())
                MatchPostcodeLine(city, formats.at(i) + QLatin1Char('^'), postCode, true);
        if (postCode.isEmpty())
            MatchPostcodeLine(city, BuildFallbackPattern(city, false), postCode, false);
        if (postCode.isEmpty())
            MatchPostcodeLine(city, BuildFallbackPattern(city, true), postCode, true);
        int extra = ph;
        // When the code was the whole city line, the line above is the city. Example: name,
        // street, city, post code, country, phone gives n = 6 and extra = 2, so the street is
        // block[1] only.
        if (!postCode.isEmpty() && city.isEmpty()) {
            if (n - 3 - ph < 1) {
                ++left.skipped;
                kept << block.join(QLatin1Char('\n')) << QString();
                continue;
            }
            city = block.at(n - 3 - ph).trimmed();
            extra = ph + 1;
        }
        QStringList street;
        // Street lines run from block[1] to the line before the city; for n = 3 with no phone
        // there are none.
        for (int i = 1; i <= n - 3 - extra; ++i)
            street << block.at(i);
        rows.append();
        rows.fieldByName(QStringLiteral("EmployeeName")).setAsString(trimmedLeft(block.at(0)).trimmed());
        rows.fieldByName(QStringLiteral("Tel")).setAsString(ph ? last : QString());
        rows.fieldByName(QStringLiteral("Country")).setAsString(country.trimmed());
        rows.fieldByName(QStringLiteral("City")).setAsString(city);
        rows.fieldByName(QStringLiteral("PostCode")).setAsString(postCode);
        rows.fieldByName(QStringLiteral("Addr1")).setAsString(street.join(QStringLiteral(" \r\n")));
        rows.post();
    }
    // Trailing blank separators are dropped so the leftover text ends on a kept line.
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    left.text = kept.join(QLatin1Char('\n'));
    rows.first();
    return left;
}

// The ten table fields go to sink columns of the same names.
int saveTaobao(MemTable &rows, const QString &batch, const std::function<void(int, int)> &progress)
{
    return save(rows, batch, progress, [&rows](OrderLineSink &sink) {
        for (const char *name : {"RecNO", "EmployeeName", "Mobile", "Tel", "Sheng", "Shi", "Qu", "Addr1", "PostCode", "Addr"})
            sink.set(QString::fromLatin1(name), rows.fieldByName(QString::fromLatin1(name)).value());
    });
}

// City is stored as Shi. Addr joins street, city and country with spaces, and the street keeps its
// " \r\n" separators.
int saveEbay(MemTable &rows, const QString &batch, const std::function<void(int, int)> &progress)
{
    return save(rows, batch, progress, [&rows](OrderLineSink &sink) {
        auto v = [&rows](const char *name) { return rows.fieldByName(QString::fromLatin1(name)).asString(); };
        sink.set(QStringLiteral("EmployeeName"), v("EmployeeName"));
        sink.set(QStringLiteral("Addr1"), v("Addr1"));
        sink.set(QStringLiteral("Shi"), v("City"));
        sink.set(QStringLiteral("Country"), v("Country"));
        sink.set(QStringLiteral("Tel"), v("Tel"));
        sink.set(QStringLiteral("Addr"), v("Addr1") + QLatin1Char(' ') + v("City") + QLatin1Char(' ') + v("Country"));
        sink.set(QStringLiteral("PostCode"), v("PostCode"));
    });
}

} // namespace AddressPaste
