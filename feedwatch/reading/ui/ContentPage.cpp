#include "ContentPage.h"

#include <QTimer>
#include <QWebEngineSettings>

ContentPage::ContentPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // The item page's style sheet lies beside the store; pictures of a description come from the web.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
}

bool ContentPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);

    if (m_credentials) {
        if (const std::optional<QUrl> credentialed = m_credentials(url)) {
            // Go there instead, once this request has been refused.
            const QUrl target = *credentialed;
            QTimer::singleShot(0, this, [this, target] { load(target); });
            return false;
        }
    }
    // Feeds' pages come from files of the data folder: no script of theirs may run.
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, !url.isLocalFile() && url.scheme() != "about");
    emit navigating(url);
    return true;
}
