#include "platform/db/SqlRewriter.h"
#include "platform/db/SqlRewriterPrivate.h"

using namespace SqlRewriter::detail;

namespace {

struct Token {
    QString word;   // in capitals; empty for a mark
    QChar mark;     // ';', '(' or ')'
};

// The words and marks of code whose literals and comments are masked already;
// a [bracketed] name is a word of no meaning.
QList<Token> tokens(const QString &code)
{
    QList<Token> out;
    const int n = int(code.size());
    for (int i = 0; i < n;) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('[')) {
            const int j = int(code.indexOf(QLatin1Char(']'), i));
            out.append({QStringLiteral("[]"), {}});
            i = j < 0 ? n : j + 1;
        } else if (isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(code.at(j)))
                ++j;
            out.append({code.mid(i, j - i).toUpper(), {}});
            i = j;
        } else {
            if (c == QLatin1Char(';') || c == QLatin1Char('(') || c == QLatin1Char(')'))
                out.append({{}, c});
            ++i;
        }
    }
    return out;
}

bool isTransactionWord(const QString &w)
{
    return w == QLatin1String("TRANSACTION") || w == QLatin1String("TRAN");
}

} // namespace

QString SqlRewriter::transactionStatement(const QString &sql)
{
    QString code = sql;
    try {
        code = mask(sql).code;
    } catch (const DbError &) {
        // Marks the rewriter refuses say nothing of transactions; the text is read as it is.
    }
    const QList<Token> t = tokens(code);
    int parens = 0;
    int blocks = 0;   // a trigger's or a server block's BEGIN, a CASE, up to their END
    bool start = true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QString &w = t.at(i).word;
        const QString next = i + 1 < t.size() ? t.at(i + 1).word : QString();
        const QChar mark = t.at(i).mark;
        if (mark == QLatin1Char('(')) {
            ++parens;
        } else if (mark == QLatin1Char(')')) {
            parens = qMax(0, parens - 1);
        } else if (mark == QLatin1Char(';')) {
            start = blocks == 0 && parens == 0;
            continue;
        } else if (parens == 0) {
            // COMMIT and the like wherever they stand (the server needs no ";"
            // between statements), but not RAISE(ROLLBACK, ...) of a trigger.
            if (w == QLatin1String("COMMIT") || w == QLatin1String("ROLLBACK"))
                return isTransactionWord(next) || next == QLatin1String("WORK") ? w + QLatin1Char(' ') + next : w;
            if (w == QLatin1String("SAVEPOINT") || w == QLatin1String("RELEASE"))
                return w;
            if ((w == QLatin1String("BEGIN") || w == QLatin1String("SAVE") || w == QLatin1String("END")) && isTransactionWord(next))
                return w + QLatin1Char(' ') + next;
            if ((w == QLatin1String("BEGIN") || w == QLatin1String("END")) && start && blocks == 0)
                return w;
            if (w == QLatin1String("BEGIN") || w == QLatin1String("CASE"))
                ++blocks;
            else if (w == QLatin1String("END"))
                blocks = qMax(0, blocks - 1);
        } else if (w == QLatin1String("CASE")) {
            ++blocks;
        } else if (w == QLatin1String("END")) {
            blocks = qMax(0, blocks - 1);
        }
        start = false;
    }
    return {};
}
