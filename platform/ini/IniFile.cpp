#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/WorkBudget.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>
#include <sys/stat.h>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

QString folded(const QString &name)
{
    return name.toCaseFolded();
}

// A line break inside a name or value would split it into lines of their own.
QString oneLine(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

} // namespace

// The readings kept for the next object on the same file. A file is known
// unchanged by its identity, size and times; a file changed within the clock's
// tick of its time stamp is compared byte for byte, since a second change in
// that tick leaves the stamp as it was.
class IniFileReadings {
public:
    struct Stamp {
        quint64 device = 0, inode = 0;
        qint64 size = 0, modified = 0, changed = 0;   // times in ns
        bool operator==(const Stamp &) const = default;
    };

    static std::optional<Stamp> stampOf(const QString &path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
        return Stamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
    }

    static std::optional<IniFile> find(const QString &path, const Stamp &stamp)
    {
        QMutexLocker lock(&s_mutex);
        auto it = s_kept.find(path);
        if (it == s_kept.end() || it->stamp != stamp)
            return std::nullopt;
        if (recent(stamp)) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly) || f.readAll() != it->bytes)
                return std::nullopt;
        } else {
            it->bytes.clear();
        }
        it->used = ++s_uses;
        return it->file;
    }

    // `bytes`: the file's content as it stands on disk.
    static void keep(const QString &path, const Stamp &stamp, const IniFile &file, const QByteArray &bytes)
    {
        QMutexLocker lock(&s_mutex);
        s_kept.remove(path);
        if (stamp.size > MostBytes)
            return;
        // A few files, the settings files the program looks things up in.
        while (s_kept.size() >= MostFiles || (!s_kept.isEmpty() && heldBytes() + stamp.size > MostBytes)) {
            auto oldest = s_kept.begin();
            for (auto it = s_kept.begin(); it != s_kept.end(); ++it)
                if (it->used < oldest->used)
                    oldest = it;
            s_kept.erase(oldest);
        }
        s_kept.insert(path, {stamp, file, recent(stamp) ? bytes : QByteArray(), ++s_uses});
    }

    static void forget(const QString &path)
    {
        QMutexLocker lock(&s_mutex);
        s_kept.remove(path);
    }

private:
    struct Kept {
        Stamp stamp;
        IniFile file;
        QByteArray bytes;   // kept while the stamp is recent
        quint64 used = 0;
    };
    static constexpr qsizetype MostFiles = 16;
    static constexpr qint64 MostBytes = qint64(64) << 20;

    // Changed within two seconds of now: the clock's tick lies within that.
    static bool recent(const Stamp &stamp)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
        return qMax(stamp.modified, stamp.changed) > now - 2'000'000'000;
    }
    static qint64 heldBytes()
    {
        qint64 n = 0;
        for (const Kept &k : std::as_const(s_kept))
            n += k.stamp.size;
        return n;
    }

    static inline QMutex s_mutex;
    static inline QHash<QString, Kept> s_kept;
    static inline quint64 s_uses = 0;
};

void IniFile::indexKey(qsizetype section, qsizetype line) const
{
    Section &s = m_sections[section];
    const Line &l = s.lines.at(line);
    if (!l.isEntry)
        return;
    const KeyRef ref{section, folded(l.key)};
    if (!m_keyIndex.contains(ref)) {   // the first occurrence counts
        m_keyIndex.insert(ref, line);
        ++s.entries;
    }
}

void IniFile::reindex()
{
    m_keyIndex.clear();
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < qsizetype(m_sections.size()); ++i) {
        Section &s = m_sections[i];
        m_sectionIndex.insert(folded(s.name), i);
        if (s.lazy)
            continue;
        // A removal may leave blank lines at the end of the content: they belong to the tail.
        qsizetype end = s.lines.size();
        while (end > 0 && s.lines.at(end - 1).isBlank)
            --end;
        s.tail = s.lines.mid(end) + s.tail;
        s.lines.resize(end);
        s.entries = 0;
        for (qsizetype j = 0; j < s.lines.size(); ++j)
            indexKey(i, j);
    }
}

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    const auto stamp = IniFileReadings::stampOf(key);
    if (!stamp) {
        IniFileReadings::forget(key);
        return;
    }
    if (auto kept = IniFileReadings::find(key, *stamp)) {
        *this = std::move(*kept);
        m_path = path;
        m_writeThrough = true;
        m_error.clear();
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Held whole once read: a file larger than that is not read at all.
    WorkBudget budget(QFileInfo(path).fileName());
    if (!budget.hold(WorkBudget::Bytes, f.size())) {
        m_refusal = budget.refusal();
        return;
    }
    const QByteArray bytes = f.readAll();
    parse(bytes, budget);
    // Kept only when what was read is what the stamp stands for.
    if (IniFileReadings::stampOf(key) == stamp && bytes.size() == stamp->size)
        IniFileReadings::keep(key, *stamp, *this, bytes);
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    WorkBudget budget;
    if (budget.hold(WorkBudget::Bytes, bytes.size()))
        ini.parse(bytes, budget);
    else
        ini.m_refusal = budget.refusal();
    return ini;
}

