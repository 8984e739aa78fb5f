/*
 * Drives one GET through the states Idle, Connecting, Head, Body and Done. Socket signals and the
 * caller's reads both lead to pump(), which takes bytes from the socket into m_in, parts head from
 * body, strips the framing and puts the decoded body into m_out, where readData() finds it. A full
 * m_out stops the reading, and a read by the caller queues the next turn. Slots run by the emitted
 * signals may abort or delete the reply, so a false from a body step means: return at once and
 * touch no member. complete() and fail() both close down through end().
 */
#include "HttpReply.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Bounds both the socket's own read buffer and the piece that one turn of readBody() takes from
// it.
constexpr qint64 SocketPiece = 64 * 1024;
// Applies to a size line whose line feed has not come yet; without it such a line would let m_in
// grow for as long as the server sends.
constexpr qsizetype MaxChunkLine = 1024;
constexpr qsizetype MaxTrailerBytes = 64 * 1024;

bool isTls(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int portOf(const QUrl& url)
{
    return url.port(isTls(url) ? 443 : 80);
}

// The port is named only where it differs from the scheme's own: for https, 8443 is appended and
// 443 is left out.
QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // A colon in the host means an IPv6 address, which QUrl gives without its brackets; they are
    // needed to tell the address from a port after it.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != (isTls(url) ? 443 : 80))
        host += ':' + QByteArray::number(url.port());
    return host;
}

// Three proxy errors share one code, and a socket error not listed becomes UnknownNetworkError;
// the socket's own text still tells them apart.
QNetworkReply::NetworkError replyError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyProtocolError:
        return QNetworkReply::UnknownProxyError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

// A gzip or deflate body, decoded as it comes, never more at once than the room it is given.
class HttpReply::Inflater
{
public:
    Inflater() { begin(15 + 32); } // zlib or gzip, told apart by their first bytes
    ~Inflater() { inflateEnd(&m_stream); }
    // A copied z_stream would share zlib's internal state, and both destructors would free it.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Only stores the bytes; the decoding waits for inflateInto(), which knows how much room there
    // is.
    void feed(const QByteArray& bytes)
    {
        if (m_ended)
            return;
        // Decides what the end of a stream means later: after gzip another member may follow,
        // after deflate the body is over.
        if (!m_begun)
            m_gzip = bytes.startsWith("\x1f\x8b");
        m_begun = true;
        m_pending += bytes;
    }
    bool hasPending() const { return !m_pending.isEmpty(); }
    // Nothing came, or the stream came to its end.
    bool whole() const { return !m_begun || m_ended || m_memberEnded; }

