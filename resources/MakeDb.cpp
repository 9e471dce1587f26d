// Build-time helper that assembles the data files of the program folder:
//   qn_makedb database <file>      a fresh embedded database from the shipped scripts
//   qn_makedb ini <source> <file>  a settings file: UTF-8 in the repository, GBK with CRLF shipped
#include "foundation/DatabaseBuilder.h"
#include "platform/db/DbError.h"
#include "platform/text/Gbk.h"
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "qn_makedb: %s\n", message.toLocal8Bit().constData());
    return 1;
}

int makeDatabase(const QString &path)
{
    // Built beside the target and moved over it, so an interrupted build never
    // leaves a half-made database in the program folder.
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    try {
        DatabaseBuilder::createSqliteDatabase(fresh);
    } catch (const DbError &e) {
        return fail(e.message());
    }
    if (QFile::exists(path) && !QFile::remove(path))
        return fail(QStringLiteral("cannot replace %1").arg(path));
    if (!QFile::rename(fresh, path))
        return fail(QStringLiteral("cannot move %1 to %2").arg(fresh, path));
    return 0;
}

int makeIni(const QString &source, const QString &path)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source));
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(path));
    out.write(Gbk::fromUnicode(text));
    if (!out.commit())
        return fail(QStringLiteral("cannot write %1").arg(path));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("database"))
        return makeDatabase(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("ini"))
        return makeIni(args[2], args[3]);
    return fail(QStringLiteral("usage: qn_makedb database <file> | qn_makedb ini <source> <file>"));
}
