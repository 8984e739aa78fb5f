#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that runs in the test's own
// thread. Each path answers as its endpoint declares; every request is recorded, so a test can
// prove what the client sent (or did not send). A request line with an absolute URL is taken as a
// proxy request: it is recorded as such and answered from the same endpoint table by its path.
// Every response closes its connection.
class HttpTestServer : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static constexpr int StallForever = -1;

    struct Endpoint
    {
        int status = 200;
        QByteArray reason = "OK";
        Headers headers;
        QByteArray body;
        QString bodyFile;         // when set, the body is this file's content
        int stallMs = 0;          // > 0: headers first, the body that many ms later; StallForever: never
        QString redirectTo;       // a path of this server or a whole URL: 302 Found (or status, if 3xx)
        QByteArray setCookie;     // value of a Set-Cookie header
        QByteArray requireCookie; // "name=value" the request must carry, else 403 Forbidden
        QString requireUser;      // Basic credentials the request must carry, else 401 with a challenge
        QString requirePassword;
        // > 0: after the headers (no length), the body repeats in pieces of this many bytes without
        // pause, as fast as the socket takes them, until the client goes or streamForMs passed.
        int streamChunk = 0;
        int streamForMs = 30000;
        int latencyMs = 0; // > 0: the answer (whatever it is) starts this long after the request came
        // > 0: the body's first splitAt bytes go out with the headers, the rest splitGapMs later.
        int splitAt = 0;
        int splitGapMs = 100;
        // When set, sent with a 2xx answer; a request that sends them back (If-None-Match naming
        // the ETag, weak or not, else If-Modified-Since equal to the Last-Modified text) gets
        // 304 Not Modified without a body.
        QByteArray etag;
        QByteArray lastModified;
        // A request whose User-Agent contains this text gets 403 Forbidden, as block lists answer.
        QByteArray refuseUserAgent;
        // > 0: after the status line, header lines that never end the header, in pieces of this
        // many bytes, one every headerGapMs (0: as fast as the socket takes them), until the client
        // goes or streamForMs passed. The endpoint's other fields are not used.
        int headerChunk = 0;
        int headerGapMs = 0;
        // When set, the whole answer as it goes on the wire (status line, header and body), sent
        // as it stands and the connection closed. The endpoint's other fields are not used.
        QByteArray rawAnswer;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;     // as sent: origin form, or absolute form through a proxy
        QString path;          // path and query
        bool viaProxy = false; // the request line held an absolute URL
        Headers headers;

        bool hasHeader(const QByteArray& name) const;
        QByteArray header(const QByteArray& name) const; // empty when missing; names compare case-insensitively
    };

    explicit HttpTestServer(QObject* parent = nullptr);
    ~HttpTestServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const;

    // Convenience for the common endpoints.
    static Endpoint ok(const QByteArray& body, const QByteArray& contentType = "text/xml");
    static Endpoint status(int code, const QByteArray& reason);
    static Endpoint redirect(const QString& target);

    void setEndpoint(const QString& path, const Endpoint& endpoint);
    // As a proxy, answer 407 unless Proxy-Authorization carries these Basic credentials.
    void requireProxyCredentials(const QString& user, const QString& password);

    const QList<Request>& requests() const { return m_requests; }
    int hits(const QString& path) const; // requests for path, with or without a query
    void clearRequests() { m_requests.clear(); }
    qint64 bytesStreamed() const { return m_bytesStreamed; } // body bytes of streaming endpoints written so far
    qint64 bodyBytesSent() const { return m_bodyBytesSent; } // body bytes of every other answer so far
    qint64 headerBytesStreamed() const { return m_headerBytesStreamed; } // of endless headers so far
    int notModifiedAnswers() const { return m_notModified; }

    int openConnections() const { return m_openConnections; } // accepted and not yet closed
    int peakConnections() const { return m_peakConnections; } // most open at once so far
    void resetPeakConnections() { m_peakConnections = m_openConnections; }

    static QByteArray basicCredentials(const QString& user, const QString& password); // "Basic ..." value

signals:
    // A request was read and recorded; it is answered right after this signal returns.
    void requestReceived(const HttpTestServer::Request& request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    void stream(QTcpSocket* socket, const Endpoint& endpoint, const Headers& headers);
    void streamHeader(QTcpSocket* socket, const Endpoint& endpoint);
    void send(QTcpSocket* socket, int status, const QByteArray& reason, const Headers& headers, const QByteArray& body,
              int stallMs = 0);

    void sendSplit(QTcpSocket* socket, const Endpoint& endpoint, const Headers& headers, const QByteArray& body);

    QTcpServer m_server;
    QHash<QString, Endpoint> m_endpoints;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
    QByteArray m_proxyCredentials; // empty: the proxy asks for none
    qint64 m_bytesStreamed = 0;
    qint64 m_bodyBytesSent = 0;
    qint64 m_headerBytesStreamed = 0;
    int m_notModified = 0;
    int m_openConnections = 0;
    int m_peakConnections = 0;
};
