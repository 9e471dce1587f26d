/*
 * Asks for an Excel file name, writes dsPrintItem to it and keeps print preview flags in an ini
 * file. The shared CurrentModuleName is the default file name, is passed to the writer and keys
 * the preview flag, so it must be set before any of these calls.
 */
#include "foundation/DataModule.h"
#include "foundation/ListExport.h"
#include "foundation/Prompt.h"
#include <QFile>

QString CurrentModuleName;
QString UserConfigFile;

QString TDM::AskExportFileName()
{
    // Folder 0 comes from SpecialFolders::path; a trailing slash is added only when the path is
    // not empty.
    const QString desktop = GetSpecialFolder(0);
    QString folder = desktop;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString typed = Prompt::askSaveName(QStringLiteral("将数据导出到Excel中"), folder + CurrentModuleName + QStringLiteral(".xlsx"),
                                              QStringLiteral("Excel文件(*.xlsx)"));
    if (typed.isEmpty())
        return {};
    // The name is normalised before the existence check, so the overwrite prompt concerns the file
    // that will really be written.
    const QString name = ListExport::fileNameFor(typed);
    if (QFile::exists(name)) {
        if (!Prompt::confirm(QStringLiteral("文件已存在，是否覆盖原文件？")))
            return {};
        // Declining returns an empty name and nothing is exported; on consent the old file is
        // removed before writing.
        QFile::remove(name);
    }
    return name;
}

void TDM::SaveGridToExcel()
{
    if (const QString name = AskExportFileName(); !name.isEmpty())
        ExportPrintItemsToXls(name, true);
}

void TDM::ExportPrintItemsToXls(const QString &fileName, bool showFile)
{
    // Without a print item dataset the call does nothing, so showFile is ignored too.
    if (!dsPrintItem)
        return;
    {
        // The Busy guard is scoped to the write, so it ends before the written file is opened.
        Prompt::Busy busy;
        ListExport::writeDataSet(*dsPrintItem, fileName, CurrentModuleName);
    }
    if (showFile)
        Prompt::openWrittenFile(fileName);
}

bool TDM::GetPrintPreviewFlag(const QString &iniFileName)
{
    return ListExport::previewFlag(iniFileName, CurrentModuleName);
}

void TDM::SetPrintPreviewFlag(const QString &iniFileName, bool value)
{
    ListExport::setPreviewFlag(iniFileName, CurrentModuleName, value);
}
