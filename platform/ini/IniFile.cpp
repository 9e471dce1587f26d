#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/WorkBudget.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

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

void IniFile::indexKey(qsizetype section, qsizetype line)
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Held whole once read: a file larger than that is not read at all.
    WorkBudget budget(QFileInfo(path).fileName());
    if (!budget.hold(WorkBudget::Bytes, f.size())) {
        m_refusal = budget.refusal();
        return;
    }
    parse(f.readAll(), budget);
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

// Room for the sections and keys the file's lines look like, so that reading a
// file of many of them grows nothing again and again. No more than a file may
// hold: a line looking like one is not yet one.
void IniFile::reserveFor(QByteArrayView data)
{
    qsizetype sections = 0, keys = 0;
    for (qsizetype at = 0; at < data.size();) {
        qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            end = data.size();
        qsizetype first = at;
        while (first < end && (data.at(first) == ' ' || data.at(first) == '\t'))
            ++first;
        if (first < end && data.at(first) == '[')
            ++sections;
        else if (first < end && data.at(first) != '=' && data.at(first) != ';' && data.sliced(first, end - first).contains('='))
            ++keys;
        at = end + 1;
    }
    constexpr qsizetype Most = WorkBudget::HeldBytes / 160;
    m_sections.reserve(size_t(qMin(sections, Most)));
    m_sectionIndex.reserve(qMin(sections, Most));
    m_keyIndex.reserve(qMin(keys, Most));
}

void IniFile::append(QList<Line> &lines, const Line &line)
{
    // A run of lines that are no keys, as read, is kept as one: a file of millions
    // of them then holds little more than its bytes.
    if (!line.isEntry && line.raw.at >= 0 && !lines.isEmpty()) {
        Line &last = lines.last();
        if (!last.isEntry && last.isBlank == line.isBlank && last.raw.at >= 0
            && last.raw.at + last.raw.size + (last.raw.bareLf ? 1 : 2) == line.raw.at) {
            last.raw.size = line.raw.at + line.raw.size - last.raw.at;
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

void IniFile::parse(const QByteArray &bytes, WorkBudget &budget)
{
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
    while (pos < data.size()) {
        qsizetype end = data.indexOf('\n', pos);
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0)
            end = data.size();
        Raw raw{pos, end - pos, false};
        pos = next;
        raw.bareLf = end < data.size() && (raw.size == 0 || data.at(end - 1) != '\r');
        if (raw.size > 0 && data.at(end - 1) == '\r')
            --raw.size;
        // Each line read, and each name or key kept, counts.
        if (!budget.spend(WorkBudget::Lines))
            break;
        const QString line = decode(rawOf(raw));
        const QStringView t = QStringView(line).trimmed();
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        if (t.startsWith(QLatin1Char('[')) && close > 0) {
            const QString name = t.mid(1, close - 1).trimmed().toString();
            const QString key = folded(name);
            const qsizetype found = m_sectionIndex.value(key, -1);
            heldBlanks.clear();
            merging = found >= 0;
            if (merging) {
                current = found;
            } else {
                if (!budget.hold(WorkBudget::Lines, 1))
                    break;
                m_sections.push_back(Section{name, raw, {}, {}, 0});
                current = qsizetype(m_sections.size()) - 1;
                m_sectionIndex.insert(key, current);
            }
            continue;
        }
        Line l;
        l.raw = raw;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (current >= 0 && eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            l.key = t.left(eq).trimmed().toString();
            l.value = t.mid(eq + 1).trimmed().toString();
            l.isEntry = !l.key.isEmpty();
        }
        l.isBlank = !l.isEntry && t.isEmpty();
        if (current < 0) {
            append(m_preamble, l);
            continue;
        }
        if (l.isEntry && !budget.hold(WorkBudget::Lines, 1))
            break;
        Section &s = m_sections[current];
        if (l.isBlank) {
            append(merging ? heldBlanks : s.tail, l);
            continue;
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
            indexKey(current, s.lines.size() - 1);
    }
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
    return i < 0 ? nullptr : &m_sections.at(i);
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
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
    for (const Section &s : m_sections)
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
    for (const Section &s : m_sections) {
        if (s.header.at < 0)
            put(encode(QLatin1Char('[') + s.name + QLatin1Char(']')), false);
        else
            put(rawOf(s.header), s.header.bareLf);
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
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toBytes()) < 0 || !f.commit()) {
        m_error = f.errorString();
        return false;
    }
    return true;
}
