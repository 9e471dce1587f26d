#include "platform/web/PageSerializer.h"
#include "platform/text/HtmlText.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QVariant>
#include <algorithm>
#include <optional>

namespace {

// The engine's own serialiser does the walk and `normalize` rewrites its markup:
// a walk in script was several times slower on list pages of a few megabytes.
// What the markup lacks comes beside it: the current state of each form control
// in document order, and each link and picture address resolved.
//
// An expression of one function taking the root element; its value is a pair of
// texts, the JSON of [states, addresses, scripts on] and the markup: texts cross
// from the page far faster than a large array and map, and the markup crosses as
// the engine made it (joined to the JSON, it was copied once more, a copy that cost
// more than its share on large pages). The page is only read.
const char kGather[] = R"JS(
(function (root) {
  if (!root) return null;
  var base = root.baseURI, states = [], urls = Object.create(null);
  var fields = root.querySelectorAll('input,option,textarea');
  for (var i = 0; i < fields.length; ++i) {
    var el = fields[i], tag = el.localName;
    if (tag === 'input') {
      var type = (el.getAttribute('type') || '').toLowerCase();
      states.push((type === 'checkbox' || type === 'radio') && el.checked);
      states.push(type !== 'password' && (el.hasAttribute('value') || el.value !== '') ? el.value : false);
    } else if (tag === 'option') {
      states.push(el.selected);
    } else {
      states.push(el.value);
    }
  }
  // A list repeats its links' bases and pictures, and most differ only in a
  // query of plain characters: such an address is its resolved part before the
  // query, as it stands after it. Others are resolved whole. The normalizer's
  // plainQuery() makes the same split.
  var PLAIN = /^[?#][A-Za-z0-9\-._~!$&()*+,;=:@\/?%]*$/;
  function resolve(v) {
    if (v === null) return;
    var cut = v.search(/[?#]/), key = v;
    if (cut > 0 && PLAIN.test(v.slice(cut))) key = v.slice(0, cut);
    if (urls[key] !== undefined) return;
    try { urls[key] = new URL(key, base).href; } catch (e) { urls[key] = key; }
  }
  // Templates keep theirs apart from the page.
  (function links(scope) {
    var found = scope.querySelectorAll('[href],[src]');
    for (var i = 0; i < found.length; ++i) {
      resolve(found[i].getAttribute('href'));
      resolve(found[i].getAttribute('src'));
    }
    var templates = scope.querySelectorAll('template');
    for (var i = 0; i < templates.length; ++i) links(templates[i].content);
  })(root);
  // Without scripts (a parsed text) NOSCRIPT holds markup, not raw text.
  var scripts = root.ownerDocument.defaultView !== null;
  return [JSON.stringify([states, urls, scripts]), root.innerHTML];
})
)JS";

bool isBare(QStringView v)
{
    if (v.isEmpty())
        return false;
    for (QChar c : v) {
        const ushort u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
              || u == '.' || u == ':'))
            return false;
    }
    return true;
}

bool isBoolean(QStringView name)
{
    static const QSet<QString> names{
        QStringLiteral("checked"), QStringLiteral("selected"), QStringLiteral("disabled"), QStringLiteral("readonly"),
        QStringLiteral("multiple"), QStringLiteral("nowrap"), QStringLiteral("noshade"), QStringLiteral("hidden"),
        QStringLiteral("required"), QStringLiteral("autofocus"), QStringLiteral("compact"), QStringLiteral("defer"),
        QStringLiteral("async"), QStringLiteral("ismap"), QStringLiteral("noresize"), QStringLiteral("declare"),
        QStringLiteral("nohref"), QStringLiteral("novalidate"), QStringLiteral("formnovalidate"), QStringLiteral("open")};
    return names.contains(name.toString());
}

// A value as it is: the engine writes &, quotes and no-break spaces in values as
// entities (newer engines < and > too).
QString decoded(QStringView v)
{
    return HtmlText::decode(v);
}

void appendValue(QString &out, const QString &v)
{
    if (isBare(v)) {
        out += v;
        return;
    }
    out += QLatin1Char('"');
    out += QString(v).replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out += QLatin1Char('"');
}

// An attribute as the markup has it, or one put in its place (`value` set).
struct Attribute {
    QStringView name, markup;
    std::optional<QString> value;
};

// One attribute as the stored form writes it: lower-case name, booleans as
// upper-case words.
void appendAttribute(QString &out, const Attribute &a)
{
    const QString name = a.name.toString().toLower();
    out += QLatin1Char(' ');
    if (isBoolean(name)) {
        out += name.toUpper();
        return;
    }
    out += name;
    out += QLatin1Char('=');
    appendValue(out, a.value ? *a.value : decoded(a.markup));
}

// Text the engine writes raw inside these; the stored form escapes it.
bool escapesRawText(QStringView tag)
{
    return tag == u"IFRAME" || tag == u"NOEMBED" || tag == u"NOFRAMES" || tag == u"PLAINTEXT";
}

void appendEscaped(QString &out, QStringView text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case 0x00a0: out += QLatin1String("&nbsp;"); break;
        default: out += c;
        }
    }
}

} // namespace

