/*
 * Locates the template folders and reads and writes each template's Setting.INI section and each
 * express company's remembered choice. It also shifts a waybill design to fit pre-printed paper
 * and stores preset number lists as GBK text files. Settings are read with defaults. Each writer
 * turns write-through off, writes several keys, then saves once. adjust is what checkPreview
 * applies to a designer's preview copy, using the offsets stored for the template being designed.
 */
#include "orders/printing/WaybillTemplates.h"
#include "platform/os/FileNames.h"
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/ReportDesigns.h"
#include "foundation/Prompt.h"
#include "platform/ini/IniFile.h"
#include "orders/printing/WaybillNumbers.h"
#include "orders/printing/WaybillPrinter.h"
#include "platform/text/Gbk.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace WaybillTemplates {

QString expressFolder()
{
    return AppPath + QStringLiteral("PrintSet/Express/");
}

QString invoiceFolder()
{
    return AppPath + QStringLiteral("PrintSet/Invoice/");
}

QString numberFolder()
{
    return AppPath + QStringLiteral("PrintSet/ExpressNO/");
}

QString presetListPath(const QString &name)
{
    return numberFolder() + name + QStringLiteral(".txt");
}

Settings read(const IniFile &ini, const QString &name)
{
    Settings s;
    // A missing section or key reads as isView 1 and offsets 0, so a template that was never
    // configured is still shown.
    s.isView = ini.readInteger(name, QStringLiteral("isView"), 1) != 0;
    s.moveSX = ini.readInteger(name, QStringLiteral("MoveSX"), 0);
    s.moveZY = ini.readInteger(name, QStringLiteral("MoveZY"), 0);
    s.expressNO = ini.readString(name, QStringLiteral("ExpressNO"));
    s.lastNO = ini.readString(name, QStringLiteral("Express_LastNO"));
    s.memo = ini.readString(name, QStringLiteral("Memo"));
    s.printUseKind = ini.readInteger(name, QStringLiteral("PrintUseKind"), 0);
    return s;
}

void writeDialogKeys(IniFile &ini, const QString &name, const Settings &s)
{
    // Write-through is off so that all keys go out in one save. lastNO and printUseKind are never
    // written here.
    ini.setWriteThrough(false);
    ini.writeInteger(name, QStringLiteral("isView"), s.isView ? 1 : 0);
    ini.writeInteger(name, QStringLiteral("MoveSX"), s.moveSX);
    ini.writeInteger(name, QStringLiteral("MoveZY"), s.moveZY);
    ini.writeString(name, QStringLiteral("ExpressNO"), s.expressNO);
    ini.writeString(name, QStringLiteral("Memo"), s.memo);
    ini.setWriteThrough(true);
    ini.save();
}

QStringList enabled(const IniFile &ini, const QStringList &templates)
{
    QStringList out;
    for (const QString &t : templates)
        if (ini.readInteger(t, QStringLiteral("isView"), 1) != 0)
            out << t;
    return out;
}

QString current(const QString &current, const QStringList &templates, const QStringList &offered, const QString &shipped)
{
    // If current "A" was deleted and offered is ["B", shipped], the result is shipped. If offered
    // is ["B"], it is "B". If offered is empty, it is an empty string.
    if (!current.isEmpty() && templates.contains(current))
        return current;
    return offered.contains(shipped) ? shipped : offered.value(0);
}

bool namesCourier(const QString &templateName)
{
    // Every name except the shipped waybill counts here, including the shipped packing list name.
    return templateName != ShippedTemplates::waybillName();
}

QString rememberedFor(const IniFile &ini, const QString &company)
{
    const QString d = ini.readString(company, QStringLiteral("Default"));
    // ShowAgain true yields an empty result, meaning "ask", even when Default is set.
    return ini.readBool(company, QStringLiteral("ShowAgain"), false) ? QString() : d;
}

void remember(IniFile &ini, const QString &company, const QString &templateName, bool askAgain)
{
    ini.setWriteThrough(false);
    ini.writeString(company, QStringLiteral("Default"), templateName);
    ini.writeBool(company, QStringLiteral("ShowAgain"), askAgain);
    ini.setWriteThrough(true);
    ini.save();
}

QString formatErrorText()
{
    return QStringLiteral("打印格式有误，请先修正！");
}

bool adjust(ReportDesign &design, int moveSX, int moveZY)
{
    ReportPage &page = design.page;
    if (page.name != QLatin1String("Page1"))
        return false;
    // The band has to exist only when both margins are zero.
    if (page.topMargin == Mm() && page.bottomMargin == Mm()) {
        ReportBand *band = design.band(QStringLiteral("MasterData1"));
        if (!band)
            return false;
        band->height = page.height() - Units::fromReportUnits(5);
    }
    // The forms are printed on pre-printed paper whose fields sit lower than the
    // design's grid; every text goes down by the same amount.
    QStringList bandNames;
    for (const ReportBand &b : design.bands())
        bandNames << b.name;
    for (const QString &name : bandNames)
        for (ReportObject &o : design.band(name)->objects)
            if (o.type == ReportObject::Text)
                o.top += Units::fromReportUnits(19);
    // The top margin grows and the bottom shrinks by the same millimetres, so the content moves
    // without changing its height. moveSX 3 turns margins 0/0 into 3/-3 mm, and moveZY does the
    // same from left to right.
    page.topMargin += Mm(moveSX);
    page.bottomMargin = page.bottomMargin - Mm(moveSX);
    page.leftMargin += Mm(moveZY);
    page.rightMargin = page.rightMargin - Mm(moveZY);
    return true;
}

bool checkPreview(ReportDesign &copy)
{
    // Designs from these two folders are previewed without adjustment; any other folder uses the
    // offsets stored under DesignedReportName.
    if (DesignedPrintDir == QStringLiteral("PrintSet/") || DesignedPrintDir == QStringLiteral("PrintSet/Invoice/"))
        return true;
    const Settings s = read(IniFile(SettingFilePath()), DesignedReportName);
    if (adjust(copy, s.moveSX, s.moveZY))
        return true;
    Prompt::warning(formatErrorText());
    return false;
}

} // namespace WaybillTemplates

namespace WaybillTemplates {

QStringList loadPresetList(const QString &name)
{
    if (!FileNames::isPlain(name))
        return {};
    QFile f(presetListPath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A file that cannot be opened, including one that is missing, gives an empty list. The
    // content is decoded from GBK before it is split.
    return WaybillNumbers::splitList(Gbk::toUnicode(f.readAll()));
}

bool savePresetList(const QString &name, const QStringList &lines, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1 %2").arg(presetListPath(name), why);
        return false;
    };
    // The name becomes a file name, so only plain names are accepted; the error message carries
    // the reason.
    if (!FileNames::isPlain(name))
        return fail(QStringLiteral("名称不能作为文件名"));
    QDir().mkpath(numberFolder());
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failure
    // leaves the previous list as it was.
    QSaveFile f(presetListPath(name));
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    // ["A","B"] is written as "A\r\nB\r\n", and an empty list as a lone "\r\n".
    f.write(Gbk::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

} // namespace WaybillTemplates
