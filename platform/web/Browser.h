#pragma once
#include "platform/web/PageText.h"
#include <QVariant>
#include <QWebEngineView>
#include <functional>

class QWebEngineProfile;
class QWebEngineDownloadRequest;

// One embedded browser of the program. All browsers share one persistent
// profile, so a login in one is a login in all and survives a restart. The
// document is read and driven through small scripts awaited with a time-out: a
// failed call or a crashed page gives an empty result, never a hang. Pages open
// their pop-ups here, their script dialogs stay silent, and a download goes to a
// file the user names, kept only when it arrived whole.
class Browser : public QWebEngineView, public PageText {
    Q_OBJECT
public:
    explicit Browser(QWidget *parent = nullptr);
    ~Browser() override;

    // Where the shared profile keeps cookies and cache; set before the first browser.
    static void setStorageFolder(const QString &folder);
    // True once a folder was set or the profile made.
    static bool hasStorageFolder();
    static QWebEngineProfile *sharedProfile();
    // At the end of the program, once every browser is gone: closes the shared
    // profile and waits, a few seconds at most, until the cookies it took are
    // written out.
    static void closeSharedProfile();

    // The page is made on first use, so a window holding browsers opens without
    // starting the browser engine. These stand in for the view's own, which
    // would make a page of another profile. No page when the engine cannot
    // start here: every load then fails and every script gives nothing.
    QWebEnginePage *page() const;
    void setHtml(const QString &html, const QUrl &baseUrl = QUrl());
    void load(const QUrl &url);
    QUrl url() const;
    void back();
    void forward();

    void navigate(const QString &url);
    void refresh();
    void stopLoading();
    bool busy() const { return m_busy; }
    QString locationUrl() const;
    // True once the current top-level load has ended (also when it failed).
    bool loadEnded() const { return !m_busy; }
    bool lastLoadOk() const { return m_lastLoadOk; }

    // PageText
    QString pageAddress() const override { return locationUrl(); }
    QString bodyHtml() override;

    // Runs a script in a world of its own beside the page's; an invalid value when
    // it failed, did not answer in time or the page's process ended.
    QVariant evaluate(const QString &script, int timeoutMs = 15000);
    // Another browser's HTML, parsed without running it, serialised like bodyHtml.
    QString serializeHtml(const QString &html, const QString &baseUrl);

    // Element calls; each is a no-op returning false/0/-1 when the element is missing.
    int clickLinksByText(const QString &text);                       // every A with that text
    bool clickFirstByText(const QString &tag, const QString &text);  // the first tag with that inner text
    bool setValueByName(const QString &name, const QString &value);
    bool focusById(const QString &id);   // also gives the view the keyboard focus
    bool clickById(const QString &id);
    bool submitFormById(const QString &id);
    int valueLengthById(const QString &id);
    struct Link {
        int index = -1;      // among the document's A elements
        QString href;        // resolved
        QString rawHref;     // as written
        bool disabled = false;   // its HTML carries class=disabled
    };
    QList<Link> linksWithText(const QString &text);
    bool clickLinkAt(int index);

    // Asked for the file a page's download is saved to; empty refuses it. The
    // default is a save dialog.
    std::function<QString(const QString &suggestedName)> askSaveName;

signals:
    // Top-level document done; ok false for a failed load.
    void documentComplete(bool ok);
    void downloadFinished(const QString &path, bool ok);

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class BrowserDownloads;
    void startDownload(QWebEngineDownloadRequest *download);
    void failLoad();

    bool m_pageMade = false;
    bool m_busy = false;
    bool m_lastLoadOk = false;
    bool m_crashed = false;
};
