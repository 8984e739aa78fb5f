#include "ContentView.h"

#include "ContentPage.h"
#include "ContentUrls.h"
#include "ContentZoom.h"
#include "EngineComposition.h"
#include "LocalFileGuard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

QToolButton* barButton(const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

ContentView::ContentView(const QString& dataFolder, QWidget* parent)
    : QWidget(parent)
{
    m_guard = new LocalFileGuard(dataFolder, this);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("pnBrowswerButtons"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 1, 4, 1);
    barLayout->setSpacing(2);
    spBack = barButton(QStringLiteral("spBack"), QStringLiteral("Wstecz"), QStringLiteral("Przeglądarka WWW: Wstecz"));
    spForward =
        barButton(QStringLiteral("spForward"), QStringLiteral("Dalej"), QStringLiteral("Przeglądarka WWW: Dalej"));
    spNewWindow = barButton(QStringLiteral("spNewWindow"), QStringLiteral("Otwórz w nowym oknie"), QString());
    spBack->setArrowType(Qt::LeftArrow);
    spForward->setArrowType(Qt::RightArrow);
    spBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    spForward->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    spBack->setEnabled(false);
    spForward->setEnabled(false);
    barLayout->addWidget(spBack);
    barLayout->addWidget(spForward);
    barLayout->addWidget(spNewWindow);
    barLayout->addStretch(1);
    m_bar = barLayout;

    // Until the first page the engine is not started: a blank area stands where it will be.
    m_placeholder = new QWidget;
    m_placeholder->setAutoFillBackground(true);
    QPalette white = m_placeholder->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_placeholder->setPalette(white);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(bar);
    m_layout->addWidget(m_placeholder, 1);

    // A page stays readable however small the window gets; the headers list gives way first.
    setMinimumHeight(bar->sizeHint().height() + fontMetrics().lineSpacing() * 8);
}

void ContentView::startEngine()
{
    if (wbContent)
        return;
    enginecomposition::chooseBeforeFirstView();
    // An off-the-record profile of our own: nothing of the pages is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(m_guard);

    m_page = new ContentPage(m_profile, this);
    if (m_credentials)
        m_page->setCredentialsRule(m_credentials);
    wbContent = new QWebEngineView;
    wbContent->setObjectName(QStringLiteral("wbContent"));
    wbContent->setAccessibleName(QStringLiteral("Treść wiadomości"));
    wbContent->setPage(m_page);
    wbContent->setContextMenuPolicy(Qt::NoContextMenu);
    wbContent->setZoomFactor(m_zoomPercent / 100.0);
    // The pages' text follows the desktop's font size; their style sheets size text in rem.
    m_page->settings()->setFontSize(QWebEngineSettings::DefaultFontSize, zoom::pageFontPixels(font().pointSizeF()));
    m_layout->replaceWidget(m_placeholder, wbContent);
    delete m_placeholder;
    m_placeholder = nullptr;

    // Back and Forward fail quietly when there is nowhere to go.
    connect(spBack, &QToolButton::clicked, wbContent, &QWebEngineView::back);
    connect(spForward, &QToolButton::clicked, wbContent, &QWebEngineView::forward);
    connect(m_page, &ContentPage::navigating, this, &ContentView::wbContentBeforeNavigate2);
    // The page stays; the status line says why nothing happened.
    connect(m_page, &ContentPage::linkRefused, this, [this](const QUrl& url) {
        const QString text = refusedLinkText(url);
        if (statusTextAllowed(text)) {
            m_linkShown = true;
            emit statusTextChanged(text);
        }
    });
    connect(wbContent, &QWebEngineView::loadFinished, this, &ContentView::wbContentDocumentComplete);
    connect(wbContent, &QWebEngineView::loadProgress, this,
            [this](int progress) { emit progressChanged(progress, 100); });
    // A link's address that must not be shown clears the previous one instead of staying.
    connect(m_page, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        const QString text = statusTextAllowed(url) ? url : QString();
        m_linkShown = !text.isEmpty();
        emit statusTextChanged(text);
    });
    // The engine says nothing when the pointer leaves the view straight from a link.
    wbContent->installEventFilter(this);
    connect(wbContent, &QWebEngineView::printFinished, this, &ContentView::printFinished);
    connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString&, bool ok) { emit printFinished(ok); });
}

QWebEngineView* ContentView::browser()
{
    startEngine();
    return wbContent;
}

void ContentView::setZoomPercent(int percent)
{
    m_zoomPercent = percent;
    if (wbContent)
        wbContent->setZoomFactor(percent / 100.0);
}

ContentPage* ContentView::page()
{
    startEngine();
    return m_page;
}

bool ContentView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == wbContent && event->type() == QEvent::Leave && m_linkShown) {
        m_linkShown = false;
        emit statusTextChanged(QString());
    }
    return QWidget::eventFilter(watched, event);
}

ContentView::~ContentView()
{
    // The page must go before its profile.
    delete wbContent;
    wbContent = nullptr;
    delete m_page;
    m_page = nullptr;
}

void ContentView::setDataFolder(const QString& dataFolder)
{
    m_guard->setDataFolder(dataFolder);
}

void ContentView::setCredentialsRule(std::function<std::optional<QUrl>(const QUrl&)> rule)
{
    m_credentials = std::move(rule);
    if (m_page)
        m_page->setCredentialsRule(m_credentials);
}

void ContentView::NavigateContent(const QUrl& url)
{
    m_requested = url;
    ++m_requests;
    if (!wbContent && url == QUrl(QStringLiteral("about:blank"))) {
        // Nothing to start the engine for: the blank page is complete at once.
        QMetaObject::invokeMethod(
            this,
            [this, request = m_requests] {
                if (wbContent || request != m_requests)
                    return;
                m_lastCompleted = QUrl(QStringLiteral("about:blank"));
                emit progressChanged(0, 0);
                emit pageCompleted(m_lastCompleted);
            },
            Qt::QueuedConnection);
        return;
    }
    startEngine();
    m_guard->setPage(url);
    m_dropHistory = true;
    QUrl target = url;
    if (target.isLocalFile()) {
        // Another item of the same store differs only in its fragment, which the engine would take
        // as a jump within the page: a query of its own makes every item page a new document, so
        // the style sheet written for it is applied.
        target.setQuery(QStringLiteral("n=%1").arg(++m_navigations));
    }
    wbContent->load(target);
}

void ContentView::addBarButton(QWidget* button)
{
    m_bar->addWidget(button);
}

void ContentView::reload()
{
    if (wbContent)
        wbContent->reload();
}

void ContentView::copySelection()
{
    if (wbContent)
        wbContent->triggerPageAction(QWebEnginePage::Copy);
}

void ContentView::wbContentBeforeNavigate2(const QUrl& url)
{
    const bool enabled = backForwardEnabled(url.toString());
    spBack->setEnabled(enabled);
    spForward->setEnabled(enabled);
}

void ContentView::wbContentDocumentComplete(bool)
{
    m_lastCompleted = wbContent->url();
    if (m_dropHistory) {
        // A page the program chose replaces history rather than adding to it.
        m_dropHistory = false;
        wbContent->history()->clear();
    }
    emit progressChanged(0, 0);
    emit pageCompleted(m_lastCompleted);
}
