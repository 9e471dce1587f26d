/*
 * Converts a report's print settings section of an IniFile to and from PrintSettings, and converts
 * colour names to and from QColor. read picks its defaults by Reader (print engine or dialog).
 * When a count passes kMaxCount, read throws the whole file away for defaults, and it records the
 * first IsPrint text that is not Boolean. Title and subtitle ("A", "B") keep one TS_0 text. Header
 * and footer ("1", "2") keep TSCount as the last index, followed by TS_0…TS_n. Columns are keyed
 * from 1 ("1_Width"), up to ColCount. page turns the stored tenths of a millimetre into a
 * ReportPage.
 */
#include "foundation/PrintSettings.h"
#include "platform/ini/IniFile.h"
#include <cmath>

namespace {

struct NamedColor {
    const char *name;
    QRgb rgb;
};

// The order matters. colorFromName takes the first name that matches, and colorName returns the
// first entry with an equal colour while skipping clBlack, so black is written as clWindowText.
const NamedColor kColors[] = {
    {"clWindowText", qRgb(0, 0, 0)},     {"clBlack", qRgb(0, 0, 0)},         {"clMaroon", qRgb(128, 0, 0)},
    {"clGreen", qRgb(0, 128, 0)},        {"clOlive", qRgb(128, 128, 0)},     {"clNavy", qRgb(0, 0, 128)},
    {"clPurple", qRgb(128, 0, 128)},     {"clTeal", qRgb(0, 128, 128)},      {"clGray", qRgb(128, 128, 128)},
    {"clSilver", qRgb(192, 192, 192)},   {"clRed", qRgb(255, 0, 0)},         {"clLime", qRgb(0, 255, 0)},
    {"clYellow", qRgb(255, 255, 0)},     {"clBlue", qRgb(0, 0, 255)},        {"clFuchsia", qRgb(255, 0, 255)},
    {"clAqua", qRgb(0, 255, 255)},       {"clWhite", qRgb(255, 255, 255)},
};

// The dialog's paper is at most 100 cm long or wide, which holds no more than
// 1,000 columns or lines of 1 mm: a file that counts more is damaged.
constexpr int kMaxCount = 1000;

// Boolean texts as the class library writes and reads them.
bool parseBoolText(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    // Accepts True/False in any case, 1, -1 and 0. Anything else, an empty text included, clears
    // *ok and reads as false.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1") || t == QLatin1String("-1"))
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    *ok = false;
    return false;
}

PrintLineSettings readLine(const IniFile &f, const QString &r, const QString &prefix, PrintLineSettings def,
                           bool numbered, bool keepEmpty)
{
    PrintLineSettings l = def;
    if (numbered) {
        l.lines.clear();
        const int last = f.readInteger(r, prefix + QStringLiteral("TSCount"), 0);
        // TSCount is the last index: 2 reads TS_0 to TS_2. A missing key gives 0, so only TS_0 is
        // read, and -1 (which writeLine stores for an empty list) reads nothing.
        for (int i = 0; i <= last; ++i) {
            const QString line = f.readString(r, prefix + QStringLiteral("TS_%1").arg(i));
            // Empty lines are dropped unless keepEmpty is set; read sets it for the print engine
            // only.
            if (!line.isEmpty() || keepEmpty)
                l.lines.append(line);
        }
    } else {
        // An unnumbered line keeps a single text, defaulting to the default's first line.
        l.lines = QStringList{f.readString(r, prefix + QStringLiteral("TS_0"), def.lines.value(0))};
    }
    l.height = f.readInteger(r, prefix + QStringLiteral("THeight"), def.height);
    l.fontName = f.readString(r, prefix + QStringLiteral("TFontName"), def.fontName);
    l.fontSize = f.readInteger(r, prefix + QStringLiteral("TFontSize"), def.fontSize);
    l.fontColor = f.readString(r, prefix + QStringLiteral("TFontColor"), def.fontColor);
    return l;
}

void writeLine(IniFile &f, const QString &r, const QString &prefix, const PrintLineSettings &l, bool numbered)
{
    if (numbered) {
        // Stores the last index, not the count, matching readLine's inclusive loop.
        f.writeInteger(r, prefix + QStringLiteral("TSCount"), int(l.lines.size()) - 1);
        for (int i = 0; i < l.lines.size(); ++i)
            f.writeString(r, prefix + QStringLiteral("TS_%1").arg(i), l.lines.at(i));
    } else {
        // Unnumbered texts are trimmed on writing; numbered lines are stored as they are.
        f.writeString(r, prefix + QStringLiteral("TS_0"), l.lines.value(0).trimmed());
    }
    f.writeInteger(r, prefix + QStringLiteral("THeight"), l.height);
    f.writeString(r, prefix + QStringLiteral("TFontName"), l.fontName);
    f.writeInteger(r, prefix + QStringLiteral("TFontSize"), l.fontSize);
    f.writeString(r, prefix + QStringLiteral("TFontColor"), l.fontColor);
}

} // namespace

