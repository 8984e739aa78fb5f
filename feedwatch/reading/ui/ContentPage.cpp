#include "ContentPage.h"

#include "ContentUrls.h"
#include "DesktopLinks.h"

#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

namespace {

// The program's own pages come from the data folder, or are the blank page.
bool isProgramPage(const QUrl& url)
{
    return url.isEmpty() || url.isLocalFile() || url.scheme() == u"about";
}

bool isWebPage(const QUrl& url)
{
    return isBrowserLink(url.toString());
}

// What a frame may hold: the web, and what the engine makes of its own (the file guard decides
// which files).
bool isFrameContent(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return isWebPage(url) || url.isLocalFile() || scheme == u"about" || scheme == u"data" || scheme == u"blob";
}

} // namespace

ContentPage::ContentPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // The item page's style sheet lies beside the store; pictures of a description come from the web.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // A scheme the engine does not know comes only from a click, and then through the rule below,
    // which hands mail to the desktop and refuses the rest.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);

    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_underway = false; });
    // target="_blank" and a middle click: the user's browser shows the link, the view stays.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        const QUrl url = request.requestedUrl();
        if (request.isUserInitiated() && isWebPage(url)) {
            openOnDesktop(url);
            return;
        }
        emit navigationRefused(url);
        if (request.isUserInitiated())
            emit linkRefused(url);
    });
}

bool ContentPage::acceptClick(const QUrl& url)
{
    if (isWebPage(url))
        return true;
    // A jump within the page on view.
    if (url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment))
        return true;
    if (url.scheme().compare(u"mailto", Qt::CaseInsensitive) == 0)
        openOnDesktop(url);
    else
        emit linkRefused(url);
    return false;
}

bool ContentPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!decide(url, type, isMainFrame)) {
        emit navigationRefused(url);
        return false;
    }
    if (!isMainFrame)
        return true;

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

bool ContentPage::decide(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const bool programPage = isProgramPage(this->url());
    if (!isMainFrame) {
        // A frame of the program's pages loads once and goes nowhere by itself (the file guard
        // decides which files it may show).
        if (programPage && type == NavigationTypeRedirect)
            return false;
        if (type == NavigationTypeLinkClicked && !isWebPage(url))
            return acceptClick(url);
        return isFrameContent(url);
    }

    switch (type) {
    case NavigationTypeTyped: // the program's own loads
    case NavigationTypeReload:
    case NavigationTypeBackForward: // the bar's buttons
        m_underway = true;
        break;
    case NavigationTypeLinkClicked:
        if (!acceptClick(url))
            return false;
        m_underway = true;
        break;
    case NavigationTypeRedirect:
        // A server's answer to a navigation under way goes on; a refresh of the program's page does not.
        if (!isWebPage(url) || (programPage && !m_underway))
            return false;
        break;
    default: // a form, a page's own navigation
        if (programPage || !isWebPage(url))
            return false;
        break;
    }
    return true;
}
