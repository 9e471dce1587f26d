/*
 * Finds, loads and saves report designs for the designer and the print engine, and lays a design
 * out on the data module's print sources. A ReportDesignStore looks first in ReportTable, then in
 * the files beside its base path, each caller in its own order. openForDesign records in
 * m_toArchive and m_kind which form the next save() writes, so it must run before save() on the
 * same store. Packed designs pass through a temporary .fr3 under TempPath, which is removed after
 * each read or write.
 */
#include "foundation/ReportDesigns.h"
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/RarCompress.h"
#include "foundation/ReportFunctions.h"
#include "foundation/ZipFile.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportDesignXml.h"
#include "platform/report/ReportEngine.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Read by PrepareOnPrintSources on every preparation; while true, the installed preview check is
// bypassed.
bool SkipPreviewCheck = false;

// Built on first use and shared for the life of the program.
ReportDesign &CurrentReport()
{
    static ReportDesign report;
    return report;
}

QString DesignedReportName, DesignedPrintDir;
QString PrintDetailName = QStringLiteral("frxDBDetail");
QString PrintMasterName = QStringLiteral("frxDBMaster");

namespace {
std::function<bool(ReportDesign &)> &previewCheck()
{
    static std::function<bool(ReportDesign &)> check;
    return check;
}
} // namespace

void setPreviewCheck(std::function<bool(ReportDesign &copy)> check)
{
    previewCheck() = std::move(check);
}

std::optional<PreparedReport> PrepareOnPrintSources(ReportDesign &design)
{
    // With no check installed every design is prepared; a check that returns false stops the run
    // before any data is attached.
    if (!SkipPreviewCheck && previewCheck() && !previewCheck()(design))
        return std::nullopt;
    ReportEngine engine(design);
    // Without a data module, or with an empty dataset pointer, the design is laid out without that
    // source.
    if (DM && DM->dsPrintItem)
        engine.addDataSet(PrintDetailName, DM->dsPrintItem);
    if (DM && DM->dsMaster)
        engine.addDataSet(PrintMasterName, DM->dsMaster);
    ReportFunctions::registerWith(engine);
    ReportFunctions::addGoodsPictures(engine, DM ? DM->dsPrintItem.data() : nullptr);
    return engine.prepare();
}

QString TemplatePassword()
{
    return IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("TemplatePassWord"),
                                                QStringLiteral("quark908172%&"));
}

