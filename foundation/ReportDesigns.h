#pragma once
#include "platform/report/ReportEngine.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ReportDesign;

// Where report designs are kept. A report named R has the base path
// B = AppPath + PrintDir + R; its design is a row of ReportTable (when
// ReportsInTable is set), or one of the files B.fr8 (archive of the archiver),
// B.fr7 (single-file container), B.rar (an older name of B.fr8) and B.fr3 (the
// plain design). The archives hold the one file R + ".fr3" under the template
// password.

// The folder of R under AppPath is PrintDir (foundation/ListPrint.h):
// "PrintSet/" for the lists and the cheque; template dialogs switch it to their
// template folder while they design.

// The data module's one report: the report last built or loaded. The designer
// opens on it when no design is stored, and leaves the edited design in it.
ReportDesign &CurrentReport();

// Set by the order form around its own waybill print; the designer clears it
// when it opens, so that its previews run the waybill-template check.
extern bool SkipPreviewCheck;

// The names the print sources go by in a design: "frxDBDetail" and
// "frxDBMaster", or a template kind's own while one of its templates is designed.
extern QString PrintDetailName, PrintMasterName;

// The check a designer's preview runs on its copy of the design unless
// SkipPreviewCheck is set (the program installs the waybill-template
// adjustment); false abandons the preview, its message shown.
void setPreviewCheck(std::function<bool(ReportDesign &copy)> check);
// The report the designer is open on (CurrentModuleName and PrintDir when it
// opened), for its preview check: windows reset those two when activated.
extern QString DesignedReportName, DesignedPrintDir;

// Lays out a design on the data module's print sources (PrintDetailName: the
// rows of dsPrintItem, PrintMasterName: dsMaster's row) with the program's
// report functions and each printed row's product picture; nullopt when the
// preview check refused the design.
std::optional<PreparedReport> PrepareOnPrintSources(ReportDesign &design);

// Setting.INI [USER SETTING] TemplatePassWord, by default the one every packed
// template has always been made with.
QString TemplatePassword();

// Names of the packed templates (.fr7, .fr8, any case) in `folder`, sorted,
// each once whatever its case or Unicode form.
QStringList ListTemplates(const QString &folder);
// What makes two template (and template folder) names one: letter case and the
// Unicode form (composed or not) aside, as the shop's Windows names one file.
QString TemplateNameKey(const QString &name);

// One report's designs as the designer opens and saves them. open() decides
// where the next save goes; save() goes there.
class ReportDesignStore {
public:
    enum Source { Nothing, Table, Fr8, Fr7, Rar, Fr3 };
    enum ArchiveKind { ArchiverArchive = 0, SingleFileContainer = 1 };

    // basePath: B, the folder and the report name without an extension.
    ReportDesignStore(const QString &reportName, const QString &basePath);
    // For the report R = CurrentModuleName under AppPath + PrintDir.
    static ReportDesignStore current();

    // The designer's look-up: the table row, B.fr8, B.fr7, B.rar, B.fr3. Loads
    // the first found into `design`; with nothing found, or a store that cannot
    // be read, `design` stays as it is (the report last built). A missing
    // archiver program throws AbortOperation after its message.
    Source openForDesign(ReportDesign &design, QString *error = nullptr);
    // Writes `design` where openForDesign decided; false with a reason when
    // nothing was stored (the previous design is then untouched).
    bool save(const ReportDesign &design, QString *error = nullptr);

    // The print engine's look-up: the table row, B.fr7, B.fr8, B.fr3 (never B.rar).
    Source loadForPrint(ReportDesign &design, QString *error = nullptr);

    bool designToArchive() const { return m_toArchive; }
    ArchiveKind archiveKind() const { return m_kind; }
    QString filePath(const QString &extension) const { return m_base + extension; }

private:
    bool readTable(ReportDesign &design, bool *found, QString *error);
    bool writeTable(const ReportDesign &design, QString *error);
    bool readPacked(Source source, ReportDesign &design, QString *error);
    bool writePacked(const ReportDesign &design, QString *error);
    QString tempDesignFile() const;

    QString m_name;
    QString m_base;
    bool m_toArchive = false;
    ArchiveKind m_kind = ArchiverArchive;
};
