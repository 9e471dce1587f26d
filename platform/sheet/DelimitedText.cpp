#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetRows.h"
#include "platform/text/Gbk.h"
#include <QStringDecoder>
#include <optional>

namespace {

// A quote that does not pair up would swallow the rows after it, and a file cut
// short loses its last record: both are refused rather than read in part.
SheetError damaged(qint64 line, const QString &why)
{
    return SheetError(QStringLiteral("第%1行%2，文件可能已损坏或不完整，未导入任何数据。").arg(line).arg(why));
}

SheetError tooLarge(qint64 line, const QString &why)
{
    return SheetError(QStringLiteral("第%1行：%2，未导入任何数据。").arg(line).arg(why));
}

// What a cell costs in memory: its place in the row and its text.
qint64 cellBytes(qsizetype characters)
{
    return qint64(sizeof(QVariant)) + (characters > 0 ? 2 * qint64(characters) + 32 : 0);
}

// The rows of the text it is fed piece by piece, as a state machine: a piece may
// end anywhere, between a carriage return and its line feed or between two
// quotes of a doubled one.
class Parser {
public:
    void feed(QStringView text)
    {
        if (!m_separator) {
            // The first line decides the separator: held until it is known.
            m_head += text;
            hold(0);
            const qsizetype end = m_head.indexOf(QLatin1Char('\n'));
            const QStringView firstLine = QStringView(m_head).left(end < 0 ? m_head.size() : end);
            if (!firstLine.contains(QLatin1Char(',')) && end < 0)
                return;
            decideSeparator(firstLine);
            const QString head = std::move(m_head);
            m_head.clear();
            run(head);
            return;
        }
        run(text);
    }

    QList<QVariantList> finish()
    {
        if (!m_separator) {
            decideSeparator(m_head);
            const QString head = std::move(m_head);
            m_head.clear();
            run(head);
        }
        if (m_quoteInQuoted) {
            m_quoteInQuoted = false;
            m_quoted = false;
            m_closed = true;
        }
        if (m_quoted)
            throw damaged(m_quoteLine, QStringLiteral("的引号不成对"));
        if (!m_cell.isEmpty() || !m_row.isEmpty() || m_wasQuoted) {
            // Without a final line end a record short of the titles' columns was cut off.
            if (m_titleFields > 0 && m_fields + 1 < m_titleFields)
                throw damaged(m_rowLine, QStringLiteral("的记录不完整"));
            endRow();
        }
        return std::move(m_rows);
    }

private:
    void decideSeparator(QStringView firstLine)
    {
        m_separator = firstLine.contains(QLatin1Char('\t')) && !firstLine.contains(QLatin1Char(',')) ? QLatin1Char('\t')
                                                                                                       : QLatin1Char(',');
    }

    // Memory held so far, with `more` bytes on the way; refused past the limit.
    void hold(qint64 more)
    {
        if (m_held + more + 2 * qint64(m_head.size() + m_cell.size()) > DelimitedText::MaxHeldBytes)
            throw tooLarge(m_rowLine, QStringLiteral("内容超过 %1 MB，文件太大").arg(DelimitedText::MaxHeldBytes >> 20));
    }

    void append(QStringView chars)
    {
        m_cell += chars;
        hold(0);
    }

    void endCell()
    {
        if (++m_fields > SheetRows::MaxColumns)
            throw tooLarge(m_rowLine, QStringLiteral("超过 %1 列，工作表太大").arg(SheetRows::MaxColumns));
        m_held += cellBytes(m_cell.size());
        if (m_malformed)
            m_row << QVariant::fromValue(UnreadableCell{m_cell, QStringLiteral("引号只能括住整个单元格，“%1”的引号之后还有文字").arg(m_cell.left(60))});
        else
            m_row << (m_cell.isEmpty() && !m_wasQuoted ? QVariant() : QVariant(m_cell));
        m_cell.clear();
        m_wasQuoted = m_closed = m_malformed = false;
    }

    void endRow()
    {
        endCell();
        while (!m_row.isEmpty() && !m_row.last().isValid()) {
            m_row.removeLast();
            m_held -= cellBytes(0);
        }
        if (m_rows.size() >= SheetRows::MaxRows)
            throw tooLarge(m_rowLine, QStringLiteral("超过 %1 行，工作表太大").arg(SheetRows::MaxRows));
        m_laidOut += 1 + m_row.size();
        if (m_laidOut > SheetRows::MaxLaidOut)
            throw tooLarge(m_rowLine, QStringLiteral("超过 %1 个单元格，工作表太大").arg(SheetRows::MaxLaidOut));
        m_held += qint64(sizeof(QVariantList));
        hold(0);
        if (m_titleFields < 0)
            m_titleFields = int(m_row.size());
        m_rows << std::move(m_row);
        m_row.clear();
        m_fields = 0;
    }

