#include "DownloadText.h"

#include "FeedLimits.h"
#include "JsonFeed.h"
#include "SaveFileCommit.h"
#include "TextEncoding.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\"?>";
const char kStylesheet[] = "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>";

// The downloaded file as prepareDownloadedText() turns it, read in pieces: the additions go in at
// their places and line breaks are converted on the way, the file itself stays as it is.
class PreparedDownload : public XmlInput
{
public:
    bool open(const QString& path, const IdleCallback& idle, QString& error)
    {
        m_device = std::make_unique<QFile>(path);
        return start(idle, error);
    }

    // The same from text in memory (a feed converted from another format).
    bool openBytes(const QByteArray& bytes, const IdleCallback& idle, QString& error)
    {
        m_bytes = bytes;
        m_device = std::make_unique<QBuffer>(&m_bytes);
        return start(idle, error);
    }

    bool rewind() override
    {
        m_position = 0;
        m_inserted = false;
        m_afterCr = false;
        m_out.clear();
        m_outPosition = 0;
        return m_device->seek(0);
    }

    qint64 read(char* buffer, qint64 length) override;

    qint64 sizeHint() const override { return m_device->size() + m_insertion.size(); }

private:
    static constexpr qint64 PieceSize = 64 * 1024;

    bool start(const IdleCallback& idle, QString& error)
    {
        if (!m_device->open(QIODevice::ReadOnly)) {
            error = m_device->errorString();
            return false;
        }
        m_order = byteOrderOf(m_device->peek(4));
        const qint64 declaration = indexOfUnit(encodeAscii("<?xml", m_order), idle);
        if (declaration == -2 || (declaration >= 0 && !findStylesheetPlace(idle))) {
            error = m_device->errorString();
            return false;
        }
        if (declaration == -1) {
            m_insertAt = m_order.bomLength;
            m_insertion = encodeAscii(kDeclaration, m_order) + encodeAscii(kStylesheet, m_order);
        }
        return rewind();
    }

    // The stylesheet goes right after the first "?>".
    bool findStylesheetPlace(const IdleCallback& idle)
    {
        const QByteArray close = encodeAscii("?>", m_order);
        const qint64 end = indexOfUnit(close, idle);
        if (end == -2)
            return false;
        if (end >= 0) {
            m_insertAt = end + close.size();
            m_insertion = encodeAscii(kStylesheet, m_order);
        }
        return true;
    }

    // Where needle first stands in the file at a code-unit boundary after the byte-order mark;
    // -1 when nowhere, -2 when the file cannot be read.
    qint64 indexOfUnit(const QByteArray& needle, const IdleCallback& idle)
    {
        if (!m_device->seek(m_order.bomLength))
            return -2;
        QByteArray window;
        qint64 windowStart = m_order.bomLength;
        IdlePacer pacer(idle);
        for (;;) {
            pacer.beforePiece();
            const QByteArray piece = m_device->read(XmlDocument::IdleBytes);
            pacer.passed(piece.size());
            if (piece.isEmpty())
                return m_device->atEnd() ? -1 : -2;
            window += piece;
            for (qsizetype index = window.indexOf(needle); index >= 0; index = window.indexOf(needle, index + 1)) {
                if ((windowStart + index - m_order.bomLength) % m_order.unit == 0)
                    return windowStart + index;
            }
            // The last bytes may begin a needle that ends in the next piece.
            const qsizetype keep = std::min<qsizetype>(needle.size() - 1, window.size());
            windowStart += window.size() - keep;
            window = window.right(keep);
        }
    }