    // Appends at most room decoded bytes to out; false when the data is no such stream.
    // progressed: input was taken or output made (else more input is needed first).
    bool inflateInto(QByteArray& out, qint64 room, bool* progressed)
    {
        *progressed = false;
        // With only the byte 0x1f pending it is open whether another member follows, so this
        // returns true without progress and readBody() fetches more. If the connection closes at
        // this point, whole() still counts the body as complete.
        if (m_memberEnded) {
            // Members written one after another are one body, as gzip(1) reads them.
            if (m_pending.size() < 2 && QByteArrayView("\x1f").startsWith(m_pending))
                return true; // the next member's header is still to come
            if (!m_pending.startsWith("\x1f\x8b")) {
                m_ended = true; // whatever else follows the stream is not part of the body
                m_pending.clear();
                return true;
            }
            m_memberEnded = false;
            m_triedRaw = true; // a later member is gzip or damaged
            // This also sets total_out back to 0, which would open the raw fallback below to a
            // damaged later member if m_triedRaw were not set.
            inflateReset(&m_stream);
        }
        // Runs at most twice: the second pass comes only after the change to the bare format.
        while (true) {
            const qsizetype start = out.size();
            // The buffer is stretched by the whole room and cut back to what was written: with 100
            // bytes in out, a room of 50 and 20 bytes decoded, avail_out is 30 and out ends at
            // 120.
            out.resize(start + room);
            m_stream.next_in = reinterpret_cast<Bytef*>(m_pending.data());
            m_stream.avail_in = static_cast<uInt>(m_pending.size());
            m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
            m_stream.avail_out = static_cast<uInt>(room);
            const int rc = inflate(&m_stream, Z_NO_FLUSH);
            const qsizetype produced = room - m_stream.avail_out;
            const qsizetype consumed = m_pending.size() - m_stream.avail_in;
            out.resize(start + produced);
            // Once output has come the format was right, and an error means damage. The pending
            // bytes are still uncut here, so the second pass is given the same input.
            if (rc == Z_DATA_ERROR && !m_triedRaw && m_stream.total_out == 0) {
                // Some servers send "deflate" as the bare format, without zlib's wrapper.
                m_triedRaw = true;
                // Must come before begin(), which zeroes the stream and would lose the pointer to
                // the memory zlib holds.
                inflateEnd(&m_stream);
                // A negative window size tells zlib to expect neither header nor checksum.
                begin(-15);
                continue;
            }
            m_pending.remove(0, consumed);
            *progressed = produced > 0 || consumed > 0;
            if (rc == Z_STREAM_END) {
                if (m_gzip) {
                    m_memberEnded = true;
                } else {
                    m_ended = true; // whatever follows the stream is not part of the body
                    m_pending.clear();
                }
                return true;
            }
            // Z_BUF_ERROR only says that nothing could be done with this input and room; a later
            // call goes on from there. Other codes, such as a wanted dictionary, count as damage.
            return rc == Z_OK || rc == Z_BUF_ERROR;
        }
    }

private:
    void begin(int windowBits)
    {
        // Zeroed allocator fields make zlib use its default memory functions.
        std::memset(&m_stream, 0, sizeof m_stream);
        inflateInit2(&m_stream, windowBits);
    }

    z_stream m_stream;
    QByteArray m_pending;
    bool m_triedRaw = false;
    bool m_begun = false;
    bool m_gzip = false;
    // Set between two gzip members and cleared when the next one starts, while m_ended is final
    // and makes feed() drop what still comes.
    bool m_memberEnded = false;
    bool m_ended = false;
};

