#pragma once

#include "ProxySettings.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <memory>

class QAbstractSocket;
class QNetworkCookieJar;

// One HTTP/1.1 GET on a connection of its own, read in this thread, as a QNetworkReply. Qt's own
// client reads a response header a byte at a time without a limit, in one thread for all the
// requests of its manager: a server that sends header bytes as fast as they are read held that
// thread, and with it every download of the run. Here the header is bounded in size (and, by the
// caller's read time-out, in time), so such a server fails its own download only.
//
// Redirects are not followed (the caller does that, hop by hop); cookies go to and come from the
// jar; gzip and deflate bodies are decoded as they arrive. Without a proxy or through an HTTP
// proxy (absolute form for http, a tunnel for https). Never more than readBufferSize decoded bytes
// wait to be read: the connection is not read further until they are taken.
class HttpReply : public QNetworkReply
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // Larger heads fail the request; what real servers send is a few kilobytes.
    static constexpr qsizetype MaxHeadBytes = 256 * 1024;
    static constexpr int MaxHeaderFields = 256;

    HttpReply(const QUrl& url, const Headers& headers, const ProxySettings& proxy, QNetworkCookieJar* jar,
              QObject* parent = nullptr);
    ~HttpReply() override;

    // Connects and sends the request; signals come from the event loop from then on.
    void start();

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    class Inflater;
    enum class State { Idle, Connecting, Head, Body, Done };
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class ChunkState { Size, Data, DataEnd, Trailer };

    void sendRequest();
    void pump();
    void schedulePump();
    bool readHead();
    bool takeHead(const QByteArray& head);
    void readBody();
    bool takeBodyBytes();
    bool takeChunked();
    // Both false when the download ended meanwhile (the caller may have aborted it).
    bool deliver(const QByteArray& payload);
    bool announce();
    void onDisconnected();
    void onSocketError();
    void fail(NetworkError code, const QString& text);
    void complete();
    void end();

    QUrl m_url;
    Headers m_requestHeaders;
    ProxySettings m_proxy;
    QPointer<QNetworkCookieJar> m_jar;
    std::unique_ptr<QAbstractSocket> m_socket;
    qint64 m_readBufferSize = 512 * 1024;

    State m_state = State::Idle;
    QByteArray m_in;  // bytes from the socket not yet taken apart
    QByteArray m_out; // decoded body bytes the caller has not read yet
    bool m_pumpQueued = false;
    bool m_socketClosed = false;
    bool m_needMore = false;     // what m_in holds is part of a line still to come
    qsizetype m_headScanned = 0; // of m_in, while a head is read

    int m_status = 0;
    Framing m_framing = Framing::None;
    qint64 m_remaining = 0; // of the body (Length) or of the chunk (Chunked)
    qint64 m_total = -1;    // Content-Length, when there is one
    qint64 m_bodyBytes = 0; // as the server sent them, before decoding
    ChunkState m_chunkState = ChunkState::Size;
    qsizetype m_trailerBytes = 0;
    std::unique_ptr<Inflater> m_inflater;
};
