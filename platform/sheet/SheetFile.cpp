#include "platform/sheet/SheetFile.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/sheet/XlsStream.h"
#include "platform/text/Gbk.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

QString cannotRead(const QString &path, const QString &why)
{
    return QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), why);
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
        m_names = WorkbookReader::sheetNamesOf(path);
        if (m_names.isEmpty())
            m_names << QStringLiteral("Sheet1");
    } else if (magic.startsWith(QByteArray::fromHex("D0CF11E0"))) {
        m_kind = Xls;
        // One run of the reading program gives every sheet.
        XlsBook book;
        try {
            book = XlsStream::read(path);
        } catch (const SheetError &e) {
            throw SheetError(cannotRead(path, e.message()));
        }
        m_names = book.names;
        m_xlsErrors = book.sheetErrors;
        for (auto &rows : book.sheets)
            m_sheets << std::make_shared<QList<QVariantList>>(std::move(rows));
    } else {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix.startsWith(QLatin1String("xl")))
            throw SheetError(cannotRead(path, QStringLiteral("不是Excel工作簿")));
        m_kind = Text;
        m_names << QFileInfo(path).completeBaseName();
    }
    // Other sheets are read on first use.
    while (m_sheets.size() < m_names.size())
        m_sheets << nullptr;
}

SheetFile::~SheetFile() = default;

const QList<QVariantList> &SheetFile::rows(int sheet)
{
    if (sheet < 0 || sheet >= m_sheets.size())
        throw SheetError(cannotRead(m_path, QStringLiteral("没有第%1个工作表").arg(sheet + 1)));
    if (m_kind == Xls && !m_xlsErrors.value(sheet).isEmpty())
        throw SheetError(cannotRead(m_path, m_xlsErrors.at(sheet)));
    if (!m_sheets.at(sheet)) {
        auto rows = std::make_shared<QList<QVariantList>>();
        if (m_kind == Xlsx) {
            *rows = WorkbookReader(m_path, sheet).rows();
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
