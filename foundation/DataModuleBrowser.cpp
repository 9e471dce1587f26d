#include "foundation/DataModule.h"
#include "platform/text/Gbk.h"
#include "platform/web/PageText.h"

QString ClipboardPageText;
bool ClipboardPageWaiting = false;

QString TDM::GetBrowserHtml(PageText *browser)
{
    if (!browser)
        return {};
    // The rules count and cut GBK bytes: what GBK cannot hold reads as "?".
    return Gbk::toUnicode(Gbk::fromUnicode(browser->bodyHtml()));
}
