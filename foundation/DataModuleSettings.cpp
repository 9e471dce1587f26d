/*
 * Reads program settings from two places. The design archive password comes from the user section
 * of the settings INI and falls back to a built-in value. The system parameters come from the
 * SysParam table into a TSysParams, which is then published to SysParams and ReportsInTable;
 * LoadSysParams reads only the record the opened query stands on.
 */
#include "foundation/DataModule.h"
#include "platform/ini/IniFile.h"

QString DesignArchivePassword()
{
    // An empty value would pack the designs unprotected: it reads as the default.
    const QString v = IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("DesignArchivePassword"));
    // A non-empty value is returned as read, without trimming.
    return v.isEmpty() ? QStringLiteral("mosel482095") : v;
}

void TDM::LoadSysParams()
{
    // ADOTemp is shared, so any earlier statement on it is closed first.
    ADOTemp.close();
    ADOTemp.setSql(QStringLiteral("SELECT * FROM SysParam"));
    ADOTemp.open();
    // fieldByName raises for a missing column, which must reach the program start.
    auto s = [this](const char *name) { return ADOTemp.fieldByName(QString::fromLatin1(name)).asString(); };
    auto i = [this](const char *name) { return int(ADOTemp.fieldByName(QString::fromLatin1(name)).asInteger()); };
    auto b = [this](const char *name) { return ADOTemp.fieldByName(QString::fromLatin1(name)).asBoolean(); };
    // Filled in a local copy: if a column is missing and fieldByName raises, SysParams and
    // ReportsInTable keep their earlier values.
    TSysParams p;
    p.CompanyName = s("CompanyName");
    p.PrintKind = i("PrintKind");
    p.UniteKind = i("UniteKind");
    p.ViewKindAfterCJ = i("ViewKindAfterCJ");
    p.isSaveWeb = b("isSaveWeb");
    p.isRptSaveToTable = b("isRptSaveToTable");
    p.isPreviewAfterCJ = b("isPreviewAfterCJ");
    p.isCJSellTag = b("isCJSellTag");
    p.isUpdateSellTag = b("isUpdateSellTag");
    p.ProductNO_QZ = s("ProductNO_QZ");
    p.ProductNO_HZ = s("ProductNO_HZ");
    p.SalesMan_QZ = s("SalesMan_QZ");
    p.SalesMan_HZ = s("SalesMan_HZ");
    p.Express_QZ = s("Express_QZ");
    p.Express_HZ = s("Express_HZ");
    p.Color_QZ = s("Color_QZ");
    p.Color_HZ = s("Color_HZ");
    p.Spec_QZ = s("Spec_QZ");
    p.Spec_HZ = s("Spec_HZ");
    p.PNO_QZ = s("PNO_QZ");
    p.PNO_HZ = s("PNO_HZ");
    p.MessageKD = s("MessageKD");
    p.MessageFH = s("MessageFH");
    p.isP_ProductText = b("isP_ProductText");
    p.isP_ProductNO = b("isP_ProductNO");
    p.isP_ProductName = b("isP_ProductName");
    p.isP_Color = b("isP_Color");
    p.isP_Spec = b("isP_Spec");
    p.isP_Qty = b("isP_Qty");
    p.isP_Price = b("isP_Price");
    p.isP_Money = b("isP_Money");
    p.isP_Memo = b("isP_Memo");
    p.isP_BuyMemo = b("isP_BuyMemo");
    p.isP_TotalQty = b("isP_TotalQty");
    p.isP_TotalMoney = b("isP_TotalMoney");
    p.isP_ProductText1 = b("isP_ProductText1");
    p.isP_ProductNO1 = b("isP_ProductNO1");
    p.isP_ProductName1 = b("isP_ProductName1");
    p.isP_Color1 = b("isP_Color1");
    p.isP_Spec1 = b("isP_Spec1");
    p.isP_StockAddr1 = b("isP_StockAddr1");
    p.CantDownloadPic = b("CantDownloadPic");
    p.isCJPNameForBJBB = b("isCJPNameForBJBB");
    p.isRecWBQ_NO = b("isRecWBQ_NO");
    p.isRidCity = b("isRidCity");
    // An empty table leaves the defaults: the getters read NULL as "", 0, false.
    SysParams = p;
    // ReportsInTable is kept equal to the isRptSaveToTable just loaded.
    ReportsInTable = p.isRptSaveToTable;
    ADOTemp.close();
}
