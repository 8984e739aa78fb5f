#include "JsonFeed.h"

#include "FeedText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>
#include <QVariant>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");
constexpr qsizetype TitleLength = 80;

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QByteArrayView withoutBom(QByteArrayView bytes)
{
    return bytes.startsWith(Utf8Bom) ? bytes.sliced(Utf8Bom.size()) : bytes;
}

QString stringOf(const QJsonObject& object, QLatin1String key)
{
    return object.value(key).toString();
}

// Feeds write ids as numbers too; 42 stays "42", never "42.0" or "4.2e+1".
QString idOf(const QJsonValue& id)
{
    if (id.isString())
        return id.toString();
    if (!id.isDouble())
        return {};
    const QVariant number = id.toVariant();
    if (number.typeId() == QMetaType::LongLong)
        return QString::number(number.toLongLong());
    const double value = id.toDouble();
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The first of the references that is an http or https address once resolved.
QString firstWebLink(const QUrl& base, std::initializer_list<QString> references)
{
    for (const QString& reference : references) {
        const QUrl url = webLink(base, reference);
        if (!url.isEmpty())
            return url.toString(QUrl::FullyEncoded);
    }
    return {};
}

// The first TitleLength characters, a surrogate pair never split.
QString titleFromText(const QString& text)
{
    qsizetype end = 0;
    for (qsizetype count = 0; end < text.size() && count < TitleLength; ++count)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) ? 2 : 1;
    return text.first(end).trimmed();
}

QString itemTitle(const QJsonObject& item)
{
    const QString title = stringOf(item, QLatin1String("title")).trimmed();
    if (!title.isEmpty())
        return title;
    // A title is one line: the text's line breaks become spaces.
    for (const QString& text : {stringOf(item, QLatin1String("content_text")).simplified(),
                                textOfHtml(stringOf(item, QLatin1String("content_html"))),
                                stringOf(item, QLatin1String("summary")).simplified()}) {
        if (!text.isEmpty())
            return titleFromText(text);
    }
    return {};
}

QString itemDescription(const QJsonObject& item)
{
    const QString html = stringOf(item, QLatin1String("content_html"));
    if (!html.trimmed().isEmpty())
        return html;
    const QString text = stringOf(item, QLatin1String("content_text"));
    if (!text.trimmed().isEmpty())
        return htmlOfText(text);
    return stringOf(item, QLatin1String("summary"));
}

QString itemAuthor(const QJsonObject& item)
{
    const QString name =
        item.value(QLatin1String("authors")).toArray().at(0).toObject().value(QLatin1String("name")).toString();
    if (!name.trimmed().isEmpty())
        return name.trimmed();
    return item.value(QLatin1String("author")).toObject().value(QLatin1String("name")).toString().trimmed();
}

class RssWriter
{
public:
    explicit RssWriter(QByteArray* out)
        : m_xml(out)
    {
    }

    QXmlStreamWriter& xml() { return m_xml; }

    // Empty values are left out rather than written as empty elements.
    void element(const QString& name, const QString& text)
    {
        if (!text.isEmpty())
            m_xml.writeTextElement(name, xmlSafe(text));
    }

    void attribute(const QString& name, const QString& value)
    {
        if (!value.isEmpty())
            m_xml.writeAttribute(name, xmlSafe(value));
    }

private:
    QXmlStreamWriter m_xml;
};

