/*
 * Builds the report design that prints a list. Columns come from the print-field dataset, from
 * stored print settings matched to the current fields, or from the dataset's visible fields.
 * ListReportBuilder turns these into page-header, column-title, data, total and footer bands.
 * prepareListReport first asks a pluggable loader for a stored design and completes it with the
 * company name and columns; otherwise it reads the settings file and builds a new design.
 * TotalFormula::read parses each total expression and returns a refusal text when it doesn't suit
 * the column's kind.
 */
#include "foundation/ListPrint.h"
#include "foundation/DataModule.h"
#include "platform/db/DataSet.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/TextFit.h"
#include "platform/report/Units.h"
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <numeric>

QString PrintDir = QStringLiteral("PrintSet/");
// When set, the stored design is skipped and settings come from the .tmp file instead of .dat.
bool PrintUseTempSettings = false;
bool PrintedOnce = false;
// The report the print-field list was last filled for; that list is used only when this equals the
// report being printed.
QString PrintFieldsReportName;
// Field names shown in that list, used to decide whether a field that is new to the stored
// settings prints.
QStringList PrintFieldsShown;

QString printFileName(const QString &reportName)
{
    QString name = reportName;
    // A '/' in a report name would be read as a folder separator, so it becomes the full-width
    // solidus U+FF0F.
    return name.replace(QLatin1Char('/'), QChar(0xFF0F));
}

QString printBasePath(const QString &reportName)
{
    return AppPath + PrintDir + printFileName(reportName);
}

namespace {

StoredDesignLoader &storedDesignLoader()
{
    static StoredDesignLoader loader;
    return loader;
}

Mm ru(double units)
{
    return Units::fromReportUnits(units);
}

int toInteger(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Blank or non-numeric text stops the build with a message naming the text.
    if (!ok)
        throw ListPrintError(QStringLiteral("“%1”不是有效的整数。").arg(text));
    return v;
}

// The text inside "NAME(...)": from after the name and "(" to before the last character.
QString argumentsOf(const QString &item, int nameLength)
{
    // "LINE(2;3)" with a name length of 4 gives "2;3"; the last character is dropped whatever it
    // is.
    return item.mid(nameLength + 1, item.size() - nameLength - 2);
}

Qt::Alignment horizontalAlignment(const QString &align)
{
    if (align == QStringLiteral("居中"))
        return Qt::AlignHCenter;
    if (align == QStringLiteral("右对齐"))
        return Qt::AlignRight;
    // Any other text, an empty one included, aligns left.
    return Qt::AlignLeft;
}

bool titleWraps(const QString &wrap)
{
    // The value for wrapping both counts for titles here and for data in dataWraps.
    return wrap == QStringLiteral("标题换行") || wrap == QStringLiteral("全部换行");
}

bool dataWraps(const QString &wrap)
{
    return wrap == QStringLiteral("记录换行") || wrap == QStringLiteral("全部换行");
}

// A list's date pattern ("yyyy-MM-dd HH:mm") in the letters of the report's
// patterns, where "m" is the month and "n" the minute.
QString reportDatePattern(const QString &listPattern)
{
    QString out;
    bool quoted = false;
    // Quote characters are copied but toggle a quoted stretch whose letters stay as they are.
    // "yyyy-MM-dd HH:mm" becomes "yyyy-mm-dd hh:nn".
    for (const QChar c : listPattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('M'))
            out += QLatin1Char('m');
        else if (!quoted && c == QLatin1Char('m'))
            out += QLatin1Char('n');
        else if (!quoted && c == QLatin1Char('H'))
            out += QLatin1Char('h');
        else
            out += c;
    }
    return out;
}