    // The next piece of prepared text into m_out; empty at the end.
    bool refill()
    {
        m_out.clear();
        m_outPosition = 0;
        if (!m_inserted && m_insertAt == m_position && !m_insertion.isEmpty()) {
            m_inserted = true;
            m_out = m_insertion;
            m_afterCr = false;
            return true;
        }
        qint64 wanted = PieceSize;
        if (!m_inserted && m_insertAt > m_position)
            wanted = std::min(wanted, m_insertAt - m_position);
        m_raw.resize(wanted);
        const qint64 count = m_device->read(m_raw.data(), wanted);
        if (count < 0)
            return false;
        m_position += count;
        if (m_order.unit == 1)
            AppendWithCrLf(m_out, QByteArrayView(m_raw.constData(), count), m_afterCr);
        else
            m_out.append(m_raw.constData(), count);
        return true;
    }

    QByteArray m_bytes;
    std::unique_ptr<QIODevice> m_device;
    ByteOrder m_order;
    qint64 m_insertAt = -1;
    QByteArray m_insertion;
    bool m_inserted = false;
    qint64 m_position = 0; // in the file
    bool m_afterCr = false;
    QByteArray m_raw;
    QByteArray m_out;
    qsizetype m_outPosition = 0;
};

qint64 PreparedDownload::read(char* buffer, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        if (m_outPosition == m_out.size()) {
            if (!refill())
                return -1;
            if (m_out.isEmpty())
                break;
        }
        const qint64 count = std::min<qint64>(length - done, m_out.size() - m_outPosition);
        std::memcpy(buffer + done, m_out.constData() + m_outPosition, static_cast<size_t>(count));
        m_outPosition += count;
        done += count;
    }
    return done;
}


} // namespace

QByteArray prepareDownloadedText(const QByteArray& bytes, const QString& feedAddress)
{
    // A JSON Feed goes on as the RSS 2.0 text it stands for; a JSON document that is no feed is
    // left as it is, so that it fails as any text that is not XML.
    if (looksLikeJson(bytes)) {
        if (const JsonFeedResult converted = jsonFeedToRss(bytes, feedAddress); converted.ok)
            return prepareDownloadedText(converted.rss);
    }
    const ByteOrder order = byteOrderOf(bytes);
    QByteArray text = bytes;
    if (indexOfUnit(text, encodeAscii("<?xml", order), order) < 0)
        text.insert(order.bomLength, encodeAscii(kDeclaration, order));
    const QByteArray close = encodeAscii("?>", order);
    const qsizetype end = indexOfUnit(text, close, order);
    if (end >= 0)
        text.insert(end + close.size(), encodeAscii(kStylesheet, order));
    if (order.unit != 1)
        return text;
    QByteArray converted;
    bool afterCr = false;
    AppendWithCrLf(converted, text, afterCr);
    return converted;
}

bool prepareDownloadedFile(const QString& path, QString* error, const QString& feedAddress)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    const QByteArray text = prepareDownloadedText(in.readAll(), feedAddress);
    in.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
        if (error)
            *error = out.errorString();
        out.cancelWriting();
        out.commit();
        return false;
    }
    return CommitSaveFile(out, error);
}

XmlDocument parsePrepared(const QString& tempPath, const QString& feedAddress, const IdleCallback& idle,
                          ParseObserver* observer, QString& error, qsizetype maxItems, bool* tooManyItems)
{
    PreparedDownload download;
    QFile file(tempPath);
    if (file.open(QIODevice::ReadOnly) && looksLikeJson(file.peek(64))) {
        // The text is read whole (the download's size limit bounds it), its values one at a time.
        const JsonFeedResult converted = jsonFeedToRss(file.readAll(), feedAddress, maxItems);
        if (!converted.ok) {
            error = converted.error;
            if (tooManyItems)
                *tooManyItems = converted.tooManyItems;
            return {};
        }
        if (!download.openBytes(converted.rss, idle, error))
            return {};
    } else if (!download.open(tempPath, idle, error)) {
        return {};
    }
    file.close();
    XmlDocument doc = XmlDocument::fromInput(download, tempPath, idle, XmlDocument::Use::Edit, observer, MaxFeedNodes);
    error = doc.errorString();
    return doc;
}
