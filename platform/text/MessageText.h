#pragma once
#include <QString>
#include <QStringList>

// A message is read in a box on a 1366x768 screen, and a box taller than the
// screen hides its own buttons; laying out megabytes of text takes minutes. So
// whatever a message names, thousands of titles or a value of a million
// characters, it stays within a screen: a list names its first items and how
// many there are, a value is quoted at most a line long, and a box shows at
// most MaxRows rows of text.
namespace MessageText {

// A box's line holds about this many columns: a Chinese character takes two, a
// letter or digit one.
inline constexpr int RowColumns = 80;
inline constexpr int MaxRows = 24;
inline constexpr int ShownItems = 10;

// The first ShownItems items joined by `separator`, each as value() quotes it
// within `columns` and between `open` and `close`; when there are more,
// "…等 N 项" after them, N counting all of them.
QString items(const QStringList &list, const QString &separator = QStringLiteral("、"), int columns = RowColumns / 2,
              const QString &open = {}, const QString &close = {});
// A value as a message quotes it: on one line (line breaks as blanks), at most
// `columns` columns, "…" where it was cut.
QString value(const QString &text, int columns = RowColumns * 3 / 4);
// What a box shows of `text`: every line that fits in MaxRows rows; a line too
// long for the rows left is cut ("…"), and the lines left out are counted
// ("…另有 N 行，共 M 行"). The last paragraph (after the last blank line, else
// the last line) is what the message asks or says happens next: it keeps its
// place, and the lines before it give way.
QString fit(const QString &text);

} // namespace MessageText