// User info and fragment are taken off once, here, because a plain http request through a proxy
// sends the whole of m_url as its target. The jar may be null, and as a QPointer it is tested
// before each use.
HttpReply::HttpReply(const QUrl& url, const Headers& headers, const ProxySettings& proxy, QNetworkCookieJar* jar,
                     QObject* parent)
    : QNetworkReply(parent)
    , m_url(url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment))
    , m_requestHeaders(headers)
    , m_proxy(proxy)
    , m_jar(jar)
{
    setUrl(m_url);
    setOperation(QNetworkAccessManager::GetOperation);
    setRequest(QNetworkRequest(m_url));
    // Unbuffered, so that QIODevice keeps no second store of body bytes beside m_out, which is the
    // one the room is reckoned from.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

HttpReply::~HttpReply()
{
    if (m_socket) {
        // Disconnected first: abort() can emit disconnected(), which would call into an object
        // already being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void HttpReply::setReadBufferSize(qint64 size)
{
    // The base class keeps the size as given, so readBufferSize() returns it, while a size of 0 or
    // less, unlimited in Qt, means 512 KiB here. A smaller size drops nothing that already waits.
    QNetworkReply::setReadBufferSize(size);
    m_readBufferSize = size > 0 ? size : 512 * 1024;
}

// Counts decoded bytes only, not those still in m_in, the decoder or the socket.
qint64 HttpReply::bytesAvailable() const
{
    return m_out.size() + QNetworkReply::bytesAvailable();
}

qint64 HttpReply::readData(char* data, qint64 maxSize)
{
    const qint64 count = std::min<qint64>(maxSize, m_out.size());
    // While the download runs, 0 means "nothing yet". After complete() the rest of m_out can still
    // be read, and -1 follows once it is empty.
    if (count == 0)
        return m_state == State::Done ? -1 : 0;
    std::memcpy(data, m_out.constData(), size_t(count));
    m_out.remove(0, count);
    // Queued rather than called, because pump() emits readyRead() and would re-enter the caller in
    // the middle of its read.
    if (m_state == State::Body)
        schedulePump(); // room again: the connection is read further
    return count;
}

void HttpReply::start()
{
    if (m_state != State::Idle)
        return;
    // Set before the call is queued, so a second start() does nothing even if the event loop has
    // not run yet.
    m_state = State::Connecting;
    // From the event loop, as the caller expects its signals.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // An abort() in between has made the state Done, and then no socket is opened.
            if (m_state != State::Connecting)
                return;
            const bool tls = isTls(m_url);
            bool portOk = false;
            const uint proxyPort = m_proxy.port.trimmed().toUInt(&portOk);
            // The port is text from the settings: "8080" gives 8080, while "abc" or "70000" gives
            // 0.
            const quint16 port = portOk && proxyPort <= 0xFFFF ? quint16(proxyPort) : 0;
            if (tls) {
                if (!QSslSocket::supportsSsl()) {
                    fail(SslHandshakeFailedError, QStringLiteral("TLS is not available"));
                    return;
                }
                m_socket = std::make_unique<QSslSocket>();
                // With TLS the request waits for encrypted(), since connected() comes before the
                // handshake.
                connect(static_cast<QSslSocket*>(m_socket.get()), &QSslSocket::encrypted, this,
                        &HttpReply::sendRequest);
            } else {
                m_socket = std::make_unique<QTcpSocket>();
                connect(m_socket.get(), &QAbstractSocket::connected, this, &HttpReply::sendRequest);
            }
            // What waits unread in the socket is bounded too: the server waits for us beyond it.
            m_socket->setReadBufferSize(SocketPiece);
            connect(m_socket.get(), &QIODevice::readyRead, this, &HttpReply::pump);
            connect(m_socket.get(), &QAbstractSocket::disconnected, this, &HttpReply::onDisconnected);
            connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, &HttpReply::onSocketError);
            emit socketStartedConnecting();
            if (m_proxy.enabled && tls) {
                // A tunnel through the proxy (CONNECT), which asks for the proxy's credentials itself.
                m_socket->setProxy(
                    QNetworkProxy(QNetworkProxy::HttpProxy, m_proxy.server, port, m_proxy.user, m_proxy.password));
            } else {
                // Set explicitly, because a socket otherwise follows the application's default
                // proxy. Plain http through a proxy comes here too: the socket connects to the
                // proxy as an ordinary host, and the request target does the rest.
                m_socket->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
            }
            // Through a tunnel too, the socket is given the site's host, the name its certificate
            // is checked against.
            if (tls)
                static_cast<QSslSocket*>(m_socket.get())->connectToHostEncrypted(m_url.host(), quint16(portOf(m_url)));
            else if (m_proxy.enabled)
                m_socket->connectToHost(m_proxy.server, port);
            else
                m_socket->connectToHost(m_url.host(), quint16(portOf(m_url)));
        },
        Qt::QueuedConnection);
}

void HttpReply::sendRequest()
{
    if (m_state != State::Connecting)
        return;
    // A tunnel does not count: inside it the request looks like a direct one, and the proxy's
    // credentials must not go to the site.
    const bool viaProxy = m_proxy.enabled && !isTls(m_url);
    QByteArray target;
    // A proxy needs the whole URL to know where to go. A direct request names path and query only:
    // path /feed with query n=5 gives /feed?n=5.
    if (viaProxy) {
        target = m_url.toEncoded();
    } else {
        target = m_url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (m_url.hasQuery())
            target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    }
    QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader(m_url) + "\r\n";
    for (const auto& [name, value] : m_requestHeaders)
        head += name + ": " + value + "\r\n";
    // Names only what Inflater can decode; a further coding here needs a decoder first.
    head += "Accept-Encoding: gzip, deflate\r\n";
    if (m_jar) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie& cookie : m_jar->cookiesForUrl(m_url))
            pairs.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
        if (!pairs.isEmpty())
            head += "Cookie: " + pairs.join("; ") + "\r\n";
    }
    if (viaProxy && !m_proxy.user.isEmpty())
        head += "Proxy-Authorization: Basic " + (m_proxy.user + u':' + m_proxy.password).toUtf8().toBase64() + "\r\n";
    // HTTP/1.1 would otherwise keep the connection open, and a body without a length ends only
    // with the close.
    head += "Connection: close\r\n\r\n";
    m_socket->write(head);
    m_state = State::Head;
    emit requestSent();
    // pump() ignores bytes that come while the state is Connecting, and their readyRead() is not
    // repeated, so they are looked for once here.
    if (m_state == State::Head && m_socket->bytesAvailable() > 0)
        schedulePump();
}