namespace PageSerializer {

QString jsLiteral(const QString &value)
{
    // A one-element JSON array minus its brackets is the string's literal.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // U+2028 and U+2029 end a line in older script engines; escape them.
    return QString::fromUtf8(json.mid(1, json.size() - 2))
        .replace(QChar(0x2028), QLatin1String("\\u2028"))
        .replace(QChar(0x2029), QLatin1String("\\u2029"));
}

QString bodyScript()
{
    return QLatin1Char('(') + QString::fromUtf8(kGather) + QStringLiteral(")(document.body)");
}

QString parseScript(const QString &html, const QString &baseUrl)
{
    return QStringLiteral("(function () {"
                          "var d = new DOMParser().parseFromString(%1, 'text/html');"
                          "var b = d.createElement('base'); b.setAttribute('href', %2);"
                          "d.head.insertBefore(b, d.head.firstChild);"
                          "return (%3)(d.body); })()")
        .arg(jsLiteral(html), jsLiteral(baseUrl), QString::fromUtf8(kGather));
}

namespace {

// Walks the engine's markup once, writing the stored form.
class Normalizer {
public:
    Normalizer(QStringView markup, const QVariantList &states, const QHash<QString, QString> &urls, bool scripts)
        : m(markup), n(markup.size()), m_states(states), m_urls(urls), m_scripts(scripts)
    {
        out.reserve(n + n / 16);
    }

    QString run()
    {
        while (i < n) {
            const qsizetype lt = m.indexOf(QLatin1Char('<'), i);
            if (lt < 0) {
                out += m.mid(i);
                break;
            }
            out += m.mid(i, lt - i);
            i = lt;
            if (m.mid(i, 4) == u"<!--")
                comment();
            else if (m.mid(i, 2) == u"</")
                endTag();
            else
                startTag();
        }
        return out;
    }

private:
    void comment()
    {
        qsizetype end = m.indexOf(u"-->", i + 4);
        end = end < 0 ? n : end + 3;
        out += m.mid(i, end - i);
        i = end;
    }

    void endTag()
    {
        const qsizetype gt = m.indexOf(QLatin1Char('>'), i);
        const qsizetype end = gt < 0 ? n : gt + 1;
        const QString tag = m.mid(i, end - i).toString().toUpper();
        if (tag == u"</TEMPLATE>" && m_template > 0)
            --m_template;
        out += tag;
        i = end;
    }