    bool isPlain(QChar c) const
    {
        return c != m_separator && c != QLatin1Char('"') && c != QLatin1Char('\r') && c != QLatin1Char('\n');
    }

    void run(QStringView text)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            // What the character before asked to see next.
            if (m_quoteInQuoted) {
                m_quoteInQuoted = false;
                if (c == QLatin1Char('"')) {
                    append(QStringView(&c, 1));   // a doubled quote
                    continue;
                }
                m_quoted = false;
                m_closed = true;
            } else if (m_crInQuoted) {
                m_crInQuoted = false;
                if (c == QLatin1Char('\n')) {
                    append(QStringView(&c, 1));
                    continue;
                }
            } else if (m_crEndedRow) {
                m_crEndedRow = false;
                if (c == QLatin1Char('\n'))
                    continue;
            }
            if (m_quoted) {
                if (c == QLatin1Char('"')) {
                    m_quoteInQuoted = true;
                } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                    append(QStringView(&c, 1));
                    m_crInQuoted = c == QLatin1Char('\r');
                    ++m_line;
                } else {
                    qsizetype j = i + 1;
                    while (j < n && text.at(j) != QLatin1Char('"') && text.at(j) != QLatin1Char('\r') && text.at(j) != QLatin1Char('\n'))
                        ++j;
                    append(text.sliced(i, j - i));
                    i = j - 1;
                }
            } else if (c == QLatin1Char('"') && m_cell.isEmpty() && !m_wasQuoted) {
                m_quoted = m_wasQuoted = true;
                m_quoteLine = m_line;
            } else if (c == m_separator) {
                endCell();
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                m_crEndedRow = c == QLatin1Char('\r');
                endRow();
                m_rowLine = ++m_line;
            } else if (m_closed && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
                // Blanks after a closing quote are no part of the value.
            } else if (m_closed && (m_quoteLine != m_line || m_cell.contains(*m_separator))) {
                // A quote that took line ends or separators in: a stray one, which took
                // the cells after it.
                throw damaged(m_quoteLine, QStringLiteral("的引号不成对"));
            } else if (m_closed) {
                // Text after the quotes of one line ("赵六"先生): a cell nobody can tell
                // the value of, named where it is taken; the rest of the file is read.
                m_cell = QLatin1Char('"') + m_cell + QLatin1Char('"');
                m_closed = false;
                m_malformed = true;
                --i;
            } else {
                qsizetype j = i + 1;
                while (j < n && isPlain(text.at(j)))
                    ++j;
                append(text.sliced(i, j - i));
                i = j - 1;
            }
        }
    }

    std::optional<QChar> m_separator;
    QString m_head;   // the first line, until it decides the separator
    QList<QVariantList> m_rows;
    QVariantList m_row;
    QString m_cell;
    bool m_quoted = false, m_wasQuoted = false, m_closed = false, m_malformed = false;
    bool m_quoteInQuoted = false, m_crInQuoted = false, m_crEndedRow = false;
    qint64 m_line = 1, m_rowLine = 1, m_quoteLine = 1;
    int m_fields = 0, m_titleFields = -1;
    qint64 m_laidOut = 0;
    qint64 m_held = 0;
};

bool containsAll(QStringView text, const QStringList &titles)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QStringView firstLine = text.left(end < 0 ? text.size() : end);
    for (const QString &t : titles)
        if (!firstLine.contains(t.trimmed()))
            return false;
    return true;
}

enum class Encoding { Gbk, Utf8, Utf8OrGbk, Utf16LE, Utf16BE };

// From the first bytes: a byte-order mark, else the titles of the first line. A
// mark is no text; one of an encoding the program does not read is named.
Encoding encodingOf(const QByteArray &head, const QStringList &expectedTitles, qsizetype *markSize)
{
    *markSize = 0;
    if (head.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)) || head.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        throw SheetError(QStringLiteral("文件是 UTF-32 编码，本程序不能读取这种编码，请另存为 GBK 或 UTF-8 编码后再导入。"));
    if (head.startsWith("\xEF\xBB\xBF")) {
        *markSize = 3;
        return Encoding::Utf8;
    }
    // GB18030, of which GBK is the part the program reads.
    if (head.startsWith("\x84\x31\x95\x33")) {
        *markSize = 4;
        return Encoding::Gbk;
    }
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        *markSize = 2;
        return head.startsWith("\xFF\xFE") ? Encoding::Utf16LE : Encoding::Utf16BE;
    }
    if (expectedTitles.isEmpty() || containsAll(Gbk::toUnicode(head), expectedTitles))
        return Encoding::Gbk;
    return Encoding::Utf8OrGbk;
}

