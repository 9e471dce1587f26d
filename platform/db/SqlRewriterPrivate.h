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