void writeItem(RssWriter& rss, const QJsonObject& item, const QUrl& base)
{
    QXmlStreamWriter& xml = rss.xml();
    xml.writeStartElement(QStringLiteral("item"));
    rss.element(QStringLiteral("title"), itemTitle(item));
    rss.element(QStringLiteral("link"), firstWebLink(base, {stringOf(item, QLatin1String("url")),
                                                            stringOf(item, QLatin1String("external_url"))}));
    const QString id = xmlSafe(idOf(item.value(QLatin1String("id"))));
    if (!id.isEmpty()) {
        xml.writeStartElement(QStringLiteral("guid"));
        xml.writeAttribute(QStringLiteral("isPermaLink"), QStringLiteral("false"));
        xml.writeCharacters(id);
        xml.writeEndElement();
    }
    rss.element(QStringLiteral("description"), itemDescription(item));
    QString date = stringOf(item, QLatin1String("date_published"));
    if (date.trimmed().isEmpty())
        date = stringOf(item, QLatin1String("date_modified"));
    rss.element(QStringLiteral("pubDate"), rfc822Date(date));
    rss.element(QStringLiteral("author"), itemAuthor(item));
    const QJsonArray tags = item.value(QLatin1String("tags")).toArray();
    for (const QJsonValue& tag : tags)
        rss.element(QStringLiteral("category"), tag.toString().trimmed());
    const QJsonArray attachments = item.value(QLatin1String("attachments")).toArray();
    for (const QJsonValue& value : attachments) {
        const QJsonObject attachment = value.toObject();
        const QString url = firstWebLink(base, {stringOf(attachment, QLatin1String("url"))});
        if (url.isEmpty())
            continue;
        xml.writeEmptyElement(QStringLiteral("enclosure"));
        xml.writeAttribute(QStringLiteral("url"), url);
        const QJsonValue size = attachment.value(QLatin1String("size_in_bytes"));
        if (size.isDouble() && size.toDouble() >= 0 && size.toDouble() == std::trunc(size.toDouble()))
            rss.attribute(QStringLiteral("length"), idOf(size));
        rss.attribute(QStringLiteral("type"), stringOf(attachment, QLatin1String("mime_type")).trimmed());
    }
    xml.writeEndElement();
}

JsonFeedResult refused(const QString& why)
{
    JsonFeedResult result;
    result.error = why;
    return result;
}

} // namespace

bool looksLikeJson(QByteArrayView head)
{
    for (const char c : withoutBom(head)) {
        if (!isJsonSpace(c))
            return c == '{' || c == '[';
    }
    return false;
}

JsonFeedResult jsonFeedToRss(const QByteArray& json, const QString& feedAddress)
{
    const QByteArrayView body = withoutBom(json);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qsizetype end = body.size();
        while (end > 0 && isJsonSpace(body.at(end - 1)))
            --end;
        // The parser stops at the end of a download broken off halfway; anywhere else the text is wrong.
        if (parseError.offset >= end)
            return refused(QStringLiteral("JSON cut short"));
        return refused(QStringLiteral("not JSON: %1 at byte %2")
                           .arg(parseError.errorString(), QString::number(parseError.offset)));
    }
    if (!document.isObject())
        return refused(QStringLiteral("JSON is not an object"));
    const QJsonObject feed = document.object();
    if (!stringOf(feed, QLatin1String("version")).startsWith(QLatin1String("https://jsonfeed.org/version/")))
        return refused(QStringLiteral("JSON without a jsonfeed version"));

    const QUrl base(feedAddress.trimmed());
    JsonFeedResult result;
    RssWriter rss(&result.rss);
    QXmlStreamWriter& xml = rss.xml();
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("rss"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("channel"));
    const QString title = stringOf(feed, QLatin1String("title")).trimmed();
    const QString link = firstWebLink(base, {stringOf(feed, QLatin1String("home_page_url"))});
    rss.element(QStringLiteral("title"), title);
    rss.element(QStringLiteral("link"), link);
    rss.element(QStringLiteral("description"), stringOf(feed, QLatin1String("description")));
    const QString image =
        firstWebLink(base, {stringOf(feed, QLatin1String("icon")), stringOf(feed, QLatin1String("favicon"))});
    if (!image.isEmpty()) {
        xml.writeStartElement(QStringLiteral("image"));
        rss.element(QStringLiteral("url"), image);
        rss.element(QStringLiteral("title"), title);
        rss.element(QStringLiteral("link"), link);
        xml.writeEndElement();
    }
    const QJsonArray items = feed.value(QLatin1String("items")).toArray();
    for (const QJsonValue& item : items) {
        if (item.isObject())
            writeItem(rss, item.toObject(), base);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    result.ok = true;
    return result;
}
