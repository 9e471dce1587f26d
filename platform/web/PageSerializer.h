#pragma once
#include <QString>

// Page HTML in the form the stored collection rules match: upper-case tag names;
// lower-case attribute names; values of letters, digits and "-_.:" bare, others
// double-quoted; boolean attributes as upper-case words; href and src absolute;
// form controls with their current value and CHECKED/SELECTED state, a password's
// value never. On INPUT: type, CHECKED/SELECTED, value, name, then the rest in
// source order.
namespace PageSerializer {
// A script whose value is the serialised body of the page it runs in.
QString bodyScript();
// A script whose value is `html` parsed inertly (no scripts run, nothing loaded)
// with `baseUrl` as its base, serialised like a page's body.
QString parseScript(const QString &html, const QString &baseUrl);
// A value as a script literal: values reach scripts as data, never as code.
QString jsLiteral(const QString &value);
// True when the text is already in the serialised form (upper-case tags),
// rather than as another browser wrote it.
bool isSerializedForm(const QString &html);
}
