#pragma once

#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

// Refuses every file:// request outside the data folder, so a feed's HTML cannot make the view
// read the user's files. The item page itself and its style sheet lie in the data folder.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit LocalFileGuard(const QString& dataFolder, QObject* parent = nullptr);

    void setDataFolder(const QString& dataFolder);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    static bool isAllowed(const QUrl& url, const QString& dataFolder);
    const QStringList& blocked() const { return m_blocked; } // for the curious: what was refused

signals:
    void requestBlocked(const QUrl& url);

private:
    QString m_dataFolder;
    QStringList m_blocked;
};
