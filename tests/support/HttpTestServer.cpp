/*
 * Answers HTTP requests on the loopback address from a table of endpoints, driven by the event
 * loop of the thread the server lives in. A new connection gets a buffer; onReadyRead() gathers
 * bytes there until the header is complete, records the request and hands it to answer(), at once
 * or after the endpoint's latency. answer() tests its conditions in a fixed order and picks the
 * writer for the reply. Replies that take time run on timers tied to their socket, so a test must
 * keep the event loop running while it waits.
 */
#include "HttpTestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

QString pathOnly(const QString& pathAndQuery)
{
    return pathAndQuery.section(QLatin1Char('?'), 0, 0);
}

// If-None-Match compares weakly: W/"x" and "x" name the same body; "*" names any.
bool etagListNames(const QByteArray& list, const QByteArray& etag)
{
    // Cuts a tag down to the part that is compared: W/"x" becomes "x", and "x" stays as it is.
    // Trimming comes first, since the entries after a comma start with a space.
    const auto opaque = [](QByteArray tag) {
        tag = tag.trimmed();
        return tag.startsWith("W/") ? tag.mid(2) : tag;
    };
    for (const QByteArray& tag : list.split(',')) {
        if (tag.trimmed() == "*" || opaque(tag) == opaque(etag))
            return true;
    }
    return false;
}

bool notModified(const HttpTestServer::Endpoint& endpoint, const HttpTestServer::Request& request)
{
    // Only an endpoint with a 2xx status can turn into a 304; an error stays an error whatever the
    // client sends back.
    if (endpoint.status < 200 || endpoint.status >= 300)
        return false;
    // If-None-Match decides alone when it is present: if its tags do not match, the date is not
    // looked at.
    if (request.hasHeader("If-None-Match"))
        return !endpoint.etag.isEmpty() && etagListNames(request.header("If-None-Match"), endpoint.etag);
    // The date is compared as text, not parsed, so the client has to send back the very same
    // bytes.
    return !endpoint.lastModified.isEmpty() && request.header("If-Modified-Since") == endpoint.lastModified;
}

} // namespace

bool HttpTestServer::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray HttpTestServer::Request::header(const QByteArray& name) const
{
    // The first header of that name wins when the request repeats it.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpTestServer::HttpTestServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

HttpTestServer::~HttpTestServer()
{
    // The sockets belong to m_server, which goes last: a socket closing then must not reach
    // the members already gone.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>())
        socket->disconnect(this);
}

QString HttpTestServer::url(const QString& path) const
{
    // The path goes in last, so a "%20" in it is not taken for a place marker. It has to bring its
    // own leading slash.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

HttpTestServer::Endpoint HttpTestServer::ok(const QByteArray& body, const QByteArray& contentType)
{
    Endpoint endpoint;
    endpoint.body = body;
    endpoint.headers.append({"Content-Type", contentType});
    return endpoint;
}

HttpTestServer::Endpoint HttpTestServer::status(int code, const QByteArray& reason)
{
    Endpoint endpoint;
    endpoint.status = code;
    endpoint.reason = reason;
    endpoint.body = reason;
    return endpoint;
}

HttpTestServer::Endpoint HttpTestServer::redirect(const QString& target)
{
    Endpoint endpoint;
    // The status stays at its default 200 here; answer() turns that into 302 Found.
    endpoint.redirectTo = target;
    return endpoint;
}

void HttpTestServer::setEndpoint(const QString& path, const Endpoint& endpoint)
{
    m_endpoints.insert(path, endpoint);
}

void HttpTestServer::requireProxyCredentials(const QString& user, const QString& password)
{
    m_proxyCredentials = basicCredentials(user, password);
}

int HttpTestServer::hits(const QString& path) const
{
    int count = 0;
    // A path given without a query counts every query on it, one given with a query only itself:
    // after requests for /a and /a?x=1, hits("/a") is 2 and hits("/a?x=1") is 1.
    for (const Request& request : m_requests)
        if (request.path == path || pathOnly(request.path) == path)
            ++count;
    return count;
}

QByteArray HttpTestServer::basicCredentials(const QString& user, const QString& password)
{
    // User "u" with password "p" gives "Basic dTpw", the Base64 form of "u:p".
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

void HttpTestServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The entry also marks the socket as still waiting for its request; onReadyRead() removes
        // it once the header is read.
        m_buffers.insert(socket, {});
        m_peakConnections = std::max(m_peakConnections, ++m_openConnections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --m_openConnections;
            m_buffers.remove(socket);
            // The socket is still emitting its own signal here, so it is deleted later from the
            // event loop.
            socket->deleteLater();
        });
    }
}

