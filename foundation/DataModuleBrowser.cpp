#include "foundation/DataModule.h"
#include "foundation/ListRights.h"
#include "platform/text/HtmlText.h"
#include "platform/web/PageText.h"

QString ClipboardPageText;
bool ClipboardPageWaiting = false;

QString HandoverRefusedText()
{
    return NoRightText(QStringLiteral("网店订单"), QStringLiteral("采集")) + QStringLiteral("从浏览器转来的网页没有采集。");
}

QString TDM::GetBrowserHtml(PageText *browser)
{
    if (!browser)
        return {};
    // The rules count and cut GBK bytes: what GBK cannot hold is written as a
    // numeric reference, which the collected value turns back into its character.
    return HtmlText::gbkSafe(browser->bodyHtml());
}
