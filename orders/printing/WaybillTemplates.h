#pragma once
#include "platform/report/ReportDesign.h"
#include <QString>
#include <QStringList>

class IniFile;

// Template folders, the per-template settings of Setting.INI and the
// adjustment a waybill template gets before it prints.
namespace WaybillTemplates {

QString expressFolder();   // AppPath + "PrintSet/Express/"
QString invoiceFolder();   // AppPath + "PrintSet/Invoice/"
QString numberFolder();    // AppPath + "PrintSet/ExpressNO/"
// The preset number list of a template or express company.
QString presetListPath(const QString &name);

// [template] of Setting.INI.
struct Settings {
    bool isView = true;
    int moveSX = 0;   // mm down
    int moveZY = 0;   // mm right
    QString expressNO;
    QString lastNO;
    QString memo;
    int printUseKind = 0;
};
Settings read(const IniFile &ini, const QString &name);
// The keys the settings dialog owns: isView, MoveSX, MoveZY, ExpressNO, Memo.
void writeDialogKeys(IniFile &ini, const QString &name, const Settings &s);

// The names of the waybill templates the menus offer (isView not 0), in order.
QStringList enabled(const IniFile &ini, const QStringList &templates);
// The template a run prints with: `current` while it is one of `templates`,
// else the program's own `shipped` one when offered, else the first offered.
QString current(const QString &current, const QStringList &templates, const QStringList &offered, const QString &shipped);
// A template named after a courier writes that courier into the lines it
// prints; the program's own waybill fits any courier and leaves theirs alone.
bool namesCourier(const QString &templateName);

// The template remembered for an express company: its Default, unless the user
// asked to be asked again. Empty: ask.
QString rememberedFor(const IniFile &ini, const QString &company);
void remember(IniFile &ini, const QString &company, const QString &templateName, bool askAgain);

// The message of a template the adjustment cannot work on.
QString formatErrorText();   // "打印格式有误，请先修正！"
// Adjusts a loaded copy of a waybill design: with top and bottom margins 0 the
// band "MasterData1" fills the page but 5 units; every text moves 19 units
// down; the printer offsets move the page's margins. False when the design
// has no page "Page1", or needs the band and has none.
bool adjust(ReportDesign &design, int moveSX, int moveZY);
// The check of a designer's preview: while a waybill template is designed
// (its folder is a waybill folder) the copy gets the adjustment with the
// template's offsets; false, its message shown, when it cannot.
bool checkPreview(ReportDesign &copy);
// A preset number list: its lines, or none when the file does not exist.
QStringList loadPresetList(const QString &name);
// Rewrites the list (GBK, CRLF, a final line break) at once or not at all;
// false with the reason in `error`.
bool savePresetList(const QString &name, const QStringList &lines, QString *error = nullptr);
} // namespace WaybillTemplates
