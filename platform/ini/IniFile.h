#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <utility>

class WorkBudget;

// How IniFile keeps its lines.
namespace IniFileLines {

// Bytes of the file as read, without the line end after them: a line, or a run
// of lines that are no keys, kept as one.
struct Raw {
    qint32 at = -1;      // -1: none (written here); a file held is far below 2 GB
    qint32 size = 0;
    bool bareLf = false; // the line end after them was a line feed alone
};

struct Line {
    bool isEntry = false;
    bool isBlank = false;   // no entry, nothing but blanks
    Raw raw;                // unchanged since read: written back as it was
    QString key;    // entries only
    QString value;  // entries only
};

} // namespace IniFileLines

// Moved, never copied, when a list of them grows.
Q_DECLARE_TYPEINFO(IniFileLines::Line, Q_RELOCATABLE_TYPE);

// A settings file as the program has always kept them: GBK text with CRLF line
// ends, "[section]" headers and "key=value" lines. Section and key names match
// without regard to case; the file keeps its order, its comments and its blank
// lines when written back, and every line the program did not change keeps its
// bytes as they were.
//
// The file is read once, when the object is made, and what was read is kept for
// the next object made on the same file until the file changes on disk or is
// written here: a setting looked up costs a look-up, not a reading of the file
// (a shop's Setting.INI may hold megabytes). Each write saves the whole file at
// once (atomically, so a crash leaves the old file or the new one, never half),
// unless write-through is switched off for a batch of writes ended by save().
//
// Reading is lenient: LF or CRLF, a UTF-8 byte-order mark at the file's start (the
// file is then read and written as UTF-8; a mark later on is a character of its
// line, as on Windows), lines that are no header and hold no "=" are kept as they
// stand but are no keys, and keys before the first section are unreachable. Keys
// and values are trimmed. When a section occurs twice, the later one's lines join
// the first; when a key occurs twice in a section, the first one counts. Reading
// and each look-up take time in proportion to the file, not to its square.
//
// Settings files also come from outside (the update server's version list, the
// print settings in a template archive): the lines read count against one budget
// (WorkBudget), and what is held stays small: the file's bytes once, a run of
// lines that are no keys kept as one. A file beyond the budget reads as empty,
// refusal() says why, and it is never written over.
class IniFile {
public:
    using Values = QList<QPair<QString, QString>>;

    explicit IniFile(const QString &path);   // a missing or unreadable file reads as empty
    static IniFile fromBytes(const QByteArray &bytes); // in memory only: save() writes nothing

    QString fileName() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Decimal integer; a missing key or a malformed value gives def.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // An integer, non-zero meaning true; a missing key or a malformed value gives def.
    bool readBool(const QString &section, const QString &key, bool def = false) const;

    // Line breaks in a name or value would break the file into lines of their own;
    // they are written as blanks.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value); // "1" or "0"

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    Values readSectionValues(const QString &section) const; // in file order

    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // On by default. Off: writes only change the object until save().
    void setWriteThrough(bool on) { m_writeThrough = on; }
    // Writes the file (GBK, or UTF-8 when it came so; CRLF); false when it cannot,
    // with the reason in errorString().
    bool save();
    QString errorString() const { return m_error; }
    // Why the file was not read (Chinese, naming it); empty when it was.
    QString refusal() const { return m_refusal; }

    QByteArray toBytes() const;

private:
    using Raw = IniFileLines::Raw;
    using Line = IniFileLines::Line;
    struct Section {
        QString name;
        Raw header;               // the header line as read; none for sections added here
        QList<Line> lines;        // up to the last line with content
        QList<Line> tail;         // the blank lines after it
        qint32 entries = 0;       // distinct keys
        Raw body;                 // its lines as read, while not yet taken apart
        bool lazy = false;        // the lines are still only in `body`
    };
    using KeyRef = std::pair<qsizetype, QString>;   // section index, folded key

    IniFile() = default;
    void parse(const QByteArray &bytes, WorkBudget &budget);
    Raw nextLine(qsizetype &pos, qsizetype limit) const;
    QStringView textOf(const Raw &raw, QString &buffer) const;
    static Line lineFrom(const Raw &raw, QStringView trimmed, bool inSection);
    void place(qsizetype section, const Line &line, bool merging, QList<Line> &heldBlanks) const;
    void takeApart(qsizetype section) const;
    QByteArrayView rawOf(const Raw &raw) const { return QByteArrayView(m_bytes).sliced(raw.at, raw.size); }
    static void append(QList<Line> &lines, const Line &line);
    void reserveFor(QByteArrayView data);
    QString decode(QByteArrayView line) const;
    QByteArray encode(const QString &text) const;
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    qsizetype findKey(const Section &s, const QString &key) const;
    qsizetype sectionIndex(const Section &s) const { return &s - m_sections.constData(); }
    void indexKey(qsizetype section, qsizetype line) const;
    void reindex();
    void changed();

    QString m_path;
    QByteArray m_bytes;     // the file as read
    QString m_refusal;
    bool m_utf8 = false;    // the file began with a UTF-8 byte-order mark
    QList<Line> m_preamble; // lines before the first section
    // Taken apart section by section as they are looked at, so even a look-up
    // may change them; shared with the kept reading until then.
    mutable QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> index in m_sections
    // One table for every section's keys: the first entry of each in its section's
    // lines. A table per section would cost more than the section itself.
    mutable QHash<KeyRef, qsizetype> m_keyIndex;
    bool m_writeThrough = true;
    QString m_error;
};
