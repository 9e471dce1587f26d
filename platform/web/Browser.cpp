/*
 * Wraps a web engine view so that every Browser shares one persistent profile, makes its page only
 * when first needed, and runs page scripts as blocking calls. page() builds the page on the shared
 * profile and ties its load start, load end and render crash to m_busy, m_lastLoadOk, m_crashed
 * and documentComplete; load, setHtml and refresh fall back to failLoad when no page can be made.
 * evaluate runs a script and waits in a local event loop for the answer, a timeout or a crash, and
 * the DOM helpers build their scripts with arguments passed through PageSerializer::jsLiteral.
 * Downloads and pop-ups are routed back to the Browser whose page asked for them. setStorageFolder
 * takes effect only if it is called before the profile is first made.
 */
#include "platform/web/Browser.h"
#include "platform/web/BrowserEngine.h"
#include "platform/web/PageSerializer.h"
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <memory>

namespace {

// Read only when sharedProfile builds the profile; setting it afterwards does not move the profile
// that already exists.
QString g_storageFolder;
// Set once the profile has been made and never cleared, even after closeSharedProfile; page()
// relies on it to skip the engine availability check once the engine has started.
bool g_profileMade = false;
QPointer<QWebEngineProfile> g_profile;   // qApp's child: gone with it
// closeSharedProfile compares the cookie file's modification time with this; it stays invalid when
// no cookie changed, and then there is no wait.
QDateTime g_cookiesChanged;   // the last cookie the engine took or dropped
constexpr int kCookieWriteWaitMs = 10000;

// Script dialogs of the seller pages would stop a run; they stay silent.
class SilentPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl &, const QString &) override {}
    // Every confirmation is answered as if accepted, so the page carries on down its OK path.
    bool javaScriptConfirm(const QUrl &, const QString &) override { return true; }
    // A prompt is answered with its own default text, as though the user pressed OK without
    // typing.
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &defaultValue, QString *result) override
    {
        *result = defaultValue;
        return true;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

// The page a pop-up is given: its first navigation goes to the owner instead.
class PopupPage : public SilentPage {
public:
    PopupPage(QWebEngineProfile *profile, Browser *owner) : SilentPage(profile, owner), m_owner(owner) {}

protected:
    // Subframe loads are refused. The main-frame address goes to the owner unless it is empty or
    // about:blank, and the page deletes itself in every case, which also deletes its hidden view
    // through the connection made in createWindow. Returning false means the pop-up never loads
    // anything itself.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return false;
        if (m_owner && !url.isEmpty() && url != QUrl(QStringLiteral("about:blank")))
            m_owner->navigate(url.toString());
        deleteLater();
        return false;
    }

private:
    // Becomes null if the owner is destroyed, so a pop-up that outlives its browser forwards
    // nothing.
    QPointer<Browser> m_owner;
};

// Builds a script that returns a JSON string listing each A element whose trimmed text equals text
// exactly. Each entry gives its index among all A elements (what clickLinkAt takes), the resolved
// href, the href as written, and a disabled flag. The flag's regexp needs "disabled" right after
// class= and an optional quote, so <a class="disabled next"> is flagged but <a class="btn
// disabled"> is not.
QString linkScript(const QString &text)
{
    return QStringLiteral("(function (t) { var r = [], a = document.getElementsByTagName('A');"
                          "for (var i = 0; i < a.length; ++i) {"
                          "  if ((a[i].innerText || a[i].textContent || '').trim() !== t) continue;"
                          "  r.push({index: i, href: a[i].href || '', raw: a[i].getAttribute('href') || '',"
                          "          disabled: /class=\"?disabled/i.test(a[i].outerHTML)});"
                          "} return JSON.stringify(r); })(%1)")
        .arg(PageSerializer::jsLiteral(text));
}

} // namespace

// The profile's downloads reach the browser whose page asked for them.
class BrowserDownloads {
public:
    // Looks for the view showing the requesting page. Pages of plain views, such as a pop-up's
    // hidden view, or of no view at all, are not a Browser, so their downloads are cancelled.
    static void route(QWebEngineDownloadRequest *download)
    {
        auto *page = qobject_cast<QWebEnginePage *>(download->page());
        Browser *browser = nullptr;
        if (page)
            browser = qobject_cast<Browser *>(QWebEngineView::forPage(page));
        if (!browser) {
            download->cancel();
            return;
        }
        browser->startDownload(download);
    }
};