void HttpTestServer::onReadyRead(QTcpSocket* socket)
{
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return; // already answered; the connection is closing
    buffer->append(socket->readAll());
    // The header may arrive in several pieces; until the blank line is there, the bytes stay in
    // the buffer for the next call.
    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
    // Erased before the answer, so each connection serves one request and whatever arrives later
    // is ignored. The lines are copies and outlive the buffer.
    m_buffers.erase(buffer);

    Request request;
    // value() below gives an empty array for a missing part, so a malformed request line is
    // recorded instead of reading past the list.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (request.target.startsWith("http://") || request.target.startsWith("https://")) {
        const QUrl absolute(QString::fromLatin1(request.target));
        request.viaProxy = true;
        request.path = absolute.path(QUrl::FullyEncoded);
        if (absolute.hasQuery())
            request.path += QLatin1Char('?') + absolute.query(QUrl::FullyEncoded);
    } else {
        request.path = QString::fromLatin1(request.target);
    }
    m_requests.append(request);
    emit requestReceived(request);
    // Looked up after the signal, so a directly connected slot can still set the endpoint for this
    // very request. The path with its query is tried first, then without it.
    auto found = m_endpoints.constFind(request.path);
    if (found == m_endpoints.cend())
        found = m_endpoints.constFind(pathOnly(request.path));
    if (found != m_endpoints.cend() && found->latencyMs > 0) {
        // Bound to the socket: a client that went meanwhile gets nothing.
        QTimer::singleShot(found->latencyMs, socket, [this, socket, request] { answer(socket, request); });
        return;
    }
    answer(socket, request);
}

void HttpTestServer::answer(QTcpSocket* socket, const Request& request)
{
    // Tested before the lookup, so a proxy request without the credentials gets 407 even for an
    // unknown path. Direct requests skip this test.
    if (request.viaProxy && !m_proxyCredentials.isEmpty() &&
        request.header("Proxy-Authorization") != m_proxyCredentials) {
        send(socket, 407, "Proxy Authentication Required", {{"Proxy-Authenticate", "Basic realm=\"proxy\""}},
             "Proxy Authentication Required");
        return;
    }

    // Looked up anew, because the table may have changed while the latency passed.
    auto found = m_endpoints.constFind(request.path);
    if (found == m_endpoints.cend())
        found = m_endpoints.constFind(pathOnly(request.path));
    if (found == m_endpoints.cend()) {
        send(socket, 404, "Not Found", {}, "Not Found");
        return;
    }
    const Endpoint& endpoint = *found;

    // This and the raw answer come before the credential, cookie and user agent tests, which
    // therefore do not apply to them.
    if (endpoint.headerChunk > 0) {
        streamHeader(socket, endpoint);
        return;
    }
    if (!endpoint.rawAnswer.isEmpty()) {
        socket->write(endpoint.rawAnswer);
        socket->disconnectFromHost();
        return;
    }
    if (!endpoint.requireUser.isEmpty() &&
        request.header("Authorization") != basicCredentials(endpoint.requireUser, endpoint.requirePassword)) {
        send(socket, 401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"test\""}}, "Unauthorized");
        return;
    }
    if (!endpoint.requireCookie.isEmpty() && !request.header("Cookie").contains(endpoint.requireCookie)) {
        send(socket, 403, "Forbidden", {}, "Forbidden");
        return;
    }
    if (!endpoint.refuseUserAgent.isEmpty() && request.header("User-Agent").contains(endpoint.refuseUserAgent)) {
        send(socket, 403, "Forbidden", {}, "Forbidden");
        return;
    }

    // A copy, so that what is added for this answer does not pile up in the endpoint.
    Headers headers = endpoint.headers;
    if (!endpoint.etag.isEmpty())
        headers.append({"ETag", endpoint.etag});
    if (!endpoint.lastModified.isEmpty())
        headers.append({"Last-Modified", endpoint.lastModified});
    // Placed between the headers on purpose: a 304 carries ETag and Last-Modified, but not the
    // Set-Cookie added below.
    if (notModified(endpoint, request)) {
        ++m_notModified;
        send(socket, 304, "Not Modified", headers, {});
        return;
    }
    if (!endpoint.setCookie.isEmpty())
        headers.append({"Set-Cookie", endpoint.setCookie});
    if (!endpoint.redirectTo.isEmpty()) {
        const QString location =
            endpoint.redirectTo.startsWith(QLatin1Char('/')) ? url(endpoint.redirectTo) : endpoint.redirectTo;
        headers.append({"Location", location.toUtf8()});
        // A 3xx status of the endpoint is kept with its reason; any other is replaced by 302
        // Found.
        const bool isRedirect = endpoint.status >= 300 && endpoint.status < 400;
        send(socket, isRedirect ? endpoint.status : 302, isRedirect ? endpoint.reason : "Found", headers, {});
        return;
    }

    if (endpoint.streamChunk > 0) {
        stream(socket, endpoint, headers);
        return;
    }
    QByteArray body = endpoint.body;
    if (!endpoint.bodyFile.isEmpty()) {
        QFile file(endpoint.bodyFile);
        // A file that cannot be opened gives an empty body under the endpoint's own status.
        body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A split at or past the end would leave nothing for the second part, so such a body goes out
    // through send().
    if (endpoint.splitAt > 0 && endpoint.splitAt < body.size()) {
        sendSplit(socket, endpoint, headers, body);
        return;
    }
    send(socket, endpoint.status, endpoint.reason, headers, body, endpoint.stallMs);
}

