/*
 * Holds the settings row in plain members with in-class defaults, so a TSysParams that was never
 * filled reads as zero kinds, empty texts and every option switched off; nothing here loads or
 * checks the values.
 */
#pragma once
#include <QString>

// The settings row (table SysParam) as loaded after login; one member per column.
struct TSysParams {
    QString CompanyName;
    int PrintKind = 0;
    int UniteKind = 0;
    int ViewKindAfterCJ = 0;
    bool isSaveWeb = false;
    bool isRptSaveToTable = false;
    bool isPreviewAfterCJ = false;
    bool isCJSellTag = false;
    bool isUpdateSellTag = false;
    QString ProductNO_QZ, ProductNO_HZ;
    QString SalesMan_QZ, SalesMan_HZ;
    QString Express_QZ, Express_HZ;
    QString Color_QZ, Color_HZ;
    QString Spec_QZ, Spec_HZ;
    QString PNO_QZ, PNO_HZ;
    QString MessageKD, MessageFH;
    // Two separate groups of print switches: twelve names without the suffix 1 here, and six names
    // with it below.
    bool isP_ProductText = false, isP_ProductNO = false, isP_ProductName = false, isP_Color = false,
         isP_Spec = false, isP_Qty = false, isP_Price = false, isP_Money = false, isP_Memo = false,
         isP_BuyMemo = false, isP_TotalQty = false, isP_TotalMoney = false;
    bool isP_ProductText1 = false, isP_ProductNO1 = false, isP_ProductName1 = false, isP_Color1 = false,
         isP_Spec1 = false, isP_StockAddr1 = false;
    bool CantDownloadPic = false;
    bool isCJPNameForBJBB = false;
    bool isRecWBQ_NO = false;
    bool isRidCity = false;
};