void Browser::setStorageFolder(const QString &folder)
{
    g_storageFolder = folder;
}

// True once a folder has been set or the profile exists; the default location alone does not
// count.
bool Browser::hasStorageFolder()
{
    return g_profileMade || !g_storageFolder.isEmpty();
}

// The first call prepares the engine and makes the profile as a child of qApp, in the set folder
// or AppData/browser. Later calls return that same profile, until closeSharedProfile deletes it
// and the next call makes a new one.
QWebEngineProfile *Browser::sharedProfile()
{
    if (g_profile)
        return g_profile;
    BrowserEngine::prepare();
    g_profileMade = true;
    auto *p = new QWebEngineProfile(QStringLiteral("Quillon"), qApp);
    QString folder = g_storageFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/browser");
    QDir().mkpath(folder);
    p->setPersistentStoragePath(folder);
    p->setCachePath(folder + QStringLiteral("/cache"));
    // Sessions of the seller sites are kept like the old browser kept them.
    p->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    // Each connection uses the profile as its context, so it ends when the profile is deleted.
    QObject::connect(p, &QWebEngineProfile::downloadRequested, p, &BrowserDownloads::route);
    auto changed = [] { g_cookiesChanged = QDateTime::currentDateTime(); };
    QObject::connect(p->cookieStore(), &QWebEngineCookieStore::cookieAdded, p, changed);
    QObject::connect(p->cookieStore(), &QWebEngineCookieStore::cookieRemoved, p, changed);
    g_profile = p;
    return p;
}

