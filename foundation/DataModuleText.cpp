/*
 * Forwards TDM's text helpers unchanged to TextExtract, with the same arguments and results, so
 * code holding the data module reaches them through it. DownloadFile fetches a URL into a file
 * with a fresh HttpClient on each call and reports only whether the transfer succeeded.
 */
#include "foundation/DataModule.h"
#include "foundation/TextExtract.h"
#include "platform/net/HttpClient.h"

QString TDM::GetMidText(const QString &text, int maxLen, const QString &beginMark, const QString &endMark)
{
    return TextExtract::getMidText(text, maxLen, beginMark, endMark);
}

QString TDM::CutMidText(const QString &text, int maxLen, const QString &beginMark, const QString &endMark,
                        QString &rest, bool keepEndMark, bool keepBefore)
{
    return TextExtract::cutMidText(text, maxLen, beginMark, endMark, rest, keepEndMark, keepBefore);
}

QString TDM::SplitAtMarkers(const QString &text, const QString &mark1, const QString &mark2, const QString &mark3,
                            const QString &mark4, QString &right, bool keepMarkInRight)
{
    return TextExtract::splitAtMarkers(text, mark1, mark2, mark3, mark4, right, keepMarkInRight);
}

int TDM::LastPos(const QString &subStr, const QString &s)
{
    return TextExtract::lastPos(subStr, s);
}

int TDM::LastPosBefore(const QString &subStr, const QString &before, const QString &s)
{
    return TextExtract::lastPosBefore(subStr, before, s);
}

bool TDM::DownloadFile(const QString &url, const QString &fileName)
{
    HttpClient http;
    // The URL text goes into QUrl as given; no status beyond ok() reaches the caller.
    return http.getToFile(QUrl(url), fileName).ok();
}