// The decimals a number format keeps: "2", "%2.2f"; -1 when it names none.
int decimalsOf(const QString &format, bool *isDecimalCount)
{
    bool ok = false;
    // A plain integer is itself the count, negative ones included, which read then refuses.
    // Otherwise the precision of a printf spec is used: "%2.2f" gives 2, while "0.00" gives -1.
    const int n = format.trimmed().toInt(&ok);
    *isDecimalCount = ok;
    if (ok)
        return n;
    static const QRegularExpression spec(QStringLiteral("%-?\\d*\\.(\\d+)[dfegnmDFEGNM]"));
    const QRegularExpressionMatch m = spec.match(format);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A format without its quoted texts: what a pattern is made of.
QString unquoted(const QString &format)
{
    QString out;
    QChar quote;
    for (const QChar c : format) {
        // Either quote kind opens a quoted stretch that only the same kind closes; an unclosed
        // quote drops the rest of the format.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// Whether a total's format says something of its kind: a number's decimals
// ("%2.2f", "0.00", "#,##0.00"), a date's pattern of y m d h n s, a tick
// column's two texts.
bool formatFits(const QString &format, DisplayFormat::Kind kind)
{
    const QString bare = unquoted(format);
    switch (kind) {
    case DisplayFormat::Number: {
        // spec allows exactly one printf conversion with plain text around it. picture allows only
        // digit placeholders and separators, with at least one 0 or #.
        static const QRegularExpression spec(QStringLiteral("^[^%]*%-?\\d*(\\.\\d+)?[dfegnmDFEGNM][^%]*$"));
        static const QRegularExpression picture(QStringLiteral("^[0#,.;+\\-() ]*[0#][0#,.;+\\-() ]*$"));
        return spec.match(format).hasMatch() || picture.match(bare).hasMatch();
    }
    case DisplayFormat::DateTime: {
        static const QString parts = QStringLiteral("ymdhnszYMDHNSZ");
        bool anyPart = false;
        // Only ASCII letters are checked, so "yyyy年m月d日" fits, while any digit or '%' rules a date
        // format out.
        for (const QChar c : bare) {
            if (c.isDigit() || c == QLatin1Char('%'))
                return false;
            if (c.unicode() < 128 && c.isLetter()) {
                if (!parts.contains(c))
                    return false;
                anyPart = true;
            }
        }
        return anyPart;
    }
    case DisplayFormat::Boolean:
        // A tick format needs a comma between its unticked and ticked texts.
        return format.contains(QLatin1Char(','));
    case DisplayFormat::Text:
        break;
    }
    // A text column accepts any format.
    return true;
}

} // namespace

// Kinds used throughout: 1 number, 2 date, 3 tick box, 0 anything else.
int fieldPrintKind(const Field &field)
{
    switch (field.type()) {
    case Field::Integer:
    case Field::Float:
    case Field::AutoInc:
        return 1;
    case Field::Date:
    case Field::DateTime:
        return 2;
    case Field::Boolean:
        return 3;
    default:
        return 0;
    }
}

FieldPrintRule fieldPrintRule(const Field &field)
{
    const int kind = fieldPrintKind(field);
    if (kind == 1)
        return {QStringLiteral("右对齐"), 1};
    if (kind == 3)
        return {QStringLiteral("居中"), 3};
    // Widths above 98 report units, more than 14 characters at 7 each, align left; narrower dates
    // and texts are centred.
    return {fieldPrintWidth(field) > 98 ? QStringLiteral("左对齐") : QStringLiteral("居中"), kind};
}

int fieldPrintWidth(const Field &field)
{
    // Seven units per character, taken from the display width, else a string's size, else 10
    // characters. A 20-character string with no display width gives 140.
    int chars = field.displayWidth;
    if (chars <= 0)
        chars = field.type() == Field::String && field.size() > 0 ? field.size() : 10;
    return chars * 7;
}

DisplayFormat listDisplayFormat(const Field &field)
{
    // Without a list format the cell prints with the default; tick and text columns never take one
    // from the list.
    if (field.displayFormat.isEmpty())
        return {};
    switch (fieldPrintKind(field)) {
    case 1:
        return {DisplayFormat::Number, field.displayFormat};
    case 2:
        return {DisplayFormat::DateTime, reportDatePattern(field.displayFormat)};
    default:
        return {};
    }
}

// "SUM/2" gives function SUM with format "%2.2f"; "[合计]" gives a text total; "MAX" alone gives no
// format.
TotalFormula TotalFormula::read(const QString &expr, int kind, const QString &columnTitle)
{
    TotalFormula t;
    // A text's own "/" belongs to it: "[件/箱]".
    const qsizetype close = expr.startsWith(QLatin1Char('[')) ? expr.indexOf(QLatin1Char(']')) : -1;
    // For a bracketed text the '/' is searched from its closing bracket, so "[件/箱]/x" keeps the
    // whole text.
    const qsizetype slash = expr.indexOf(QLatin1Char('/'), close < 0 ? 0 : close);
    const QString function = slash < 0 ? expr : expr.left(slash);
    const QString format = slash < 0 ? QString() : expr.mid(slash + 1);
    if (function.startsWith(QLatin1Char('['))) {
        // "[合计" without its bracket still says 合计.
        t.isText = true;
        // A text total returns before its format is looked at.
        t.text = function.mid(1);
        if (t.text.endsWith(QLatin1Char(']')))
            t.text.chop(1);
        return t;
    }
    const bool isDate = kind == 2, isText = kind == 0;
    const QString upper = function.trimmed().toUpper();
    const bool count = upper == QLatin1String("COUNT");
    const QString title = QStringLiteral("“%1”列").arg(columnTitle);
    const QString onlyThese = isDate ? QStringLiteral("%1是日期，统计公式“%2”不能用：日期列只能统计 COUNT（计数）、MAX（最晚）、"
                                                      "MIN（最早）或显示 [文字]，不保留小数。")
                                     : QStringLiteral("%1是文字，统计公式“%2”不能用：文字列只能统计 COUNT（计数）或显示 [文字]，"
                                                      "不保留小数。");
    static const QStringList functions{QStringLiteral("SUM"), QStringLiteral("MAX"), QStringLiteral("MIN"),
                                       QStringLiteral("AVG"), QStringLiteral("COUNT")};
    // Text columns accept only COUNT; date columns refuse SUM and AVG. An empty function is never
    // refused.
    const bool numbersOnly = !function.isEmpty() && !count
        && (isText || (isDate && (upper == QLatin1String("SUM") || upper == QLatin1String("AVG"))));
    // An unknown name is refused but parsing goes on; later checks set a refusal only when none is
    // set yet, so the first reason is the one reported.
    if (!upper.isEmpty() && !functions.contains(upper))
        t.refusal = QStringLiteral("%1的统计公式“%2”不能用：“%3”不是统计函数，只能用 SUM（求和）、MAX（最大）、MIN（最小）、"
                                   "AVG（平均）、COUNT（计数）或显示 [文字]。")
                        .arg(title, expr, function.trimmed());
    else if (numbersOnly)
        t.refusal = onlyThese.arg(title, expr);
    else
        t.function = function;
    if (format.isEmpty())
        return t;
    bool isDecimalCount = false;
    const int decimals = decimalsOf(format, &isDecimalCount);
    // MostDecimals is the upper bound; a negative plain integer is refused here as well.
    if (decimals > MostDecimals || (isDecimalCount && decimals < 0)) {
        if (t.refusal.isEmpty())
            t.refusal = QStringLiteral("%1的统计公式“%2”不能用：小数位数只能是 0 到 %3。").arg(title, expr).arg(MostDecimals);
        return t;
    }
    // Decimals suit neither dates nor texts, unless the total is a count.
    if (decimals >= 0 && (isText || isDate) && !count) {
        if (t.refusal.isEmpty())
            t.refusal = onlyThese.arg(title, expr);
        return t;
    }
    // A count is always a number, whatever the column holds.
    const DisplayFormat::Kind formatKind = count || kind == 1 ? DisplayFormat::Number
        : isDate                                              ? DisplayFormat::DateTime
        : kind == 3                                           ? DisplayFormat::Boolean
                                                              : DisplayFormat::Text;
    // A plain decimal count has already been checked and skips the pattern test.
    if (!isDecimalCount && !formatFits(format, formatKind)) {
        if (t.refusal.isEmpty()) {
            const QString why = formatKind == DisplayFormat::Number
                ? QStringLiteral("“%1”不是数字格式，数字格式写保留的小数位数，如 SUM/2。")
                : formatKind == DisplayFormat::DateTime
                ? QStringLiteral("“%1”不是日期格式，日期格式如 yyyy-m-d hh:mm:ss。")
                : QStringLiteral("“%1”不是勾选列的格式，勾选列的格式写未勾选和勾选时的文字，如 /否,是。");
            t.refusal = QStringLiteral("%1的统计公式“%2”不能用：").arg(title, expr) + why.arg(format);
        }
        return t;
    }
    t.hasFormat = true;
    // A decimal count of 3 becomes "%2.3f"; any other format is kept as written.
    t.format.format = isDecimalCount ? QStringLiteral("%2.%1f").arg(decimals) : format;
    t.format.kind = formatKind;
    return t;
}

QFont ListReportBuilder::Fonts::font(const QString &name, int size)
{
    // A size of zero or below falls back to 10 points.
    QFont f(name, size > 0 ? size : 10);
    // The shop's printouts name Windows fonts; where they are missing the
    // fallback must still carry Chinese.
    f.setFamilies({name, QString::fromLatin1(DefaultReportFont)});
    return f;
}

ListReportBuilder::Fonts ListReportBuilder::readTuning(const QString &basePath)
{
    Fonts fonts;
    // The tuning file sits next to the settings; without it every font stays at the Fonts defaults
    // and no height is added.
    const QString path = basePath + QStringLiteral("_特殊.txt");
    if (!QFile::exists(path))
        return fonts;
    const IniFile ini(path);
    const QString section = QStringLiteral("PrintFont");
    // The added height is read from its own section; the fonts default to 11, 10 and 10 points.
    fonts.addHeight = ini.readInteger(QStringLiteral("PrintAdd"), QStringLiteral("AddHeight"), 0);
    fonts.title = Fonts::font(ini.readString(section, QStringLiteral("NameFontName"), QStringLiteral("黑体")),
                              ini.readInteger(section, QStringLiteral("NameFontSize"), 11));
    fonts.data = Fonts::font(ini.readString(section, QStringLiteral("DataFontName"), QStringLiteral("黑体")),
                             ini.readInteger(section, QStringLiteral("DataFontSize"), 10));
    fonts.sum = Fonts::font(ini.readString(section, QStringLiteral("SumFontName"), QStringLiteral("黑体")),
                            ini.readInteger(section, QStringLiteral("SumFontSize"), 10));
    return fonts;
}

QString ListReportBuilder::nextName(const char *prefix)
{
    // One counter serves every prefix, so names such as Memo1 and Line2 never repeat within one
    // builder.
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(++m_objectNumber);
}

int ListReportBuilder::addTitleLine(ReportBand &band, const QString &line, int y, int height, const QFont &font,
                                    const QColor &color)
{
    // x advances across the whole line, shared by grouped and ungrouped parts.
    int x = 0;
    bool anyText = false;
    int firstLine = -1;   // thickness of the first line item

    const auto addText = [&](int at, int width, const QString &text, bool selfSizing) {
        ReportObject &o = band.addText(nextName("Memo"), ru(at), ru(y), ru(width), ru(height), text);
        o.font = font;
        o.textColor = color;
        o.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        o.autoWidth = selfSizing;
        anyText = true;
    };

    // Handles the items of one part; a group joins its texts into one object.
    const auto handle = [&](const QString &part, bool group) {
        const int groupX = x;
        QString groupText;
        bool groupHasText = false;
        // Items are joined by '+'. "w,item" fixes the width and turns self-sizing off; a
        // non-numeric w keeps 65 but still turns it off.
        for (QString item : part.split(QLatin1Char('+'))) {
            if (item.isEmpty())
                continue;
            int width = 65;
            bool selfSizing = true;
            // Only the first comma splits, so commas after it stay in the item.
            const qsizetype comma = item.indexOf(QLatin1Char(','));
            if (comma >= 0) {
                bool ok = false;
                const int w = item.left(comma).trimmed().toInt(&ok);
                selfSizing = false;
                if (ok)
                    width = w;
                item = item.mid(comma + 1);
            }
            QString text;
            bool isText = true;
            // LINE(thickness;offset) draws a horizontal line at y + offset + 1 as wide as the
            // item; an empty thickness means 1.
            if (item.startsWith(QLatin1String("LINE"), Qt::CaseInsensitive)) {
                const QStringList args = argumentsOf(item, 4).split(QLatin1Char(';'));
                const int thickness = args.value(0).trimmed().isEmpty() ? 1 : toInteger(args.value(0));
                const int offset = args.size() > 1 ? toInteger(args.at(1)) : 0;
                ReportObject &l = band.addLine(nextName("Line"), ru(x), ru(y + offset + 1), ru(width), Mm());
                l.lineWidth = ru(thickness);
                if (firstLine < 0)
                    firstLine = thickness;
                x += width;
                isText = false;
            } else if (item.startsWith(QLatin1String("SPACE"), Qt::CaseInsensitive)) {
                x += toInteger(argumentsOf(item, 5));
                isText = false;
            } else if (item.startsWith(QLatin1Char('['))) {
                // Brackets are dropped by position: "[abc]" gives "abc".
                text = item.mid(1, item.size() - 2);
            } else if (item.startsWith(QLatin1String("COMPANY"), Qt::CaseInsensitive)) {
                text = m_company;
            } else if (item.startsWith(QLatin1String("PAGE"), Qt::CaseInsensitive)) {
                // Page-number placeholders that the report engine fills in.
                text = QStringLiteral("[Page#]/[TotalPages#]");
            } else {
                // A field of the master row; the picker spaces such fields itself.
                const QString field = QStringLiteral("[frxDBMaster.\"%1\"]").arg(item);
                if (group) {
                    groupText += field;
                    groupHasText = true;
                } else {
                    addText(x, width, field, selfSizing);
                }
                // continue skips the x advance, so the next item starts where the field did.
                continue;
            }
            if (!isText)
                continue;
            if (group) {
                groupText += text;
                groupHasText = true;
            } else {
                addText(x, width, text, selfSizing);
            }
            x += width;
        }
        // A group's texts become one self-sizing object, 200 units wide, at the x where the group
        // began.
        if (group && groupHasText)
            addText(groupX, 200, groupText, true);
    };

    QString rest = line;
    // Braces split the line: in "A+{B+C}+D", "A" is handled plainly, "B+C" as a group, then "+D",
    // whose empty first item is skipped.
    while (!rest.isEmpty()) {
        const qsizetype open = rest.indexOf(QLatin1Char('{'));
        const qsizetype close = rest.indexOf(QLatin1Char('}'));
        if (close >= 0 && (open < 0 || close < open)) {
            handle(rest.left(close), true);
            rest = rest.mid(close + 1);
        } else if (open >= 0) {
            // The joining character before "{" belongs to neither side.
            handle(rest.left(qMax<qsizetype>(0, open - 1)), false);
            rest = rest.mid(open + 1);
        } else {
            handle(rest, false);
            rest.clear();
        }
    }
    // A line with text takes its given height; a line of only lines takes the first thickness plus
    // 1; an empty result adds no height.
    if (anyText)
        return height;
    return firstLine >= 0 ? firstLine + 1 : 0;
}

int ListReportBuilder::addColumn(int x, const ListColumn &c, ReportBand *titles, ReportBand &data,
                                 ReportBand *pageTotals, ReportBand *grandTotals)
{
    // A refused formula has an empty function and no text, so its total cells stay blank.
    const TotalFormula total = TotalFormula::read(c.expr, c.kind);
    const DisplayFormat format = cellFormat(c);
    const Qt::Alignment align = horizontalAlignment(c.align);
    if (titles) {
        ReportObject &t = titles->addText(nextName("Memo"), ru(x), Mm(), ru(c.width), ru(titleHeight()), c.title);
        t.alignment = Qt::AlignCenter;
        t.wordWrap = titleWraps(c.wrap);
        t.frame = ReportObject::AllSides;
        t.font = m_fonts.title;
    }
    ReportObject &d = data.addText(nextName("Memo"), ru(x), Mm(), ru(c.width), ru(dataHeight()), cellText(c));
    d.alignment = align | Qt::AlignVCenter;
    d.wordWrap = dataWraps(c.wrap);
    d.frame = ReportObject::AllSides;
    d.font = m_fonts.data;
    d.format = format;
    // One wrapping column is enough to let the whole data row grow.
    data.stretch = data.stretch || d.wordWrap;

    const auto totalCell = [&](ReportBand &band, int height, bool pageTotal) {
        ReportObject &o = band.addText(nextName("Memo"), ru(x), Mm(), ru(c.width), ru(height), QString());
        o.frame = ReportObject::AllSides;
        o.font = m_fonts.sum;
        o.format = totalFormat(c);
        if (total.isText) {
            o.text = total.text;
            // The first text total in the page totals is replaced by the page-total title, once
            // per builder.
            if (pageTotal && !m_pageTotalTitleUsed) {
                o.text = QStringLiteral("页计");
                m_pageTotalTitleUsed = true;
            }
            o.alignment = Qt::AlignCenter;
            o.format = DisplayFormat();
            return;
        }
        if (total.function.isEmpty())
            return;
        // A count is of the list's rows, as its footer counts them, filled or not.
        o.text = total.function.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("[COUNT(%1)]").arg(data.name)
            : QStringLiteral("[%1(<frxDBDetail.\"%2\">)]").arg(total.function, c.fieldName);
        o.alignment = align | Qt::AlignVCenter;
    };
    if (pageTotals)
        totalCell(*pageTotals, dataHeight(), true);
    if (grandTotals)
        totalCell(*grandTotals, summaryHeight(), false);
    return c.width;
}

// When the current dataset has the field, its kind and list format replace the stored ones;
// otherwise the stored kind stays and no list format is set.
void ListReportBuilder::takeListFormats(QList<ListColumn> &columns, DataSet *detail)
{
    for (ListColumn &c : columns)
        if (const Field *f = detail && detail->isActive() ? detail->findField(c.fieldName) : nullptr) {
            c.kind = fieldPrintKind(*f);
            c.listFormat = listDisplayFormat(*f);
        }
}

void ListReportBuilder::placeColumns(QList<ListColumn> &columns, int room, DataSet *detail, ReportBand *titles,
                                     ReportBand &data, ReportBand *pageTotals, ReportBand *grandTotals, int x)
{
    takeListFormats(columns, detail);
    // Needs are measured with the builder's fonts after the kinds are known; widths are then
    // fitted to the room.
    const QList<ColumnNeed> needs = neededWidths(columns, m_fonts, detail);
    fitColumns(columns, room, needs);
    for (int i = 0; i < columns.size(); ++i) {
        // A title or value wider than its column wraps, and its row grows with it.
        if (columns.at(i).width < needs.at(i).full) {
            data.stretch = true;
            if (titles)
                titles->stretch = true;
        }
    }
    // Columns are laid side by side from x, each starting where the previous one ended.
    for (const ListColumn &c : std::as_const(columns))
        x += addColumn(x, c, titles, data, pageTotals, grandTotals);
}

void ListReportBuilder::build(const QString &reportName, const PrintSettings &s, const QList<ListColumn> &columns,
                              DataSet *detail)
{
    Q_UNUSED(reportName);
    ReportPage &page = m_design.page;
    page = s.page();

    ReportBand &header = m_design.addBand(ReportBand::PageHeader, QStringLiteral("PageHeader1"), Mm());
    ReportBand &titles = m_design.addBand(ReportBand::ColumnHeader, QStringLiteral("ColumnHeader1"), ru(titleHeight()));
    ReportBand &data = m_design.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), ru(dataHeight()));
    data.dataSource = QStringLiteral("frxDBDetail");
    // Page totals exist only with columnFooter, grand totals only with printExpr; addColumn skips
    // a null band.
    ReportBand *pageTotals = s.columnFooter
        ? &m_design.addBand(ReportBand::ColumnFooter, QStringLiteral("ColumnFooter1"), ru(dataHeight()))
        : nullptr;
    ReportBand *grandTotals = s.printExpr
        ? &m_design.addBand(ReportBand::ReportSummary, QStringLiteral("ReportSummary1"), ru(summaryHeight()))
        : nullptr;
    ReportBand &footer = m_design.addBand(ReportBand::PageFooter, QStringLiteral("PageFooter1"), Mm());

    // Each non-empty line stacks below the previous one, and the lambda returns the next free y.
    const auto stack = [this](ReportBand &band, const PrintLineSettings &l, int y) {
        const QFont font = Fonts::font(l.fontName, l.fontSize);
        const QColor color = colorFromName(l.fontColor);
        for (const QString &line : l.lines)
            if (!line.isEmpty())
                y += addTitleLine(band, line, y, l.height, font, color);
        return y;
    };
    // Title, subtitle and header stack in one page-header band whose height is their sum.
    int y = stack(header, s.title, 0);
    y = stack(header, s.subtitle, y);
    y = stack(header, s.header, y);
    header.height = ru(y);
    const int footerY = stack(footer, s.footer, 0);
    // An empty footer still takes 5 report units.
    footer.height = ru(footerY > 0 ? footerY : 5);

    // A copy, because placing the columns changes their kinds, formats and widths.
    QList<ListColumn> fitted = columns;
    placeColumns(fitted, columnRoom(page), detail, &titles, data, pageTotals, grandTotals, ColumnsLeft);
}