// The flag lets several small reads in a row lead to a single queued turn.
void HttpReply::schedulePump()
{
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(this, &HttpReply::pump, Qt::QueuedConnection);
}

void HttpReply::pump()
{
    // Cleared first, so that readBody() can queue the next turn from within this one; with the
    // flag still set that request would be lost and the body could stall.
    m_pumpQueued = false;
    // After the head the same turn goes on to the body, whose first bytes may already be in m_in
    // with no further readyRead() to come.
    if (m_state == State::Head && !readHead())
        return;
    if (m_state == State::Body)
        readBody();
}

bool HttpReply::readHead()
{
    // Goes round again after an interim answer, which takeHead() accepts without leaving Head.
    while (m_state == State::Head) {
        // Never more than one byte past the limit is taken from the connection.
        if (const qint64 room = MaxHeadBytes + 1 - m_in.size(); room > 0)
            m_in += m_socket->read(std::min(room, m_socket->bytesAvailable()));
        // What was looked through already is not looked through again as more comes.
        const qsizetype from = std::max<qsizetype>(0, m_headScanned - 2);
        // The longest end mark has three bytes, so stepping back two is enough: if 100 bytes ended
        // in "\n\r", the search resumes at 98 and finds the mark once "\n" arrives.
        m_headScanned = m_in.size();
        // Both marks start at the line feed of the last header line, and the earlier one wins.
        // "HTTP/1.1 200 OK\r\n\r\n" has it at 16, so the head ends at 19.
        const qsizetype lf = m_in.indexOf("\n\n", from);
        const qsizetype crlf = m_in.indexOf("\n\r\n", from);
        qsizetype end = -1;
        if (lf >= 0 && (crlf < 0 || lf < crlf))
            end = lf + 2;
        else if (crlf >= 0)
            end = crlf + 3;
        // An end beyond the limit is refused like a missing one. Below the limit, false merely
        // waits for the next readyRead(), unless the connection has closed.
        if (end < 0 || end > MaxHeadBytes) {
            if (m_in.size() > MaxHeadBytes)
                fail(ProtocolFailure, QStringLiteral("The response header is too large"));
            else if (m_socketClosed)
                fail(RemoteHostClosedError, QStringLiteral("The connection closed before the response header ended"));
            return false;
        }
        const QByteArray head = m_in.left(end);
        // What follows the head stays in m_in, as the start of the body or of the next head.
        m_in.remove(0, end);
        m_headScanned = 0;
        if (!takeHead(head))
            return false;
    }
    if (m_state != State::Body)
        return false;
    // A slot may delete the reply, so self is tested before a member is read.
    const QPointer<HttpReply> self(this);
    emit metaDataChanged();
    return self && m_state == State::Body;
}

