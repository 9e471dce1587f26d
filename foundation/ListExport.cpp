/*
 * Writes a dataset's visible rows into a workbook and keeps a per-module print-preview flag in an
 * INI file. writeDataSet picks its columns once and disables the dataset's controls. It then
 * writes captions and converted values, and afterwards returns the dataset to its record and
 * re-enables the controls, whether writing succeeds or throws.
 */
#include "foundation/ListExport.h"
#include "platform/db/DataSet.h"
#include "platform/ini/IniFile.h"
#include "platform/sheet/WorkbookWriter.h"
#include <QRegularExpression>

namespace ListExport {

namespace {
const QString PreviewSection = QStringLiteral("打印预览");
} // namespace

QString fileNameFor(const QString &typed)
{
    // The check is case-sensitive and matches anywhere in the name, so "a.xlsx.bak" is returned
    // unchanged.
    if (typed.contains(QLatin1String(".xlsx")))
        return typed;
    // What is written is a workbook of today's format: another spreadsheet
    // extension is replaced, not kept in front of it ("x.xls.xlsx").
    static const QRegularExpression sheet(QStringLiteral("\\.(xls|xlsx|xlsm|xlt|xltx)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString name = typed;
    // A trailing spreadsheet extension is removed in any case: "report.xls" and "a.XLSX" both end
    // up as name plus ".xlsx".
    name.remove(sheet);
    return name + QStringLiteral(".xlsx");
}

void writeDataSet(DataSet &ds, const QString &path, const QString &sheetTitle)
{
    QList<Field *> fields;
    // Fields are picked once, so every row has the same columns in the same order as the captions.
    for (Field *f : ds.fields())
        if (f->visible && !f->secret)
            fields << f;

    ds.disableControls();
    // A bookmark is taken only when there is a current record; otherwise there is nothing to
    // return to.
    const bool hadRecord = ds.isActive() && !ds.isEmpty();
    const DataSet::Bookmark mark = hadRecord ? ds.bookmark() : 0;
    // restore runs on both the normal and the throwing path, so the controls are never left
    // disabled.
    auto restore = [&] {
        if (hadRecord && ds.bookmarkValid(mark))
            ds.gotoBookmark(mark);
        ds.enableControls();
    };
    try {
        WorkbookWriter w(path);
        w.addSheet(sheetTitle);
        for (int c = 0; c < fields.size(); ++c) {
            const QString label = fields.at(c)->displayLabel.trimmed();
            // A blank caption falls back to the field name.
            w.writeText(0, c, label.isEmpty() ? fields.at(c)->fieldName() : label);
        }
        // Values are read by row index through valueAt, without moving the dataset's cursor; an
        // inactive dataset writes captions only.
        const int rows = ds.isActive() ? ds.recordCount() : 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < fields.size(); ++c) {
                const Field *f = fields.at(c);
                QVariant v = ds.valueAt(r, f->index());
                if (f->type() == Field::DateTime || f->type() == Field::Date) {
                    // Stored dates may arrive as text; a value that is no date stays text.
                    const QDateTime dt = v.toDateTime();
                    if (dt.isValid())
                        v = dt;
                } else if (f->type() == Field::Boolean && !v.isNull()) {
                    // Null booleans and null numbers are left null rather than turned into false
                    // or 0.
                    v = v.toBool();
                } else if (f->isNumeric() && !v.isNull()) {
                    v = v.toDouble();
                }
                // Data starts at row 1 because row 0 holds the captions.
                w.write(r + 1, c, v);
            }
        }
        w.close();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool previewFlag(const QString &iniPath, const QString &module)
{
    // A module with no entry reads as true, so preview is on until it is turned off.
    return IniFile(iniPath).readBool(PreviewSection, module, true);
}

void setPreviewFlag(const QString &iniPath, const QString &module, bool on)
{
    IniFile(iniPath).writeBool(PreviewSection, module, on);
}

} // namespace ListExport
