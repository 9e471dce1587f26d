#include "foundation/PostUpdate.h"
#include "foundation/DataModule.h"
#include "foundation/RarCompress.h"
#include "foundation/TextExtract.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/WatchedStatement.h"
#include "platform/db/RecordsetFile.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlRewriter.h"
#include "platform/ini/IniFile.h"
#include "platform/os/FileNames.h"
#include "platform/os/FileReplace.h"
#include "platform/os/UpdateGuard.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>

namespace {

const QString kRunFile = QStringLiteral("Run.txt");
// Run.txt while its steps run: left behind only by a run that never ended.
const QString kRunningFile = QStringLiteral("Run.txt.running");

// Run.txt is deleted however the processing ends, unless set aside.
struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() { QFile::remove(path); }
};

// Where the files a run starts with are noted in its journal: a file of the same
// name found later is another update's when it is no longer the same file.
const QString kRunFilesSection = QStringLiteral("RunningFiles");

QString fingerprint(const QString &path)
{
    const QFileInfo fi(path);
    return QStringLiteral("%1;%2").arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch());
}

// Notes in the journal which files the run starts with.
void noteRunFiles(const QString &journal, const QStringList &names)
{
    IniFile ini(journal);
    for (const QString &raw : names) {
        const QString n = raw.trimmed();
        if (FileNames::isPlain(n) && QFileInfo(AppPath + n).isFile())
            ini.writeString(kRunFilesSection, n, fingerprint(AppPath + n));
    }
    ini.save();
}

// True when `n` is the file the run of `journal` started with (a journal that
// noted nothing takes every file of its list for its own).
bool fileOfRun(const IniFile &journal, const QString &n)
{
    if (!journal.sectionExists(kRunFilesSection))
        return true;
    return journal.readString(kRunFilesSection, n) == fingerprint(AppPath + n);
}

// Moves the running Run.txt (back under its name) and the update files of
// `names` from `from` on that are still in the program folder, as the run found
// them, into a new folder under Temp/, so that nothing of them runs again by
// itself; returns the sentence that names them and where they are. A newer
// file of the same name is another update's and stays.
QString setAside(const UpdateGuard &guard, const QString &journal, const QStringList &names, qsizetype from)
{
    const IniFile run(journal);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString folder = TempPath + QStringLiteral("未完成的更新-") + stamp;
    for (int i = 2; QFileInfo::exists(folder); ++i)
        folder = TempPath + QStringLiteral("未完成的更新-%1-%2").arg(stamp).arg(i);
    QStringList moved;
    QStringList left;
    if (!QDir().mkpath(folder)) {
        QFile::remove(journal);
        return QStringLiteral("无法创建文件夹 %1，Run.txt 已删除，不会再自动执行。").arg(QDir::toNativeSeparators(folder));
    }
    const auto move = [&](const QString &source, const QString &name) {
        if (QFile::rename(source, folder + QLatin1Char('/') + name))
            moved << name;
        else if (QFile::remove(source))
            left << name;
    };
    move(journal, kRunFile);
    for (qsizetype i = from; i < names.size(); ++i) {
        const QString n = names.at(i).trimmed();
        if (FileNames::isPlain(n) && guard.refusal(n).isEmpty() && QFileInfo(AppPath + n).isFile() && !moved.contains(n)
            && fileOfRun(run, n))
            move(AppPath + n, n);
    }
    QString text = QStringLiteral("更新文件已移到 %1：%2，不会再自动执行。")
                       .arg(QDir::toNativeSeparators(folder), moved.join(QStringLiteral("、")));
    if (!left.isEmpty())
        text += QStringLiteral("\n无法移动、已删除：%1").arg(left.join(QStringLiteral("、")));
    return text;
}

// A package that cannot be applied as it stands, in our own words.
class PackageFault : public DbError {
public:
    using DbError::DbError;
};

// A step's statement the database refused: which step, and the engine's words.
class StatementFailed : public DbError {
public:
    StatementFailed(const QString &what, const QString &engineText, const QString &sql)
        : DbError(what + QStringLiteral("：") + engineText, sql), m_what(what), m_engineText(engineText) {}
    QString step() const { return m_what; }
    QString engineText() const { return m_engineText; }

private:
    QString m_what;
    QString m_engineText;
};