    // The engine writes `<name a="v" b="w">`; a value holds no raw quote.
    void startTag()
    {
        qsizetype j = i + 1;
        while (j < n && m[j] != QLatin1Char(' ') && m[j] != QLatin1Char('>') && m[j] != QLatin1Char('/'))
            ++j;
        const QString tag = m.mid(i + 1, j - i - 1).toString().toUpper();
        QList<Attribute> attrs;
        bool selfClosed = false;
        while (j < n && m[j] != QLatin1Char('>')) {
            if (m[j] == QLatin1Char(' ') || m[j] == QLatin1Char('/')) {
                selfClosed = m[j] == QLatin1Char('/');
                ++j;
                continue;
            }
            qsizetype k = j;
            while (k < n && m[k] != QLatin1Char('=') && m[k] != QLatin1Char(' ') && m[k] != QLatin1Char('>'))
                ++k;
            Attribute a{m.mid(j, k - j), QStringView(), std::nullopt};
            j = k;
            if (j + 1 < n && m[j] == QLatin1Char('=') && m[j + 1] == QLatin1Char('"')) {
                const qsizetype close = m.indexOf(QLatin1Char('"'), j + 2);
                const qsizetype end = close < 0 ? n : close;
                a.markup = m.mid(j + 2, end - j - 2);
                j = end + 1;
            }
            attrs.append(a);
        }
        i = j < n ? j + 1 : n;
        if (tag == u"TEMPLATE")
            ++m_template;
        // Inside a template nothing was gathered: the markup is all there is.
        const bool gathered = m_template == 0 || tag == u"TEMPLATE";

        for (Attribute &a : attrs)
            if (a.name == u"href" || a.name == u"src")
                a.value = resolved(decoded(a.markup));
        out += QLatin1Char('<');
        out += tag;
        std::optional<QString> text;
        if (tag == u"INPUT") {
            const bool checked = gathered ? nextState().toBool() : hasAttribute(attrs, u"checked");
            const QVariant value = gathered ? nextState() : QVariant();
            removeAttributes(attrs, {u"checked", u"selected"});
            if (value.typeId() == QMetaType::QString)
                setAttribute(attrs, u"value", value.toString());
            else if (gathered)
                removeAttributes(attrs, {u"value"});
            if (checked)
                attrs.append({u"checked", QStringView(), QString()});
            // Their state first, in the order the stored rules expect.
            writeAttributes(attrs, {u"type", u"checked", u"value", u"name"});
        } else if (tag == u"OPTION") {
            const bool selected = gathered ? nextState().toBool() : hasAttribute(attrs, u"selected");
            removeAttributes(attrs, {u"selected"});
            if (selected)
                attrs.append({u"selected", QStringView(), QString()});
            writeAttributes(attrs, {u"selected"});
        } else {
            if (tag == u"TEXTAREA" && gathered)
                text = nextState().toString();
            writeAttributes(attrs, {});
        }
        out += QLatin1Char('>');

        static const QSet<QString> rawText{QStringLiteral("SCRIPT"),  QStringLiteral("STYLE"),
                                           QStringLiteral("XMP"),     QStringLiteral("NOSCRIPT"),
                                           QStringLiteral("IFRAME"),  QStringLiteral("NOEMBED"),
                                           QStringLiteral("NOFRAMES"), QStringLiteral("PLAINTEXT"),
                                           QStringLiteral("TEXTAREA")};
        if (rawText.contains(tag) && (m_scripts || tag != u"NOSCRIPT")) {
            // Runs to its end tag, whatever it holds.
            qsizetype end = m.indexOf(QStringLiteral("</") + tag, i, Qt::CaseInsensitive);
            if (end < 0)
                end = n;
            if (text)
                appendEscaped(out, *text);
            else if (escapesRawText(tag))
                appendEscaped(out, m.mid(i, end - i));
            else
                out += m.mid(i, end - i);
            i = end;
        } else if (selfClosed || tag == u"BGSOUND" || tag == u"KEYGEN") {
            // Foreign elements the engine closes in the tag, and two it treats as
            // void that the stored form closes.
            out += QStringLiteral("</") + tag + QLatin1Char('>');
        }
    }