QString TemplateNameKey(const QString &name)
{
    // Composed Unicode form, then case folding: "Label" and "LABEL" give one key, as do a
    // precomposed accented letter and its decomposed spelling.
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QStringList ListTemplates(const QString &folder)
{
    static const QString packed = QStringLiteral(".FR7/.FR8");
    QStringList names;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : files) {
        const QString name = fi.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        // Only the text from the last dot decides the kind: "Waybill.fr8" gives ".FR8".
        const QString extension = name.mid(dot).toUpper();
        if (!packed.contains(extension))
            continue;
        // Takes the name before the extension's first occurrence in the upper-cased name, so
        // "Waybill.fr8" lists as "Waybill".
        const QString entry = name.left(name.toUpper().indexOf(extension));
        if (entry.isEmpty())
            continue;   // ".fr7" alone names no template
        // Whichever spelling the directory returns first is kept, so "Waybill.fr7" and
        // "WAYBILL.fr8" list as one entry.
        const bool known = std::any_of(names.cbegin(), names.cend(), [&entry](const QString &n) {
            return TemplateNameKey(n) == TemplateNameKey(entry);
        });
        if (!known)
            names << entry;
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

namespace {

QString selectRowSql(const QString &reportName)
{
    // Limited to one row in the dialect's syntax; when several rows share the name, the lowest ID
    // is the one both read and written.
    return DM->dialect().limit(
        QStringLiteral("SELECT * FROM ReportTable WHERE (RptName = %1) ORDER BY ID").arg(Sql::quote(reportName)), 1);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

ReportDesignStore::ReportDesignStore(const QString &reportName, const QString &basePath)
    : m_name(reportName), m_base(basePath)
{
}

ReportDesignStore ReportDesignStore::current()
{
    return ReportDesignStore(CurrentModuleName, printBasePath(CurrentModuleName));
}

QString ReportDesignStore::tempDesignFile() const
{
    return TempPath + printFileName(m_name) + QStringLiteral(".fr3");
}

// Returns true with found false when designs are not kept in the table, so callers go on to the
// files. It returns false only for a database error or an unreadable stored design.
bool ReportDesignStore::readTable(ReportDesign &design, bool *found, QString *error)
{
    *found = false;
    if (!ReportsInTable || !DM)
        return true;
    // The shared scratch query is closed first in case an earlier user left it open, and it is
    // closed again on every exit.
    Query &q = DM->ADOTemp;
    QByteArray stored;
    try {
        q.close();
        q.setSql(selectRowSql(m_name));
        q.open();
        *found = !q.isEmpty();
        if (*found)
            stored = q.fieldByName(QStringLiteral("RptDesign")).value().toByteArray();
        q.close();
    } catch (const DbError &e) {
        q.close();
        setError(error, QStringLiteral("读取数据库中的报表格式时出错：%1").arg(e.message()));
        return false;
    }
    // A missing row is not an error; a row whose design cannot be parsed reports false.
    return !*found || ReportDesignXml::read(stored, design, error);
}

bool ReportDesignStore::writeTable(const ReportDesign &design, QString *error)
{
    Query &q = DM->ADOTemp;
    try {
        q.close();
        q.setSql(selectRowSql(m_name));
        q.open();
        // With no row yet one is appended; otherwise the first row by ID is overwritten.
        if (q.isEmpty())
            q.append();
        else
            q.edit();
        q.fieldByName(QStringLiteral("RptName")).setValue(m_name);
        q.fieldByName(QStringLiteral("RptType")).setValue(QStringLiteral("fr3"));
        q.fieldByName(QStringLiteral("LastDate")).setValue(QDateTime::currentDateTime());
        q.fieldByName(QStringLiteral("RptDesign")).setValue(ReportDesignXml::write(design));
        q.post();
        q.close();
        return true;
    } catch (const DbError &e) {
        q.close();
        setError(error, QStringLiteral("报表格式保存到数据库时出错：%1").arg(e.message()));
        return false;
    }
}

bool ReportDesignStore::readPacked(Source source, ReportDesign &design, QString *error)
{
    QDir().mkpath(TempPath);
    const QString temp = tempDesignFile();
    // A temp file left from an earlier run is removed first, so a failed unpack cannot load a
    // stale design.
    QFile::remove(temp);
    bool unpacked = false;
    if (source == Fr7) {
        // The single-file container is asked for the one entry named after the report; the
        // archiver unpacks the whole archive into TempPath.
        unpacked = ZipUnpackFile(filePath(QStringLiteral(".fr7")), TempPath, printFileName(m_name) + QStringLiteral(".fr3"),
                                 TemplatePassword());
    } else {
        TOBRARCompress rar;
        rar.RARFileName = filePath(source == Rar ? QStringLiteral(".rar") : QStringLiteral(".fr8"));
        rar.UnPath = TempPath;
        rar.Password = TemplatePassword();
        unpacked = rar.Extract();
    }
    const bool ok = unpacked && ReportDesignXml::loadFile(temp, design, error);
    // Only an unpack failure sets this message; a load failure keeps the reason loadFile gave.
    if (!unpacked)
        setError(error, QStringLiteral("无法解开报表格式文件 %1").arg(m_base));
    QFile::remove(temp);
    return ok;
}

bool ReportDesignStore::writePacked(const ReportDesign &design, QString *error)
{
    QDir().mkpath(TempPath);
    const QString temp = tempDesignFile();
    if (!ReportDesignXml::saveFile(design, temp, error))
        return false;
    bool ok = false;
    // The kind follows where the design came from: a B.fr7 is written back as B.fr7, and anything
    // else as B.fr8.
    if (m_kind == SingleFileContainer) {
        ok = ZipPackFile(temp, filePath(QStringLiteral(".fr7")), TemplatePassword(), 2, true);
    } else {
        TOBRARCompress rar;
        rar.RARFileName = filePath(QStringLiteral(".fr8"));
        rar.SourceFiles = {temp};
        rar.Password = TemplatePassword();
        // AbortOperation from a missing archiver program passes on, but only after the temp design
        // has been removed.
        try {
            ok = rar.Compress();
        } catch (...) {
            QFile::remove(temp);
            throw;
        }
        if (!ok && !rar.errorText().isEmpty())
            setError(error, rar.errorText());
    }
    QFile::remove(temp);
    if (!ok) {
        // A specific reason from the archiver is kept; the generic text fills only an empty error.
        if (error && error->isEmpty())
            *error = QStringLiteral("无法保存报表格式文件 %1").arg(m_base);
        return false;
    }
    // The archive replaces the older forms of the design.
    QFile::remove(filePath(QStringLiteral(".fr3")));
    QFile::remove(filePath(QStringLiteral(".rar")));
    return true;
}

ReportDesignStore::Source ReportDesignStore::openForDesign(ReportDesign &design, QString *error)
{
    bool found = false;
    // A table hit ends the look-up with Table. A table read error ends it with Nothing, leaving
    // `design` untouched and the file flags as they were.
    if (!readTable(design, &found, error) || found)
        return found ? Table : Nothing;

    m_toArchive = false;
    // Reset for every file look-up. B.fr8 and B.rar both keep ArchiverArchive, so a design read
    // from B.rar is saved as B.fr8 and the .rar is then removed.
    m_kind = ArchiverArchive;
    Source source = Nothing;
    if (QFile::exists(filePath(QStringLiteral(".fr8")))) {
        source = Fr8;
    } else if (QFile::exists(filePath(QStringLiteral(".fr7")))) {
        source = Fr7;
        m_kind = SingleFileContainer;
    } else if (QFile::exists(filePath(QStringLiteral(".rar")))) {
        source = Rar;
    }
    if (source != Nothing) {
        m_toArchive = true;
        // A failed unpack still leaves m_toArchive true, so a later save writes an archive.
        return readPacked(source, design, error) ? source : Nothing;
    }
    // A plain B.fr3 on its own leaves m_toArchive false, so save() rewrites B.fr3 in place.
    if (QFile::exists(filePath(QStringLiteral(".fr3"))))
        return ReportDesignXml::loadFile(filePath(QStringLiteral(".fr3")), design, error) ? Fr3 : Nothing;
    // The first save of a design that exists nowhere yet makes B.fr8.
    m_toArchive = true;
    return Nothing;
}

bool ReportDesignStore::save(const ReportDesign &design, QString *error)
{
    // A stored design replaces the list a window prints: an empty one would
    // print blank pages from then on.
    if (design.bands().empty()) {
        if (error)
            *error = QStringLiteral("报表“%1”没有任何内容，不能保存。").arg(m_name);
        return false;
    }
    // While the table is in use, every save goes to the table whatever files exist.
    if (ReportsInTable && DM)
        return writeTable(design, error);
    // The report's folder may not exist yet at a first save.
    QDir().mkpath(QFileInfo(m_base).path());
    if (m_toArchive)
        return writePacked(design, error);
    return ReportDesignXml::saveFile(design, filePath(QStringLiteral(".fr3")), error);
}

ReportDesignStore::Source ReportDesignStore::loadForPrint(ReportDesign &design, QString *error)
{
    bool found = false;
    if (!readTable(design, &found, error) || found)
        return found ? Table : Nothing;
    // B.fr7 is tried before B.fr8 here, the reverse of openForDesign. The first existing file
    // decides, even when it fails to unpack, and m_toArchive is not touched.
    for (const Source source : {Fr7, Fr8}) {
        if (QFile::exists(filePath(source == Fr7 ? QStringLiteral(".fr7") : QStringLiteral(".fr8"))))
            return readPacked(source, design, error) ? source : Nothing;
    }
    if (QFile::exists(filePath(QStringLiteral(".fr3"))))
        return ReportDesignXml::loadFile(filePath(QStringLiteral(".fr3")), design, error) ? Fr3 : Nothing;
    return Nothing;
}
