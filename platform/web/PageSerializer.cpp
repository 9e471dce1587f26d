#include "platform/web/PageSerializer.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// The serialiser: an expression of one function taking the root element.
const char kSerializer[] = R"JS(
(function (root) {
  var VOID = {AREA:1, BASE:1, BASEFONT:1, BR:1, COL:1, EMBED:1, FRAME:1, HR:1, IMG:1, INPUT:1,
              ISINDEX:1, LINK:1, META:1, PARAM:1, SOURCE:1, TRACK:1, WBR:1};
  var RAW = {SCRIPT:1, STYLE:1, XMP:1, NOSCRIPT:1};
  var BOOL = {checked:1, selected:1, disabled:1, readonly:1, multiple:1, nowrap:1, noshade:1,
              hidden:1, required:1, autofocus:1, compact:1, defer:1, async:1, ismap:1,
              noresize:1, declare:1, nohref:1, novalidate:1, formnovalidate:1, open:1};
  var URLS = {href:1, src:1};
  var out = [];
  function value(v) {
    if (/^[A-Za-z0-9\-_.:]+$/.test(v)) return v;
    return '"' + v.replace(/"/g, '&quot;') + '"';
  }
  // Most text has nothing to escape: it is tested once and kept as it is.
  var ESC = {'&':'&amp;', '<':'&lt;', '>':'&gt;', '\u00a0':'&nbsp;'};
  var SPECIAL = /[&<>\u00a0]/, SPECIALS = /[&<>\u00a0]/g;
  function entity(c) { return ESC[c]; }
  function text(t) {
    return SPECIAL.test(t) ? t.replace(SPECIALS, entity) : t;
  }
  // A list repeats its links' bases and pictures: each is resolved once.
  var resolved = new Map();
  function absolute(el, v) {
    var base = el.baseURI, key = base + '\n' + v, hit = resolved.get(key);
    if (hit !== undefined) return hit;
    try { hit = new URL(v, base).href; } catch (e) { hit = v; }
    resolved.set(key, hit);
    return hit;
  }
  function attr(name, v) {
    out.push(' ', name, '=', value(v));
  }
  function rest(el, skip) {
    var attrs = el.attributes;
    for (var i = 0; i < attrs.length; ++i) {
      var name = attrs[i].name.toLowerCase();
      if (skip[name]) continue;
      if (BOOL[name]) { out.push(' ', name.toUpperCase()); continue; }
      var v = attrs[i].value;
      if (URLS[name]) v = absolute(el, v);
      attr(name, v);
    }
  }
  function element(el) {
    var tag = el.tagName.toUpperCase();
    out.push('<', tag);
    if (tag === 'INPUT') {
      var type = (el.getAttribute('type') || '').toLowerCase();
      if (el.hasAttribute('type')) attr('type', el.getAttribute('type'));
      if ((type === 'checkbox' || type === 'radio') && el.checked) out.push(' CHECKED');
      if (type !== 'password' && (el.hasAttribute('value') || el.value !== ''))
        attr('value', el.value);
      if (el.hasAttribute('name')) attr('name', el.getAttribute('name'));
      rest(el, {type:1, checked:1, selected:1, value:1, name:1});
    } else if (tag === 'OPTION') {
      if (el.selected) out.push(' SELECTED');
      rest(el, {selected:1});
    } else {
      rest(el, {});
    }
    out.push('>');
    if (VOID[tag]) return;
    if (tag === 'TEXTAREA') out.push(text(el.value));
    else if (RAW[tag]) out.push(el.textContent);
    else children(el);
    out.push('</', tag, '>');
  }
  function children(node) {
    var k = (node.tagName === 'TEMPLATE' && node.content) ? node.content.firstChild : node.firstChild;
    for (; k; k = k.nextSibling) {
      if (k.nodeType === 1) element(k);
      else if (k.nodeType === 3) out.push(text(k.nodeValue));
      else if (k.nodeType === 8) out.push('<!--', k.nodeValue, '-->');
    }
  }
  if (!root) return '';
  children(root);
  return out.join('');
})
)JS";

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
    return QLatin1Char('(') + QString::fromUtf8(kSerializer) + QStringLiteral(")(document.body)");
}

QString parseScript(const QString &html, const QString &baseUrl)
{
    return QStringLiteral("(function () {"
                          "var d = new DOMParser().parseFromString(%1, 'text/html');"
                          "var b = d.createElement('base'); b.setAttribute('href', %2);"
                          "d.head.insertBefore(b, d.head.firstChild);"
                          "return (%3)(d.body); })()")
        .arg(jsLiteral(html), jsLiteral(baseUrl), QString::fromUtf8(kSerializer));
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