// Room for the sections the file's lines look like, so that reading a file of
// many of them grows nothing again and again. No more than a file may hold: a
// line looking like one is not yet one.
void IniFile::reserveFor(QByteArrayView data)
{
    qsizetype sections = 0;
    for (qsizetype at = 0; at < data.size();) {
        qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            end = data.size();
        qsizetype first = at;
        while (first < end && (data.at(first) == ' ' || data.at(first) == '\t'))
            ++first;
        if (first < end && data.at(first) == '[')
            ++sections;
        at = end + 1;
    }
    constexpr qsizetype Most = WorkBudget::HeldBytes / 160;
    m_sections.reserve(qMin(sections, Most));
    m_sectionIndex.reserve(qMin(sections, Most));
}

void IniFile::append(QList<Line> &lines, const Line &line)
{
    // A run of lines that are no keys, as read, is kept as one: a file of millions
    // of them then holds little more than its bytes.
    if (!line.isEntry && line.raw.at >= 0 && !lines.isEmpty()) {
        Line &last = lines.last();
        if (!last.isEntry && last.isBlank == line.isBlank && last.raw.at >= 0
            && last.raw.at + last.raw.size + (last.raw.bareLf ? 1 : 2) == line.raw.at) {
            last.raw.size = qint32(line.raw.at + line.raw.size - last.raw.at);
            last.raw.bareLf = line.raw.bareLf;
            return;
        }
    }
    lines.append(line);
}

QString IniFile::decode(QByteArrayView line) const
{
    if (isAscii(line))
        return QString::fromLatin1(line);
    if (!m_utf8)
        return Gbk::toUnicode(line.toByteArray());
    // Only the file's first bytes are its mark: one that starts a later line is a
    // character of that line (QString::fromUtf8 would drop it, making a header of
    // "<mark>[a]k=v").
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(line);
}

QByteArray IniFile::encode(const QString &text) const
{
    return m_utf8 ? text.toUtf8() : Gbk::fromUnicode(text);
}

IniFile::Raw IniFile::nextLine(qsizetype &pos, qsizetype limit) const
{
    const QByteArrayView data(m_bytes);
    qsizetype end = data.indexOf('\n', pos);
    if (end < 0 || end > limit)
        end = limit;
    Raw raw{qint32(pos), qint32(end - pos), false};
    pos = end < limit ? end + 1 : limit;
    raw.bareLf = end < data.size() && data.at(end) == '\n' && (raw.size == 0 || data.at(end - 1) != '\r');
    if (raw.size > 0 && data.at(end - 1) == '\r')
        --raw.size;
    return raw;
}

QStringView IniFile::textOf(const Raw &raw, QString &buffer) const
{
    // One buffer for every line that is plain ASCII, as most are.
    const QByteArrayView bytesOfLine = rawOf(raw);
    if (isAscii(bytesOfLine))
        buffer = QLatin1StringView(bytesOfLine);
    else
        buffer = decode(bytesOfLine);
    return QStringView(buffer).trimmed();
}

namespace {

// "[name]" with anything after the bracket: the name, trimmed; null when the
// line is no header.
QStringView headerName(QStringView t)
{
    const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
    if (!t.startsWith(QLatin1Char('[')) || close <= 0)
        return {};
    return t.mid(1, close - 1).trimmed();
}

// "name=value" outside a comment: the name, trimmed; empty when the line holds none.
QStringView keyOf(QStringView t)
{
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq > 0 && !t.startsWith(QLatin1Char(';')) ? t.left(eq).trimmed() : QStringView();
}

} // namespace

IniFile::Line IniFile::lineFrom(const Raw &raw, QStringView t, bool inSection)
{
    Line l;
    l.raw = raw;
    if (const QStringView key = keyOf(t); inSection && !key.isEmpty()) {
        l.key = key.toString();
        l.value = t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed().toString();
        l.isEntry = true;
    }
    l.isBlank = !l.isEntry && t.isEmpty();
    return l;
}

void IniFile::place(qsizetype section, const Line &l, bool merging, QList<Line> &heldBlanks) const
{
    Section &s = m_sections[section];
    if (l.isBlank) {
        append(merging ? heldBlanks : s.tail, l);
        return;
    }
    if (merging) {
        s.lines += heldBlanks;
        heldBlanks.clear();
    } else {
        s.lines += s.tail;
        s.tail.clear();
    }
    append(s.lines, l);
    if (l.isEntry)
        indexKey(section, s.lines.size() - 1);
}

