#pragma once

#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

// Refuses every file:// request but the page the view was asked to show and its style sheet, so a
// feed's HTML cannot make the view read the user's files, nor the data folder's settings, tree or
// stores (in a frame, an object or as a picture). Pictures from the web load as they are.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit LocalFileGuard(const QString& dataFolder, QObject* parent = nullptr);

    void setDataFolder(const QString& dataFolder);
    // The local page the view is about to show; its query and fragment do not count.
    void setPage(const QUrl& page);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    const QStringList& blocked() const { return m_blocked; } // for the curious: what was refused

signals:
    void requestBlocked(const QUrl& url);

private:
    QString m_dataFolder;
    QString m_pageFile;
    QStringList m_blocked;
};