bool HttpReply::takeHead(const QByteArray& head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // "HTTP/1.1 200 OK": the version, three digits, and a reason that may be empty.
    const QByteArray& statusLine = lines.constFirst();
    // The shortest line accepted is "HTTP/1.1 200", 12 bytes without even the space before the
    // reason. Version 1.0 passes too.
    const bool shaped =
        statusLine.size() >= 12 && statusLine.startsWith("HTTP/1.") && statusLine.at(8) == ' ' &&
        std::all_of(statusLine.begin() + 9, statusLine.begin() + 12, [](char c) { return c >= '0' && c <= '9'; }) &&
        (statusLine.size() == 12 || statusLine.at(12) == ' ');
    if (!shaped) {
        fail(ProtocolFailure, QStringLiteral("No HTTP status line"));
        return false;
    }
    const int status = statusLine.mid(9, 3).toInt();
    Headers fields;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.isEmpty())
            continue;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !fields.isEmpty()) {
            fields.last().second += ' ' + line.trimmed(); // an old-style continuation line
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // A colon at 0 would mean an empty name. The count is tested before appending, so 256
        // fields pass and one more fails.
        if (colon <= 0 || fields.size() >= MaxHeaderFields) {
            fail(ProtocolFailure, QStringLiteral("A malformed or endless response header"));
            return false;
        }
        fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (status >= 100 && status < 200) {
        // After a 101 the bytes would no longer be HTTP/1.1, so it cannot be passed over like the
        // other interim answers.
        if (status == 101) {
            fail(ProtocolFailure, QStringLiteral("The server switched protocols"));
            return false;
        }
        return true; // an interim answer: the real one follows
    }

    m_status = status;
    // Repeated fields come as one, as QNetworkReply gives them: cookies one a line, others by commas.
    Headers merged;
    for (const auto& field : fields) {
        const QByteArray& name = field.first;
        const QByteArray& value = field.second;
        auto found = std::find_if(merged.begin(), merged.end(), [&name](const auto& kept) {
            return kept.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == merged.end())
            merged.append({name, value});
        else
            found->second += (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ") + value;
        // Each field is parsed by itself, before the joined form matters, and whatever the status:
        // cookies set by a redirect are in the jar before the caller asks for the next hop.
        if (m_jar && name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            m_jar->setCookiesFromUrl(QNetworkCookie::parseCookies(value), m_url);
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(statusLine.mid(13)));
    for (const auto& [name, value] : merged)
        setRawHeader(name, value);
    // Given as the server wrote it, so it may be relative, and set for each final status that
    // carries the field.
    if (hasRawHeader("Location"))
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(rawHeader("Location")));

    // The order of these tests matters: 204 and 304 have no body even if they name a length, and
    // chunked framing goes before a Content-Length sent beside it.
    if (status == 204 || status == 304) {
        m_framing = Framing::None;
    } else if (rawHeader("Transfer-Encoding").toLower().contains("chunked")) {
        m_framing = Framing::Chunked;
    } else if (hasRawHeader("Content-Length")) {
        // The same length sent twice (some proxies repeat the field) is still one length.
        const QList<QByteArray> lengths = rawHeader("Content-Length").split(',');
        // "5, 5" is taken as 5, while "5, 6" fails; an empty value fails in toLongLong().
        bool ok = std::all_of(lengths.begin(), lengths.end(), [&lengths](const QByteArray& length) {
            return length.trimmed() == lengths[0].trimmed();
        });
        m_total = ok ? lengths[0].trimmed().toLongLong(&ok) : -1;
        if (!ok || m_total < 0) {
            fail(ProtocolFailure, QStringLiteral("A malformed Content-Length"));
            return false;
        }
        m_remaining = m_total;
        m_framing = Framing::Length;
    } else {
        m_framing = Framing::UntilClose;
    }
    const QByteArray coding = rawHeader("Content-Encoding").trimmed().toLower();
    // A body in another coding gets no decoder and reaches the caller as it was sent.
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate")
        m_inflater = std::make_unique<Inflater>();
    m_state = State::Body;
    return true;
}

void HttpReply::readBody()
{
    while (m_state == State::Body) {
        // Checked before the end of the body as well, so with a full buffer finished() waits until
        // the caller has read. Meanwhile the socket's buffer fills and holds the server back.
        const qint64 room = m_readBufferSize - m_out.size();
        if (room <= 0)
            return; // taken up again when the caller reads
        if (m_inflater && m_inflater->hasPending()) {
            const qsizetype before = m_out.size();
            bool progressed = false;
            if (!m_inflater->inflateInto(m_out, room, &progressed)) {
                fail(ProtocolFailure, QStringLiteral("The encoded body is damaged"));
                return;
            }
            if (m_out.size() > before && !announce())
                return;
            if (progressed && m_inflater->hasPending()) {
                schedulePump(); // a small body may decode to much: the event loop runs in between
                return;
            }
            if (progressed)
                continue;
        }
        // Asked after the decoding step, so that input still pending in the decoder is worked on
        // before complete() discards it. Framing is None from the start for a bodiless status, and
        // after the trailer of a chunked body.
        const bool ended = m_framing == Framing::None || (m_framing == Framing::Length && m_remaining == 0);
        if (ended) {
            complete();
            return;
        }
        // m_needMore says that m_in holds only part of a line; without it the loop would try the
        // same bytes again without end.
        if (m_in.isEmpty() || m_needMore) {
            const QByteArray more = m_socket->read(std::min(SocketPiece, m_socket->bytesAvailable()));
            if (more.isEmpty()) {
                if (!m_socketClosed)
                    return; // more comes with the socket's next readyRead
                // Without a length the close ends the body, unless an encoded stream is cut short.
                if (m_framing == Framing::UntilClose && (!m_inflater || m_inflater->whole()))
                    complete();
                else
                    fail(RemoteHostClosedError, QStringLiteral("The connection closed before the body ended"));
                return;
            }
            m_in += more;
            m_needMore = false;
        }
        if (!takeBodyBytes())
            return;
    }
}

bool HttpReply::takeBodyBytes()
{
    switch (m_framing) {
    case Framing::Length: {
        // Bytes beyond the announced length stay in m_in and are dropped by end().
        const qsizetype count = qsizetype(std::min<qint64>(m_remaining, m_in.size()));
        const QByteArray piece = m_in.left(count);
        m_in.remove(0, count);
        m_remaining -= count;
        return deliver(piece);
    }
    case Framing::UntilClose:
        // m_in is emptied before the signals go out, and the bytes live in a temporary that
        // outlasts the reply if a slot deletes it.
        return deliver(std::exchange(m_in, {}));
    case Framing::Chunked:
        return takeChunked();
    case Framing::None:
        break;
    }
    return true;
}

// Takes one step per call, and readBody() calls again. For "5\r\nhello\r\n0\r\n\r\n", Size reads
// 5, Data delivers "hello", DataEnd drops the line end, Size reads 0 and moves to Trailer, and the
// blank line there sets the framing to None, on which readBody() completes.
bool HttpReply::takeChunked()
{
    switch (m_chunkState) {
    case ChunkState::Size: {
        const qsizetype lf = m_in.indexOf('\n');
        if (lf < 0) {
            if (m_in.size() > MaxChunkLine) {
                fail(ProtocolFailure, QStringLiteral("A malformed chunk"));
                return false;
            }
            m_needMore = true;
            return true;
        }
        QByteArray line = m_in.left(lf).trimmed();
        m_in.remove(0, lf + 1);
        if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
            line = line.left(semicolon).trimmed(); // chunk extensions mean nothing here
        bool ok = false;
        // Fifteen hex digits are at most 60 bits and fit a qint64; "1a" gives 26. The parser
        // accepts a minus sign, hence the test for a negative size.
        m_remaining = line.size() <= 15 ? line.toLongLong(&ok, 16) : -1;
        if (!ok || m_remaining < 0) {
            fail(ProtocolFailure, QStringLiteral("A malformed chunk"));
            return false;
        }
        m_chunkState = m_remaining == 0 ? ChunkState::Trailer : ChunkState::Data;
        return true;
    }
    case ChunkState::Data: {
        // A chunk may arrive in several pieces; the state moves on only when its last byte is
        // taken.
        const qsizetype count = qsizetype(std::min<qint64>(m_remaining, m_in.size()));
        const QByteArray piece = m_in.left(count);
        m_in.remove(0, count);
        m_remaining -= count;
        if (m_remaining == 0)
            m_chunkState = ChunkState::DataEnd;
        return deliver(piece);
    }
    case ChunkState::DataEnd:
        if (m_in.startsWith("\r\n")) {
            m_in.remove(0, 2);
        } else if (m_in.startsWith('\n')) {
            m_in.remove(0, 1);
        } else if (m_in == "\r") {
            // A lone "\r" may be the first half of the line end, so the other half is awaited
            // before judging.
            m_needMore = true;
            return true;
        } else {
            fail(ProtocolFailure, QStringLiteral("A malformed chunk"));
            return false;
        }
        m_chunkState = ChunkState::Size;
        return true;
    case ChunkState::Trailer: {
        const qsizetype lf = m_in.indexOf('\n');
        if (lf < 0) {
            // The unfinished line is counted with the finished ones, so neither many short lines
            // nor one long line gets past the limit.
            if (m_trailerBytes + m_in.size() > MaxTrailerBytes) {
                fail(ProtocolFailure, QStringLiteral("An endless trailer"));
                return false;
            }
            m_needMore = true;
            return true;
        }
        // Trailer fields are read only to find the blank line that ends them; their content is
        // dropped.
        const QByteArray line = m_in.left(lf).trimmed();
        m_in.remove(0, lf + 1);
        m_trailerBytes += lf + 1;
        if (line.isEmpty())
            m_framing = Framing::None; // the last chunk and its trailer came
        else if (m_trailerBytes > MaxTrailerBytes) {
            fail(ProtocolFailure, QStringLiteral("An endless trailer"));
            return false;
        }
        return true;
    }
    }
    return true;
}

bool HttpReply::deliver(const QByteArray& payload)
{
    // Counted before decoding, since Content-Length, the other number in downloadProgress(), is in
    // encoded bytes too.
    m_bodyBytes += payload.size();
    if (m_inflater) {
        m_inflater->feed(payload);
        return true; // decoded at the next turn of readBody
    }
    m_out += payload;
    return announce();
}

bool HttpReply::announce()
{
    const QPointer<HttpReply> self(this);
    emit readyRead();
    // Tested after each of the two signals, self first: a slot may have deleted the reply, or
    // aborted it and so left Body.
    if (!self || m_state != State::Body)
        return false;
    emit downloadProgress(m_bodyBytes, m_total);
    return self && m_state == State::Body;
}

void HttpReply::onDisconnected()
{
    // Set before pump(), so that an empty socket now means the end and not a pause. One close may
    // lead here twice, through the error and through disconnected(); a reply that is Done ignores
    // the second.
    m_socketClosed = true;
    if (m_state == State::Connecting)
        fail(RemoteHostClosedError, QStringLiteral("The connection closed before the request went"));
    else
        pump();
}

void HttpReply::onSocketError()
{
    const QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected(); // what came before the end is read first
        return;
    }
    // Other errors fail at once, and body bytes the caller has not read are dropped.
    fail(replyError(error), m_socket->errorString());
}

void HttpReply::fail(NetworkError code, const QString& text)
{
    if (m_state == State::Done)
        return;
    // Comes before the signals, so that an abort() from a slot finds the state Done and does
    // nothing. Clearing m_out next keeps a failed download from handing out part of a body.
    end();
    m_out.clear();
    setError(code, text);
    const QPointer<HttpReply> self(this);
    emit errorOccurred(code);
    if (!self)
        return;
    // Set before the signal, so that isFinished() is already true in the slots.
    setFinished(true);
    emit finished();
}

// Unlike fail() this keeps m_out, so the caller can read the rest after finished().
void HttpReply::complete()
{
    if (m_state == State::Done)
        return;
    end();
    setFinished(true);
    emit finished();
}

void HttpReply::end()
{
    m_state = State::Done;
    m_in.clear();
    m_inflater.reset();
    if (m_socket) {
        // Without this, abort() could emit disconnected() and run onDisconnected() from in here.
        // The socket is closed but not deleted, as this may be running inside one of its own
        // signals.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// Works before start() too: the reply is then Done, and a later start() does nothing. After the
// end it has no effect.
void HttpReply::abort()
{
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}
