/*
 * Builds an .xlsx file through libxlsxwriter. The constructor opens the workbook and its two date
 * formats, and each write goes to the sheet added last; the first write made with no sheet adds an
 * untitled one. Column widths are gathered per sheet as cells are written. They are laid onto a
 * sheet only when the next sheet is added or on close(), because m_widths and m_fixedWidths are
 * cleared for each new sheet. close() hands the book to workbook_close; a writer destroyed without
 * it still closes the book and removes the file.
 */
#include "platform/sheet/WorkbookWriter.h"
#include "platform/sheet/SheetError.h"
#include <xlsxwriter.h>
#include <cmath>

namespace {

// Widths beyond this make a sheet unreadable; long texts wrap off-screen anyway.
constexpr int MaxAutoWidth = 60;

// What one cell holds at most; a longer text would refuse the whole workbook.
constexpr int MaxCellText = 32767;

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

} // namespace

WorkbookWriter::WorkbookWriter(const QString &path)
    : m_path(path)
{
    // Zero-initialized so every option not set here keeps the library's default; zip64 lets the
    // archive grow past the limits of a plain zip.
    lxw_workbook_options options{};
    options.use_zip64 = LXW_TRUE;
    const QByteArray p = utf8(path);
    m_book = workbook_new_opt(p.constData(), &options);
    if (!m_book)
        throw SheetError(QStringLiteral("无法创建文件 %1").arg(path));
    m_dateFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateFormat, "yyyy-mm-dd");
    m_dateTimeFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
}

WorkbookWriter::~WorkbookWriter()
{
    if (m_book) {
        // Closing is the only way to free the book; a half-written file is removed.
        workbook_close(m_book);
        // Reached only when close() never took the book, so whatever the library wrote is not left
        // behind as a finished workbook.
        QFile::remove(m_path);
    }
}

QString WorkbookWriter::sheetTitle(const QString &name)
{
    QString t = name;
    for (QChar c : QStringLiteral("[]:*?/\\"))
        t.replace(c, QLatin1Char('_'));
    // Cut before the quote checks, so a quote that becomes the last of the 31 characters is still
    // replaced: "'Q1'" becomes "_Q1_", and "a/b" becomes "a_b".
    t = t.left(31);
    if (t.startsWith(QLatin1Char('\'')))
        t[0] = QLatin1Char('_');
    if (t.endsWith(QLatin1Char('\'')))
        t[t.size() - 1] = QLatin1Char('_');
    // An empty title, or one of spaces only, becomes "Sheet1"; this is also the title a sheet gets
    // when a write adds it.
    if (t.trimmed().isEmpty())
        t = QStringLiteral("Sheet1");
    return t;
}

QString WorkbookWriter::cellText(const QString &text)
{
    if (text.size() <= MaxCellText)
        return text;
    int n = MaxCellText;
    // A high surrogate at the cut would lose its low half, so the text keeps 32,766 units instead.
    if (text.at(n - 1).isHighSurrogate())   // never half a character
        --n;
    return text.left(n);
}