// A package stopped by the clerk in the step named.
struct Stopped {
    QString step;
};

[[noreturn]] void fail(const QString &text)
{
    throw PackageFault(text);
}

// Run.txt's ".\" for the program folder, not the end of a "..\".
const QRegularExpression &dotSlash()
{
    static const QRegularExpression re(QStringLiteral("(?<!\\.)\\.[\\\\/]"));
    return re;
}

int column(const RecordsetFile::Content &c, const QString &name)
{
    for (int i = 0; i < c.columns.size(); ++i)
        if (c.columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString textAt(const RecordsetFile::Record &r, int col)
{
    return col < 0 || col >= r.values.size() ? QString() : r.values.at(col).toString();
}

// The table a data step's SELECT reads: the first name after FROM.
QString selectedTable(const QString &select)
{
    static const QRegularExpression re(QStringLiteral("\\bFROM\\s+((?:\\[?dbo\\]?\\.)?(\\[[^\\]]+\\]|[^\\s,;()]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(select);
    return m.hasMatch() ? Sql::identifier(m.captured(2)) : QString();
}

// An archive of the update that cannot be unpacked (damaged, refused by the
// extractor, the extractor missing): that step is left out and named, and the
// other steps go on.
class RefusedArchive : public DbError {
public:
    using DbError::DbError;
};

// The archiver's own message for a missing program has been shown; the start
// learns of it as of any other refused archive.
void extract(TOBRARCompress &rar, const QString &failure)
{
    bool ok = false;
    try {
        ok = rar.Extract();
    } catch (const AbortOperation &) {
        throw RefusedArchive(failure + QStringLiteral("找不到 UnZLib.DLL"));
    }
    if (!ok)
        throw RefusedArchive(failure + rar.errorText().trimmed());
}

// Unpacked aside first, so that no entry lands in the program folder unchecked;
// returns why entries were left out.
QStringList unpackChecked(const UpdateGuard &guard, const QString &archive, const QString &target, const QString &password,
                          const QString &failure)
{
    QDir().mkpath(TempPath);
    QTemporaryDir staging(TempPath + QStringLiteral("unpack-XXXXXX"));
    if (!staging.isValid())
        throw RefusedArchive(failure + QStringLiteral("无法创建临时目录 %1").arg(TempPath));
    TOBRARCompress rar;
    rar.RARFileName = archive;
    rar.UnPath = staging.path() + QLatin1Char('/');
    rar.Password = password;
    extract(rar, failure);
    return guard.placeUnpacked(staging.path(), target);
}

void appendPackageRows(Connection &db, const QString &dir, const QString &name, const QString &recNO, const QString &select,
                       const QString &readOnly, const std::function<bool()> &goOn)
{
    // A data step: append the rows of <RecNO>.qzv to the table the select reads.
    if (!Sql::isNumber(recNO))
        fail(QStringLiteral("更新包 %1 的步骤编号无效：%2").arg(name, recNO));
    const RecordsetFile::Content rows = RecordsetFile::read(dir + recNO + QStringLiteral(".qzv"));
    const QString table = selectedTable(select);
    if (table.isEmpty())
        fail(QStringLiteral("更新包 %1 第 %2 步没有指明数据表").arg(name, recNO));
    const QStringList targetColumns = db.columns(table);
    QStringList names;
    QList<int> from;
    for (int i = 0; i < rows.columns.size(); ++i) {
        const QString col = rows.columns.at(i).name;
        // A plain substring test, as the packages have always been made for.
        if (readOnly.contains(col + QLatin1Char(','), Qt::CaseInsensitive))
            continue;
        const auto it = std::find_if(targetColumns.cbegin(), targetColumns.cend(),
                                     [&](const QString &t) { return t.compare(col, Qt::CaseInsensitive) == 0; });
        if (it == targetColumns.cend())
            continue;
        names << QLatin1Char('[') + Sql::identifier(*it) + QLatin1Char(']');
        from << i;
    }
    if (names.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral(":v%1").arg(i);
    const QString insert = QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                               .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (const auto &row : rows.records) {
        if (row.status == DataSet::Deleted)
            continue;
        if (!goOn())
            return;
        QVariantMap values;
        for (int i = 0; i < from.size(); ++i)
            values.insert(QStringLiteral("v%1").arg(i), row.values.value(from.at(i)));
        db.exec(insert, values);
    }
}

} // namespace

bool PostUpdateWaiting()
{
    return QFileInfo::exists(AppPath + kRunFile) || QFileInfo::exists(AppPath + kRunningFile);
}

QString GetCreateTableName(const QString &statement)
{
    QString t = TDM::GetMidText(statement.toUpper(), 50, QStringLiteral("CREATE TABLE"), QStringLiteral("(")).trimmed();
    t.remove(QStringLiteral("[DBO]."), Qt::CaseInsensitive);
    t.remove(QLatin1Char('['));
    return t;
}

QString PackagePassword()
{
    return IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("PackagePassWord"),
                                                QStringLiteral("807214"));
}

QString ProgramFolderPath(const QString &value)
{
    QString v = value;
    v.replace(dotSlash(), AppPath);
    QString relative;
    if (!UpdateGuard::relativeTo(AppPath, v, &relative))
        return {};
    // A value that ends in a separator names a folder.
    const bool folder = v.endsWith(QLatin1Char('/')) || v.endsWith(QLatin1Char('\\'));
    return UpdateGuard::localPath(AppPath, relative) + (folder && !relative.isEmpty() ? QStringLiteral("/") : QString());
}

namespace {

QString failureText(const QString &what, const QString &reason, const QString &setAside, const QStringList &refused,
                    const QStringList &applied)
{
    QString t = what + (reason.isEmpty() ? QStringLiteral("。") : QStringLiteral("：") + reason) + QLatin1Char('\n') + setAside;
    if (!applied.isEmpty())
        t += QStringLiteral("\n在此之前的更新包 %1 已应用，其更改保留。").arg(applied.join(QStringLiteral("、")));
    if (!refused.isEmpty())
        t += QStringLiteral("\n\n") + refused.join(QLatin1Char('\n'));
    return t;
}

} // namespace

PostUpdateFailure::PostUpdateFailure(bool stopped, const QString &what, const QString &engineText, const QString &setAside,
                                     const QStringList &refused, const QStringList &applied)
    : DbError(failureText(what, engineText, setAside, refused, applied)), m_stopped(stopped), m_what(what),
      m_engineText(engineText), m_setAside(setAside), m_refused(refused), m_applied(applied)
{
}

QString PostUpdateFailure::text(const QString &reason) const
{
    return failureText(m_what, reason, m_setAside, m_refused, m_applied);
}

QStringList TDM::RunPostUpdateSetup()
{
    return ::RunPostUpdateSteps(*this, {});
}

void TDM::ApplyUpdatePackage(const QString &fileName)
{
    ::ApplyUpdatePackage(*this, fileName, {});
}

QString PostUpdateHeld::text() const
{
    QString t = WriteLockWait::heldText(waitedMs)
                + QStringLiteral("，更新包 %1 没有应用，留待下次启动时执行；程序不能启动。\n请等它写完或将其关闭后，再重新打开本系统。").arg(package);
    if (!applied.isEmpty())
        t += QStringLiteral("\n在此之前的更新包 %1 已应用，其更改保留。").arg(applied.join(QStringLiteral("、")));
    if (!refused.isEmpty())
        t += QStringLiteral("\n\n") + refused.join(QLatin1Char('\n'));
    return t;
}

QStringList RunPostUpdateSteps(TDM &dm, const PostUpdateWatch &watch, int lockWaitMs)
{
    const UpdateGuard guard(AppPath);
    const QString journal = AppPath + kRunningFile;
    QStringList refused;
    if (QFileInfo::exists(journal)) {
        // The last run never ended: the program was killed or stopped in a step.
        QStringList names;
        SplitString(IniFile(journal).readString(QStringLiteral("Setup"), QStringLiteral("FileList")), QStringLiteral(","), &names);
        refused << QStringLiteral("上次启动时升级后的步骤没有执行完（程序被关闭），没有再执行。\n") + setAside(guard, journal, names, 0);
    }
    const QString runFile = AppPath + kRunFile;
    if (!QFileInfo::exists(runFile))
        return refused;
    if (!QFile::rename(runFile, journal)) {
        refused << QStringLiteral("更新文件 Run.txt 未处理：无法在程序目录 %1 中改名，升级后的步骤没有执行。")
                       .arg(QDir::toNativeSeparators(QDir::cleanPath(AppPath)));
        return refused;
    }
    RemoveOnExit remove{journal};
    QStringList names;
    SplitString(IniFile(journal).readString(QStringLiteral("Setup"), QStringLiteral("FileList")), QStringLiteral(","), &names);
    // A list of many names takes a while even when few of its files are there: it says so, and how far it is.
    QElapsedTimer told;
    told.start();
    if (watch && !watch(QStringLiteral("正在检查更新文件（共 %1 个）...").arg(names.size())))
        throw PostUpdateFailure(true, QStringLiteral("升级后的步骤已停止"), {}, setAside(guard, journal, names, 0), refused, {});
    noteRunFiles(journal, names);
    const IniFile ini(journal);
    // Packages applied before one that fails or is stopped stay applied: the failure says so.
    QStringList applied;
    const auto failed = [&](bool stopped, const QString &what, const QString &engineText, qsizetype at) {
        return PostUpdateFailure(stopped, what, engineText, setAside(guard, journal, names, at), refused, applied);
    };
    // The update the refused files came with, named by its packages.
    QStringList packages;
    for (const QString &raw : std::as_const(names))
        if (ini.readInteger(raw.trimmed(), QStringLiteral("isSQL")) != 0)
            packages << raw.trimmed();
    const QString update = packages.isEmpty() ? QString() : QStringLiteral("（更新包 %1）").arg(packages.join(QStringLiteral("、")));
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (watch && told.hasExpired(100)) {
            told.restart();
            if (!watch(QStringLiteral("正在检查更新文件（%1/%2）...").arg(i + 1).arg(names.size())))
                throw failed(true, QStringLiteral("升级后的步骤已停止"), {}, i);
        }
        const QString n = names.at(i).trimmed();
        // Only files of the program folder itself are processed, and never the
        // shop's data: each step may delete the file it processes.
        if (!FileNames::isPlain(n)) {
            if (!n.isEmpty() && QFileInfo::exists(AppPath + QString(n).replace(QLatin1Char('\\'), QLatin1Char('/'))))
                refused << QStringLiteral("更新文件 %1%2 未处理：只处理程序目录中的文件").arg(n, update);
            continue;
        }
        const QString f = AppPath + n;
        // Every step needs its file: a name without one is passed over at once.
        if (!QFileInfo::exists(f))
            continue;
        if (watch && !watch(QStringLiteral("正在处理更新文件 %1...").arg(n)))
            throw failed(true, QStringLiteral("升级后的步骤已停止"), {}, i);
        if (const QString why = guard.refusal(n); !why.isEmpty() && QFileInfo::exists(f)) {
            refused << QStringLiteral("更新文件 %1%2 未处理：%3").arg(n, update, why);
            continue;
        }
        // Applying, copying and deleting each take the file away: the program's
        // own files and the shop's are never taken by a step.
        const QString kept = guard.deletionRefusal(n);
        const qsizetype refusedBefore = refused.size();
        if (QFileInfo::exists(f) && ini.readInteger(n, QStringLiteral("isSQL")) != 0) {
            if (!kept.isEmpty()) {
                refused << QStringLiteral("更新文件 %1%2 未处理：%3").arg(n, update, kept);
                continue;
            }
            try {
                ApplyUpdatePackage(dm, f, watch, lockWaitMs);
                applied << n;
            } catch (const WriteLockWait::Held &held) {
                // Not applied, nor set aside: Run.txt goes back for the next
                // start, which finds the files this run has not yet done.
                if (QFile::rename(journal, runFile))
                    remove.path.clear();
                throw PostUpdateHeld{held.waitedMs, n, refused, applied};
            } catch (const RefusedArchive &e) {
                refused << e.message();
            } catch (const Stopped &e) {
                throw failed(true, e.step + QStringLiteral("已停止，更新包没有应用"), {}, i);
            } catch (const StatementFailed &e) {
                // A failing statement ends the processing; what was refused before
                // it is told with it.
                throw failed(false, e.step(), e.engineText(), i);
            } catch (const DbError &e) {
                throw failed(false, e.message(), {}, i);
            }
            if (refused.size() == refusedBefore)
                QFile::remove(f);
        }
        if (QFileInfo::exists(f) && ini.readInteger(n, QStringLiteral("isZip")) != 0) {
            const QString zipPath = ini.readString(n, QStringLiteral("ZipParth"));
            const QString target = zipPath.isEmpty() ? AppPath : ProgramFolderPath(zipPath);
            const QString failure = QStringLiteral("更新文件 %1%2 未解压：").arg(n, update);
            if (target.isEmpty()) {
                refused << failure + QStringLiteral("解压目录 %1 不在程序目录内。").arg(zipPath);
            } else {
                try {
                    for (const QString &why : unpackChecked(guard, f, target, ini.readString(n, QStringLiteral("ZipPassword")), failure))
                        refused << QStringLiteral("更新文件 %1%2 未全部解压：%3").arg(n, update, why);
                } catch (const RefusedArchive &e) {
                    refused << e.message();
                }
            }
        }
        const QString address = ini.readString(n, QStringLiteral("FileAddress"));
        if (QFileInfo::exists(f) && !address.isEmpty()) {
            QString target = ProgramFolderPath(address);
            if (target.isEmpty())
                refused << QStringLiteral("更新文件 %1%2 未复制：目标 %3 不在程序目录内。").arg(n, update, address);
            // A value without any "." (besides its ".\\") names a folder.
            QString named = address;
            named.remove(dotSlash());
            if (!target.isEmpty() && (!named.contains(QLatin1Char('.')) || target.endsWith(QLatin1Char('/')))) {
                if (!target.endsWith(QLatin1Char('/')))
                    target += QLatin1Char('/');
                target += n;
            }
            QString why = target.isEmpty() ? QString() : guard.refusalAt(target);
            if (why.isEmpty() && !target.isEmpty())
                why = kept;
            if (!why.isEmpty()) {
                refused << QStringLiteral("更新文件 %1%2 未复制：%3").arg(n, update, why);
            } else if (!target.isEmpty() && QFileInfo(target).absoluteFilePath() != QFileInfo(f).absoluteFilePath()) {
                QDir().mkpath(QFileInfo(target).absolutePath());
                // The copy takes its file away: it is a move, replacing what stands there, a link included.
                if (!FileReplace::move(f, target))
                    refused << QStringLiteral("更新文件 %1%2 未复制：无法写入 %3").arg(n, update, target);
            }
        }
        // A file whose step was refused stays where it is, and is named.
        if (QFileInfo::exists(f) && ini.readInteger(n, QStringLiteral("isDel")) != 0 && refused.size() == refusedBefore) {
            if (!kept.isEmpty())
                refused << QStringLiteral("更新文件 %1%2 未删除：%3").arg(n, update, kept);
            else if (!QFile::remove(f))
                refused << QStringLiteral("更新文件 %1%2 未删除：无法删除 %3").arg(n, update, QDir::toNativeSeparators(f));
        }
    }
    return refused;
}

void ApplyUpdatePackage(TDM &dm, const QString &fileName, const PostUpdateWatch &watch, int lockWaitMs)
{
    const QString name = QFileInfo(fileName).fileName();
    QDir().mkpath(TempPath);
    // A scratch folder of its own: no file of an earlier package is taken for one of this.
    QTemporaryDir scratch(TempPath + QStringLiteral("package-XXXXXX"));
    if (!scratch.isValid())
        fail(QStringLiteral("更新包 %1 未应用：无法创建临时目录 %2").arg(name, QDir::toNativeSeparators(QDir::cleanPath(TempPath))));
    const QString dir = scratch.path() + QLatin1Char('/');
    TOBRARCompress rar;
    rar.RARFileName = fileName;
    rar.UnPath = dir;
    rar.Password = PackagePassword();
    extract(rar, QStringLiteral("更新包 %1 未应用：").arg(name));

    const RecordsetFile::Content steps = RecordsetFile::read(dir + QStringLiteral("config.qzv"));
    const int cRecNO = column(steps, QStringLiteral("RecNO"));
    const int cExec = column(steps, QStringLiteral("ExecSQL"));
    const int cExecMs = column(steps, QStringLiteral("ExecMSSQL"));
    const int cData = column(steps, QStringLiteral("DataSQL"));
    const int cReadOnly = column(steps, QStringLiteral("ReadOnlyField"));
    if (cRecNO < 0 || cExec < 0)
        fail(QStringLiteral("更新包 %1 的步骤文件缺少 RecNO 或 ExecSQL").arg(name));
    std::vector<const RecordsetFile::Record *> order;
    for (const auto &r : steps.records)
        if (r.status != DataSet::Deleted)
            order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [&](auto *a, auto *b) {
        return a->values.value(cRecNO).toLongLong() < b->values.value(cRecNO).toLongLong();
    });

    const bool sqlServer = !dm.dialect().isSqlite();
    const auto statementOf = [&](const RecordsetFile::Record &step) {
        return sqlServer && !textAt(step, cExecMs).trimmed().isEmpty() ? textAt(step, cExecMs) : textAt(step, cExec);
    };
    // The steps run in the program's transaction, which alone decides whether
    // the package is in: a step that would end or nest it is refused before any runs.
    for (const RecordsetFile::Record *step : order)
        if (const QString named = SqlRewriter::transactionStatement(statementOf(*step)); !named.isEmpty())
            fail(QStringLiteral("更新包 %1 第 %2 步含有语句“%3”，更新包的步骤不能开始或结束事务；更新包没有应用")
                     .arg(name, textAt(*step, cRecNO).trimmed(), named));
    dm.ADOTemp.close();
    // Every try runs the package whole in one transaction; one that meets
    // another program's write lock is undone and tried again as the start waits.
    // While it waits, that is what the window says, also during a try.
    QString waiting;
    const auto applySteps = [&] {
        Transaction tx(dm.ADOConnection1);
        for (const RecordsetFile::Record *step : order) {
            QString s = statementOf(*step);
            const QString recNO = textAt(*step, cRecNO).trimmed();
            const QString stepName = QStringLiteral("更新包 %1 第 %2 步").arg(name, recNO);
            const QString doing = waiting.isEmpty() ? QStringLiteral("正在执行%1...").arg(stepName)
                                                    : QStringLiteral("%1（%2）").arg(waiting, stepName);
            bool stopped = false;
            const auto goOn = [&] {
                stopped = stopped || (watch && !watch(doing));
                return !stopped;
            };
            if (!goOn())
                throw Stopped{stepName};
            try {
                const QString created = GetCreateTableName(s);
                static const QRegularExpression deleteStar(QStringLiteral("DELETE \\*"), QRegularExpression::CaseInsensitiveOption);
                if (!textAt(*step, cData).isEmpty()) {
                    appendPackageRows(dm.ADOConnection1, dir, name, recNO, s, textAt(*step, cReadOnly), goOn);
                } else if (created.isEmpty() || !dm.TableExists(created)) {   // else the table is there already
                    s.replace(deleteStar, QStringLiteral("DELETE "));
                    execWatched(dm.ADOConnection1, dm.dialect().rewrite(s), goOn);
                }
            } catch (const PackageFault &) {
                throw;
            } catch (const DbError &e) {
                if (stopped)
                    throw Stopped{stepName};
                // Another program's lock says nothing about the statement.
                if (WriteLockWait::isLocked(e))
                    throw;
                throw StatementFailed(stepName + QStringLiteral("执行失败"), e.message(), e.sql());
            }
            if (stopped)
                throw Stopped{stepName};
            waiting.clear();
        }
        tx.commit();
    };
    try {
        WriteLockWait::run(applySteps, lockWaitMs, [&](const QString &doing) {
            waiting = doing;
            return !watch || watch(QStringLiteral("%1（更新包 %2）").arg(doing, name));
        });
    } catch (const WriteLockWait::Stopped &) {
        throw Stopped{QStringLiteral("更新包 %1（等待数据库时）").arg(name)};
    }
}

