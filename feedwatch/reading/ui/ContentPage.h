#pragma once

#include <QWebEnginePage>

#include <functional>
#include <optional>

// The page of wbContent: scripts run only on pages from the web, never on the program's own
// item pages, and links to the portal get the channel's credentials on their way.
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

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    CredentialsRule m_credentials;
};
