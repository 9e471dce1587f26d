#include "platform/text/XmlReader.h"
#include "platform/text/WorkBudget.h"
#include <QBuffer>
#include <cstring>

namespace {

QString doctypeRefused()
{
    return QStringLiteral("含有文档类型声明（DOCTYPE），已拒绝读取");
}

} // namespace

// Passes the document on to the reader as it comes, and looks at its markup on
// the way: what the reader would spend minutes on (an element's attributes by
// the thousand) never reaches it, nor does a document type. The markup
// characters are ASCII in every encoding the reader takes, so the scan goes by
// code units of the width the document starts with.
class XmlReader::Scanner : public QIODevice {
public:
    Scanner(QIODevice *source, WorkBudget &budget) : m_source(source), m_budget(budget) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Why the document was cut short; empty while it is not.
    QString refusal() const { return m_refusal; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_refusal.isEmpty())
            return -1;
        const qint64 got = m_source->read(data, maxSize);
        if (got <= 0)
            return got;
        if (!m_budget.spend(WorkBudget::Bytes, got)) {
            refuse(m_budget.refusal());
            return -1;
        }
        for (qint64 i = 0; i < got; ++i) {
            // Text and quoted values are most of a document: in bytes, jump to what ends them.
            if (m_seen == 4 && m_width == 1 && (m_state == Text || m_state == Quoted)) {
                const auto *at = static_cast<const char *>(
                    std::memchr(data + i, m_state == Text ? '<' : int(m_quote), size_t(got - i)));
                if (!at)
                    break;
                i = at - data;
            }
            if (!take(quint8(data[i])))
                return i;   // the reader gets the document up to the unit that refused it
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum State { Text, Open, Bang, Tag, Quoted, Comment, CData, Instruction };

    // One byte; false once the document is refused.
    bool take(quint8 byte)
    {
        if (m_seen < 4) {
            m_head[m_seen++] = byte;
            if (m_seen < 4)
                return true;
            setWidth();
            // The first units, held back until the width was known.
            for (int i = 0; i < 4; ++i)
                if (!takeByte(m_head[i]))
                    return false;
            return true;
        }
        return takeByte(byte);
    }

    // Unit width and byte order from the first four bytes, as XML sets them out.
    void setWidth()
    {
        const auto is = [&](std::initializer_list<quint8> bytes) {
            int i = 0;
            for (quint8 b : bytes)
                if (m_head[i++] != b)
                    return false;
            return true;
        };
        if (is({0xFF, 0xFE, 0, 0}) || is({'<', 0, 0, 0}))
            m_width = 4, m_bigEndian = false;
        else if (is({0, 0, 0xFE, 0xFF}) || is({0, 0, 0, '<'}))
            m_width = 4, m_bigEndian = true;
        else if (is({0xFF, 0xFE}) || is({'<', 0}))
            m_width = 2, m_bigEndian = false;
        else if (is({0xFE, 0xFF}) || is({0, '<'}))
            m_width = 2, m_bigEndian = true;
    }

    bool takeByte(quint8 byte)
    {
        const int shift = m_bigEndian ? 8 * (m_width - 1 - m_part) : 8 * m_part;
        m_unit |= quint32(byte) << shift;
        if (++m_part < m_width)
            return true;
        const quint32 unit = m_unit;
        m_part = 0;
        m_unit = 0;
        return takeUnit(unit);
    }

    bool refuse(const QString &why)
    {
        m_refusal = why;
        return false;
    }

    bool takeUnit(quint32 c)
    {
        switch (m_state) {
        case Text:
            if (c == '<')
                m_state = Open;
            break;
        case Open:
            m_attributes = 0;
            m_state = c == '!' ? Bang : c == '?' ? Instruction : Tag;
            m_matched = 0;
            if (m_state == Tag)
                return takeUnit(c);
            break;
        case Bang:
            // A comment or a CDATA section; anything else declares a document type.
            if (m_matched == 0)
                m_expected = c == '-' ? "--" : c == '[' ? "[CDATA[" : nullptr;
            if (!m_expected || c != quint32(m_expected[m_matched]))
                return refuse(doctypeRefused());
            if (m_expected[++m_matched] == '\0') {
                m_state = m_expected[0] == '-' ? Comment : CData;
                m_matched = 0;
            }
            break;
        case Tag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = Quoted;
            } else if (c == '=') {
                if (++m_attributes > MaxAttributes)
                    return refuse(QStringLiteral("一个元素的属性超过 %1 个，已拒绝读取").arg(MaxAttributes));
            } else if (c == '>') {
                m_state = Text;
            }
            break;
        case Quoted:
            if (c == m_quote)
                m_state = Tag;
            break;
        case Comment:   // ends at "-->"
            m_matched = c == '-' ? qMin(m_matched + 1, 2) : (c == '>' && m_matched == 2 ? 3 : 0);
            if (m_matched == 3)
                m_state = Text;
            break;
        case CData:   // ends at "]]>"
            m_matched = c == ']' ? qMin(m_matched + 1, 2) : (c == '>' && m_matched == 2 ? 3 : 0);
            if (m_matched == 3)
                m_state = Text;
            break;
        case Instruction:   // ends at "?>"
            if (c == '>' && m_matched == 1)
                m_state = Text;
            m_matched = c == '?' ? 1 : 0;
            break;
        }
        return true;
    }