void Browser::closeSharedProfile()
{
    if (!g_profile)
        return;
    const QString cookies = g_profile->persistentStoragePath() + QStringLiteral("/Cookies");
    const QDateTime changed = g_cookiesChanged;
    delete g_profile.data();
    g_cookiesChanged = QDateTime();
    if (!changed.isValid())
        return;
    // The engine writes cookies on a thread of its own, last when the profile
    // goes; a program that ended at once would lose a login of its last half
    // minute. The file written after the last change is the sign it is out.
    QElapsedTimer waited;
    waited.start();
    // Waits in 20 ms slices, running events so the engine can finish, until the Cookies file is
    // newer than the last change or kCookieWriteWaitMs has passed.
    while (QFileInfo(cookies).lastModified() <= changed && waited.elapsed() < kCookieWriteWaitMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

Browser::Browser(QWidget *parent) : QWebEngineView(parent) {}

// Makes the page on first use, even from const callers. It returns nullptr while the engine is
// unavailable and has never started, and m_pageMade stays true once a page exists.
QWebEnginePage *Browser::page() const
{
    if (!m_pageMade) {
        // An engine that cannot start would end the program.
        if (!g_profileMade && !BrowserEngine::available())
            return nullptr;
        auto *self = const_cast<Browser *>(this);
        self->m_pageMade = true;
        auto *page = new SilentPage(sharedProfile(), self);
        self->QWebEngineView::setPage(page);
        // Lets scripts open windows, so that pop-ups reach createWindow and are forwarded instead
        // of being dropped.
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        // Hidden browsers load detail and memo pages; they must not be throttled.
        page->setVisible(true);
        connect(page, &QWebEnginePage::loadStarted, self, [self] {
            self->m_busy = true;
            // A crash flag lasts only until the next load starts.
            self->m_crashed = false;
        });
        connect(page, &QWebEnginePage::loadFinished, self, [self](bool ok) {
            self->m_busy = false;
            self->m_lastLoadOk = ok;
            emit self->documentComplete(ok);
        });
        connect(page, &QWebEnginePage::renderProcessTerminated, self, [self] {
            self->m_crashed = true;
            self->m_busy = false;
        });
    }
    return QWebEngineView::page();
}

void Browser::setHtml(const QString &html, const QUrl &baseUrl)
{
    if (QWebEnginePage *p = page())
        p->setHtml(html, baseUrl);
    else
        failLoad();
}

void Browser::load(const QUrl &url)
{
    if (QWebEnginePage *p = page())
        p->load(url);
    else
        failLoad();
}

void Browser::failLoad()
{
    // Whoever waits for the page learns it failed, after the call as with a real load.
    m_busy = false;
    m_lastLoadOk = false;
    // Queued so the signal arrives after the caller returns. serializeHtml connects to
    // documentComplete, calls setHtml and only then runs its loop; a direct emit would quit the
    // loop before exec, leaving it waiting the full 10 s.
    QMetaObject::invokeMethod(this, [this] { emit documentComplete(false); }, Qt::QueuedConnection);
}

QUrl Browser::url() const
{
    // Gives an empty URL rather than making a page just to ask.
    return m_pageMade ? QWebEngineView::page()->url() : QUrl();
}

void Browser::back()
{
    if (m_pageMade)
        QWebEngineView::back();
}

void Browser::forward()
{
    if (m_pageMade)
        QWebEngineView::forward();
}

void Browser::showEvent(QShowEvent *event)
{
    // The view's own handlers would make a page of the default profile.
    if (page())
        QWebEngineView::showEvent(event);
    else
        QWidget::showEvent(event);
}

void Browser::hideEvent(QHideEvent *event)
{
    if (m_pageMade)
        QWebEngineView::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

Browser::~Browser() = default;

void Browser::navigate(const QString &url)
{
    // m_busy is true from this call on, not only once loadStarted arrives.
    m_busy = true;
    m_lastLoadOk = false;
    load(QUrl::fromUserInput(url));
}

void Browser::refresh()
{
    m_busy = true;
    if (QWebEnginePage *p = page())
        p->triggerAction(QWebEnginePage::Reload);
    else
        failLoad();
}

void Browser::stopLoading()
{
    // Goes through page() only when a page exists, since page() would otherwise make one just to
    // stop it.
    if (m_pageMade)
        page()->triggerAction(QWebEnginePage::Stop);
    m_busy = false;
}

QString Browser::locationUrl() const
{
    return url().toString();
}

// Gives an invalid QVariant when there is no page, the renderer has crashed, the wait times out,
// or the renderer crashes during the wait. The callback holds only a weak_ptr, so an answer
// arriving after return finds nothing to write to.
QVariant Browser::evaluate(const QString &script, int timeoutMs)
{
    if (m_crashed || !page())
        return {};
    // The answer may come after the wait gave up; it then lands nowhere.
    struct Answer {
        QVariant value;
        bool done = false;
        QEventLoop loop;
    };
    auto answer = std::make_shared<Answer>();
    std::weak_ptr<Answer> weak = answer;
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [weak](const QVariant &v) {
        if (auto a = weak.lock()) {
            a->value = v;
            a->done = true;
            a->loop.quit();
        }
    });
    // Skips the wait if the callback has already run.
    if (!answer->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &answer->loop, &QEventLoop::quit);
        // A renderer crash ends the wait at once instead of at the timeout.
        auto crash = connect(page(), &QWebEnginePage::renderProcessTerminated, &answer->loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        answer->loop.exec();
        disconnect(crash);
    }
    return answer->done ? answer->value : QVariant();
}

QString Browser::bodyHtml()
{
    return PageSerializer::normalize(evaluate(PageSerializer::bodyScript(), 10000));
}

QString Browser::serializeHtml(const QString &html, const QString &baseUrl)
{
    // With no document loaded, loads an empty one and waits up to 10 s for documentComplete before
    // parsing.
    if (url().isEmpty()) {
        // The parser needs a document to run in.
        QEventLoop loop;
        connect(this, &Browser::documentComplete, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        setHtml(QString());
        loop.exec();
    }
    return PageSerializer::normalize(evaluate(PageSerializer::parseScript(html, baseUrl), 30000));
}

// Collects every match before clicking any, because a click can change the live collection being
// walked. Returns how many were clicked, which is 0 when the script fails.
int Browser::clickLinksByText(const QString &text)
{
    return evaluate(QStringLiteral("(function (t) { var n = 0, a = document.getElementsByTagName('A');"
                                   "var hit = []; for (var i = 0; i < a.length; ++i)"
                                   "  if ((a[i].innerText || a[i].textContent || '').trim() === t) hit.push(a[i]);"
                                   "hit.forEach(function (e) { e.click(); ++n; }); return n; })(%1)")
                        .arg(PageSerializer::jsLiteral(text)))
        .toInt();
}

bool Browser::clickFirstByText(const QString &tag, const QString &text)
{
    return evaluate(QStringLiteral("(function (g, t) { var a = document.getElementsByTagName(g);"
                                   "for (var i = 0; i < a.length; ++i)"
                                   "  if ((a[i].innerText || a[i].textContent || '').trim() === t) { a[i].click(); return true; }"
                                   "return false; })(%1, %2)")
                        .arg(PageSerializer::jsLiteral(tag), PageSerializer::jsLiteral(text)))
        .toBool();
}

bool Browser::setValueByName(const QString &name, const QString &value)
{
    return evaluate(QStringLiteral("(function (n, v) { var e = document.getElementsByName(n)[0];"
                                   "if (!e) return false; e.value = v;"
                                   "e.dispatchEvent(new Event('input', {bubbles: true})); return true; })(%1, %2)")
                        .arg(PageSerializer::jsLiteral(name), PageSerializer::jsLiteral(value)))
        .toBool();
}

bool Browser::focusById(const QString &id)
{
    // Keys go to the page's own widget, which takes them only with the focus.
    activateWindow();
    setFocus();
    // Also focuses the proxy widget, if there is one, so it receives keys.
    if (focusProxy())
        focusProxy()->setFocus();
    return evaluate(QStringLiteral("(function (i) { var e = document.getElementById(i);"
                                   "if (!e) return false; e.focus(); return document.activeElement === e; })(%1)")
                        .arg(PageSerializer::jsLiteral(id)))
        .toBool();
}

bool Browser::clickById(const QString &id)
{
    return evaluate(QStringLiteral("(function (i) { var e = document.getElementById(i);"
                                   "if (!e) return false; e.click(); return true; })(%1)")
                        .arg(PageSerializer::jsLiteral(id)))
        .toBool();
}

bool Browser::submitFormById(const QString &id)
{
    return evaluate(QStringLiteral("(function (i) { var e = document.getElementById(i);"
                                   "if (!e || !e.submit) return false; e.submit(); return true; })(%1)")
                        .arg(PageSerializer::jsLiteral(id)))
        .toBool();
}

// Returns -1 both when no element has the id and when the script gives no answer.
int Browser::valueLengthById(const QString &id)
{
    const QVariant v = evaluate(QStringLiteral("(function (i) { var e = document.getElementById(i);"
                                               "return e ? String(e.value || '').length : -1; })(%1)")
                                    .arg(PageSerializer::jsLiteral(id)));
    return v.isValid() ? v.toInt() : -1;
}

QList<Browser::Link> Browser::linksWithText(const QString &text)
{
    QList<Link> links;
    // A failed script yields an empty string, which parses to an empty array and so an empty list.
    const QJsonArray found = QJsonDocument::fromJson(evaluate(linkScript(text)).toString().toUtf8()).array();
    for (const QJsonValue &v : found) {
        const QJsonObject o = v.toObject();
        links.append({o.value(QLatin1String("index")).toInt(), o.value(QLatin1String("href")).toString(),
                      o.value(QLatin1String("raw")).toString(), o.value(QLatin1String("disabled")).toBool()});
    }
    return links;
}

// index counts all A elements of the document, as linksWithText reports it; it holds only while
// the document is unchanged.
bool Browser::clickLinkAt(int index)
{
    return evaluate(QStringLiteral("(function (i) { var a = document.getElementsByTagName('A')[i];"
                                   "if (!a) return false; a.click(); return true; })(%1)")
                        .arg(index))
        .toBool();
}

// The hidden view is this browser's child and is also deleted when its pop-up page destroys
// itself.
QWebEngineView *Browser::createWindow(QWebEnginePage::WebWindowType)
{
    // A view that is never shown; its page hands the address to this browser.
    auto *view = new QWebEngineView(this);
    view->hide();
    auto *popup = new PopupPage(sharedProfile(), this);
    view->setPage(popup);
    connect(popup, &QObject::destroyed, view, &QObject::deleteLater);
    return view;
}