QString ListReportBuilder::cellText(const ListColumn &c)
{
    return QStringLiteral("[frxDBDetail.\"%1\"]").arg(c.fieldName);
}

DisplayFormat ListReportBuilder::cellFormat(const ListColumn &c)
{
    // A tick column's expression formats its cells: "/,√" gives the format ",√", so each ticked
    // cell prints √.
    if (c.kind == 3) {   // the list shows a box: the ticks print as the expression says
        const TotalFormula total = TotalFormula::read(c.expr, c.kind);
        if (total.hasFormat)
            return total.format;
    }
    return c.listFormat;
}

DisplayFormat ListReportBuilder::totalFormat(const ListColumn &c)
{
    const TotalFormula total = TotalFormula::read(c.expr, c.kind);
    // A tick format is meant for cells, never for totals.
    if (total.hasFormat && total.format.kind != DisplayFormat::Boolean)
        return total.format;
    // A count is a number of rows, whatever the column holds.
    if (total.function.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0)
        return {};
    return c.listFormat;
}

int ListReportBuilder::columnRoom(const ReportPage &page)
{
    // The printable width is floored to whole report units, less the left offset where the columns
    // start.
    const Mm room = page.width() - page.leftMargin - page.rightMargin;
    return int(std::floor(Units::toReportUnits(room))) - ColumnsLeft;
}