    QIODevice *m_source;
    WorkBudget &m_budget;
    QString m_refusal;
    quint8 m_head[4] = {};
    int m_seen = 0;
    int m_width = 1;
    bool m_bigEndian = false;
    int m_part = 0;
    quint32 m_unit = 0;
    State m_state = Text;
    int m_matched = 0;
    const char *m_expected = nullptr;
    int m_attributes = 0;
    quint32 m_quote = 0;
};

XmlReader::XmlReader(QIODevice *device, WorkBudget *budget)
{
    start(device, budget);
}

XmlReader::XmlReader(const QByteArray &data, WorkBudget *budget)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    m_buffer = std::move(buffer);
    start(m_buffer.get(), budget);
}

XmlReader::~XmlReader() = default;

void XmlReader::start(QIODevice *device, WorkBudget *budget)
{
    if (!budget) {
        m_ownBudget = std::make_unique<WorkBudget>();
        budget = m_ownBudget.get();
    }
    m_budget = budget;
    m_scanner = std::make_unique<Scanner>(device, *budget);
    setDevice(m_scanner.get());
}

void XmlReader::refuse(const QString &why)
{
    raiseError(why);
}

// What the reader did for the element it just read: its attributes compared with
// one another, its prefixes looked up among the declarations in scope.
void XmlReader::count()
{
    const qsizetype declared = namespaceDeclarations().size();
    m_declared.push_back(int(declared));
    m_inScope += declared;
    if (m_inScope > MaxNamespaces) {
        refuse(QStringLiteral("命名空间声明超过 %1 个，已拒绝读取").arg(MaxNamespaces));
        return;
    }
    const qsizetype attributes = QXmlStreamReader::attributes().size() + declared;
    // Qt compares each attribute with every one before it; with the reading of
    // the attribute a pair costs about two name look-ups (90,000 elements of 100
    // attributes took 3 to 5 s), and is counted so.
    if (!m_budget->spend(WorkBudget::Entries)
        || !m_budget->spend(WorkBudget::Names, attributes * (attributes - 1) + (1 + attributes) * m_inScope))
        refuse(m_budget->refusal());
}

XmlReader::TokenType XmlReader::readNext()
{
    const TokenType t = QXmlStreamReader::readNext();
    if (t == Invalid && !m_scanner->refusal().isEmpty())
        refuse(m_scanner->refusal());
    else if (t == DTD)
        refuse(doctypeRefused());
    else if (t == StartElement && ++m_depth > MaxDepth)
        refuse(QStringLiteral("元素嵌套超过 %1 层，已拒绝读取").arg(MaxDepth));
    else if (t == StartElement)
        count();
    else if (t == EndElement)
        ended();
    return tokenType();
}

void XmlReader::ended()
{
    --m_depth;
    if (!m_declared.empty()) {
        m_inScope -= m_declared.back();
        m_declared.pop_back();
    }
}

bool XmlReader::readNextStartElement()
{
    while (readNext() != Invalid) {
        if (isEndElement() || tokenType() == EndDocument)
            return false;
        if (isStartElement())
            return true;
    }
    return false;
}

void XmlReader::skipCurrentElement()
{
    for (int depth = 1; depth > 0 && readNext() != Invalid;) {
        if (isEndElement())
            --depth;
        else if (isStartElement())
            ++depth;
    }
}

QString XmlReader::readElementText()
{
    // Reads to the element's end, or stops with an error at an element inside it.
    const QString text = QXmlStreamReader::readElementText();
    if (isEndElement())
        ended();
    else if (tokenType() == Invalid && !m_scanner->refusal().isEmpty())
        refuse(m_scanner->refusal());
    return text;
}