    // The gathered address, whole or as its part before a plain query.
    std::optional<QString> resolved(const QString &v) const
    {
        auto hit = m_urls.constFind(v);
        if (hit != m_urls.cend())
            return *hit;
        const qsizetype cut = plainQuery(v);
        if (cut > 0 && (hit = m_urls.constFind(v.left(cut))) != m_urls.cend())
            return *hit + v.mid(cut);
        return std::nullopt;
    }

    // Where a query or fragment of plain characters starts; -1 when there is none.
    static qsizetype plainQuery(QStringView v)
    {
        qsizetype cut = -1;
        for (qsizetype k = 0; k < v.size(); ++k)
            if (v[k] == QLatin1Char('?') || v[k] == QLatin1Char('#')) {
                cut = k;
                break;
            }
        if (cut < 0)
            return -1;
        for (qsizetype k = cut + 1; k < v.size(); ++k) {
            const ushort u = v[k].unicode();
            const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
                || QStringView(u"-._~!$&()*+,;=:@/?%").contains(QChar(u));
            if (!plain)
                return -1;
        }
        return cut;
    }

    QVariant nextState() { return m_state < m_states.size() ? m_states.at(m_state++) : QVariant(); }

    static bool hasAttribute(const QList<Attribute> &attrs, QStringView name)
    {
        return std::any_of(attrs.cbegin(), attrs.cend(), [&](const Attribute &a) { return a.name == name; });
    }

    static void removeAttributes(QList<Attribute> &attrs, std::initializer_list<QStringView> names)
    {
        attrs.removeIf([&](const Attribute &a) { return std::find(names.begin(), names.end(), a.name) != names.end(); });
    }

    static void setAttribute(QList<Attribute> &attrs, QStringView name, const QString &value)
    {
        for (Attribute &a : attrs)
            if (a.name == name) {
                a.value = value;
                return;
            }
        attrs.append({name, QStringView(), value});
    }

    // `first` in their order, then the rest as they stand.
    void writeAttributes(const QList<Attribute> &attrs, std::initializer_list<QStringView> first)
    {
        for (QStringView name : first)
            for (const Attribute &a : attrs)
                if (a.name == name) {
                    appendAttribute(out, a);
                    break;
                }
        for (const Attribute &a : attrs)
            if (std::find(first.begin(), first.end(), a.name) == first.end())
                appendAttribute(out, a);
    }

    const QStringView m;
    const qsizetype n;
    const QVariantList &m_states;
    const QHash<QString, QString> &m_urls;
    const bool m_scripts;
    QString out;
    qsizetype i = 0, m_state = 0;
    int m_template = 0;
};

} // namespace

QString normalize(const QVariant &gathered)
{
    const QVariantList pair = gathered.toList();
    if (pair.size() != 2 || pair.at(0).typeId() != QMetaType::QString || pair.at(1).typeId() != QMetaType::QString)
        return QString();
    const QJsonArray side = QJsonDocument::fromJson(pair.at(0).toString().toUtf8()).array();
    const QVariantList states = side.at(0).toArray().toVariantList();
    const QJsonObject addresses = side.at(1).toObject();
    QHash<QString, QString> urls;
    urls.reserve(addresses.size());
    for (auto it = addresses.begin(); it != addresses.end(); ++it)
        urls.insert(it.key(), it.value().toString());
    const QString markup = pair.at(1).toString();
    return Normalizer(markup, states, urls, side.at(2).toBool()).run();
}

bool isSerializedForm(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<([A-Za-z])[A-Za-z0-9]*[\\s>]"));
    int upper = 0, lower = 0;
    auto it = tag.globalMatch(html);
    for (int seen = 0; it.hasNext() && seen < 200; ++seen) {
        const QChar first = it.next().captured(1).at(0);
        (first.isUpper() ? upper : lower)++;
    }
    return upper > lower;
}

} // namespace PageSerializer