QList<ListColumn> columnsFromPrintFields(DataSet &pf)
{
    QList<ListColumn> out;
    // The current record is bookmarked and restored, so walking the list doesn't move its cursor.
    const DataSet::Bookmark mark = pf.isEmpty() ? DataSet::Bookmark() : pf.bookmark();
    for (pf.first(); !pf.eof(); pf.next()) {
        ListColumn c;
        c.fieldName = pf.fieldByName(QStringLiteral("FieldName")).asString();
        c.title = pf.fieldByName(QStringLiteral("DispName")).asString();
        c.width = int(pf.fieldByName(QStringLiteral("Width")).asInteger());
        c.kind = int(pf.fieldByName(QStringLiteral("Kind")).asInteger());
        c.align = pf.fieldByName(QStringLiteral("Align")).asString();
        c.wrap = pf.fieldByName(QStringLiteral("Wrap")).asString();
        c.expr = pf.fieldByName(QStringLiteral("Expr")).asString();
        out.append(c);
    }
    if (!pf.isEmpty() && pf.bookmarkValid(mark))
        pf.gotoBookmark(mark);
    return out;
}

QList<ListColumn> columnsFromSettings(const PrintSettings &s)
{
    return columnsFromSettings(s.columns);
}

QList<ListColumn> columnsFromSettings(const QList<PrintColumnSettings> &stored)
{
    QList<ListColumn> out;
    // Only columns marked for print are kept, in their stored order.
    for (const PrintColumnSettings &p : stored)
        if (p.isPrint)
            out.append({p.dispName, p.fieldName, p.align, p.wrap, p.expr, p.width, p.kind, {}});
    return out;
}

