#pragma once
#include <QString>
#include <QVariant>

// Page HTML in the form the stored collection rules match: upper-case tag names;
// lower-case attribute names; values of letters, digits and "-_.:" bare, others
// double-quoted; boolean attributes as upper-case words; href and src absolute;
// form controls with their current value and CHECKED/SELECTED state, a password's
// value never. On INPUT: type, CHECKED/SELECTED, value, name, then the rest in
// source order.
namespace PageSerializer {
// A script that gathers the body of the page it runs in for `normalize`; the page
// itself is only read.
QString bodyScript();
// The same for `html` parsed inertly (no scripts run, nothing loaded) with
// `baseUrl` as its base.
QString parseScript(const QString &html, const QString &baseUrl);
// The value of either script in the serialised form; empty for anything else.
QString normalize(const QVariant &gathered);
// A value as a script literal: values reach scripts as data, never as code.
QString jsLiteral(const QString &value);
// True when the text is already in the serialised form (upper-case tags),
// rather than as another browser wrote it.
bool isSerializedForm(const QString &html);
}
