#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a name or value would split it into lines of their own.
QString oneLine(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}


} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        parse(f.readAll());
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    ini.parse(bytes);
    return ini;
}

void IniFile::parse(const QByteArray &bytes)
{
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    // A file saved by a text editor may come as UTF-8 with a mark; read it as such
    // rather than as GBK garbage. It is written back in GBK like every other.
    const QString text = bytes.startsWith(utf8Bom) ? QString::fromUtf8(bytes.mid(utf8Bom.size()))
                                                   : Gbk::toUnicode(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line end opens no line of its own

    Section *current = nullptr;
    QList<Line> *target = &m_preamble;
    qsizetype mergeAt = -1; // where a repeated section's lines go in its first occurrence
    QList<Line> heldBlanks; // a repeat's blank lines, dropped when they end it
    for (QString line : std::as_const(lines)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        if (t.startsWith(QLatin1Char('[')) && close > 0) {
            const QString name = t.mid(1, close - 1).trimmed();
            current = findSection(name);
            heldBlanks.clear();
            if (current) {
                mergeAt = contentEnd(*current);
            } else {
                m_sections.append(Section{name, line, {}});
                current = &m_sections.last();
                mergeAt = -1;
            }
            target = &current->lines;
            continue;
        }
        Line l;
        l.raw = line;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (current && eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            l.key = t.left(eq).trimmed();
            l.value = t.mid(eq + 1).trimmed();
            l.isEntry = !l.key.isEmpty();
        }
        if (mergeAt < 0) {
            target->append(l);
        } else if (l.isBlank()) {
            heldBlanks.append(l);
        } else {
            for (const Line &b : std::as_const(heldBlanks))
                target->insert(mergeAt++, b);
            heldBlanks.clear();
            target->insert(mergeAt++, l);
        }
    }
}

qsizetype IniFile::contentEnd(const Section &s)
{
    qsizetype at = s.lines.size();
    while (at > 0 && s.lines[at - 1].isBlank())
        --at;
    return at;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

int IniFile::findKey(const Section &s, const QString &key)
{
    for (int i = 0; i < s.lines.size(); ++i)
        if (s.lines[i].isEntry && sameName(s.lines[i].key, key))
            return i;
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    const int i = s ? findKey(*s, key) : -1;
    return i < 0 ? def : s->lines[i].value;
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
        QList<Line> &tail = m_sections.isEmpty() ? m_preamble : m_sections.last().lines;
        if (!(m_sections.isEmpty() && tail.isEmpty()) && (tail.isEmpty() || !tail.last().isBlank()))
            tail.append(Line{});
        m_sections.append(Section{oneLine(section), {}, {}});
        s = &m_sections.last();
    }
    const int i = findKey(*s, key);
    if (i >= 0) {
        if (s->lines[i].value == v)
            return;
        s->lines[i].value = v;
        s->lines[i].raw.clear();
    } else {
        // After the last line with content, so trailing blank lines stay between sections.
        s->lines.insert(contentEnd(*s), Line{true, oneLine(key), v, {}});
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
    return s && std::any_of(s->lines.cbegin(), s->lines.cend(), [](const Line &l) { return l.isEntry; });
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
    for (int i = 0; i < s->lines.size(); ++i) {
        const Line &l = s->lines[i];
        if (l.isEntry && findKey(*s, l.key) == i)
            out.append({l.key, l.value});
    }
    return out;
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    const qsizetype removed = s->lines.removeIf([&](const Line &l) { return l.isEntry && sameName(l.key, key); });
    if (removed > 0)
        changed();
}

void IniFile::eraseSection(const QString &section)
{
    const qsizetype removed = m_sections.removeIf([&](const Section &s) { return sameName(s.name, section); });
    if (removed > 0)
        changed();
}

QByteArray IniFile::toBytes() const
{
    QString out;
    auto put = [&out](const QString &line) {
        out += line;
        out += QLatin1String("\r\n");
    };
    auto putLines = [&put](const QList<Line> &lines) {
        for (const Line &l : lines)
            put(l.isEntry && l.raw.isEmpty() ? l.key + QLatin1Char('=') + l.value : l.raw);
    };
    putLines(m_preamble);
    for (const Section &s : m_sections) {
        put(s.header.isEmpty() ? QLatin1Char('[') + s.name + QLatin1Char(']') : s.header);
        putLines(s.lines);
    }
    return Gbk::fromUnicode(out);
}

void IniFile::changed()
{
    if (m_writeThrough && !m_path.isEmpty() && !save())
        qWarning("Cannot write %s: %s", qPrintable(m_path), qPrintable(m_error));
}

bool IniFile::save()
{
    m_error.clear();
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
