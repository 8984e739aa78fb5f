#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ContentPage;
class QHBoxLayout;
class QVBoxLayout;
class LocalFileGuard;
class QToolButton;
class QWebEngineProfile;
class QWebEngineView;

// The content view: the button bar pnBrowswerButtons above the browser wbContent. The program
// points the browser somewhere only through NavigateContent.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    // Item pages and their style sheets come from dataFolder; no other local file is shown.
    explicit ContentView(const QString& dataFolder, QWidget* parent = nullptr);
    void setDataFolder(const QString& dataFolder);
    ~ContentView() override;

    // Without history or cache: the page replaces the current history entry.
    void NavigateContent(const QUrl& url);
    void reload();

    // The engine (its profile, processes and view) starts with the first page that is not
    // the blank one, or when these are asked for.
    QWebEngineView* browser();
    ContentPage* page();
    bool engineStarted() const { return wbContent != nullptr; }
    LocalFileGuard* fileGuard() const { return m_guard; }
    QToolButton* backButton() const { return spBack; }
    QToolButton* forwardButton() const { return spForward; }
    QToolButton* newWindowButton() const { return spNewWindow; }
    // Puts a button of another part (the archive's) at the end of the bar.
    void addBarButton(QWidget* button);

    // The URL of the last page the browser completed; empty at start.
    const QUrl& lastCompletedUrl() const { return m_lastCompleted; }
    // What NavigateContent was asked for last, and how many times it was asked.
    const QUrl& requestedUrl() const { return m_requested; }
    quint64 navigationCount() const { return m_requests; }

    void setCredentialsRule(std::function<std::optional<QUrl>(const QUrl&)> rule);

    // The pages' zoom in percent; kept for the engine until it starts.
    void setZoomPercent(int percent);
    int zoomPercent() const { return m_zoomPercent; }

    // Copy the page's selection to the clipboard.
    void copySelection();

signals:
    void statusTextChanged(const QString& text); // never one that carries "&Password"
    void progressChanged(int progress, int maximum);
    void pageCompleted(const QUrl& url);
    // Printing the page on view, to a printer or a PDF file, has ended.
    void printFinished(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startEngine();
    void wbContentBeforeNavigate2(const QUrl& url);
    void wbContentDocumentComplete(bool ok);

    QWebEngineProfile* m_profile = nullptr;
    LocalFileGuard* m_guard = nullptr;
    ContentPage* m_page = nullptr;
    QWebEngineView* wbContent = nullptr;
    QToolButton* spBack = nullptr;
    QToolButton* spForward = nullptr;
    QToolButton* spNewWindow = nullptr;
    QHBoxLayout* m_bar = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_placeholder = nullptr;
    std::function<std::optional<QUrl>(const QUrl&)> m_credentials;
    QUrl m_lastCompleted;
    QUrl m_requested;
    quint64 m_requests = 0;
    bool m_dropHistory = false;
    bool m_linkShown = false;
    int m_zoomPercent = 100;
    quint64 m_navigations = 0;
};