// Decodes pieces in one encoding; UTF-8 remembers whether any piece was not.
// Each piece goes to the decoders up to a point where no character can be cut
// (after a byte below 0x40 in GBK and UTF-8, which is a character of its own;
// between two whole units in UTF-16, not inside a surrogate pair) and the rest
// waits for the next: malformed bytes on a seam then read as they do in the
// whole text, where a decoder left in the middle of them would drop the
// character after them.
class Decoder {
public:
    explicit Decoder(Encoding e)
        : m_encoding(e),
          m_utf(e == Encoding::Utf16LE ? QStringConverter::Utf16LE
                : e == Encoding::Utf16BE ? QStringConverter::Utf16BE
                                         : QStringConverter::Utf8)
    {
    }
    QString decode(QByteArrayView piece, bool last)
    {
        m_held += piece;
        const qsizetype cut = last ? m_held.size() : wholeUpTo();
        QString out = m_encoding == Encoding::Gbk ? m_gbk.decode(QByteArrayView(m_held).first(cut), last)
                                                  : m_utf(QByteArrayView(m_held).first(cut));
        m_held.remove(0, cut);
        return out;
    }
    bool hasError() const { return m_encoding != Encoding::Gbk && m_utf.hasError(); }

private:
    qsizetype wholeUpTo() const
    {
        const qsizetype n = m_held.size();
        if (m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE) {
            qsizetype cut = n - n % 2;
            if (cut >= 2) {
                const auto hi = uchar(m_held.at(cut - (m_encoding == Encoding::Utf16LE ? 1 : 2)));
                if (hi >= 0xD8 && hi <= 0xDB)
                    cut -= 2;   // the first half of a pair
            }
            return cut;
        }
        for (qsizetype i = n; i > 0; --i)
            if (uchar(m_held.at(i - 1)) < 0x40)
                return i;
        // A megabyte without one is no text: it goes as it is.
        return n > (qsizetype(1) << 20) ? n : 0;
    }

    Encoding m_encoding;
    QByteArray m_held;
    Gbk::Decoder m_gbk;
    QStringDecoder m_utf;
};

constexpr qint64 kPiece = qint64(1) << 20;

} // namespace

namespace DelimitedText {

QList<QVariantList> parse(QStringView text)
{
    Parser p;
    p.feed(text);
    return p.finish();
}

QString decode(const QByteArray &bytes, const QStringList &expectedTitles)
{
    qsizetype mark = 0;
    Encoding e = encodingOf(bytes, expectedTitles, &mark);
    Decoder d(e == Encoding::Utf8OrGbk ? Encoding::Utf8 : e);
    const QString text = d.decode(QByteArrayView(bytes).sliced(mark), true);
    return d.hasError() && e == Encoding::Utf8OrGbk ? Gbk::toUnicode(bytes) : text;
}

QList<QVariantList> read(QIODevice &file, const QStringList &expectedTitles)
{
    const qint64 start = file.pos();
    // One buffer for every piece: a device may hand out a few bytes at a time.
    QByteArray buffer(kPiece, Qt::Uninitialized);
    // The first piece decides the encoding, however the device hands it out.
    qint64 headSize = 0;
    for (qint64 got = 0; headSize < kPiece; headSize += got) {
        got = file.read(buffer.data() + headSize, kPiece - headSize);
        if (got <= 0)
            break;
    }
    qsizetype mark = 0;
    const Encoding chosen = encodingOf(buffer.left(headSize), expectedTitles, &mark);
    const auto pieces = [&](const auto &take) {
        for (;;) {
            const qint64 got = file.read(buffer.data(), kPiece);
            if (got < 0 || (got == 0 && !file.atEnd()))
                throw SheetError(file.errorString());
            if (!take(QByteArrayView(buffer.constData(), got), got == 0) || got == 0)
                return;
        }
    };
    const auto attempt = [&](Encoding e) -> std::optional<QList<QVariantList>> {
        if (!file.seek(start + mark))
            throw SheetError(file.errorString());
        Decoder d(e);
        Parser p;
        bool notUtf8 = false;
        try {
            pieces([&](QByteArrayView piece, bool last) {
                p.feed(d.decode(piece, last));
                notUtf8 = chosen == Encoding::Utf8OrGbk && d.hasError();
                return !notUtf8;
            });
            if (!notUtf8)
                return p.finish();
        } catch (const SheetError &) {
            // Refused as UTF-8: the rest of the file tells whether it is UTF-8 at all.
            if (chosen != Encoding::Utf8OrGbk || d.hasError())
                throw;
            pieces([&](QByteArrayView piece, bool last) {
                d.decode(piece, last);
                return !d.hasError();
            });
            if (!d.hasError())
                throw;
        }
        return std::nullopt;
    };
    if (auto rows = attempt(chosen == Encoding::Utf8OrGbk ? Encoding::Utf8 : chosen))
        return std::move(*rows);
    return *attempt(Encoding::Gbk);
}

} // namespace DelimitedText
