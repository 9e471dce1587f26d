#pragma once
// Shared by the engine's source files only.
#include "orders/collect/CollectData.h"
#include "platform/text/GbkString.h"
#include <QString>

// One field row of the rule (CJRuleConfig), with its markers in GBK once.
struct TCollect::FieldRule {
    QString FieldName;
    bool isGG = false, isCyc = false, isSaveM = false, isAdd = false, isCalcu = false, toSub = false,
         OneTimes = false;
    GbkString Begin1, End1, Begin2, End2;
    int Long1 = 0, Long2 = 0;
    QString Dispose, Dispose1, ExceptValue, DefaultValue;
};

namespace CollectText {

// A number as the engine writes it: general format, up to 15 significant digits.
QString NumberText(double v);
// A plain decimal number; false for anything else (blanks around it are allowed).
bool ParseNumber(const QString &text, double *v);
// TDM::GetMidText on text.
QString Mid(const QString &text, int maxLen, const QString &begin, const QString &end);
// True when name, in any case, is one of the names of list, each ended by "/".
bool ListedName(QStringView list, QStringView name);
// Adds name to such a list once: a record of thousands of lines names each field once.
void AddName(QString &list, const QString &name);

} // namespace CollectText
