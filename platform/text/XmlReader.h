#pragma once
#include <QByteArray>
#include <QXmlStreamReader>
#include <memory>

// XML from outside files (workbook parts, report designs), read as with
// QXmlStreamReader but bounded. That reader expands the entities a document type
// declares (a few kilobytes become gigabytes), keeps every open element, and
// checks each attribute of an element against all before it (minutes for an
// element of a million attributes). No file of ours or of a spreadsheet program
// needs any of that at scale, so a document type, nesting deeper than MaxDepth
// and an element with more than MaxAttributes attributes end the reading with an
// error: hasError(), and errorString() says which.
class XmlReader : private QXmlStreamReader {
public:
    static constexpr int MaxDepth = 256;
    static constexpr int MaxAttributes = 100;

    // Reads `device`, which must stay open while this reads.
    explicit XmlReader(QIODevice *device);
    explicit XmlReader(const QByteArray &data);
    ~XmlReader();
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

    std::unique_ptr<QIODevice> m_buffer;   // the data when given whole
    std::unique_ptr<Scanner> m_scanner;
    int m_depth = 0;
};
