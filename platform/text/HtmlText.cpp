/*
 * Turns escaped page text back into characters, and writes the characters GBK lacks as hexadecimal
 * numeric references. decode copies text through unchanged unless an '&' starts one of the five
 * named references or a well-formed numeric one; gbkSafe converts the whole text once and escapes
 * character by character only when that conversion yields more '?' than the text holds.
 */
#include "platform/text/HtmlText.h"
#include "platform/text/Gbk.h"

namespace {

// The character of a numeric reference at the start of `ref` ("&#...;"), and its length; 0 when none.
qsizetype numericReference(QStringView ref, char32_t &code)
{
    // "&#x" needs at least one more character to be read as hexadecimal. For "&#x4E2D;", digits is
    // 3, the ';' is at 7, and the result is 8.
    const bool hex = ref.size() > 3 && (ref[2] == QLatin1Char('x') || ref[2] == QLatin1Char('X'));
    const qsizetype digits = hex ? 3 : 2;
    const qsizetype end = ref.indexOf(QLatin1Char(';'), digits);
    // A ';' right after the prefix means no digits. At most 8 digits keep toUInt from overflowing.
    if (end <= digits || end > digits + 8)
        return 0;
    bool ok = false;
    const uint value = ref.sliced(digits, end - digits).toUInt(&ok, hex ? 16 : 10);
    // Zero, values past U+10FFFF and lone surrogate values are not characters, so the '&' stays
    // literal.
    if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code = char32_t(value);
    return end + 1;
}

} // namespace

namespace HtmlText {

QString decode(QStringView text)
{
    if (!text.contains(QLatin1Char('&')))
        return text.toString();
    static const struct {
        const char16_t *name;
        QChar c;
    } named[] = {{u"&amp;", QLatin1Char('&')}, {u"&lt;", QLatin1Char('<')},  {u"&gt;", QLatin1Char('>')},
                 {u"&quot;", QLatin1Char('"')}, {u"&nbsp;", QChar(0x00a0)}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
            continue;
        }
        const QStringView rest = text.sliced(i);
        bool done = false;
        for (const auto &n : named) {
            const QStringView name(n.name);
            if (rest.startsWith(name)) {
                out += n.c;
                // Minus one because the loop's ++i steps past the last character.
                i += name.size() - 1;
                done = true;
                break;
            }
        }
        char32_t code = 0;
        if (!done && rest.startsWith(u"&#")) {
            if (const qsizetype length = numericReference(rest, code)) {
                out += QString::fromUcs4(&code, 1);
                i += length - 1;
                done = true;
            }
        }
        if (!done)
            out += text[i];
    }
    return out;
}

QString gbkSafe(const QString &text)
{
    // Most pages hold nothing GBK lacks: each such character is one '?' more.
    if (Gbk::fromUnicode(text).count('?') == text.count(QLatin1Char('?')))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        // A surrogate pair is tested and escaped as one code point, not as two halves.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        // A real '?' is ASCII and was copied at the branch above, so "?" here means GBK could not
        // hold the character.
        if (Gbk::fromUnicode(character) == "?")
            out += QStringLiteral("&#x%1;").arg(character.toUcs4().value(0), 0, 16);
        else
            out += character;
        i += length - 1;
    }
    return out;
}

} // namespace HtmlText
