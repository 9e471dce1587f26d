#include "platform/sheet/SheetFile.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/text/Gbk.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <freexl.h>

namespace {

QString cannotRead(const QString &path, const QString &why)
{
    return QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), why);
}

class XlsHandle {
public:
    explicit XlsHandle(const QString &path)
    {
        const QByteArray p = QFile::encodeName(path);
        if (freexl_open(p.constData(), &m_handle) != FREEXL_OK)
            m_handle = nullptr;
    }
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

QVariant xlsValue(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return double(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return v.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATE:
        return QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd")),
                         QTime(0, 0));
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case FREEXL_CELL_TIME:
        return QDateTime(QDate(1899, 12, 30),
                         QTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("HH:mm:ss")));
    default:
        return {};
    }
}

QList<QVariantList> readXlsSheet(const QString &path, int sheet)
{
    XlsHandle h(path);
    if (!h.get() || freexl_select_active_worksheet(h.get(), unsigned(sheet)) != FREEXL_OK)
        throw SheetError(cannotRead(path, QStringLiteral("工作簿已损坏")));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(h.get(), &rows, &cols) != FREEXL_OK)
        throw SheetError(cannotRead(path, QStringLiteral("工作簿已损坏")));
    QList<QVariantList> out;
    out.reserve(int(rows));
    for (unsigned r = 0; r < rows; ++r) {
        QVariantList row;
        int used = 0;
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h.get(), r, c, &v) != FREEXL_OK)
                throw SheetError(cannotRead(path, QStringLiteral("第%1行第%2列无法读取").arg(r + 1).arg(c + 1)));
            const QVariant value = xlsValue(v);
            row << value;
            if (value.isValid())
                used = c + 1;
        }
        row.resize(used);
        out << row;
    }
    return out;
}

bool containsAll(const QString &text, const QStringList &titles)
{
    const QString firstLine = text.left(text.indexOf(QLatin1Char('\n')));
    for (const QString &t : titles)
        if (!firstLine.contains(t.trimmed()))
            return false;
    return true;
}

} // namespace

SheetFile::SheetFile(const QString &path, const QStringList &expectedTitles)
    : m_path(path), m_expected(expectedTitles)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SheetError(cannotRead(path, f.exists() ? f.errorString() : QStringLiteral("文件不存在")));
    const QByteArray magic = f.read(8);
    f.close();
    if (magic.startsWith("PK")) {
        m_kind = Xlsx;
        m_names = WorkbookReader(path).sheetNames();
        if (m_names.isEmpty())
            m_names << QStringLiteral("Sheet1");
    } else if (magic.startsWith(QByteArray::fromHex("D0CF11E0"))) {
        m_kind = Xls;
        XlsHandle h(path);
        if (!h.get())
            throw SheetError(cannotRead(path, QStringLiteral("工作簿已损坏")));
        unsigned int info = 0;
        if (freexl_get_info(h.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            throw SheetError(cannotRead(path, QStringLiteral("工作簿有密码保护")));
        unsigned int count = 0;
        freexl_get_info(h.get(), FREEXL_BIFF_SHEET_COUNT, &count);
        for (unsigned i = 0; i < count; ++i) {
            const char *name = nullptr;
            freexl_get_worksheet_name(h.get(), (unsigned short)i, &name);
            m_names << QString::fromUtf8(name);
        }
    } else {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix.startsWith(QLatin1String("xl")))
            throw SheetError(cannotRead(path, QStringLiteral("不是Excel工作簿")));
        m_kind = Text;
        m_names << QFileInfo(path).completeBaseName();
    }
    for (int i = 0; i < m_names.size(); ++i)
        m_sheets << nullptr;
}

SheetFile::~SheetFile() = default;

const QList<QVariantList> &SheetFile::rows(int sheet)
{
    if (sheet < 0 || sheet >= m_sheets.size())
        throw SheetError(cannotRead(m_path, QStringLiteral("没有第%1个工作表").arg(sheet + 1)));
    if (!m_sheets.at(sheet)) {
        auto rows = std::make_shared<QList<QVariantList>>();
        if (m_kind == Xlsx) {
            *rows = WorkbookReader(m_path, sheet).rows();
        } else if (m_kind == Xls) {
            *rows = readXlsSheet(m_path, sheet);
        } else {
            QFile f(m_path);
            if (!f.open(QIODevice::ReadOnly))
                throw SheetError(cannotRead(m_path, f.errorString()));
            try {
                *rows = parseDelimited(decodeText(f.readAll(), m_expected));
            } catch (const SheetError &e) {
                throw SheetError(cannotRead(m_path, e.message()));
            }
        }
        m_sheets[sheet] = rows;
    }
    return *m_sheets.at(sheet);
}

QString SheetFile::decodeText(const QByteArray &bytes, const QStringList &expectedTitles)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return d(bytes.mid(2));
    }
    const QString gbk = Gbk::toUnicode(bytes);
    if (expectedTitles.isEmpty() || containsAll(gbk, expectedTitles))
        return gbk;
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? gbk : text;
}

QList<QVariantList> SheetFile::parseDelimited(const QString &text)
{
    const int firstEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = text.left(firstEnd < 0 ? text.size() : firstEnd);
    const QChar sep = firstLine.contains(QLatin1Char('\t')) && !firstLine.contains(QLatin1Char(','))
        ? QLatin1Char('\t') : QLatin1Char(',');
    // A quote that does not pair up would swallow the rows after it, and a file
    // cut short loses its last record: both are refused rather than read in part.
    const auto damaged = [](int line, const QString &why) {
        return SheetError(QStringLiteral("第%1行%2，文件可能已损坏或不完整，未导入任何数据。").arg(line).arg(why));
    };
    QList<QVariantList> rows;
    QVariantList row;
    QString cell;
    bool quoted = false, wasQuoted = false, closed = false;
    int line = 1, rowLine = 1, quoteLine = 1, fields = 0, titleFields = -1;
    const int n = text.size();
    auto endCell = [&] {
        row << (cell.isEmpty() && !wasQuoted ? QVariant() : QVariant(cell));
        cell.clear();
        wasQuoted = closed = false;
        ++fields;
    };
    auto endRow = [&] {
        endCell();
        while (!row.isEmpty() && !row.last().isValid())
            row.removeLast();
        if (titleFields < 0)
            titleFields = int(row.size());
        rows << row;
        row.clear();
        fields = 0;
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                    closed = true;
                }
            } else {
                cell += c;
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                    if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                        cell += text.at(++i);
                    ++line;
                }
            }
        } else if (c == QLatin1Char('"') && cell.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            quoteLine = line;
        } else if (c == sep) {
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            rowLine = ++line;
        } else if (closed && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            // Blanks after a closing quote are no part of the value.
        } else if (closed) {
            throw damaged(quoteLine, QStringLiteral("的引号不成对"));
        } else {
            cell += c;
        }
    }
    if (quoted)
        throw damaged(quoteLine, QStringLiteral("的引号不成对"));
    if (!cell.isEmpty() || !row.isEmpty() || wasQuoted) {
        // Without a final line end a record short of the titles' columns was cut off.
        if (titleFields > 0 && fields + 1 < titleFields)
            throw damaged(rowLine, QStringLiteral("的记录不完整"));
        endRow();
    }
    return rows;
}