PrintColumnSettings printColumnOf(const Field &f, bool print)
{
    const FieldPrintRule rule = fieldPrintRule(f);
    PrintColumnSettings c;
    c.dispName = (f.displayLabel.isEmpty() ? f.fieldName() : f.displayLabel).trimmed();
    c.width = fieldPrintWidth(f);
    c.isPrint = print;
    c.align = rule.align;
    // Tick fields get a blank unticked text and √ for ticked.
    c.expr = f.type() == Field::Boolean ? QStringLiteral("/,√") : QString();
    c.fieldName = f.fieldName();
    c.kind = rule.kind;
    return c;
}

QStringList plainFieldNames(const DataSet &data)
{
    QStringList out;
    for (const Field *f : data.fields())
        if (f->tag == 0 && !f->secret)
            out << f->fieldName();
    return out;
}

MatchedColumns matchColumns(const QList<PrintColumnSettings> &stored, const QStringList &known, const DataSet &data,
                            const std::function<bool(const Field &)> &shown)
{
    MatchedColumns m;
    QSet<QString> named;
    // Names are compared in lower case, so letter case never separates a stored name from the
    // current field.
    for (const QString &k : known)
        named.insert(k.toLower());
    for (int i = 0; i < stored.size(); ++i) {
        const PrintColumnSettings &c = stored.at(i);
        const QString fieldName = c.fieldName.trimmed();
        // A blank field name never matches, even when the dataset has a field of that name.
        const Field *f = fieldName.isEmpty() ? nullptr : data.findField(fieldName);
        if (!f) {
            // A dropped column is reported by its title, else its field name, else its position
            // counted from 1.
            m.dropped << (!c.dispName.trimmed().isEmpty() ? c.dispName.trimmed()
                          : !fieldName.isEmpty()          ? fieldName
                                                          : QStringLiteral("第%1列").arg(i + 1));
            continue;
        }
        PrintColumnSettings kept = c;
        // A kind of 0 is refilled from the field, which for a text field gives 0 again.
        if (kept.kind == 0)
            kept.kind = fieldPrintRule(*f).kind;
        m.columns << kept;
        named.insert(f->fieldName().toLower());
    }
    // Fields named in the stored columns or the known list are not added again; each remaining
    // plain field is appended.
    for (const QString &name : plainFieldNames(data))
        if (!named.contains(name.toLower())) {
            // The name comes from data's own fields, so the lookup finds it.
            const Field &f = *data.findField(name);
            m.columns << printColumnOf(f, shown ? shown(f) : f.visible);
        }
    return m;
}