void HttpTestServer::sendSplit(QTcpSocket* socket, const Endpoint& endpoint, const Headers& headers,
                               const QByteArray& body)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(endpoint.status) + ' ' + endpoint.reason + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    // The length is that of the whole body, so the client knows after the first part that more is
    // to come.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    m_bodyBytesSent += body.size();
    socket->write(head + body.left(endpoint.splitAt));
    socket->flush();
    const QByteArray rest = body.mid(endpoint.splitAt);
    QTimer::singleShot(endpoint.splitGapMs, socket, [socket, rest] {
        socket->write(rest);
        socket->disconnectFromHost();
    });
}

void HttpTestServer::stream(QTcpSocket* socket, const Endpoint& endpoint, const Headers& headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(endpoint.status) + ' ' + endpoint.reason + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    // Without a Content-Length, the body ends for the client when the connection closes.
    socket->write(head + "Connection: close\r\n\r\n");

    // An empty body would make the division below divide by zero, so one byte stands in for it.
    const QByteArray body = endpoint.body.isEmpty() ? QByteArray("x") : endpoint.body;
    // Repeated once more than the division gives, then cut: a 3-byte body and a chunk of 10 give 4
    // copies, 12 bytes, cut to 10.
    const QByteArray piece = body.repeated(endpoint.streamChunk / body.size() + 1).left(endpoint.streamChunk);
    auto* pump = new QTimer(socket);
    // Interval 0 fires once per round of the event loop, so the test sharing this thread still
    // gets its turn.
    pump->setInterval(0);
    QElapsedTimer elapsed;
    elapsed.start();
    const int streamForMs = endpoint.streamForMs;
    connect(pump, &QTimer::timeout, socket, [this, socket, pump, piece, elapsed, streamForMs] {
        if (socket->state() != QAbstractSocket::ConnectedState || elapsed.hasExpired(streamForMs)) {
            pump->stop();
            socket->disconnectFromHost();
            return;
        }
        // Only as much as the client takes: what the socket cannot pass on waits in its buffer.
        if (socket->bytesToWrite() < 4 * piece.size() + 1024) {
            // With pieces of 1000 bytes, one is written only while fewer than 5024 wait, so at
            // most 6023 are ever queued.
            socket->write(piece);
            m_bytesStreamed += piece.size();
        }
    });
    pump->start();
}

void HttpTestServer::streamHeader(QTcpSocket* socket, const Endpoint& endpoint)
{
    socket->write("HTTP/1.1 " + QByteArray::number(endpoint.status) + ' ' + endpoint.reason + "\r\n");
    // The same header line over and over, cut into pieces of the given size wherever they fall.
    const QByteArray line = "X-Pad: " + QByteArray(56, 'a') + "\r\n";
    // Enough for a piece starting anywhere in a line: a line has 65 bytes, so a chunk of 100 gives
    // 3 lines, 195 bytes, and the furthest piece ends at 64 + 100 = 164.
    const QByteArray lines = line.repeated(endpoint.headerChunk / line.size() + 2);
    const int chunk = endpoint.headerChunk;
    // Shared, because the lambda's own captures are const inside it and the position must move on
    // between ticks.
    auto offset = std::make_shared<qsizetype>(0);
    auto* pump = new QTimer(socket);
    pump->setInterval(endpoint.headerGapMs);
    QElapsedTimer elapsed;
    elapsed.start();
    const int streamForMs = endpoint.streamForMs;
    connect(pump, &QTimer::timeout, socket, [this, socket, pump, lines, line, chunk, offset, elapsed, streamForMs] {
        if (socket->state() != QAbstractSocket::ConnectedState || elapsed.hasExpired(streamForMs)) {
            pump->stop();
            socket->disconnectFromHost();
            return;
        }
        if (socket->bytesToWrite() < 4 * qint64(chunk) + 1024) {
            // The next piece starts where this one ended within the line: with a chunk of 100 the
            // offsets run 0, 35, 5, so the pieces join into unbroken lines.
            socket->write(lines.mid(*offset, chunk));
            *offset = (*offset + chunk) % line.size();
            m_headerBytesStreamed += chunk;
        }
    });
    pump->start();
}

void HttpTestServer::send(QTcpSocket* socket, int status, const QByteArray& reason, const Headers& headers,
                          const QByteArray& body, int stallMs)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    m_bodyBytesSent += body.size();

    if (stallMs == 0) {
        socket->write(head + body);
        // Closes only after the bytes still waiting in the socket are written.
        socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    // Pushes the header out now, so the client sees it before the pause begins.
    socket->flush();
    if (stallMs == StallForever)
        return; // the socket stays open until the client gives up or the server goes away
    // The body is captured by value, since the caller's array may be gone when the timer fires.
    QTimer::singleShot(stallMs, socket, [socket, body] {
        socket->write(body);
        socket->disconnectFromHost();
    });
}
