#include "ContentView.h"

#include "ContentPage.h"
#include "ContentUrls.h"
#include "LocalFileGuard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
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
    // An off-the-record profile of our own: nothing of the pages is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_guard = new LocalFileGuard(dataFolder, this);
    m_profile->setUrlRequestInterceptor(m_guard);

    m_page = new ContentPage(m_profile, this);
    wbContent = new QWebEngineView;
    wbContent->setObjectName(QStringLiteral("wbContent"));
    wbContent->setPage(m_page);
    wbContent->setContextMenuPolicy(Qt::NoContextMenu);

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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(wbContent, 1);

    // Back and Forward fail quietly when there is nowhere to go.
    connect(spBack, &QToolButton::clicked, wbContent, &QWebEngineView::back);
    connect(spForward, &QToolButton::clicked, wbContent, &QWebEngineView::forward);
    connect(m_page, &ContentPage::navigating, this, &ContentView::wbContentBeforeNavigate2);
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

    // A page stays readable however small the window gets; the headers list gives way first.
    setMinimumHeight(bar->sizeHint().height() + fontMetrics().lineSpacing() * 8);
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
    m_page->setCredentialsRule(std::move(rule));
}

void ContentView::NavigateContent(const QUrl& url)
{
    m_dropHistory = true;
    m_requested = url;
    ++m_requests;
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
    wbContent->reload();
}

void ContentView::copySelection()
{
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