QList<ListColumn> columnsFromFields(const DataSet &ds)
{
    QList<ListColumn> out;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field &f = ds.field(i);
        if (!f.visible)
            continue;
        const FieldPrintRule rule = fieldPrintRule(f);
        ListColumn c;
        c.title = (f.displayLabel.isEmpty() ? f.fieldName() : f.displayLabel).trimmed();
        c.fieldName = f.fieldName();
        c.width = fieldPrintWidth(f);
        c.align = rule.align;
        c.kind = rule.kind;
        c.wrap = QStringLiteral("不换行");
        // Tick fields print × when unticked and √ when ticked.
        if (f.type() == Field::Boolean)
            c.expr = QStringLiteral("/×,√");
        out.append(c);
    }
    return out;
}

void setStoredDesignLoader(StoredDesignLoader loader)
{
    // An empty loader means no stored design is ever used.
    storedDesignLoader() = std::move(loader);
}

namespace {
ReportEngineSetup &engineSetup()
{
    static ReportEngineSetup setup;
    return setup;
}
} // namespace

void setReportEngineSetup(ReportEngineSetup setup)
{
    engineSetup() = std::move(setup);
}

void setUpReportEngine(ReportEngine &engine)
{
    // An empty setup leaves the engine untouched.
    if (engineSetup())
        engineSetup()(engine);
}

