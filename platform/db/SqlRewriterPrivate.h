#pragma once
#include "platform/db/DbError.h"
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Shared by the parts of the SQL rewriter; not for use elsewhere.
namespace SqlRewriter::detail {

inline constexpr auto CI = QRegularExpression::CaseInsensitiveOption;
inline const QChar LitOpen(0xE000), LitClose(0xE001);

[[noreturn]] void refuse(const QString &form, const QString &sql);
bool isWordChar(QChar c);

// SQLite's parser takes no more open parentheses (its stack ends below a
// hundred), and the rewriting, which follows them, then costs no more than this
// many passes over the statement.
inline constexpr int MaxNesting = 100;

// A change at a position of a text; applyEdits puts the text together once, so
// that many changes cost no more than the text. At one position an insertion
// comes before a replacement; insertions keep their order; an edit overlapping
// one made already is left out.
struct Edit {
    int pos;
    int len;
    QString text;
};
QString applyEdits(const QString &s, QList<Edit> edits);

} // namespace SqlRewriter::detail

// Moved, not copied, when a list of them grows: a statement may make hundreds of
// thousands of them (a date each).
Q_DECLARE_TYPEINFO(SqlRewriter::detail::Edit, Q_RELOCATABLE_TYPE);

namespace SqlRewriter::detail {

// The statement with its string literals taken out, so that no rule sees their
// inside; Access's "..." strings and SQL Server's N'...' become plain literals.
// Comments are dropped: a limit appended after a "--" comment would vanish.
struct Masked {
    QString code;
    QStringList values;   // literal values, unquoted

    // A new literal; its place-holder for the code.
    QString add(const QString &value);
    // The literal a text consists of (blanks aside), or -1.
    int literalIn(const QString &text) const;
    // The code with the literals put back, quoted.
    QString unmask(const QString &s) const;
};

Masked mask(const QString &sql);

void rewriteFunctions(Masked &m, const QString &sql);     // SqlRewriterFunctions.cpp
void rewriteLikePatterns(Masked &m, const QString &sql);  // SqlRewriterOperators.cpp
void rewriteConcatenation(Masked &m, const QString &sql);

} // namespace SqlRewriter::detail