PrintSettings PrintSettings::read(const IniFile &f, const QString &r, Reader reader, const QString &companyName,
                                  QString *error)
{
    const bool forPrint = reader == ForPrint;
    // ColCount is a count, so it may be 1000. TSCount is a last index, so 1000 already means 1,001
    // lines.
    if (f.readInteger(r, QStringLiteral("ColCount"), 0) > kMaxCount
        || f.readInteger(r, QStringLiteral("1TSCount"), 0) >= kMaxCount
        || f.readInteger(r, QStringLiteral("2TSCount"), 0) >= kMaxCount) {
        qWarning("Print settings of %s are damaged; the defaults apply", qPrintable(r));
        // Reading an empty file gives every reader default while keeping companyName and error;
        // its counts are 0, so the recursion ends there.
        return read(IniFile::fromBytes({}), r, reader, companyName, error);
    }
    PrintSettings s;
    s.useDefaultPaper = f.readBool(r, QStringLiteral("IsUseDefaultPaper"), true);
    s.paperName = f.readString(r, QStringLiteral("DefaultPaperName"), QStringLiteral("自定义纸张"));
    // The two readers default differently here, and below for isPrintByField, Width, IsPrint and
    // Align.
    s.pageLength = f.readInteger(r, QStringLiteral("PageLength"), forPrint ? 2970 : 2900);
    s.pageWidth = f.readInteger(r, QStringLiteral("PageWidth"), 2100);
    s.topMargin = f.readInteger(r, QStringLiteral("TopMargin"), 5);
    s.bottomMargin = f.readInteger(r, QStringLiteral("BottomMargin"), 5);
    s.leftMargin = f.readInteger(r, QStringLiteral("LeftMargin"), 8);
    s.rightMargin = f.readInteger(r, QStringLiteral("RightMargin"), 8);
    s.orientation = f.readInteger(r, QStringLiteral("Orientation"), 0);
    s.printExpr = f.readInteger(r, QStringLiteral("IsPrintExpr"), 0) != 0;
    s.columnFooter = f.readInteger(r, QStringLiteral("isColumnFooter"), 0) != 0;
    // The print engine's default of -1 marks the key as absent from the file.
    s.printByField = f.readInteger(r, QStringLiteral("isPrintByField"), forPrint ? -1 : 0);

    // The print engine's default title names the company, and the subtitle's default names the
    // report section.
    PrintLineSettings title{{forPrint ? QStringLiteral("Space(255)+[%1]").arg(companyName) : QStringLiteral("Space(255)+Company")},
                            22, QStringLiteral("黑体"), 14, QStringLiteral("clWindowText")};
    PrintLineSettings subtitle{{QStringLiteral("Space(310)+[%1]").arg(r)}, 20, QStringLiteral("黑体"), 12,
                               QStringLiteral("clWindowText")};
    s.title = readLine(f, r, QStringLiteral("A"), title, false, true);
    s.subtitle = readLine(f, r, QStringLiteral("B"), subtitle, false, true);
    s.header = readLine(f, r, QStringLiteral("1"), PrintLineSettings(), true, forPrint);
    s.footer = readLine(f, r, QStringLiteral("2"), PrintLineSettings(), true, forPrint);

    s.dataFields = f.readString(r, QStringLiteral("DataFields")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    const int count = f.readInteger(r, QStringLiteral("ColCount"), 0);
    for (int n = 1; n <= count; ++n) {
        const auto key = [n](const char *name) { return QStringLiteral("%1_%2").arg(n).arg(QLatin1String(name)); };
        PrintColumnSettings c;
        c.dispName = f.readString(r, key("DispName"));
        c.width = f.readInteger(r, key("Width"), forPrint ? 10 : 0);
        const QString isPrint = f.readString(r, key("IsPrint"), forPrint ? QStringLiteral("False") : QStringLiteral("True"));
        bool ok = false;
        c.isPrint = parseBoolText(isPrint, &ok);
        // An IsPrint text that is not Boolean falls back to true in the dialog and false in the
        // print engine. Only the first such error is kept, and only when the caller passed an
        // empty text.
        if (!ok) {
            c.isPrint = !forPrint;
            if (error && error->isEmpty())
                *error = QStringLiteral("“%1”不是有效的布尔值（%2）。").arg(isPrint, key("IsPrint"));
        }
        c.align = f.readString(r, key("Align"), forPrint ? QStringLiteral("Left") : QStringLiteral("左对齐"));
        c.wrap = f.readString(r, key("Wrap"), QStringLiteral("不换行"));
        c.expr = f.readString(r, key("Expr")).trimmed();
        c.fieldName = f.readString(r, key("FieldName"));
        c.kind = f.readInteger(r, key("Kind"), 0);
        s.columns.append(c);
    }
    return s;
}

void PrintSettings::write(IniFile &f, const QString &r) const
{
    f.setWriteThrough(false);
    for (int i = 0; i < columns.size(); ++i) {
        const PrintColumnSettings &c = columns.at(i);
        const auto key = [i](const char *name) { return QStringLiteral("%1_%2").arg(i + 1).arg(QLatin1String(name)); };
        f.writeString(r, key("DispName"), c.dispName);
        f.writeInteger(r, key("Width"), c.width);
        f.writeString(r, key("IsPrint"), c.isPrint ? QStringLiteral("True") : QStringLiteral("False"));
        f.writeString(r, key("Align"), c.align);
        f.writeString(r, key("Wrap"), c.wrap);
        f.writeString(r, key("Expr"), c.expr);
        f.writeString(r, key("FieldName"), c.fieldName);
        f.writeInteger(r, key("Kind"), c.kind);
    }
    // The columns go out as 1…size and ColCount is their number. read stops at ColCount, so
    // higher-numbered keys left in the file are not read.
    f.writeInteger(r, QStringLiteral("ColCount"), int(columns.size()));
    if (!dataFields.isEmpty())
        f.writeString(r, QStringLiteral("DataFields"), dataFields.join(QLatin1Char('|')));
    writeLine(f, r, QStringLiteral("1"), header, true);
    writeLine(f, r, QStringLiteral("2"), footer, true);
    writeLine(f, r, QStringLiteral("A"), title, false);
    writeLine(f, r, QStringLiteral("B"), subtitle, false);
    f.writeBool(r, QStringLiteral("IsUseDefaultPaper"), useDefaultPaper);
    f.writeString(r, QStringLiteral("DefaultPaperName"), paperName);
    f.writeInteger(r, QStringLiteral("PageLength"), pageLength);
    f.writeInteger(r, QStringLiteral("PageWidth"), pageWidth);
    f.writeInteger(r, QStringLiteral("TopMargin"), topMargin);
    f.writeInteger(r, QStringLiteral("BottomMargin"), bottomMargin);
    f.writeInteger(r, QStringLiteral("LeftMargin"), leftMargin);
    f.writeInteger(r, QStringLiteral("RightMargin"), rightMargin);
    // Orientation is stored as 1 or 0. printByField is stored as 1 only when positive, so the -1
    // default is written as 0.
    f.writeInteger(r, QStringLiteral("Orientation"), orientation ? 1 : 0);
    f.writeInteger(r, QStringLiteral("IsPrintExpr"), printExpr ? 1 : 0);
    f.writeInteger(r, QStringLiteral("isColumnFooter"), columnFooter ? 1 : 0);
    f.writeInteger(r, QStringLiteral("isPrintByField"), printByField > 0 ? 1 : 0);
}

ReportPage PrintSettings::page() const
{
    ReportPage page;
    if (!useDefaultPaper) {
        // Tenths of a millimetre are rounded to whole millimetres: 2100 gives 210 mm, and 2975
        // gives round(297.5) = 298 mm. With the default paper kept, the paper size stays as
        // ReportPage sets it.
        page.paperWidth = Mm(std::round(pageWidth / 10.0));
        page.paperHeight = Mm(std::round(pageLength / 10.0));
    }
    page.landscape = orientation != 0;
    page.topMargin = Mm(topMargin);
    page.bottomMargin = Mm(bottomMargin);
    page.leftMargin = Mm(leftMargin);
    page.rightMargin = Mm(rightMargin);
    return page;
}

QColor colorFromName(const QString &name)
{
    const QString t = name.trimmed();
    for (const NamedColor &c : kColors)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QColor(c.rgb);
    bool ok = false;
    // A leading "$" means hexadecimal; otherwise the text is read as decimal. An unparsable or
    // negative number reads as black.
    const qint64 v = t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok);
    if (!ok || v < 0)
        return Qt::black;
    // The number is 0x00BBGGRR.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QString colorName(const QColor &color)
{
    for (const NamedColor &c : kColors)
        if (color.rgb() == QColor(c.rgb).rgb() && qstrcmp(c.name, "clBlack") != 0)
            return QLatin1String(c.name);
    // Colours not in the table are written as eight uppercase hex digits in blue-green-red order:
    // QColor(255, 128, 0) gives "$000080FF".
    return QStringLiteral("$%1").arg((color.blue() << 16) | (color.green() << 8) | color.red(), 8, 16, QLatin1Char('0'))
        .toUpper();
}
