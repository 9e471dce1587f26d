/*
 * Maps an express company's name to the platform's company codes by substring lookup in three
 * fixed tables: one for the consign form's own number boxes, one for its other-companies selector,
 * and one for the open API. Each lookup walks its table in order, so a name that holds the name
 * parts of two entries gets the code of the earlier one. The two fallbacks differ: the selector
 * answers "OTHER", while the API passes the name through unchanged.
 */
#include "orders/shipping/CompanyCodes.h"
#include <cstddef>

namespace CompanyCodes {

namespace {

struct Entry {
    const char *namePart;   // UTF-8
    const char *code;
};

// Returns the code of the first entry whose UTF-8 name part occurs anywhere in `express`; an empty
// `express` matches nothing and gives an empty string.
template <std::size_t N> QString find(const QString &express, const Entry (&table)[N])
{
    for (const Entry &e : table)
        if (express.contains(QString::fromUtf8(e.namePart)))
            return QString::fromLatin1(e.code);
    return {};
}

const Entry kConsign[] = {
    {"EMS", "EMS"},   {"圆通", "YTO"},  {"中通", "ZTO"},      {"宅急", "ZJS"},   {"韵达", "YUNDA"}, {"天天", "TTKDEX"},
    {"一邦", "EBON"}, {"联邦", "FEDEX"}, {"德邦", "DBL"},     {"汇通", "HTKY"},  {"星晨", "STARS"}, {"中铁", "CRE"},
    {"顺丰", "SF"},   {"CCES", "CCES"}, {"申通", "STO"},      {"邮政平邮", "POST"},
};

const Entry kOther[] = {
    {"亚风", "AIRFEX"}, {"全一", "APEX"}, {"龙邦", "LBEX"}, {"长宇", "CYEXP"},
    {"大田", "DTW"},    {"长发", "YUD"},  {"赛澳递", "SAD"},
};

const Entry kApi[] = {
    {"EMS", "EMS"},       {"圆通", "YTO"},      {"中通", "ZTO"},       {"顺丰", "SF"},       {"汇通", "HTKY"},
    {"宅急送", "ZJS"},    {"韵达", "YUNDA"},    {"天天", "TTKDEX"},    {"申通", "STO"},      {"龙邦", "LB"},
    {"德邦", "DBL"},      {"联邦", "FEDEX"},    {"CCES", "CCES"},      {"星辰", "WLB-STARS"}, {"快捷", "FAST"},
    {"鑫飞鸿", "XFHONG"}, {"百世", "BEST"},     {"一邦", "EBON"},      {"星晨", "STARS"},    {"中铁", "CRE"},
    {"华强", "SHQ"},      {"浙江ABC", "WLB-ABC"}, {"爱彼西", "HZABC"}, {"赛澳递", "WLB-SAD"}, {"亚风", "AIRFEX"},
    {"全一", "APEX"},     {"长宇", "CYEXP"},    {"大田", "DTW"},       {"长发", "YUD"},      {"安得", "ANTO"},
    {"中远", "ZY"},       {"黑猫", "YCT"},      {"东方汇", "DFH"},     {"远长", "YC"},       {"新邦", "XB"},
    {"首业", "SY"},       {"港中能达", "NEDA"}, {"优速", "UC"},        {"全日通", "QRT"},
};

} // namespace

QString consignCode(const QString &express)
{
    return find(express, kConsign);
}

QString otherCompanyCode(const QString &express)
{
    const QString code = find(express, kOther);
    // An empty lookup becomes "OTHER", the selector's entry for a company typed by name;
    // ConsignPage then fills the free-name box with the name.
    return code.isEmpty() ? QStringLiteral("OTHER") : code;
}

QString apiCode(const QString &express)
{
    const QString code = find(express, kApi);
    // A company missing from the API table is sent under its own name, so the caller always gets a
    // non-empty value unless `express` itself is empty.
    return code.isEmpty() ? express : code;
}

bool isNoLogistics(const QString &express)
{
    // The test is a substring match, so a company text that merely contains the marker also counts
    // as no logistics.
    return express.contains(NoLogistics);
}

} // namespace CompanyCodes