int WorkbookWriter::displayWidth(const QString &text)
{
    int w = 0;
    for (QChar c : text)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

void WorkbookWriter::addSheet(const QString &title)
{
    // Widths gathered for the previous sheet must reach it before m_sheet moves on and the vectors
    // are cleared.
    applyWidths();
    const QByteArray t = utf8(sheetTitle(title));
    m_sheet = workbook_add_worksheet(m_book, t.constData());
    if (!m_sheet)
        throw SheetError(QStringLiteral("无法添加工作表 %1").arg(title));
    m_widths.clear();
    m_fixedWidths.clear();
}

void WorkbookWriter::noteWidth(int col, int width)
{
    if (col >= m_widths.size())
        m_widths.resize(col + 1, 0);
    m_widths[col] = std::max(m_widths[col], width);
}

void WorkbookWriter::writeText(int row, int col, const QString &text)
{
    if (!m_sheet)
        addSheet(QString());
    // The sheet is still added, so writing only empty texts leaves an empty sheet rather than
    // none.
    if (text.isEmpty())
        return;
    const QString cell = cellText(text);
    const QByteArray t = utf8(cell);
    const lxw_error e = worksheet_write_string(m_sheet, row, lxw_col_t(col), t.constData(), nullptr);
    if (e != LXW_NO_ERROR)
        throw SheetError(QString::fromUtf8(lxw_strerror(e)));
    noteWidth(col, displayWidth(cell));
}

void WorkbookWriter::writeNumber(int row, int col, double value)
{
    if (!m_sheet)
        addSheet(QString());
    const lxw_error e = worksheet_write_number(m_sheet, row, lxw_col_t(col), value, nullptr);
    if (e != LXW_NO_ERROR)
        throw SheetError(QString::fromUtf8(lxw_strerror(e)));
    // The width comes from up to 15 significant digits: 0.1 counts 3, 1234567 counts 7.
    noteWidth(col, displayWidth(QString::number(value, 'g', 15)));
}

void WorkbookWriter::writeDateTime(int row, int col, const QDateTime &value)
{
    if (!m_sheet)
        addSheet(QString());
    if (!value.isValid())
        return;
    const QDate d = value.date();
    const QTime t = value.time();
    lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
    // Midnight means a date alone: it gets the "yyyy-mm-dd" format and a noted width of 10, and
    // anything else gets the 19 characters of the date-time format. Seconds are passed whole, so
    // milliseconds are dropped.
    const bool dateOnly = t == QTime(0, 0);
    const lxw_error e = worksheet_write_datetime(m_sheet, row, lxw_col_t(col), &dt,
                                                 dateOnly ? m_dateFormat : m_dateTimeFormat);
    if (e != LXW_NO_ERROR)
        throw SheetError(QString::fromUtf8(lxw_strerror(e)));
    noteWidth(col, dateOnly ? 10 : 19);
}

void WorkbookWriter::write(int row, int col, const QVariant &value)
{
    // Null or invalid values leave the cell empty and add no sheet.
    if (value.isNull() || !value.isValid())
        return;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        writeNumber(row, col, value.toDouble());
        break;
    case QMetaType::Bool:
        writeNumber(row, col, value.toBool() ? 1 : 0);
        break;
    case QMetaType::QDateTime:
        writeDateTime(row, col, value.toDateTime());
        break;
    case QMetaType::QDate:
        writeDateTime(row, col, value.toDate().startOfDay());
        break;
    default:
        writeText(row, col, value.toString());
    }
}

void WorkbookWriter::setColumnWidth(int col, double characters)
{
    if (!m_sheet)
        addSheet(QString());
    if (col >= m_fixedWidths.size())
        m_fixedWidths.resize(col + 1, -1);
    m_fixedWidths[col] = characters;
}

void WorkbookWriter::insertPicture(int row, int col, const QByteArray &image, double xScale, double yScale)
{
    if (!m_sheet)
        addSheet(QString());
    lxw_image_options options{};
    options.x_scale = xScale;
    options.y_scale = yScale;
    const lxw_error e = worksheet_insert_image_buffer_opt(m_sheet, row, lxw_col_t(col),
                                                          reinterpret_cast<const unsigned char *>(image.constData()),
                                                          size_t(image.size()), &options);
    if (e != LXW_NO_ERROR)
        throw SheetError(QString::fromUtf8(lxw_strerror(e)));
}

void WorkbookWriter::applyWidths()
{
    if (!m_sheet)
        return;
    const int n = std::max(m_widths.size(), m_fixedWidths.size());
    for (int c = 0; c < n; ++c) {
        double w = c < m_fixedWidths.size() ? m_fixedWidths[c] : -1;
        if (w < 0) {
            const int chars = c < m_widths.size() ? m_widths[c] : 0;
            if (chars == 0)
                continue;
            // Two characters of margin go on the noted width after it is capped: a 75-character
            // column gets 62, a 4-character one 6. Columns with neither a fixed nor a noted width
            // keep the sheet's default.
            w = std::min(chars, MaxAutoWidth) + 2;
        }
        worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), w, nullptr);
    }
}

void WorkbookWriter::close()
{
    if (!m_book)
        return;
    if (!m_sheet)
        addSheet(QString());
    applyWidths();
    lxw_workbook *book = m_book;
    // Cleared before workbook_close so the destructor never closes the same book again, whether
    // closing succeeds or throws.
    m_book = nullptr;
    m_sheet = nullptr;
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR) {
        QFile::remove(m_path);
        throw SheetError(QStringLiteral("无法写入文件 %1：%2").arg(m_path, QString::fromUtf8(lxw_strerror(e))));
    }
}