// A section's lines are taken apart when it is first looked at: a settings
// file of megabytes is mostly sections nobody reads while the program starts.
// What they cost was counted when the file was read.
void IniFile::takeApart(qsizetype section) const
{
    Section &s = m_sections[section];
    s.lazy = false;
    QList<Line> none;
    QString buffer;
    for (qsizetype pos = s.body.at, end = qsizetype(s.body.at) + s.body.size; pos < end;) {
        const Raw raw = nextLine(pos, end);
        place(section, lineFrom(raw, textOf(raw, buffer), true), false, none);
    }
}

namespace {

// A settings file saved as "Unicode" by a text editor: UTF-16 or UTF-32, with or
// without its mark. Read as GBK it would be garbage, so it is named instead.
QString unreadableEncoding(QByteArrayView data)
{
    if (data.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) || data.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    // Without a mark: its first characters, plain letters, each followed or led by zeros.
    if (data.size() >= 4 && data.at(0) && !data.at(1) && !data.at(2) && !data.at(3))
        return QStringLiteral("UTF-32");
    if (data.size() >= 4 && ((data.at(0) && !data.at(1) && data.at(2) && !data.at(3)) || (!data.at(0) && data.at(1) && !data.at(2) && data.at(3))))
        return QStringLiteral("UTF-16");
    return {};
}

} // namespace

void IniFile::parse(const QByteArray &bytes, WorkBudget &budget)
{
    if (const QString encoding = unreadableEncoding(bytes); !encoding.isEmpty()) {
        const QString file = budget.file().isEmpty() ? QStringLiteral("该文件") : QStringLiteral("文件 %1 ").arg(budget.file());
        m_refusal = QStringLiteral("%1是 %2 编码的，本程序不能读取这种编码，请用记事本把它另存为 ANSI（GBK）编码。")
                        .arg(file, encoding);
        return;
    }
    // A file saved by a text editor may come as UTF-8 with a mark; read it as such
    // rather than as GBK garbage, and write it back the same way.
    m_bytes = bytes;
    const QByteArrayView data(m_bytes);
    m_utf8 = data.startsWith(kUtf8Bom);

    qsizetype current = -1;   // section the lines go to
    bool merging = false;     // into the first occurrence of a repeated section
    QList<Line> heldBlanks;   // a repeat's blank lines, dropped when they end it
    qsizetype pos = m_utf8 ? kUtf8Bom.size() : 0;
    reserveFor(data.sliced(pos));
    QString line;
    auto endBody = [&](qsizetype at) {
        if (current >= 0 && m_sections.at(current).lazy)
            m_sections[current].body.size = qint32(at - m_sections.at(current).body.at);
    };
    while (pos < data.size()) {
        const qsizetype lineStart = pos;
        const Raw raw = nextLine(pos, data.size());
        // Each line read, and each name or key kept, counts, whenever it is taken apart.
        if (!budget.spend(WorkBudget::Lines))
            break;
        const QStringView t = textOf(raw, line);
        if (const QStringView header = headerName(t); !header.isNull()) {
            endBody(lineStart);
            const QString name = header.toString();
            const QString key = folded(name);
            const qsizetype found = m_sectionIndex.value(key, -1);
            heldBlanks.clear();
            merging = found >= 0;
            if (merging) {
                current = found;
                if (m_sections.at(found).lazy)
                    takeApart(found);
            } else {
                if (!budget.hold(WorkBudget::Lines, 1))
                    break;
                Section s{name, raw, {}, {}, 0};
                s.body = Raw{qint32(pos), 0, false};
                s.lazy = true;
                m_sections.push_back(s);
                current = qsizetype(m_sections.size()) - 1;
                m_sectionIndex.insert(key, current);
            }
            continue;
        }
        if (current < 0) {
            append(m_preamble, lineFrom(raw, t, false));
            continue;
        }
        if (!keyOf(t).isEmpty() && !budget.hold(WorkBudget::Lines, 1))
            break;
        if (!m_sections.at(current).lazy)
            place(current, lineFrom(raw, t, true), merging, heldBlanks);
    }
    endBody(data.size());
    if (budget.exceeded()) {
        // Nothing of a refused file is read, and it is never written over.
        m_refusal = budget.refusal();
        m_preamble.clear();
        m_sections.clear();
        m_sectionIndex.clear();
        m_keyIndex.clear();
        m_bytes.clear();
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const qsizetype i = m_sectionIndex.value(folded(name), -1);
    if (i >= 0 && m_sections.at(i).lazy)
        takeApart(i);
    return i < 0 ? nullptr : &m_sections.at(i);
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    // Through the non-const list: the kept reading shares it until it changes here.
    const qsizetype i = m_sectionIndex.value(folded(name), -1);
    if (i >= 0 && m_sections.at(i).lazy)
        takeApart(i);
    return i < 0 ? nullptr : &m_sections[i];
}

qsizetype IniFile::findKey(const Section &s, const QString &key) const
{
    return m_keyIndex.value(KeyRef{sectionIndex(s), folded(key)}, -1);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    const qsizetype i = s ? findKey(*s, key) : -1;
    return i < 0 ? def : s->lines.at(i).value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    const int v = readString(section, key).toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString v = oneLine(value);

    Section *s = findSection(section);
    if (!s) {
        // Keep a blank line between sections, as the file has always looked.
        Line blank;
        blank.isBlank = true;
        if (m_sections.empty()) {
            if (!m_preamble.isEmpty() && !m_preamble.last().isBlank)
                m_preamble.append(blank);
        } else if (m_sections.back().tail.isEmpty()) {
            m_sections.back().tail.append(blank);
        }
        m_sections.push_back(Section{oneLine(section), {}, {}, {}, 0});
        m_sectionIndex.insert(folded(oneLine(section)), qsizetype(m_sections.size()) - 1);
        s = &m_sections.back();
    }
    const qsizetype i = findKey(*s, key);
    if (i >= 0) {
        Line &l = s->lines[i];
        if (l.value == v)
            return;
        l.value = v;
        l.raw = Raw();
    } else {
        // After the last line with content, so trailing blank lines stay between sections.
        Line l;
        l.isEntry = true;
        l.key = oneLine(key);
        l.value = v;
        s->lines.append(l);
        indexKey(sectionIndex(*s), s->lines.size() - 1);
    }
    changed();
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString &section) const
{
    // A section counts when it holds a key; an empty header alone holds no settings.
    const Section *s = findSection(section);
    return s && s->entries > 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && findKey(*s, key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : std::as_const(m_sections))
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    for (const auto &kv : readSectionValues(section))
        out << kv.first;
    return out;
}

IniFile::Values IniFile::readSectionValues(const QString &section) const
{
    Values out;
    const Section *s = findSection(section);
    if (!s)
        return out;
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        const Line &l = s->lines.at(i);
        if (l.isEntry && findKey(*s, l.key) == i)
            out.append({l.key, l.value});
    }
    return out;
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s || findKey(*s, key) < 0)
        return;
    const QString k = folded(key);
    s->lines.removeIf([&](const Line &l) { return l.isEntry && folded(l.key) == k; });
    reindex();
    changed();
}

