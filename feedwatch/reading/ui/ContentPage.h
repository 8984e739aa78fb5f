#pragma once

#include <QWebEnginePage>

#include <functional>
#include <optional>

// The page of wbContent: scripts run only on pages from the web, never on the program's own
// item pages, and links to the portal get the channel's credentials on their way. Only the user
// and the program move the page: a page of the program's own never navigates by itself (a refresh,
// a frame's redirect), and of the addresses a click reaches only web pages stay in the view; mail
// goes to the desktop, anything else is refused. A link for a new window opens in the user's browser.
class ContentPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using CredentialsRule = std::function<std::optional<QUrl>(const QUrl&)>;

    ContentPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Returns the URL to go to instead, or nothing to follow the link unchanged.
    void setCredentialsRule(CredentialsRule rule) { m_credentials = std::move(rule); }

signals:
    // Every navigation the page is about to make, after the credentials rule.
    void navigating(const QUrl& url);
    // A link the user clicked that neither the view nor the desktop may open.
    void linkRefused(const QUrl& url);
    // Every navigation refused: those links, and what a page tried on its own.
    void navigationRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    bool acceptClick(const QUrl& url);
    bool decide(const QUrl& url, NavigationType type, bool isMainFrame);

    CredentialsRule m_credentials;
    // Between a navigation the user or the program started and the end of its load: a redirect
    // then is the server's answer to it.
    bool m_underway = false;
};
