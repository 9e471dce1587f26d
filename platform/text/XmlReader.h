#pragma once
#include <QByteArray>
#include <QXmlStreamReader>
#include <memory>
#include <vector>

class WorkBudget;

// XML from outside files (workbook parts, report designs), read as with
// QXmlStreamReader but bounded. That reader expands the entities a document type
// declares (a few kilobytes become gigabytes), keeps every open element, checks
// each attribute of an element against all before it (minutes for an element of
// a million attributes), and looks each prefix up among all the namespace
// declarations in scope (minutes for thousands of them over millions of
// elements). No file of ours or of a spreadsheet program needs any of that at
// scale, so a document type, nesting deeper than MaxDepth, an element with more
// than MaxAttributes attributes and more than MaxNamespaces declarations in scope
// end the reading with an error: hasError(), and errorString() says which. The
// rest is counted against the file's budget (bytes, elements, names compared and
// looked up), which ends the reading likewise once it is spent.
class XmlReader : private QXmlStreamReader {
public:
    static constexpr int MaxDepth = 256;
    static constexpr int MaxAttributes = 100;
    static constexpr int MaxNamespaces = 256;

    // Reads `device`, which must stay open while this reads. The work counts
    // against `budget`, or against one of the reader's own.
    explicit XmlReader(QIODevice *device, WorkBudget *budget = nullptr);
    explicit XmlReader(const QByteArray &data, WorkBudget *budget = nullptr);
    ~XmlReader();

    // The budget the reading counts against; exceeded() once it ended the reading.
    const WorkBudget &budget() const { return *m_budget; }
    // The same, for what is read from the document besides its XML (a picture in it).
    WorkBudget &budget() { return *m_budget; }
    XmlReader(const XmlReader &) = delete;
    XmlReader &operator=(const XmlReader &) = delete;

    // As QXmlStreamReader's, within the bounds.
    TokenType readNext();
    bool readNextStartElement();
    void skipCurrentElement();
    // The text of the current element; an element inside it is an error.
    QString readElementText();

    using QXmlStreamReader::atEnd;
    using QXmlStreamReader::attributes;
    using QXmlStreamReader::characterOffset;
    using QXmlStreamReader::error;
    using QXmlStreamReader::errorString;
    using QXmlStreamReader::hasError;
    using QXmlStreamReader::isCharacters;
    using QXmlStreamReader::isEndElement;
    using QXmlStreamReader::isStartElement;
    using QXmlStreamReader::lineNumber;
    using QXmlStreamReader::name;
    using QXmlStreamReader::qualifiedName;
    using QXmlStreamReader::raiseError;
    using QXmlStreamReader::text;
    using QXmlStreamReader::tokenType;
    using QXmlStreamReader::TokenType;
    using QXmlStreamReader::Error;

private:
    class Scanner;
    void refuse(const QString &why);
    void start(QIODevice *device, WorkBudget *budget);
    void count();
    void ended();

    std::unique_ptr<WorkBudget> m_ownBudget;
    WorkBudget *m_budget = nullptr;
    std::unique_ptr<QIODevice> m_buffer;   // the data when given whole
    std::unique_ptr<Scanner> m_scanner;
    int m_depth = 0;
    std::vector<int> m_declared;           // per open element: the namespaces it declares
    qsizetype m_inScope = 0;
};