void IniFile::eraseSection(const QString &section)
{
    const qsizetype i = m_sectionIndex.value(folded(section), -1);
    if (i < 0)
        return;
    m_sections.erase(m_sections.begin() + i);
    reindex();
    changed();
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    out.reserve(m_bytes.size());
    if (m_utf8)
        out += kUtf8Bom;
    // Lines as read keep their line ends; ours get CRLF.
    auto put = [&out](QByteArrayView line, bool bareLf) {
        out += line;
        out += bareLf ? "\n" : "\r\n";
    };
    auto putLines = [&](const QList<Line> &lines) {
        for (const Line &l : lines) {
            if (l.raw.at >= 0)
                put(rawOf(l.raw), l.raw.bareLf);
            else
                put(l.isEntry ? encode(l.key + QLatin1Char('=') + l.value) : QByteArray(), false);
        }
    };
    putLines(m_preamble);
    for (const Section &s : std::as_const(m_sections)) {
        if (s.header.at < 0)
            put(encode(QLatin1Char('[') + s.name + QLatin1Char(']')), false);
        else
            put(rawOf(s.header), s.header.bareLf);
        if (s.lazy) {
            // As read, line ends and all; a last line without its end gets one.
            const QByteArrayView body = rawOf(s.body);
            out += body;
            if (!body.isEmpty() && !body.endsWith('\n'))
                out += "\r\n";
            continue;
        }
        putLines(s.lines);
        putLines(s.tail);
    }
    return out;
}

void IniFile::changed()
{
    if (m_writeThrough && !m_path.isEmpty() && !save())
        qWarning("Cannot write %s: %s", qPrintable(m_path), qPrintable(m_error));
}

bool IniFile::save()
{
    m_error.clear();
    if (!m_refusal.isEmpty()) {
        m_error = m_refusal;
        return false;
    }
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no file name");
        return false;
    }
    const QString key = QFileInfo(m_path).absoluteFilePath();
    const QByteArray bytes = toBytes();
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit()) {
        m_error = f.errorString();
        IniFileReadings::forget(key);
        return false;
    }
    // What was written is what the next object on the file reads.
    if (const auto stamp = IniFileReadings::stampOf(key); stamp && stamp->size == bytes.size())
        IniFileReadings::keep(key, *stamp, *this, bytes);
    else
        IniFileReadings::forget(key);
    return true;
}