void completeStoredDesign(ReportDesign &design, DataSet *printFields, const QString &companyName, DataSet *detail)
{
    // Only an object named COMPANY gets the company name; a design without one is left as it is.
    if (ReportObject *company = design.object(QStringLiteral("COMPANY")))
        company->text = companyName;
    // Columns are added only to designs with this data band and only from an active print-field
    // list.
    ReportBand *data = design.band(QStringLiteral("MasterDataYM"));
    if (!data || !printFields || !printFields->isActive())
        return;
    ListReportBuilder builder(design, ListReportBuilder::Fonts(), companyName);
    QList<ListColumn> columns = columnsFromPrintFields(*printFields);
    // The room plus the left offset is the full printable width, since columns here start at x 0;
    // bands the design lacks come back null and are skipped.
    builder.placeColumns(columns, ListReportBuilder::columnRoom(design.page) + ListReportBuilder::ColumnsLeft, detail,
                         design.band(QStringLiteral("ColumnHeader1")), *data, design.band(QStringLiteral("ColumnFooter1")),
                         design.band(QStringLiteral("ReportSummary1")), 0);
}

ListPrintSource prepareListReport(const QString &reportName, DataSet *detail, DataSet *printFields)
{
    const QString base = printBasePath(reportName);
    const ListReportBuilder::Fonts fonts = ListReportBuilder::readTuning(base);
    ListPrintSource source;
    // The loader fills source.design in place and reports through its result whether a design was
    // found.
    if (!PrintUseTempSettings && storedDesignLoader() && storedDesignLoader()(reportName, base, source.design)) {
        // A stored design without a single band would print blank pages: the
        // list is built as if none were stored.
        if (!source.design.bands().empty()) {
            source.stored = true;
            completeStoredDesign(source.design, printFields, SysParams.CompanyName, detail);
            return source;
        }
        // Reset, so nothing the loader put in the empty design is carried into the built one.
        source.design = ReportDesign();
    }
    // The temporary settings come from the .tmp file and the saved ones from .dat.
    const QString file = base + (PrintUseTempSettings ? QStringLiteral(".tmp") : QStringLiteral(".dat"));
    QString error;
    const IniFile ini(file);
    PrintSettings settings = PrintSettings::read(ini, reportName, PrintSettings::ForPrint, SysParams.CompanyName, &error);
    // A settings error stops printing with its message.
    if (!error.isEmpty())
        throw ListPrintError(error);

    QList<ListColumn> columns;
    // The print-field list counts only when it is filled and belongs to this report.
    const bool listFilled = printFields && printFields->isActive() && !printFields->isEmpty()
        && PrintFieldsReportName == reportName;
    // printByField above 0 always prefers the list; below 0 prefers it only when no columns are
    // stored; 0 never does.
    const bool byField = settings.printByField > 0 || (settings.printByField < 0 && settings.columns.isEmpty());
    if (listFilled && byField)
        columns = columnsFromPrintFields(*printFields);
    else if (!settings.columns.isEmpty() && detail && detail->isActive()) {
        // Stored for the list as it was: matched to what it holds now.
        const bool listKnown = PrintFieldsReportName == reportName;
        // A field that is new to the stored columns prints when visible and, if the list belongs
        // to this report, also shown there.
        const MatchedColumns matched = matchColumns(settings.columns, settings.dataFields, *detail, [listKnown](const Field &f) {
            return f.visible && (!listKnown || PrintFieldsShown.contains(f.fieldName(), Qt::CaseInsensitive));
        });
        columns = columnsFromSettings(matched.columns);
        source.droppedColumns = matched.dropped;
    } else if (!settings.columns.isEmpty()) {
        // Without an active dataset the stored columns print exactly as stored.
        columns = columnsFromSettings(settings);
    }
    else if (detail && detail->isActive())
        columns = columnsFromFields(*detail);
    // A secret never goes on paper, whichever list named its column.
    columns.removeIf([detail](const ListColumn &c) {
        // Without an active dataset nothing can be looked up, so no column is removed.
        const Field *f = detail && detail->isActive() ? detail->findField(c.fieldName) : nullptr;
        return f && f->secret;
    });

    // The builder writes straight into source.design, which the caller receives with any dropped
    // column names.
    ListReportBuilder builder(source.design, fonts, SysParams.CompanyName);
    builder.build(reportName, settings, columns, detail);
    return source;
}
